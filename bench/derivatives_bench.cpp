// Cost of Options::derivatives: each 1000-state grid through the library
// without and with derivatives, timed in turn in every iteration of one run;
// the counter ratio is the time with over the time without.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/speciation_grid.h"
#include "brineph/brineph.h"

namespace brine::bench {
namespace {

template <class Model>
double grid_seconds(Model model, const std::array<GridState, kGridSize>& grid,
                    const brineph::Options& options) {
  const auto start = std::chrono::steady_clock::now();
  for (const GridState& s : grid) {
    const auto r = model(brineph::State{s.T, s.P, s.mNaCl, s.mCO2}, options);
    benchmark::DoNotOptimize(r.pH);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Model>
void BM_derivative_cost(benchmark::State& bench, Model model, double mCO2, bool fast,
                        double T_shift) {
  auto grid = speciation_grid(mCO2);
  for (GridState& s : grid) s.T += T_shift;
  brineph::Options without;
  without.fast = fast;
  brineph::Options with = without;
  with.derivatives = true;
  double t_without = 0, t_with = 0;
  for (auto _ : bench) {
    t_without += grid_seconds(model, grid, without);
    t_with += grid_seconds(model, grid, with);
  }
  const double states = static_cast<double>(bench.iterations()) * kGridSize;
  bench.counters["us_per_state_without"] = t_without / states * 1e6;
  bench.counters["us_per_state_with"] = t_with / states * 1e6;
  bench.counters["ratio"] = t_with / t_without;
}

using SpeciationModel = brineph::Speciation (*)(const brineph::State&, const brineph::Options&);
using EmpiricalModel = brineph::Empirical (*)(const brineph::State&, const brineph::Options&);
const SpeciationModel kSpeciate = &brineph::speciate;
const EmpiricalModel kEmpirical = &brineph::empirical;

// The empirical grids are the speciation grids 100 K up, in its range.
BENCHMARK_CAPTURE(BM_derivative_cost, speciation_salt_reference, kSpeciate, 0.0, false, 0.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_derivative_cost, speciation_co2_reference, kSpeciate, 2.0, false, 0.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_derivative_cost, speciation_co2_fast, kSpeciate, 2.0, true, 0.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_derivative_cost, empirical_co2, kEmpirical, 2.0, false, 100.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_derivative_cost, empirical_salt, kEmpirical, 0.0, false, 100.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brine::bench
