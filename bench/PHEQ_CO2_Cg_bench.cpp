#include <benchmark/benchmark.h>

#include "thermo/PHEQ_CO2_Cg.h"

namespace {

void BM_CPSAT(benchmark::State& state) {
  double T = 373.15;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(brine::CPSAT(T));
  }
}
BENCHMARK(BM_CPSAT);

}  // namespace
