// Time per state of the speciation model's fast path against the driver, on
// the 1000-state CO2 grid (T = 298.15 + 125 i/9 K, P = 10 + 290 j/9 bar,
// mNaCl = k/3 mol/kg, mCO2 = 2 mol/kg) and on 1000 seeded random states of
// the advertised range (273.15-523.15 K, saturation pressure to 1000 bar,
// NaCl 0-6, CO2 0-5 mol/kg), with the work of one state (solver calls and
// activity passes; the fast path's solves are its own) and the share of
// states the fast path hands to the driver.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/speciation_run.h"
#include "bench/speciation_workloads.h"
#include "thermo/PHEQ_CO2_Cg.h"

namespace brine {
namespace {

using bench::WorkloadState;

std::vector<WorkloadState> random_states() {
  std::mt19937_64 g(1234);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<WorkloadState> v;
  for (int n = 0; n < 1000; ++n) {
    const double T = 273.15 + 250 * u(g);
    const double Psat = CPSAT(T);
    const double P = Psat + (1000 - Psat) * u(g);
    const double mCO2 = 5 * u(g);
    v.push_back({T, P, mCO2, 6 * u(g)});
  }
  return v;
}

void BM_speciation_co2_grid(benchmark::State& bench, bool fast) {
  static const std::vector<WorkloadState> grid = bench::workload_grid();
  bench::run_speciation(bench, grid, fast);
}
BENCHMARK_CAPTURE(BM_speciation_co2_grid, reference, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_speciation_co2_grid, fast, true)->Unit(benchmark::kMillisecond);

void BM_speciation_random(benchmark::State& bench, bool fast) {
  static const std::vector<WorkloadState> states = random_states();
  bench::run_speciation(bench, states, fast);
}
BENCHMARK_CAPTURE(BM_speciation_random, reference, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_speciation_random, fast, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brine
