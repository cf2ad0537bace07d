#include "thermo/speciation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/parallel_for.h"
#include "tests/result_balance.h"
#include "thermo/ACTCF.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation_fast.h"

namespace brine {
namespace {

constexpr double kSentinel = -12345.0;

double conc(const SpeciationResult& r, SpeciesSlot slot) {
  return at(r.conc, slot);
}

TEST(SpeciationPressure, SaturationPressureAcceptedBelowRefusedWithMessage) {
  const double T = 373.15;
  const double Psat = CPSAT(T);

  const SpeciationResult at_psat = solve_speciation(T, Psat, 0, 0);
  EXPECT_NE(at_psat.status, SpeciationStatus::kPressureBelowSaturation);
  EXPECT_TRUE(std::isfinite(at_psat.pH));

  const double below = std::nextafter(Psat, 0.0);
  testing::internal::CaptureStdout();
  const SpeciationResult refused = solve_speciation(T, below, 0.1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(refused.status, SpeciationStatus::kPressureBelowSaturation);
  EXPECT_TRUE(std::isnan(refused.pH));
  EXPECT_EQ(refused.eqbrma_calls, 0);

  // Both forms report the status, print nothing and leave their outputs as
  // they were.
  double pH = kSentinel, mH = kSentinel, gammaH = kSentinel;
  testing::internal::CaptureStdout();
  EXPECT_EQ(SPECIES_10(T, below, 1.0, pH, mH, gammaH), SpeciationStatus::kPressureBelowSaturation);
  EXPECT_EQ(SPECIES_10(T, below, 0.5, 1.0, pH, mH, gammaH),
            SpeciationStatus::kPressureBelowSaturation);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(pH, kSentinel);
  EXPECT_EQ(mH, kSentinel);
  EXPECT_EQ(gammaH, kSentinel);
}

// At P = CPSAT(T) the single-precision Psat inside the CO2 constants leaves a
// numerator of either sign or exactly 0; the pH must stay finite and continuous
// with a pressure just above, and CO2 cannot dissolve.
TEST(SpeciationPressure, AtSaturationPressureOverTheWholeRange) {
  int half_ulp_states = 0;
  for (int k = 0; k <= 50; ++k) {
    const double T = 273.15 + 5.0 * k;
    SCOPED_TRACE(T);
    const double Psat = CPSAT(T);

    const SpeciationResult on_curve = solve_speciation(T, Psat, 0, 0);
    const SpeciationResult above = solve_speciation(T, Psat * (1 + 1e-6), 0, 0);
    ASSERT_TRUE(std::isfinite(on_curve.pH));
    EXPECT_NEAR(on_curve.pH, above.pH, 0.01);
    EXPECT_EQ(on_curve.mCO2_gas, 0);

    const double mCO2 = 0.1;
    const SpeciationResult carb = solve_speciation(T, Psat, mCO2, 0);
    EXPECT_TRUE(std::isfinite(carb.pH));
    EXPECT_LE(carb.mCO2_dissolved, 1e-6);
    EXPECT_LE(conc(carb, kSlotCO2aq), 1e-6);
    EXPECT_NEAR(carb.mCO2_gas, mCO2 - carb.mCO2_dissolved, 1e-12);

    // Where that numerator is not positive, the gas-to-solution constant is
    // CKSCO2 with half an ulp of the single-precision Psat in its place: half
    // of CKSCO2 one float ulp above that Psat, to the pressure dependence of
    // the chemical potential. The solve keeps all carbon then, with a gas
    // phase that holds the CO2(aq) activity one decade above that molality.
    if (!(CKSCO2(T, Psat) > 0)) {
      const float Psat_f = static_cast<float>(Psat);
      const double one_ulp_above = std::nextafter(Psat_f, std::numeric_limits<float>::infinity());
      const double half_ulp_ksco2 = CKSCO2(T, one_ulp_above) / 2;
      ++half_ulp_states;
      EXPECT_EQ(carb.eqbrma_calls, 1);
      EXPECT_NEAR(conc(carb, kSlotCO2aq) * at(carb.gamma, kSlotCO2aq) / (10 * half_ulp_ksco2), 1,
                  1e-6);
    }
  }
  EXPECT_GT(half_ulp_states, 0);
}

TEST(SpeciationSalt, PureWaterIsNeutralAndSolvedOnce) {
  for (const double mNaCl : {0.0, 5e-7}) {
    SCOPED_TRACE(mNaCl);
    const SpeciationResult r = solve_speciation(298.15, 1, 0, mNaCl);
    EXPECT_EQ(r.status, SpeciationStatus::kOk);
    EXPECT_NEAR(r.pH, 7.00, 0.02);
    EXPECT_EQ(r.eqbrma_calls, 1);
    EXPECT_EQ(r.halite_iterations, 0);
    EXPECT_EQ(r.co2_iterations, 0);
    EXPECT_EQ(conc(r, kSlotCO2gas), 0);
    EXPECT_EQ(r.mCO2_gas, 0);
    EXPECT_TRUE(std::isnan(r.y_H2O));
    EXPECT_EQ(r.mNaCl_dissolved, mNaCl < 1e-12 ? 0 : mNaCl);
  }
}

TEST(SpeciationSalt, HaliteStage) {
  // Undersaturated: one direct solve, all NaCl dissolved.
  const SpeciationResult brine = solve_speciation(298.15, 1, 0, 1);
  EXPECT_EQ(brine.eqbrma_calls, 1);
  EXPECT_EQ(brine.mNaCl_dissolved, 1);
  EXPECT_EQ(conc(brine, kSlotNa), conc(brine, kSlotCl));

  // Above halite saturation: the direct solve, then the search settles near
  // the solubility of halite at 25 C.
  const SpeciationResult saturated = solve_speciation(298.15, 1, 0, 8);
  EXPECT_GT(saturated.halite_iterations, 0);
  EXPECT_EQ(saturated.eqbrma_calls, saturated.halite_iterations + 1);
  EXPECT_NEAR(saturated.mNaCl_dissolved, 6.1, 0.1);
  EXPECT_EQ(conc(saturated, kSlotNa), conc(saturated, kSlotCl));

  // From 10 mol/kg on the search starts without the direct solve.
  const SpeciationResult threshold = solve_speciation(298.15, 1, 0, 10);
  EXPECT_GT(threshold.halite_iterations, 0);
  EXPECT_EQ(threshold.eqbrma_calls, threshold.halite_iterations);
  EXPECT_NEAR(threshold.mNaCl_dissolved, saturated.mNaCl_dissolved, 1e-3);
  EXPECT_NEAR(threshold.pH, saturated.pH, 1e-3);
}

TEST(SpeciationCO2, WaterUnderOneAtmosphereOfCO2) {
  const SpeciationResult r = solve_speciation(298.15, 1, 1, 0);
  EXPECT_EQ(r.status, SpeciationStatus::kOk);
  EXPECT_NEAR(r.pH, 3.9, 0.05);
  EXPECT_GT(r.co2_iterations, 0);
  EXPECT_GT(r.mCO2_gas, 0);
  EXPECT_GT(r.y_H2O, 0);
  EXPECT_LT(r.y_H2O, 1);
}

TEST(SpeciationCO2, BelowFirstSolubilityAllDissolves) {
  const double mCO2 = 0.01;  // the solubility at 298.15 K and 1 bar is about 0.03 mol/kg
  const SpeciationResult r = solve_speciation(298.15, 1, mCO2, 0.5);
  EXPECT_EQ(r.status, SpeciationStatus::kOk);
  EXPECT_EQ(r.co2_iterations, 0);
  EXPECT_EQ(r.mCO2_dissolved, mCO2);
  EXPECT_EQ(r.mCO2_gas, 0);
  EXPECT_TRUE(std::isnan(r.y_H2O));
  // All carbon stays in the dissolved carbonate species.
  const double carbon = conc(r, kSlotHCO3) + conc(r, kSlotCO3) + conc(r, kSlotCO2aq);
  EXPECT_NEAR(carbon, mCO2, 1e-9);
}

TEST(SpeciationCO2, AboveSolubilityDissolvedMatchesFinalSolubility) {
  struct Case {
    double T, P, mCO2, mNaCl;
  };
  const Case cases[] = {
      {373.15, 100, 1, 1},
      {298.15, 50, 2, 0},
      {423.15, 300, 3, 3},
      {298.15, 1, 0.5, 8},  // halite-saturated as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.T << " K, " << c.P << " bar, " << c.mCO2 << ", " << c.mNaCl);
    const SpeciationResult r = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl);
    EXPECT_EQ(r.status, SpeciationStatus::kOk);
    const double mCa = conc(r, kSlotCa) + conc(r, kSlotCaHCO3) + conc(r, kSlotCaCO3aq);
    double S;
    SOLU_CO2(c.T, c.P, conc(r, kSlotNa), mCa, S);
    EXPECT_LE(std::abs(r.mCO2_dissolved - S) / S, 1e-4);
    EXPECT_EQ(r.mCO2_gas, c.mCO2 - r.mCO2_dissolved);
    EXPECT_EQ(conc(r, kSlotCO2gas), r.mCO2_gas);
    EXPECT_GT(r.y_H2O, 0);
  }
}

// The console forms are thin wrappers: same numbers, bit for bit, and the
// salt form is the CO2 form with no CO2. The pH is that of the molality.
TEST(SpeciationWrapper, FormsAgreeWithTheResultRecord) {
  struct Case {
    double T, P, mCO2, mNaCl;
  };
  const Case cases[] = {
      {298.15, 1, 0, 0}, {373.15, 100, 0, 8}, {373.15, 100, 1, 1}, {523.15, 1000, 0.5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.T << " K, " << c.P << " bar, " << c.mCO2 << ", " << c.mNaCl);
    const SpeciationResult r = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl);
    double pH = kSentinel, mH = kSentinel, gammaH = kSentinel;
    SPECIES_10(c.T, c.P, c.mCO2, c.mNaCl, pH, mH, gammaH);
    EXPECT_EQ(pH, r.pH);
    EXPECT_EQ(mH, conc(r, kSlotH));
    EXPECT_EQ(gammaH, at(r.gamma, kSlotH));
    EXPECT_EQ(pH, -std::log10(mH));
    EXPECT_NE(gammaH, 1.0);
    if (c.mCO2 == 0) {
      double pH_salt = kSentinel, mH_salt = kSentinel, gammaH_salt = kSentinel;
      SPECIES_10(c.T, c.P, c.mNaCl, pH_salt, mH_salt, gammaH_salt);
      EXPECT_EQ(pH_salt, pH);
      EXPECT_EQ(mH_salt, mH);
      EXPECT_EQ(gammaH_salt, gammaH);
    }
  }
}

TEST(SpeciationStatusTest, NonFiniteOrNegativeInputsAreUndefined) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double T, P, mCO2, mNaCl;
  };
  const Case cases[] = {{nan, 100, 0, 1},
                        {373.15, 100, nan, 1},
                        {373.15, 100, 0, nan},
                        {373.15, 100, 0, -1},
                        {373.15, 100, -0.5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.T << " K, " << c.P << " bar, " << c.mCO2 << ", " << c.mNaCl);
    const SpeciationResult r = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl);
    EXPECT_EQ(r.status, SpeciationStatus::kUndefined);
    // A NaCl amount that is not a number is not "at least 10 mol/kg": it is
    // solved directly before the halite search, as any amount below that.
    if (std::isnan(c.mNaCl)) {
      EXPECT_EQ(r.eqbrma_calls, r.halite_iterations + 1);
    }
  }
}

// The last of the 101 midpoints of a search whose target lies above its
// interval: every iteration moves the lower bound halfway towards the midpoint.
double last_midpoint_rising(double lower, double upper) {
  double mid = 0;
  for (int counter = 1; counter <= 101; ++counter) {
    mid = (lower + upper) / 2;
    lower = (mid + lower) / 2;
  }
  return mid;
}

// The status tells whether the final result comes from a search or solve
// ended by its limit; limits reached only by trial compositions the search
// moved away from are reported apart.
TEST(SpeciationStatusTest, IterationCaps) {
  // Still undersaturated at 10 mol/kg: the upper bound never moves and the
  // halite search runs to its limit, ending at about 10 mol/kg.
  const SpeciationResult pinned = solve_speciation(523.15, 1000, 0, 10);
  EXPECT_EQ(pinned.status, SpeciationStatus::kIterationCap);
  EXPECT_EQ(pinned.caps, kCapHaliteSearch);
  EXPECT_EQ(pinned.halite_iterations, 101);
  EXPECT_NEAR(pinned.mNaCl_dissolved, 10, 1e-9);
  EXPECT_EQ(pinned.mNaCl_dissolved, last_midpoint_rising(5, 10));
  EXPECT_TRUE(std::isfinite(pinned.pH));

  // A solubility above 8 mol/kg (here beyond the presented pressure range):
  // the dissolved CO2 climbs towards its upper bound, and the gas amount comes
  // from the midpoint computed last, which no solve has used.
  const double mCO2 = 20;
  const SpeciationResult co2_pinned = solve_speciation(523.15, 2000, mCO2, 0);
  EXPECT_EQ(co2_pinned.status, SpeciationStatus::kIterationCap);
  EXPECT_EQ(co2_pinned.caps, kCapCO2Search);
  EXPECT_EQ(co2_pinned.co2_iterations, 101);
  EXPECT_EQ(co2_pinned.mCO2_dissolved, last_midpoint_rising(0, 8));
  EXPECT_EQ(co2_pinned.mCO2_gas, mCO2 - co2_pinned.mCO2_dissolved);

  // The first CO2 trial (4 mol/kg dissolved) drives the halite saturation
  // below 5 mol/kg; the final composition does not.
  const SpeciationResult trial = solve_speciation(348.15, 200, 2, 8);
  EXPECT_EQ(trial.status, SpeciationStatus::kOk);
  EXPECT_EQ(trial.caps, kCapNone);
  EXPECT_EQ(trial.caps_seen, kCapHaliteSearch);
  EXPECT_LT(trial.halite_iterations, 101);
}

// Far outside the range (600 K) the activity passes never settle and the
// checked redo finds no solution either: not_converged, which takes
// precedence over the cap. The console form returns that status with the
// result.
TEST(SpeciationStatusTest, NotConvergedNamesTheBalance) {
  const SpeciationResult r = solve_speciation(600, 535, 5, 0);
  EXPECT_EQ(r.status, SpeciationStatus::kNotConverged);
  EXPECT_STREQ(r.failed_balance, "carbon_balance");
  EXPECT_TRUE(r.resolved_after_check);
  EXPECT_NE(r.caps & kCapActivityPasses, 0u);
  EXPECT_TRUE(std::isfinite(r.pH));

  double pH = kSentinel, mH = kSentinel, gammaH = kSentinel;
  EXPECT_EQ(SPECIES_10(600, 535, 5, 0, pH, mH, gammaH), SpeciationStatus::kNotConverged);
  EXPECT_EQ(pH, r.pH);
  EXPECT_EQ(mH, conc(r, kSlotH));
  EXPECT_EQ(gammaH, at(r.gamma, kSlotH));
}

// Every record the chain keeps between calls is per thread: concurrent calls
// give the same numbers as serial ones.
TEST(SpeciationThreads, ConcurrentCallsMatchSerialOnes) {
  struct Case {
    double T, P, mCO2, mNaCl;
  };
  const Case cases[] = {
      {298.15, 1, 1, 0}, {373.15, 100, 1, 1}, {423.15, 300, 0, 8}, {523.15, 1000, 0.5, 2}};
  constexpr int kCases = static_cast<int>(std::size(cases));
  double serial[kCases];
  for (int i = 0; i < kCases; ++i) {
    serial[i] = solve_speciation(cases[i].T, cases[i].P, cases[i].mCO2, cases[i].mNaCl).pH;
  }
  double concurrent[kCases][3];
  std::vector<std::thread> threads;
  for (int i = 0; i < kCases; ++i) {
    threads.emplace_back([&, i] {
      for (int rep = 0; rep < 3; ++rep) {
        const Case& c = cases[(i + rep) % kCases];
        concurrent[(i + rep) % kCases][rep] = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl).pH;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kCases; ++i) {
    for (int rep = 0; rep < 3; ++rep) EXPECT_EQ(concurrent[i][rep], serial[i]) << i;
  }
}

// States whose first run ends on a point that balances nothing: a gas phase
// that vanishes while the CO2 search lowers the carbon total (CO2(aq) above
// the carbon present), and calcium species from nothing above about 435 K
// and 420 bar. Each ends on a solution, close to a neighbour that the first
// run solves.
TEST(SpeciationSolutions, StatesThatFirstEndOnNoSolution) {
  struct Case {
    double T, P, mNaCl, mCO2;
    double T_n, P_n, mCO2_n;  // the neighbour
    double tol;               // pH difference to the neighbour
  };
  const Case cases[] = {
      {418.78, 43.4, 4.22, 2.05, 418.78003, 43.4, 2.05, 1e-6},
      {359.35, 9.81, 0, 1.64, 359.35, 9.81 * 1.001, 1.64, 0.01},
      {313.44, 2.43, 0, 2.97, 313.44, 2.43 * 1.001, 2.97, 0.01},
      {365.12, 22.68, 3.11, 1.12, 365.12, 22.68 * 1.001, 1.12, 0.01},
      {463.75, 23.81, 0, 2.08, 463.75, 23.81 * 1.001, 2.08, 0.01},
      {501.29, 38.26, 1.2, 1.02, 501.29, 38.26 * 1.001, 1.02, 0.01},
      {392, 2.04, 0, 3.28, 392, 2.04 * 1.001, 3.28, 0.01},
      {473.15, 683, 0, 5, 473.15, 682, 5, 0.01},
      {473.15, 1000, 0, 2.5, 473.15, 1000, 2.0, 0.02},
      {493.86, 884.85, 0, 3.867, 493.86, 884.85 * 1.001, 3.867, 0.01},
      {519.79, 905.19, 2.86, 4.35, 519.79, 905.19 * 1.001, 4.35, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.T << " K, " << c.P << " bar, " << c.mNaCl << " NaCl, " << c.mCO2 << " CO2");
    const SpeciationResult r = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl);
    EXPECT_EQ(r.status, SpeciationStatus::kOk);
    EXPECT_TRUE(r.resolved_after_check);
    EXPECT_STREQ(r.failed_balance, "");
    EXPECT_EQ(unbalanced(r, c.T, c.P), "");
    const SpeciationResult n = solve_speciation(c.T_n, c.P_n, c.mCO2_n, c.mNaCl);
    EXPECT_EQ(unbalanced(n, c.T_n, c.P_n), "");
    EXPECT_NEAR(r.pH, n.pH, c.tol);
    // The work of both runs is counted.
    EXPECT_GT(r.eqbrma_calls, r.co2_iterations + 1);
  }
}

// States whose first run ends with mass action holding at activity
// coefficients of an earlier pass: the last Newton loop of a solve moved the
// molalities far from those the coefficients were computed for (aw 0.9713
// where the molalities give 0.9887 in the first). They are redone, and the
// result holds the coefficients of its own molalities.
TEST(SpeciationSolutions, StatesThatFirstEndOnStaleActivityCoefficients) {
  struct Case {
    double T, P, mNaCl, mCO2;
    double pH;  // of the consistent solution
  };
  const Case cases[] = {
      {397.44000296071823, 14.037771015321368, 0.28651221336778998, 2.027684698796941, 3.57126},
      {389.36706194364052, 11.681338229577811, 5.6411315143118888, 1.2863065357377046, 3.56846},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar");
    const SpeciationResult r = solve_speciation(c.T, c.P, c.mCO2, c.mNaCl);
    EXPECT_EQ(r.status, SpeciationStatus::kOk);
    EXPECT_TRUE(r.resolved_after_check);
    EXPECT_EQ(unbalanced(r, c.T, c.P), "");
    EXPECT_NEAR(r.pH, c.pH, 1e-5);
    std::array<double, MAXDIM> conc{}, gamma{};
    std::copy(r.conc.begin(), r.conc.end(), conc.begin());
    double aw = 0;
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
    EXPECT_NEAR(aw, r.AW, 1e-4 * r.AW);
    for (const SpeciesSlot s : {kSlotH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotNa, kSlotCl}) {
      EXPECT_NEAR(at(gamma, s), at(r.gamma, s), 1e-3 * at(r.gamma, s)) << "slot " << s.number;
    }
  }
}

// A seeded sweep over the advertised range: every ok result balances, and
// at least 99.5 % of the states are ok.
TEST(SpeciationSolutions, RandomStatesBalance) {
  constexpr int kStates = 3000;
  struct Row {
    double T, P, mCO2, mNaCl;
    SpeciationResult r;
    std::string why;
  };
  std::vector<Row> rows(kStates);
  std::mt19937_64 rng(12);
  const auto u = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  for (Row& row : rows) {
    row.T = 273.15 + 250 * u();
    const double Psat = CPSAT(row.T);
    row.P = Psat + (1000 - Psat) * u();
    row.mNaCl = 6 * u();
    row.mCO2 = 5 * u();
  }
  parallel_for_each(rows, [&](std::size_t, Row& row) {
    row.r = solve_speciation(row.T, row.P, row.mCO2, row.mNaCl);
    if (row.r.status == SpeciationStatus::kOk) row.why = unbalanced(row.r, row.T, row.P);
  });
  int ok = 0, failures = 0;
  for (const Row& row : rows) {
    if (row.r.status == SpeciationStatus::kOk) ++ok;
    if (!row.why.empty() && ++failures <= 10) {
      ADD_FAILURE() << row.T << " K, " << row.P << " bar, " << row.mCO2 << " CO2, " << row.mNaCl
                    << " NaCl: " << row.why;
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GE(ok, 0.995 * kStates);
}

// Both modes of the speciation model.
SpeciationResult solve(bool fast, double T, double P, double mCO2, double mNaCl,
                       const WorkLimit& limit = {}) {
  return fast ? solve_speciation_fast(T, P, mCO2, mNaCl, nullptr, limit)
              : solve_speciation(T, P, mCO2, mNaCl, limit);
}

// Nothing dissolves that was not added. Both searches end within 1e-4 of a
// solubility, so where the load lies just above one a search may end above
// the load: then the whole load dissolves (no halite, no gas phase), at
// saturation within the same tolerance. Where the halite search cannot reach
// a saturation below its 5 mol/kg floor, the final point fails the check.
TEST(SpeciationLoads, NothingDissolvesThatWasNotAdded) {
  struct Case {
    double T, P, mCO2, mNaCl;
    SpeciationStatus status;
    bool all_nacl, all_co2;  // the whole load in solution
    const char* failed_balance;
  };
  const Case cases[] = {
      // Once 0.548527 mol/kg CO2 dissolved with no gas.
      {458.02502736684573, 136.92082480989336, 0.548475415308034, 2.7057191068824435,
       SpeciationStatus::kOk, true, true, ""},
      // Once 7.20979 mol/kg NaCl dissolved.
      {395.00715877350996, 614.9506269638646, 0, 7.208950401949145, SpeciationStatus::kOk, true,
       true, ""},
      // NaCl just below saturation at the CO2 trials: their halite stages
      // dissolved more than was added and the CO2 search ran to its cap.
      {477.31656902235574, 784.18126495577212, 1.5690230280898685, 7.33255832526687,
       SpeciationStatus::kOk, true, false, ""},
      // Extrapolated, saturated below 5 mol/kg: the search ends near 5.
      {573.15, 100, 0, 4.5, SpeciationStatus::kNotConverged, false, true, "nacl_dissolved"},
      {573.15, 100, 2, 4.5, SpeciationStatus::kNotConverged, false, false, "nacl_dissolved"},
  };
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar, " << c.mCO2 << " CO2, "
                                      << c.mNaCl << " NaCl" << (fast ? ", fast" : ""));
      const SpeciationResult r = solve(fast, c.T, c.P, c.mCO2, c.mNaCl);
      EXPECT_EQ(r.status, c.status);
      EXPECT_STREQ(r.failed_balance, c.failed_balance);
      if (c.status != SpeciationStatus::kOk) continue;
      EXPECT_EQ(unbalanced(r, c.T, c.P), "");
      EXPECT_LE(r.mNaCl_dissolved, c.mNaCl);
      EXPECT_LE(r.mCO2_dissolved, c.mCO2);
      if (c.all_nacl) {
        EXPECT_EQ(r.mNaCl_dissolved, c.mNaCl);
      }
      if (c.all_co2) {
        EXPECT_EQ(r.mCO2_dissolved, c.mCO2);
        EXPECT_EQ(r.mCO2_gas, 0);
      } else {
        EXPECT_EQ(r.mCO2_gas, c.mCO2 - r.mCO2_dissolved);
      }
    }
  }
}

// Loads placed within 1e-4 (relative) below either solubility, seeded: a
// quarter of them dissolved more than was added.
TEST(SpeciationLoads, JustBelowEitherSolubility) {
  constexpr int kStates = 120;
  struct Row {
    double T, P, mCO2, mNaCl;
    int above[2];  // dissolved more than added, by mode
  };
  std::vector<Row> rows(2 * kStates);
  std::mt19937_64 rng(22);
  const auto u = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  for (int i = 0; i < 2 * kStates; ++i) {
    Row& row = rows[i];
    row.T = 273.15 + 250 * u();
    const double Psat = CPSAT(row.T);
    row.P = Psat + (1000 - Psat) * u();
    // The first half just below the CO2 solubility, the second just below
    // halite saturation, half of those with CO2; the relative offset
    // negative until the solubility is known.
    if (i < kStates) {
      row.mNaCl = 6 * u();
      row.mCO2 = -1e-4 * u();
    } else {
      row.mCO2 = i % 2 ? 2 * u() : 0;
      row.mNaCl = -1e-4 * u();
    }
  }
  parallel_for_each(rows, [&](std::size_t i, Row& row) {
    if (i < kStates) {
      row.mCO2 = solve_speciation(row.T, row.P, 10, row.mNaCl).mCO2_dissolved * (1 + row.mCO2);
    } else {
      row.mNaCl = solve_speciation(row.T, row.P, row.mCO2, 12).mNaCl_dissolved * (1 + row.mNaCl);
    }
    for (const bool fast : {false, true}) {
      const SpeciationResult r = solve(fast, row.T, row.P, row.mCO2, row.mNaCl);
      row.above[fast] = !(r.mNaCl_dissolved <= row.mNaCl && r.mCO2_dissolved <= row.mCO2);
    }
  });
  for (const Row& row : rows) {
    for (const bool fast : {false, true}) {
      EXPECT_EQ(row.above[fast], 0) << row.T << " K, " << row.P << " bar, " << row.mCO2 << " CO2, "
                                    << row.mNaCl << " NaCl" << (fast ? ", fast" : "");
    }
  }
}

long long iterations(const SpeciationResult& r) {
  return r.activity_passes + r.newton_steps;
}

// The first difference between two results, bit for bit; empty where none.
std::string difference(const SpeciationResult& a, const SpeciationResult& b) {
  const auto same = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  if (a.status != b.status || a.caps != b.caps || a.caps_seen != b.caps_seen ||
      a.resolved_after_check != b.resolved_after_check ||
      std::string(a.failed_balance) != b.failed_balance)
    return "status, caps or failed balance";
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    if (!same(a.conc[s], b.conc[s]) || !same(a.gamma[s], b.gamma[s]))
      return "slot " + std::to_string(s);
  }
  for (const auto m :
       {&SpeciationResult::pH, &SpeciationResult::AW, &SpeciationResult::mNaCl_dissolved,
        &SpeciationResult::mCO2_dissolved, &SpeciationResult::mCO2_gas, &SpeciationResult::y_H2O}) {
    if (!same(a.*m, b.*m)) return "a value";
  }
  if (a.eqbrma_calls != b.eqbrma_calls || iterations(a) != iterations(b) ||
      a.co2_iterations != b.co2_iterations || a.halite_iterations != b.halite_iterations)
    return "a count";
  return "";
}

// Every request ends in bounded work, counted in solver iterations (activity
// passes and Newton steps) in both modes. A limit that holds exactly the
// iterations a request takes changes no bit; one fewer ends every search at
// once, and the point reached is checked as a final point, with no redo.
TEST(SpeciationWorkLimit, ExactLimitChangesNothingOneFewerEndsTheRequest) {
  struct Case {
    double T, P, mCO2, mNaCl;
  };
  const Case cases[] = {
      {373.15, 100, 1, 1},     // a CO2 search that leaves a gas phase
      {298.15, 1, 0, 8},       // a halite search
      {381.4833, 10, 2, 0},    // the checked redo
      {523.15, 1000, 0.5, 2},  // the fast path's own solves
  };
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar, " << c.mCO2 << " CO2, "
                                      << c.mNaCl << " NaCl" << (fast ? ", fast" : ""));
      const SpeciationResult full = solve(fast, c.T, c.P, c.mCO2, c.mNaCl);
      const long long n = iterations(full);
      EXPECT_EQ(difference(solve(fast, c.T, c.P, c.mCO2, c.mNaCl, WorkLimit{n}), full), "");
      const SpeciationResult cut = solve(fast, c.T, c.P, c.mCO2, c.mNaCl, WorkLimit{n - 1});
      EXPECT_EQ(cut.caps, kCapWorkLimit);
      EXPECT_NE(cut.caps_seen & kCapWorkLimit, 0u);
      EXPECT_EQ(iterations(cut), n - 1);
      EXPECT_TRUE(cut.status == SpeciationStatus::kIterationCap ||
                  cut.status == SpeciationStatus::kNotConverged);
      EXPECT_EQ(cut.status == SpeciationStatus::kNotConverged, cut.failed_balance[0] != '\0');
    }
  }
}

// Where the point reached passes the check, the request is a result
// (kIterationCap); where it does not, kNotConverged. Late in a halite search
// pinned at its upper bound the trial NaCl moves by 1e-7 mol/kg a solve, and
// a point cut off between two solves balances; early in a CO2 search it
// does not. A limit of 0 takes no iteration at all.
TEST(SpeciationWorkLimit, ThePointReachedIsCheckedAsAFinalPoint) {
  struct Case {
    double T, P, mCO2, mNaCl;
    long long back;  // the limit: this many iterations fewer than the request takes; -1: limit 0
    SpeciationStatus status;
  };
  const Case cases[] = {
      {523.15, 1000, 0, 10, 3, SpeciationStatus::kIterationCap},
      {373.15, 100, 1, 1, -10, SpeciationStatus::kNotConverged},
      {373.15, 100, 1, 1, -1, SpeciationStatus::kNotConverged},
  };
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.T << " K, " << c.P << " bar, " << c.mCO2 << " CO2, " << c.mNaCl
                   << " NaCl, back " << c.back << (fast ? ", fast" : ""));
      const SpeciationResult full = solve(fast, c.T, c.P, c.mCO2, c.mNaCl);
      const long long limit = c.back == -1 ? 0 : c.back < 0 ? -c.back : iterations(full) - c.back;
      const SpeciationResult r = solve(fast, c.T, c.P, c.mCO2, c.mNaCl, WorkLimit{limit});
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.caps, kCapWorkLimit);
      EXPECT_EQ(iterations(r), limit);
      EXPECT_FALSE(r.resolved_after_check);
      if (c.status == SpeciationStatus::kIterationCap) {
        EXPECT_EQ(unbalanced(r, c.T, c.P), "");
        EXPECT_NEAR(r.pH, full.pH, 1e-9);
      }
    }
  }
}

// The stop hook is asked before every iteration; once it says stop the
// request ends at once, never as a result. It may run another request on
// the same thread, which changes nothing of the first.
TEST(SpeciationWorkLimit, StopHook) {
  struct Hook {
    long long calls = 0;
    long long stop_at;  // -1: never
    static bool ask(void* context) {
      Hook& h = *static_cast<Hook*>(context);
      // Another request in the middle of this one, now and then.
      if (++h.calls % 200 == 3) solve_speciation(473.15, 800, 3, 5);
      return h.calls == h.stop_at;
    }
  };
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "driver");
    const SpeciationResult full = solve(fast, 373.15, 100, 1, 1);
    Hook never{0, -1};
    EXPECT_EQ(
        difference(solve(fast, 373.15, 100, 1, 1, WorkLimit{kDefaultWorkLimit, Hook::ask, &never}),
                   full),
        "");
    // Once an iteration, and once a charge-balance solve in the fast path.
    EXPECT_LE(never.calls, iterations(full));
    if (!fast) {
      EXPECT_EQ(never.calls, iterations(full));
    }

    Hook soon{0, 5};
    const SpeciationResult stopped =
        solve(fast, 373.15, 100, 1, 1, WorkLimit{kDefaultWorkLimit, Hook::ask, &soon});
    EXPECT_EQ(stopped.status, SpeciationStatus::kNotConverged);
    EXPECT_EQ(stopped.caps, kCapCancelled);
    EXPECT_LT(iterations(stopped), iterations(full));
    EXPECT_EQ(soon.calls, 5);
  }
}

}  // namespace
}  // namespace brine
