# pip's build of the package from the source tree, offline, as a user outside
# Debian's packaging makes it: a virtual environment of PYTHON that sees the
# system's packages (numpy, pytest, setuptools, wheel), `pip wheel .` and then
# `pip install .`, both with --no-build-isolation, sharing one CMake build;
# then the installed package imported from outside the source tree, compared
# with PHTABLE bit for bit and its type stubs with its functions.
#   cmake -DSOURCE=<source tree> -DWORK=<dir> -DPYTHON=<interpreter>
#         -DVERSION=<version> -DPHTABLE=<phtable> -DJOBS=<build jobs> -P pip_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(python ${WORK}/env/bin/python)
set(environment ${CMAKE_COMMAND} -E env --unset=PYTHONPATH --unset=PIP_INDEX_URL
    BRINEPH_PIP_BUILD_DIR=${WORK}/build CMAKE=${CMAKE_COMMAND} CMAKE_BUILD_PARALLEL_LEVEL=${JOBS}
    PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1 BRINEPH_PHTABLE=${PHTABLE})

# Runs one step in WORK, its output in WORK/<step>.log, the end of it shown
# where it fails; its standard output in `out`.
function(step name)
  execute_process(COMMAND ${environment} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(WRITE ${WORK}/${name}.log "${out}${err}")
  if(NOT rc EQUAL 0)
    string(LENGTH "${out}${err}" length)
    math(EXPR from "${length} > 6000 ? ${length} - 6000 : 0")
    string(SUBSTRING "${out}${err}" ${from} -1 tail)
    message(FATAL_ERROR "${name} failed (${rc}), ${WORK}/${name}.log:\n${tail}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

step(venv ${PYTHON} -m venv --system-site-packages ${WORK}/env)
set(pip ${python} -m pip --no-input)
step(wheel ${pip} wheel --no-build-isolation --no-index --no-deps -w ${WORK}/wheels ${SOURCE})
file(GLOB wheels ${WORK}/wheels/*.whl)
list(LENGTH wheels count)
if(NOT count EQUAL 1 OR NOT wheels MATCHES "/brineph-${VERSION}-cp[0-9]+-[^/]*\\.whl$")
  message(FATAL_ERROR "pip wheel made not one wheel of brineph ${VERSION}: ${wheels}")
endif()
step(wheel_files ${python} -m zipfile -l ${wheels})
foreach(file __init__.py __init__.pyi py.typed _core)
  if(NOT out MATCHES "brineph/${file}")
    message(FATAL_ERROR "the wheel has no brineph/${file}:\n${out}")
  endif()
endforeach()

step(install ${pip} install --no-build-isolation --no-index ${SOURCE})
step(import ${python} -c "import brineph\nprint(brineph.__file__)\nprint(brineph.__version__)")
if(NOT out MATCHES "^${WORK}/env/lib/python[0-9.]+/site-packages/brineph/__init__.py\n${VERSION}\n$")
  message(FATAL_ERROR "the installed package is not the one imported:\n${out}")
endif()
step(tests ${python} -m pytest -q -p no:cacheprovider
     ${SOURCE}/python/tests/test_phtable_bitwise.py ${SOURCE}/python/tests/test_stubs.py)
message(STATUS "${out}")
