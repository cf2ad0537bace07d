// Density solve of IAPWS-95 at liquid, vapour and supercritical states, and one
// pressure-residual evaluation. The counter "F_evals" is the number of
// F_IAPWS95 evaluations one PVT_IAPWS95 call makes.
#include <benchmark/benchmark.h>

#include "thermo/iapws95.h"

namespace {

void BM_PVT_IAPWS95(benchmark::State& state, double T, double P) {
  double rho = 0;
  double V = 0;
  double KT = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    brine::PVT_IAPWS95(T, P, rho, V, KT);
    benchmark::DoNotOptimize(rho);
    benchmark::DoNotOptimize(KT);
  }
  state.counters["F_evals"] = brine::IAPWS95_SOLVE.EVALUATIONS;
  state.counters["fallback"] = brine::IAPWS95_SOLVE.FALLBACK;
}

BENCHMARK_CAPTURE(BM_PVT_IAPWS95, liquid_300K_1bar, 300.0, 1.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, liquid_573K_200bar, 573.15, 200.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, liquid_373K_4000bar, 373.15, 4000.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, vapour_500K_1bar, 500.0, 1.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, vapour_600K_100bar, 600.0, 100.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, supercritical_700K_300bar, 700.0, 300.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, supercritical_973K_1000bar, 973.15, 1000.0);
BENCHMARK_CAPTURE(BM_PVT_IAPWS95, fallback_Tc_960bar, 647.096, 960.0);

// A new temperature on every call, over the range of the empirical models, so
// nothing taken at the previous call's temperature is reused.
void BM_PVT_IAPWS95_sweep(benchmark::State& state) {
  constexpr int kStates = 64;
  double rho = 0;
  double V = 0;
  double KT = 0;
  int k = 0;
  for (auto _ : state) {
    const double T = 373.15 + 600.0 * k / kStates;
    const double P = 1.0 + 4000.0 * ((7 * k) % kStates) / kStates;
    brine::PVT_IAPWS95(T, P, rho, V, KT);
    benchmark::DoNotOptimize(rho);
    benchmark::DoNotOptimize(KT);
    k = (k + 1) % kStates;
  }
}
BENCHMARK(BM_PVT_IAPWS95_sweep);

void BM_F_IAPWS95(benchmark::State& state) {
  brine::IAPWS95_STATE.TC = 647.096;
  brine::IAPWS95_STATE.R = 0.46151805;
  brine::IAPWS95_STATE.RHOC = 322.0;
  brine::IAPWS95_STATE.TAU = 647.096 / 573.15;
  double delta = 2.28;
  double f = 0;
  double df = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(delta);
    brine::F_IAPWS95(573.15, 20.0, delta, f, df);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(df);
  }
}
BENCHMARK(BM_F_IAPWS95);

}  // namespace
