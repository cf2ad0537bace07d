/*
 * Times one FRACTION_H2O call at a single state, with y kept alive so the work is not dropped.
 */
#include <benchmark/benchmark.h>

#include "thermo/YH2O_GAS.h"

namespace {

void BM_FRACTION_H2O(benchmark::State& state) {
  double T = 373.15;
  double P = 100;
  double y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    brine::FRACTION_H2O(T, P, 1, y);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_FRACTION_H2O);

}  // namespace
