# Runs PROGRAM (phtable) on one grid of both models with 1 and with 8 threads
# and fails unless the two outputs are byte-identical.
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
