// The five seeded 1000-state workloads of the speciation model on which its
// fast mode is measured against the reference algorithm:
//   (a) grid: T = 298.15 + 125 i/9 K, P = 10 + 290 j/9 bar, NaCl = k/3
//       mol/kg (i, j, k in 0..9, T slowest), CO2 2 mol/kg;
//   (b) random: T uniform in 298-423 K, P in 10-300 bar, NaCl in 0-3 mol/kg,
//       CO2 uniform in [0, min(2, 0.95 S)], S the CO2 solubility of the
//       model at that state (SOLU_CO2 at Na+ = NaCl: no such brine is
//       halite-saturated), so that all of it dissolves;
//   (c) the same T and P, NaCl 0-6 mol/kg, no CO2;
//   (d) T uniform in 298-473 K, P in 20-300 bar, NaCl 5.5-7 mol/kg, CO2
//       2 mol/kg;
//   (d-sat) the states of (d) whose dissolved NaCl (the reference
//       algorithm's) is below the load: the halite-saturated ones.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "bench/speciation_grid.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/speciation.h"

namespace brine::bench {

struct WorkloadState {
  double T, P, mCO2, mNaCl;
};

inline constexpr int kWorkloadSize = 1000;
inline constexpr std::uint64_t kWorkloadSeed = 20250625;

inline std::vector<WorkloadState> workload_grid() {
  std::vector<WorkloadState> v;
  for (const GridState& s : speciation_grid(2.0)) v.push_back({s.T, s.P, s.mCO2, s.mNaCl});
  return v;
}

inline std::vector<WorkloadState> workload_random(bool co2) {
  std::mt19937_64 g(kWorkloadSeed + (co2 ? 1 : 2));
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<WorkloadState> v;
  for (int n = 0; n < kWorkloadSize; ++n) {
    const double T = 298.15 + 125 * u(g);
    const double P = 10 + 290 * u(g);
    if (co2) {
      const double mNaCl = 3 * u(g);
      double S;
      SOLU_CO2(T, P, mNaCl, 0, S);
      const double top = S * 0.95 < 2 ? S * 0.95 : 2;
      v.push_back({T, P, top * u(g), mNaCl});
    } else {
      v.push_back({T, P, 0, 6 * u(g)});
    }
  }
  return v;
}

inline std::vector<WorkloadState> workload_dense() {
  std::mt19937_64 g(kWorkloadSeed + 4);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<WorkloadState> v;
  for (int n = 0; n < kWorkloadSize; ++n) {
    const double T = 298.15 + 175 * u(g);
    const double P = 20 + 280 * u(g);
    v.push_back({T, P, 2, 5.5 + 1.5 * u(g)});
  }
  return v;
}

inline std::vector<WorkloadState> workload_saturated() {
  std::vector<WorkloadState> v;
  for (const WorkloadState& s : workload_dense()) {
    if (solve_speciation(s.T, s.P, s.mCO2, s.mNaCl).mNaCl_dissolved < s.mNaCl) v.push_back(s);
  }
  return v;
}

// The workload of a name: "a", "b", "c", "d" or "d-sat"; empty for another.
inline std::vector<WorkloadState> workload(std::string_view name) {
  if (name == "a") return workload_grid();
  if (name == "b") return workload_random(true);
  if (name == "c") return workload_random(false);
  if (name == "d") return workload_dense();
  if (name == "d-sat") return workload_saturated();
  return {};
}

}  // namespace brine::bench
