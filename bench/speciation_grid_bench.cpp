// Time per state over the two 1000-state grids, with the average work of one
// state: EQBRMA calls, activity passes and Newton steps.
#include <benchmark/benchmark.h>

#include "bench/speciation_grid.h"
#include "thermo/speciation.h"

namespace brine::bench {
namespace {

void BM_speciation_grid(benchmark::State& bench, double mCO2) {
  const auto grid = speciation_grid(mCO2);
  double calls = 0, passes = 0, steps = 0;
  for (auto _ : bench) {
    calls = passes = steps = 0;
    for (const GridState& s : grid) {
      const SpeciationResult r = solve_speciation(s.T, s.P, s.mCO2, s.mNaCl);
      benchmark::DoNotOptimize(r.pH);
      calls += static_cast<double>(r.eqbrma_calls);
      passes += static_cast<double>(r.activity_passes);
      steps += static_cast<double>(r.newton_steps);
    }
  }
  // One iteration is the whole grid: report per state.
  bench.SetItemsProcessed(bench.iterations() * kGridSize);
  bench.counters["us_per_state"] = benchmark::Counter(
      static_cast<double>(bench.iterations() * kGridSize),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  bench.counters["eqbrma_calls"] = calls / kGridSize;
  bench.counters["activity_passes"] = passes / kGridSize;
  bench.counters["newton_steps"] = steps / kGridSize;
}

BENCHMARK_CAPTURE(BM_speciation_grid, co2, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_speciation_grid, salt, 0.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brine::bench
