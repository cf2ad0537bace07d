# Compiles PUBLIC and CORE with the compiler CXX and the include directories
# INCLUDES ("|"-separated): PUBLIC must compile, CORE must fail because its
# core header is not on the path.
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags -std=c++20 -fsyntax-only)
foreach(dir IN LISTS dirs)
  list(APPEND flags -I${dir})
endforeach()
message(STATUS "include path: ${INCLUDES}")

execute_process(COMMAND ${CXX} ${flags} ${PUBLIC} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the public headers do not compile for this face:\n${err}")
endif()
execute_process(COMMAND ${CXX} ${flags} ${CORE} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a core header compiles for this face")
endif()
if(NOT err MATCHES "thermo/speciation\\.h'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "the core header failed otherwise than not found:\n${err}")
endif()
