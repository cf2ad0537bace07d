/*
 * Times CPSAT, PHI_CO2 and SOLU_CO2 one at a time at 373.15 K, hiding the inputs from the
 * optimiser on each iteration.
 */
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

void BM_PHI_CO2(benchmark::State& state) {
  double T = 373.15;
  // 100e5 here against 100 in BM_SOLU_CO2: the two functions take pressure in units a factor 1e5
  // apart.
  double P = 100e5;
  double lnphi = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    brine::PHI_CO2(T, P, lnphi);
    benchmark::DoNotOptimize(lnphi);
  }
}
BENCHMARK(BM_PHI_CO2);

void BM_SOLU_CO2(benchmark::State& state) {
  double T = 373.15;
  double P = 100;
  double S = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    brine::SOLU_CO2(T, P, 1, 0.1, S);
    benchmark::DoNotOptimize(S);
  }
}
BENCHMARK(BM_SOLU_CO2);

}  // namespace
