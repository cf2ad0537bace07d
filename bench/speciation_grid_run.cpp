// Runs one benchmark grid or workload of the speciation model a given number
// of times and prints the average work per state: a fixed workload for
// callgrind (instructions per state = total / (repeats * states)).
//   brine_grid_run co2|salt|a|b|c|d|d-sat [repeats] [fast]
// co2 and salt are the benchmark grids, a to d-sat the workloads of
// bench/speciation_workloads.h. With "fast", the speciation model's fast mode
// (and the share of states it hands to the driver, by reason).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/speciation_grid.h"
#include "bench/speciation_workloads.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"

int main(int argc, char** argv) {
  std::vector<brine::bench::WorkloadState> grid;
  if (argc >= 2 && (std::strcmp(argv[1], "co2") == 0 || std::strcmp(argv[1], "salt") == 0)) {
    const double mCO2 = std::strcmp(argv[1], "co2") == 0 ? 2.0 : 0.0;
    for (const auto& s : brine::bench::speciation_grid(mCO2))
      grid.push_back({s.T, s.P, s.mCO2, s.mNaCl});
  } else if (argc >= 2) {
    grid = brine::bench::workload(argv[1]);
  }
  if (grid.empty()) {
    std::fprintf(stderr, "usage: brine_grid_run co2|salt|a|b|c|d|d-sat [repeats] [fast]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  const bool fast = argc > 3 && std::strcmp(argv[3], "fast") == 0;
  // FastFallback's enumerators, in their order.
  const char* const reasons[] = {
      "none",          "input",      "zero_solubility", "dilute",     "halite_undecided",
      "co2_undecided", "search_cap", "solve_cap",       "solver_gas", "prediction_failed",
      "check_failed",  "above_load", "work_limit"};
  constexpr int kReasons = static_cast<int>(sizeof reasons / sizeof reasons[0]);
  static_assert(static_cast<int>(brine::FastFallback::kWorkLimit) == 12);
  long by_reason[kReasons] = {};
  long calls = 0, passes = 0, steps = 0, fell_back = 0;
  double check = 0;
  for (int r = 0; r < repeats; ++r) {
    for (const auto& s : grid) {
      brine::FastReport report{brine::FastFallback::kNone, 0};
      const brine::SpeciationResult res =
          fast ? brine::solve_speciation_fast(s.T, s.P, s.mCO2, s.mNaCl, &report)
               : brine::solve_speciation(s.T, s.P, s.mCO2, s.mNaCl);
      if (report.fallback != brine::FastFallback::kNone) ++fell_back;
      ++by_reason[static_cast<int>(report.fallback)];
      check += res.pH;
      calls += res.eqbrma_calls;
      passes += res.activity_passes;
      steps += res.newton_steps;
    }
  }
  const double n = static_cast<double>(repeats) * static_cast<double>(grid.size());
  std::printf("states %.0f  calls/state %.2f  passes/state %.2f  steps/state %.2f  sum pH %.17g\n",
              n, calls / n, passes / n, steps / n, check);
  if (fast) {
    std::printf("handed to the driver: %.4f of the states", fell_back / n);
    for (int k = 1; k < kReasons; ++k)
      if (by_reason[k] > 0) std::printf(", %s %.4f", reasons[k], by_reason[k] / n);
    std::printf("\n");
  }
  return 0;
}
