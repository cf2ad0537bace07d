# Installs the build tree BUILD into a fresh prefix under WORK (BINDIR, LIBDIR,
# INCLUDEDIR: the install directories below it), then builds the program of
# the README's "Use as a library" section against it twice, with find_package
# and with pkg-config, and runs both. FLAGS: compiler and linker
# flags the library was built with that a user must repeat (the sanitizers);
# SHARED: the library is shared, with the SONAME version SOVERSION.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command}\nfailed (${rc}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file ${BINDIR}/brinph ${BINDIR}/carbph ${BINDIR}/phtable
             ${INCLUDEDIR}/brineph/brineph.h ${LIBDIR}/cmake/brineph/brinephConfig.cmake
             ${LIBDIR}/cmake/brineph/brinephConfigVersion.cmake ${LIBDIR}/pkgconfig/brineph.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(SHARED)
  set(soname libbrineph.so.${SOVERSION})
  if(NOT EXISTS ${prefix}/${LIBDIR}/${soname})
    message(FATAL_ERROR "not installed: ${LIBDIR}/${soname}")
  endif()
  run(readelf -d ${prefix}/${LIBDIR}/${soname})
  if(NOT out MATCHES "SONAME[^\n]*\\[${soname}\\]")
    message(FATAL_ERROR "${LIBDIR}/${soname} has no SONAME ${soname}:\n${out}")
  endif()
elseif(NOT EXISTS ${prefix}/${LIBDIR}/libbrineph.a)
  message(FATAL_ERROR "not installed: ${LIBDIR}/libbrineph.a")
endif()
# The installed program runs from its place (a shared library through its
# RPATH).
run(${prefix}/${BINDIR}/phtable --version)
if(NOT out STREQUAL "phtable ${VERSION}\n")
  message(FATAL_ERROR "installed phtable --version: ${out}")
endif()

# The program, exactly as the README gives it.
file(READ ${README} readme)
string(FIND "${readme}" "## Use as a library" at)
string(SUBSTRING "${readme}" ${at} -1 section)
string(FIND "${section}" "```cpp\n" begin)
if(at EQUAL -1 OR begin EQUAL -1)
  message(FATAL_ERROR "no C++ program in the README's \"Use as a library\" section")
endif()
math(EXPR begin "${begin} + 7")
string(SUBSTRING "${section}" ${begin} -1 section)
string(FIND "${section}" "```" end)
string(SUBSTRING "${section}" 0 ${end} program)
file(WRITE ${WORK}/app.cpp "${program}")
set(expected "brineph ${VERSION}\nspeciation ok, pH 3.0852\nempirical ok, pH 3.1975\n")

# With CMake.
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/cmake-build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} -DAPP_SOURCE=${WORK}/app.cpp
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake-build)
run(${WORK}/cmake-build/app)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the CMake-built program printed\n${out}")
endif()

# With pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags brineph)
separate_arguments(cflags UNIX_COMMAND "${out}")
run(${PKG_CONFIG} --libs brineph)
separate_arguments(libs UNIX_COMMAND "${out}")
run(${PKG_CONFIG} --variable=libdir brineph)
string(STRIP "${out}" libdir)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
run(${CXX} -std=c++17 ${flags} ${cflags} ${WORK}/app.cpp -o ${WORK}/app-pc ${libs})
set(ENV{LD_LIBRARY_PATH} ${libdir})
run(${WORK}/app-pc)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the pkg-config-built program printed\n${out}")
endif()
