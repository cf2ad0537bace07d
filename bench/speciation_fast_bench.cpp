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

#include "bench/speciation_grid.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"

namespace brine {
namespace {

struct Input {
  double T, P, mCO2, mNaCl;
};

std::vector<Input> co2_grid() {
  std::vector<Input> v;
  for (const bench::GridState& s : bench::speciation_grid(2.0))
    v.push_back({s.T, s.P, s.mCO2, s.mNaCl});
  return v;
}

std::vector<Input> random_states() {
  std::mt19937_64 g(1234);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Input> v;
  for (int n = 0; n < 1000; ++n) {
    const double T = 273.15 + 250 * u(g);
    const double Psat = CPSAT(T);
    const double P = Psat + (1000 - Psat) * u(g);
    const double mCO2 = 5 * u(g);
    v.push_back({T, P, mCO2, 6 * u(g)});
  }
  return v;
}

void run(benchmark::State& bench, const std::vector<Input>& states, bool fast) {
  double calls = 0, passes = 0, fell_back = 0;
  for (auto _ : bench) {
    calls = passes = fell_back = 0;
    for (const Input& s : states) {
      FastReport report{};
      const SpeciationResult r = fast ? solve_speciation_fast(s.T, s.P, s.mCO2, s.mNaCl, &report)
                                      : solve_speciation(s.T, s.P, s.mCO2, s.mNaCl);
      benchmark::DoNotOptimize(r.pH);
      calls += static_cast<double>(r.eqbrma_calls);
      passes += static_cast<double>(r.activity_passes);
      if (report.fallback != FastFallback::kNone) ++fell_back;
    }
  }
  const double n = static_cast<double>(states.size());
  bench.counters["us_per_state"] = benchmark::Counter(
      static_cast<double>(bench.iterations()) * n,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  bench.counters["solver_calls"] = calls / n;
  bench.counters["activity_passes"] = passes / n;
  // States the fast path hands to the driver.
  if (fast) bench.counters["fallback_share"] = fell_back / n;
}

void BM_speciation_co2_grid(benchmark::State& bench, bool fast) {
  static const std::vector<Input> grid = co2_grid();
  run(bench, grid, fast);
}
BENCHMARK_CAPTURE(BM_speciation_co2_grid, reference, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_speciation_co2_grid, fast, true)->Unit(benchmark::kMillisecond);

void BM_speciation_random(benchmark::State& bench, bool fast) {
  static const std::vector<Input> states = random_states();
  run(bench, states, fast);
}
BENCHMARK_CAPTURE(BM_speciation_random, reference, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_speciation_random, fast, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brine
