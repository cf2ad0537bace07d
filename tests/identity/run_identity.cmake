# One identity test: the dump of this machine's build (DUMP) against the same
# dump made another way, every value bit for bit. Either the same binary
# under an ENVIRONMENT (VAR=value), or another build run by OTHER (a command,
# its words separated by |: node dump.js, qemu-aarch64 dump). The dump covers
# the fixture FIXTURE and RANDOM random states of each model; WORK holds both
# dumps. With ENVIRONMENT the test first checks that the environment changes
# the C library's own results (else it would catch nothing, and it reports
# itself skipped).
#   cmake -DDUMP=... -DFIXTURE=... -DRANDOM=5000 -DWORK=dir
#         (-DENVIRONMENT=VAR=value | -DOTHER=cmd|args) -P run_identity.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
set(arguments --fixture ${FIXTURE} --random ${RANDOM})

if(DEFINED ENVIRONMENT)
  execute_process(COMMAND ${DUMP} --libm-probe OUTPUT_VARIABLE plain)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${DUMP} --libm-probe
                  OUTPUT_VARIABLE changed)
  if(plain STREQUAL changed)
    message("identity test skipped: ${ENVIRONMENT} leaves the C library's exp, log10 and pow "
            "as they are on this machine, so the test would catch nothing")
    return()
  endif()
  set(other ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${DUMP})
else()
  string(REPLACE "|" ";" other "${OTHER}")
endif()

execute_process(COMMAND ${DUMP} ${arguments} OUTPUT_FILE ${WORK}/expected.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DUMP} failed: ${rc}")
endif()
execute_process(COMMAND ${other} ${arguments} OUTPUT_FILE ${WORK}/actual.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${other} failed: ${rc}")
endif()
execute_process(COMMAND ${DUMP} --compare ${WORK}/expected.txt ${WORK}/actual.txt
                OUTPUT_VARIABLE report RESULT_VARIABLE rc)
message("${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "results differ from this machine's (${WORK}/expected.txt, actual.txt)")
endif()
