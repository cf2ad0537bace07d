# Runs PROGRAM with the file IN on standard input and compares its standard
# output byte for byte with OUT. Optional: ARGS (file with the command-line
# arguments, separated by blanks), RC (expected exit status, default 0) and ERR
# (file with the expected standard error); PREPEND, arguments put before
# those of ARGS.
set(arguments "")
if(DEFINED ARGS AND EXISTS ${ARGS})
  file(READ ${ARGS} arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
endif()
if(DEFINED PREPEND)
  list(PREPEND arguments ${PREPEND})
endif()
execute_process(COMMAND ${PROGRAM} ${arguments}
                INPUT_FILE ${IN}
                OUTPUT_VARIABLE actual_out
                ERROR_VARIABLE actual_err
                RESULT_VARIABLE actual_rc)
set(expected_rc 0)
if(DEFINED RC AND EXISTS ${RC})
  file(READ ${RC} expected_rc)
  string(STRIP "${expected_rc}" expected_rc)
endif()
file(READ ${OUT} expected_out)
set(failed FALSE)
if(NOT actual_out STREQUAL expected_out)
  file(WRITE ${ACTUAL}.out "${actual_out}")
  message(SEND_ERROR "standard output differs from ${OUT}; got ${ACTUAL}.out")
  execute_process(COMMAND diff -u ${OUT} ${ACTUAL}.out)
  set(failed TRUE)
endif()
if(NOT actual_rc STREQUAL expected_rc)
  message(SEND_ERROR "exit status ${actual_rc}, expected ${expected_rc}")
  set(failed TRUE)
endif()
if(DEFINED ERR AND EXISTS ${ERR})
  file(READ ${ERR} expected_err)
  if(NOT actual_err STREQUAL expected_err)
    file(WRITE ${ACTUAL}.err "${actual_err}")
    message(SEND_ERROR "standard error differs from ${ERR}: [${actual_err}]")
    set(failed TRUE)
  endif()
endif()
