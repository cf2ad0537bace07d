// Times the speciation model, reference or fast, on a list of states, with
// the work of one state (solver calls and activity passes; a fast state's
// count includes the reference's where it fell back) and, for the fast mode,
// the share of states it hands to the reference.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/speciation_workloads.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"

namespace brine::bench {

inline void run_speciation(benchmark::State& bench, const std::vector<WorkloadState>& states,
                           bool fast) {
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

}  // namespace brine::bench
