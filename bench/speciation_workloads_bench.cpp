// Time per state of the speciation model's fast mode against the reference
// algorithm, both in this run, on the five workloads of
// bench/speciation_workloads.h, with the work of one state (solver calls and
// activity passes; a fast state's count includes the reference's where it
// fell back) and the share of states the fast mode hands to the reference.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/speciation_run.h"
#include "bench/speciation_workloads.h"

namespace brine {
namespace {

using bench::WorkloadState;

// Each workload is built once, on first use.
const std::vector<WorkloadState>& workload(const std::string& name) {
  static std::map<std::string, std::vector<WorkloadState>> built;
  auto it = built.find(name);
  if (it == built.end()) it = built.emplace(name, bench::workload(name)).first;
  return it->second;
}

void BM_workload(benchmark::State& bench, const char* name, bool fast) {
  bench::run_speciation(bench, workload(name), fast);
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
