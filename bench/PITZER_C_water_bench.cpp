/*
 * Times one APHI evaluation at 373.15 K and 100, with inputs and result kept opaque.
 */
#include <benchmark/benchmark.h>

#include "thermo/PITZER_C_water.h"

namespace {

void BM_APHI(benchmark::State& state) {
  double T = 373.15, P = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    benchmark::DoNotOptimize(brine::APHI(T, P));
  }
}
BENCHMARK(BM_APHI);

}  // namespace
