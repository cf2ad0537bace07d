# Installs the Python package into a fresh prefix and imports it from there,
# with the build tree out of the path.
#   cmake -DBUILD=<build> -DPREFIX=<prefix> -DSITE=<site dir in the prefix>
#         -DPYTHON=<interpreter> -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component python
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${SITE} --
          ${PYTHON} -c "import brineph; print(brineph.__file__); print(brineph.speciate(373.15, 100.0, 1.0)['status'])"
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "^${PREFIX}/${SITE}/brineph/__init__.py\nok\n$")
  message(FATAL_ERROR "importing the installed package failed (${rc}):\n${out}${err}")
endif()
