# Runs PROGRAM (phtable) on one grid of both models with 1 and with 8 threads
# and fails unless the two outputs are byte-identical; then on a CSV input of
# 6000 rows (carried fields with commas and quotes, CRLF line ends), large
# enough to be read in pieces on several threads, with 1, 2 and 15 threads,
# and on the same input with faults in it, whose messages must not differ
# either.
set(grid --model both --grid T=273.15:523.15:50 P=1,300,1000 mNaCl=0,3,7 mCO2=0,1.5)
foreach(n 1 8)
  execute_process(COMMAND ${PROGRAM} --threads ${n} ${grid}
                  OUTPUT_FILE ${OUT}.${n}.csv RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "phtable --threads ${n} exited with ${rc}")
  endif()
endforeach()
file(SHA256 ${OUT}.1.csv one)
file(SHA256 ${OUT}.8.csv eight)
if(NOT one STREQUAL eight)
  message(FATAL_ERROR "outputs with 1 and 8 threads differ: ${OUT}.1.csv ${OUT}.8.csv")
endif()

set(good "\"Well ID\",T_C,P_bar,NaCl_wt_pct,mCO2\r\n")
set(bad "${good}")
set(co2 0 0.5 sat)
foreach(i RANGE 1 6000)
  math(EXPR t "25 + ${i} % 200")
  math(EXPR p "100 + ${i} % 7 * 10")
  math(EXPR w "1 + ${i} % 5")
  math(EXPR c "${i} % 3")
  list(GET co2 ${c} m)
  set(row "\"W-${i}, \"\"north\"\"\",${t}.5,${p},${w},${m}\r\n")
  string(APPEND good "${row}")
  math(EXPR fault "${i} % 97")
  if(fault EQUAL 0)
    string(APPEND bad "\"W-${i}\",${t}.5,${p}x,${w},${m}\r\n")
  else()
    string(APPEND bad "${row}")
  endif()
endforeach()
file(WRITE ${OUT}.good.csv "${good}")
file(WRITE ${OUT}.bad.csv "${bad}")
foreach(input good bad)
  foreach(n 1 2 15)
    execute_process(COMMAND ${PROGRAM} --threads ${n} --model empirical ${OUT}.${input}.csv
                    OUTPUT_FILE ${OUT}.${input}.${n}.out ERROR_FILE ${OUT}.${input}.${n}.err
                    RESULT_VARIABLE rc_${n})
    file(SHA256 ${OUT}.${input}.${n}.out out_${n})
    file(SHA256 ${OUT}.${input}.${n}.err err_${n})
    if(NOT rc_${n} STREQUAL rc_1 OR NOT out_${n} STREQUAL out_1 OR NOT err_${n} STREQUAL err_1)
      message(FATAL_ERROR "the ${input} input on ${n} threads differs from 1 thread: "
                          "${OUT}.${input}.${n}.out/.err")
    endif()
  endforeach()
endforeach()
file(READ ${OUT}.bad.1.err err)
if(NOT rc_1 EQUAL 1 OR NOT err MATCHES "line 98, column 3 \\(P_bar\\): '160x' is not a number"
   OR NOT err MATCHES "and 41 more problems")
  message(FATAL_ERROR "the faulty input: exit status ${rc_1}, messages ${err}")
endif()
