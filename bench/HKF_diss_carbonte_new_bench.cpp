/*
 * Times one DISS_CARBONATE call at fixed T and P, both passed through DoNotOptimize on each
 * iteration so the compiler cannot precompute the result.
 */
#include <benchmark/benchmark.h>

#include "thermo/HKF_diss_carbonte_new.h"

namespace {

void BM_DISS_CARBONATE(benchmark::State& state) {
  double T = 373.15, P = 100;
  double K1, K2, K3, K4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    brine::DISS_CARBONATE(T, P, K1, K2, K3, K4);
    benchmark::DoNotOptimize(K1);
    benchmark::DoNotOptimize(K4);
  }
}
BENCHMARK(BM_DISS_CARBONATE);

}  // namespace
