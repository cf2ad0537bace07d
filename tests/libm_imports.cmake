# The library takes no inexact function from the platform's maths library:
# every exponential, logarithm and power is the core's own (thermo/elementary),
# so that a result does not depend on the platform. Lists the library's
# undefined symbols that the C maths library defines and fails on any but the
# exact operations (square root, fmod, fmin, nextafter, ...).
#   cmake -DNM=nm -DLIBRARY=libbrineph.a|.so -DLIBM=libm.so.6 -P libm_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(exact sqrt sqrtf fabs fabsf fmod fmodf fmin fminf fmax fmaxf nextafter nextafterf copysign
    copysignf floor floorf ceil ceilf trunc truncf round roundf rint rintf nearbyint lrint llrint
    lround llround ldexp frexp scalbn modf fdim remainder)

function(symbols out)
  execute_process(COMMAND ${NM} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${ARGN} failed: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    # posix format: name type [value size]; versioned names end in @...
    string(REGEX REPLACE "^([^ @]+).*" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(LIBRARY MATCHES "\\.so")
  symbols(undefined -D -u --format=posix ${LIBRARY})
else()
  symbols(undefined -u --format=posix ${LIBRARY})
endif()
symbols(libm -D --defined-only --format=posix ${LIBM})
set(inexact "")
foreach(name IN LISTS undefined)
  if(name IN_LIST libm AND NOT name IN_LIST exact)
    list(APPEND inexact "${name}")
  endif()
endforeach()
if(inexact)
  list(JOIN inexact " " inexact)
  message(FATAL_ERROR "${LIBRARY} calls the C maths library's ${inexact}: use brine::elem:: "
                      "(thermo/elementary.h), whose results are the same on every platform")
endif()
message(STATUS "${LIBRARY}: no inexact function of ${LIBM}")
