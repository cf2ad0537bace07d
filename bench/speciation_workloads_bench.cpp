// Time per state of the speciation model's fast mode against the reference
// algorithm, both in this run, on the five workloads of
// bench/speciation_workloads.h, with the work of one state (solver calls and
// activity passes; a fast state's count includes the reference's where it
// fell back) and the share of states the fast mode hands to the reference.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/speciation_workloads.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"

namespace brine {
namespace {

using bench::WorkloadState;

void run(benchmark::State& bench, const std::vector<WorkloadState>& states, bool fast) {
  double calls = 0, passes = 0, fell_back = 0;
  for (auto _ : bench) {
    calls = passes = fell_back = 0;
    for (const WorkloadState& s : states) {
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
  bench.counters["states"] = n;
  bench.counters["us_per_state"] = benchmark::Counter(
      static_cast<double>(bench.iterations()) * n,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  bench.counters["solver_calls"] = calls / n;
  bench.counters["activity_passes"] = passes / n;
  if (fast) bench.counters["fallback_share"] = fell_back / n;
}

// Each workload is built once, on first use.
const std::vector<WorkloadState>& workload(const std::string& name) {
  static std::map<std::string, std::vector<WorkloadState>> built;
  auto it = built.find(name);
  if (it == built.end()) it = built.emplace(name, bench::workload(name)).first;
  return it->second;
}

void BM_workload(benchmark::State& bench, const char* name, bool fast) {
  run(bench, workload(name), fast);
}

// clang-format off
BENCHMARK_CAPTURE(BM_workload, a_grid_reference, "a", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, a_grid_fast, "a", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, b_random_co2_reference, "b", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, b_random_co2_fast, "b", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, c_no_co2_reference, "c", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, c_no_co2_fast, "c", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, d_dense_reference, "d", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, d_dense_fast, "d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, d_sat_reference, "d-sat", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_workload, d_sat_fast, "d-sat", true)->Unit(benchmark::kMillisecond);
// clang-format on

}  // namespace
}  // namespace brine
