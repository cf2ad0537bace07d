// Time per speciation call on a fixed set of states, with the work the
// solver did for one call: EQBRMA calls, activity passes and Newton steps.
#include <benchmark/benchmark.h>

#include <string>

#include "thermo/speciation.h"

namespace brine {
namespace {

struct State {
  const char* name;
  double T, P, mCO2, mNaCl;
  // Selects the SPECIES_10 overload without an mCO2 argument; the rows that set it also hold mCO2
  // = 0.
  bool salt_form;  // the form without CO2
};

// clang-format off
constexpr State kStates[] = {
    {"salt/pure_water/298K_1bar",        298.15,    1, 0,    0,   true},
    {"salt/dilute/373K_100bar",          373.15,  100, 0,    0.1, true},
    {"salt/concentrated/423K_300bar",    423.15,  300, 0,    4,   true},
    {"salt/halite_saturated/298K_1bar",  298.15,    1, 0,    8,   true},
    {"salt/dilute/523K_1000bar",         523.15, 1000, 0,    0.1, true},
    {"co2/below_solubility/298K_1bar",   298.15,    1, 0.01, 0.5, false},
    {"co2/below_solubility/348K_200bar", 348.15,  200, 0.5,  0,   false},
    {"co2/above_solubility/373K_100bar", 373.15,  100, 1,    1,   false},
    {"co2/above_solubility/473K_500bar", 473.15,  500, 2,    3,   false},
    {"co2/above_solubility/523K_1000bar", 523.15, 1000, 6,   1,   false},
    {"co2/above_halite_sat/298K_1bar",   298.15,    1, 0.5,  8,   false},
    {"co2/above_halite_sat/473K_500bar", 473.15,  500, 3,   10,   false},
};
// clang-format on

void BM_SPECIES_10(benchmark::State& bench, const State& s) {
  double pH = 0, mH = 0, gammaH = 0;
  for (auto _ : bench) {
    if (s.salt_form) {
      SPECIES_10(s.T, s.P, s.mNaCl, pH, mH, gammaH);
    } else {
      SPECIES_10(s.T, s.P, s.mCO2, s.mNaCl, pH, mH, gammaH);
    }
    benchmark::DoNotOptimize(pH);
  }
  // SPECIES_10 returns no work counts, so one further solve of the same state, outside the timed
  // loop, supplies them. The counters therefore describe a single call and do not grow with the
  // iteration count.
  const SpeciationResult r = solve_speciation(s.T, s.P, s.salt_form ? 0 : s.mCO2, s.mNaCl);
  bench.counters["pH"] = r.pH;
  bench.counters["eqbrma_calls"] = static_cast<double>(r.eqbrma_calls);
  bench.counters["activity_passes"] = static_cast<double>(r.activity_passes);
  bench.counters["newton_steps"] = static_cast<double>(r.newton_steps);
}

// Initialising this namespace-scope constant runs the lambda during static initialisation, so the
// benchmarks are registered before main looks for them. The value itself carries no information.
const bool kRegistered = [] {
  for (const State& s : kStates) {
    // The table name becomes part of the benchmark name, as in
    // "SPECIES_10/salt/pure_water/298K_1bar", so a filter on "SPECIES_10/co2" picks the CO2 rows.
    // The temporary string lives until the end of the whole statement, which covers the
    // registration call.
    benchmark::RegisterBenchmark((std::string("SPECIES_10/") + s.name).c_str(), BM_SPECIES_10, s)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace brine
