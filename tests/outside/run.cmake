# Installs the build tree BUILD into a fresh prefix under WORK (BINDIR, LIBDIR,
# INCLUDEDIR: the install directories below it), then builds the programs of
# the README's "Use as a library" section against it twice, with find_package
# and with pkg-config, and runs them: the C++ program and the C one (as C99
# with the pedantic warnings as errors) or, with FORTRAN (a Fortran compiler),
# the Fortran program, and then a Fortran program that compares the module's
# results with the installed phtable's, bit for bit. FLAGS: compiler and
# linker flags the library was built with that a user must repeat (the
# sanitizers); SHARED: the library is shared, with the SONAME version
# SOVERSION.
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
set(installed ${BINDIR}/brinph ${BINDIR}/carbph ${BINDIR}/phtable
    ${INCLUDEDIR}/brineph/brineph.h ${INCLUDEDIR}/brineph/brineph_c.h
    ${INCLUDEDIR}/brineph/brineph.f90 ${LIBDIR}/cmake/brineph/brinephConfig.cmake
    ${LIBDIR}/cmake/brineph/brinephConfigVersion.cmake
    ${LIBDIR}/cmake/brineph/brinephFortran.cmake ${LIBDIR}/pkgconfig/brineph.pc)
if(FORTRAN)
  list(APPEND installed ${LIBDIR}/pkgconfig/brineph-fortran.pc)
endif()
foreach(file ${installed})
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

# The programs, exactly as the README gives them: the first block of each
# language in its "Use as a library" section.
file(READ ${README} readme)
string(FIND "${readme}" "\n## Use as a library\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the README has no \"Use as a library\" section")
endif()
string(SUBSTRING "${readme}" ${at} -1 section)
string(SUBSTRING "${section}" 1 -1 rest)
string(FIND "${rest}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
function(readme_program language file)
  set(fence "```${language}\n")
  string(FIND "${section}" "${fence}" begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "no ${language} program in the README's \"Use as a library\" section")
  endif()
  string(LENGTH "${fence}" skip)
  math(EXPR begin "${begin} + ${skip}")
  string(SUBSTRING "${section}" ${begin} -1 program)
  string(FIND "${program}" "```" end)
  string(SUBSTRING "${program}" 0 ${end} program)
  file(WRITE ${file} "${program}")
endfunction()
# What each of them prints.
function(expect program)
  run(${program})
  if(NOT out STREQUAL "brineph ${VERSION}\nspeciation ok, pH 3.0852\nempirical ok, pH 3.1975\n")
    message(FATAL_ERROR "${program} printed\n${out}")
  endif()
endfunction()

separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
# pkg-config's flags for a package: cflags and libs (the static library's
# C++ runtime too).
function(pkg_config package)
  run(${PKG_CONFIG} --cflags ${package})
  separate_arguments(cflags UNIX_COMMAND "${out}")
  set(static "")
  if(NOT SHARED)
    set(static --static)
  endif()
  run(${PKG_CONFIG} --libs ${static} ${package})
  separate_arguments(libs UNIX_COMMAND "${out}")
  run(${PKG_CONFIG} --variable=libdir ${package})
  string(STRIP "${out}" libdir)
  set(ENV{LD_LIBRARY_PATH} ${libdir})
  set(cflags "${cflags}" PARENT_SCOPE)
  set(libs "${libs}" PARENT_SCOPE)
endfunction()
# The outside project in one language: configured and built in
# WORK/<language>.
function(outside_build language)
  set(build ${WORK}/${language})
  run(${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -G ${GENERATOR} -DLANGUAGES=${language}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC} -DCMAKE_Fortran_COMPILER=${FORTRAN}
      -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_C_FLAGS=${FLAGS}"
      "-DCMAKE_Fortran_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" ${ARGN})
  run(${CMAKE_COMMAND} --build ${build})
endfunction()

if(NOT FORTRAN)
  readme_program(cpp ${WORK}/app.cpp)
  readme_program(c ${WORK}/app.c)
  outside_build(CXX -DAPP_SOURCE=${WORK}/app.cpp)
  expect(${WORK}/CXX/app)
  outside_build(C -DAPP_C_SOURCE=${WORK}/app.c)
  expect(${WORK}/C/app)
  pkg_config(brineph)
  run(${CXX} -std=c++17 ${flags} ${cflags} ${WORK}/app.cpp -o ${WORK}/app-pc ${libs})
  expect(${WORK}/app-pc)
  run(${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${flags} ${cflags} ${WORK}/app.c
      -o ${WORK}/app-c-pc ${libs})
  expect(${WORK}/app-c-pc)
  return()
endif()

# Fortran: the README's program with the module compiled in the outside build
# (brineph::fortran) and with the installed one (pkg-config).
readme_program(fortran ${WORK}/app.f90)
outside_build(Fortran -DAPP_FORTRAN_SOURCE=${WORK}/app.f90
              -DCOMPARE_SOURCE=${SOURCE}/compare_phtable.f90)
set(build ${WORK}/Fortran)
expect(${build}/app)
pkg_config(brineph-fortran)
run(${FORTRAN} -std=f2008 -Wall -Wextra -Wpedantic -Werror ${flags} ${cflags} ${WORK}/app.f90
    -o ${WORK}/app-pc ${libs})
expect(${WORK}/app-pc)

# The module against the installed phtable: states of every status in and
# around each model's range (only a little beyond the speciation model's,
# where an extrapolated state is quick), with each option.
set(speciation_states "T_K,P_bar,mNaCl,mCO2\n")
foreach(T 273.15 298.15 373.15 448.15 523.15 548.15)
  foreach(P 1 5 100 1000 1200)
    foreach(mNaCl 0 1 6.5)
      foreach(mCO2 0 0.5 3)
        string(APPEND speciation_states "${T},${P},${mNaCl},${mCO2}\n")
      endforeach()
    endforeach()
  endforeach()
endforeach()
string(APPEND speciation_states "373.15,100,-1,0\n373.15,100,1,-0.5\n600,535,0,5\n"
                                "493.42,896.74,1.508,2.494\n373.15,3534,1,1\n"
                                "333.15,150,0.5,sat\n523.15,1000,0,sat\n553.15,1000,0,sat\n"
                                "473.15,5,1,sat\n")
set(empirical_states "T_K,P_bar,mNaCl,mCO2\n")
foreach(T 298.15 373.15 573.15 650 700 873.15 973.15 1100 1300)
  foreach(P 0.5 5 100 1000 4000 4500)
    foreach(mNaCl 0 1 6.5)
      foreach(mCO2 0 0.5)
        string(APPEND empirical_states "${T},${P},${mNaCl},${mCO2}\n")
      endforeach()
    endforeach()
  endforeach()
endforeach()
string(APPEND empirical_states "373.15,100,-1,0\n0,100,1,0\n373.15,100,1,sat\n"
                               "298.15,100,1,sat\n573.15,200,1,sat\n")
foreach(case speciation speciation,extrapolate speciation,extrapolate,fast
             speciation,extrapolate,diagnose speciation,derivatives speciation,fast,derivatives
             empirical empirical,extrapolate empirical,extrapolate,derivatives)
  string(REPLACE "," ";" options "${case}")
  list(POP_FRONT options model)
  file(WRITE ${WORK}/${model}_states.csv "${${model}_states}")
  list(TRANSFORM options PREPEND "--" OUTPUT_VARIABLE phtable_options)
  string(JOIN "_" name ${model} ${options})
  execute_process(COMMAND ${prefix}/${BINDIR}/phtable --model ${model} ${phtable_options}
                          ${WORK}/${model}_states.csv
                  OUTPUT_FILE ${WORK}/${name}.csv RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "phtable --model ${model} ${phtable_options} failed (${rc})")
  endif()
  run(${build}/compare_phtable ${model} ${WORK}/${name}.csv ${options})
  message(STATUS "${name}: ${out}")
endforeach()
