#include "thermo/EQBRM-g.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "thermo/chemical_system.h"

namespace brine {
namespace {

constexpr double kFloor = 1e-14;

// Activity model fixed at GAMMA = 1 and AW = 1, writing the slots ACTCF writes.
void UnitActivity(int, const double*, const int*, int, double* GAMMA, double& AW) {
  for (int s = kSlotH.index(); s <= kSlotCaCO3aq.index(); ++s) GAMMA[s] = 1.0;
  at(GAMMA, kSlotNa) = 1.0;
  at(GAMMA, kSlotCl) = 1.0;
  AW = 1.0;
}

// The chemical system at the start values, with test constants for log K.
struct System {
  std::array<double, MAXDIM> conc{};
  std::array<double, MAXDIM> gamma{};
  std::array<double, MAXDIM> total{};
  std::array<double, MAXDIM> logk{-6.35, -10.33, -14, -1.1, -3.2, -8.48, -0.47};
  double aw = -1.0;

  System(double carbon, double calcium) {
    for (int s = 0; s < NSPEC; ++s) conc[s] = kConcStart[s];
    at(total, kBalCarbon) = carbon;
    at(total, kBalCalcium) = calcium;
  }
  template <class Activity>
  void Solve(Activity&& activity) {
    EQBRMA(activity, NSPEC, NREAC, STOICH.data(), total.data(), MBAL.data(), logk.data(),
           CHARGE.data(), conc.data(), gamma.data(), aw);
  }
  double Balance(const int* row_weights, int ld_step) const {
    double sum = 0.0;
    for (int s = 0; s < NSPEC; ++s) sum += row_weights[ld_step * s] * conc[s];
    return sum;
  }
};

struct Expected {
  SpeciesSlot slot;
  double value;
  double tol;  // half a unit in the last digit shown; 0 for exact values
};

struct WorkedCase {
  double carbon;
  double calcium;
  std::vector<Expected> expected;
};

// Worked cases of the unit-activity model, three significant digits.
TEST(EQBRMA, WorkedCasesWithUnitActivity) {
  const WorkedCase cases[] = {
      // No carbon, no calcium: water dissociation and charge balance only;
      // both phases end at the floor.
      {0.0,
       0.0,
       {{kSlotH, 1.00e-7, 0.005e-7},
        {kSlotOH, 1.00e-7, 0.005e-7},
        {kSlotCalcite, kFloor, 0.0},
        {kSlotCO2gas, kFloor, 0.0}}},
      // Below CO2 saturation: no gas.
      {0.1,
       0.0,
       {{kSlotCO2gas, kFloor, 0.0},
        {kSlotCO2aq, 0.0998, 0.00005},
        {kSlotH, 2.11e-4, 0.005e-4},
        {kSlotHCO3, 2.11e-4, 0.005e-4}}},
      // Above it: the gas phase forms and CO2(aq) sits at 10^-0.47.
      {0.5,
       0.0,
       {{kSlotCO2aq, 0.339, 0.0005},
        {kSlotCO2gas, 0.161, 0.0005},
        {kSlotH, 3.89e-4, 0.005e-4},
        {kSlotHCO3, 3.89e-4, 0.005e-4}}},
      // With calcium: calcite stays absent.
      {0.5,
       0.01,
       {{kSlotCalcite, kFloor, 0.0},
        {kSlotCa, 0.00814, 0.000005},
        {kSlotCaHCO3, 0.00186, 0.000005},
        {kSlotHCO3, 0.0181, 0.00005},
        {kSlotH, 8.34e-6, 0.005e-6},
        {kSlotCO2gas, 0.141, 0.0005}}},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "TOTAL = (" << c.carbon << ", " << c.calcium << ")");
    System sys(c.carbon, c.calcium);
    sys.Solve(UnitActivity);
    for (const Expected& e : c.expected) {
      SCOPED_TRACE(testing::Message() << "slot " << e.slot.number);
      EXPECT_NEAR(at(sys.conc, e.slot), e.value, e.tol);
    }
    // The balances hold up to the floored trace species (order 1e-13).
    EXPECT_NEAR(sys.Balance(CHARGE.data(), 1), 0.0, 1e-12);
    EXPECT_NEAR(sys.Balance(&MBAL[colmajor(kBalCarbon, kSlotH)], MAXDIM), c.carbon, 1e-12);
    EXPECT_NEAR(sys.Balance(&MBAL[colmajor(kBalCalcium, kSlotH)], MAXDIM), c.calcium, 1e-12);
    EXPECT_EQ(at(sys.conc, kSlotNa), 0.0);  // spectators untouched
    EXPECT_EQ(at(sys.gamma, kSlotCalcite), 1.0);
    EXPECT_EQ(at(sys.gamma, kSlotCO2gas), 1.0);
    EXPECT_EQ(sys.aw, 1.0);
    EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kConverged);
    EXPECT_EQ(EQBRMA_STATS.passes, 1);
    EXPECT_GT(EQBRMA_STATS.steps, 0);
  }
}

// Brine without carbon: the first full step drives the phase amounts
// negative; they are replaced by exactly the floor and then stay out of the
// system. Trace species settle at the floor or near 1e-13.
TEST(EQBRMA, FloorReplacesNegativeMolality) {
  System sys(0.0, 0.0);
  sys.Solve(UnitActivity);
  EXPECT_EQ(at(sys.conc, kSlotCalcite), kFloor);
  EXPECT_EQ(at(sys.conc, kSlotCO2gas), kFloor);
  for (int s = kSlotHCO3.index(); s <= kSlotCaCO3aq.index(); ++s) {
    SCOPED_TRACE(s + 1);
    EXPECT_GE(sys.conc[s], kFloor);
    EXPECT_LT(sys.conc[s], 1e-12);
  }
}

// A phase at exactly the floor whose solution is supersaturated stays in the
// system and grows again.
TEST(EQBRMA, SupersaturatedPhaseAtFloorGrowsAgain) {
  System sys(0.5, 0.0);
  at(sys.conc, kSlotCO2gas) = kFloor;
  sys.Solve(UnitActivity);
  EXPECT_NEAR(at(sys.conc, kSlotCO2gas), 0.161, 0.0005);
  EXPECT_NEAR(at(sys.conc, kSlotCO2aq), 0.339, 0.0005);
}

// Calcium in excess of what the solution holds precipitates calcite while the
// CO2 gas stays absent (the 9 x 9 system without the gas slot): every present
// species and phase then satisfies its mass-action equation.
TEST(EQBRMA, CalcitePrecipitatesWithoutGas) {
  System sys(0.5, 0.5);
  sys.Solve(UnitActivity);
  EXPECT_EQ(at(sys.conc, kSlotCO2gas), kFloor);
  EXPECT_GT(at(sys.logk, kReacCO2gas) - std::log10(at(sys.conc, kSlotCO2aq)), 0.0);
  EXPECT_NEAR(at(sys.conc, kSlotCalcite), 0.4999, 0.0001);
  for (int r = kReacHCO3.index(); r <= kReacCalcite.index(); ++r) {
    SCOPED_TRACE(r + 1);
    double log_q = 0.0;
    for (int s = 0; s < NSPEC; ++s) log_q += STOICH[colmajor(r, s)] * std::log10(sys.conc[s]);
    EXPECT_NEAR(log_q, sys.logk[r], 1e-3);
  }
  EXPECT_NEAR(sys.Balance(CHARGE.data(), 1), 0.0, 1e-12);
  EXPECT_NEAR(sys.Balance(&MBAL[colmajor(kBalCalcium, kSlotH)], MAXDIM), 0.5, 1e-12);
}

// Activity coefficients that never settle end the solve after the 999th
// activity call, with the coefficients of that call in place.
TEST(EQBRMA, PassCapEndsAfter999ActivityCalls) {
  int calls = 0;
  const auto oscillating = [&calls](int, const double*, const int*, int, double* GAMMA,
                                    double& AW) {
    ++calls;
    const double gamma = calls % 2 ? 0.9 : 0.8;
    for (int s = kSlotH.index(); s <= kSlotCaCO3aq.index(); ++s) GAMMA[s] = gamma;
    AW = 0.99;
  };
  System sys(0.1, 0.0);
  sys.Solve(oscillating);
  EXPECT_EQ(calls, 999);
  EXPECT_EQ(at(sys.gamma, kSlotH), 0.9);
  EXPECT_EQ(at(sys.gamma, kSlotCalcite), 1.0);
  EXPECT_EQ(sys.aw, 0.99);
  EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kPassCap);
  EXPECT_EQ(EQBRMA_STATS.passes, 999);
}

// Negative totals admit no positive solution: Newton steps keep hitting the
// floor, and the 100th step of the pass ends the solve after 99 solves.
TEST(EQBRMA, StepCapEndsAfter99NewtonSteps) {
  System sys(-1.0, -1.0);
  sys.Solve(UnitActivity);
  EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kStepCap);
  EXPECT_EQ(EQBRMA_STATS.passes, 1);
  EXPECT_EQ(EQBRMA_STATS.steps, 99);
  for (int s = 0; s < NSPEC; ++s) EXPECT_GE(sys.conc[s], kFloor);
}

// A zero molality at entry: every reaction row's Jacobian entry in its column
// is a division by 0 (0/0 = NaN where the coefficient is 0), and every
// reaction residual is NaN (0 * log10 0). The first step turns all unknowns
// into NaN; NaN relative changes do not exceed the limit, so the solve ends
// after that one step.
TEST(EQBRMA, ZeroMolalityAtEntryEndsAfterOneNaNStep) {
  System sys(0.1, 0.0);
  at(sys.conc, kSlotOH) = 0.0;
  sys.Solve(UnitActivity);
  EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kConverged);
  EXPECT_EQ(EQBRMA_STATS.passes, 1);
  EXPECT_EQ(EQBRMA_STATS.steps, 1);
  for (int s = 0; s < NSPEC; ++s) {
    SCOPED_TRACE(s + 1);
    EXPECT_TRUE(std::isnan(sys.conc[s]));
  }
}

// Activity coefficients other than 1 shift the mass-action equations by
// log10 GAMMA, and the two reactions that consume water by log10 AW.
void SaltyActivity(int, const double*, const int*, int, double* GAMMA, double& AW) {
  UnitActivity(0, nullptr, nullptr, 0, GAMMA, AW);
  at(GAMMA, kSlotH) = 0.5;
  at(GAMMA, kSlotOH) = 0.5;
  at(GAMMA, kSlotHCO3) = 0.6;
  at(GAMMA, kSlotCO3) = 0.2;
  at(GAMMA, kSlotCO2aq) = 1.2;
  AW = 0.9;
}

TEST(EQBRMA, ActivityEntersMassAction) {
  // Without carbon, the water reaction alone: m(H+) = m(OH-) = sqrt(0.9e-14) / 0.5.
  System pure(0.0, 0.0);
  pure.Solve(SaltyActivity);
  const double expected = std::sqrt(0.9e-14) / 0.5;
  EXPECT_NEAR(at(pure.conc, kSlotH), expected, 1e-3 * expected);
  EXPECT_NEAR(at(pure.conc, kSlotOH), expected, 1e-3 * expected);
  // The coefficients change once, from the 1 set at entry: a second pass
  // confirms them.
  EXPECT_EQ(EQBRMA_STATS.passes, 2);

  System sys(0.1, 0.0);
  sys.Solve(SaltyActivity);
  for (ReactionSlot r : {kReacHCO3, kReacCO3, kReacWater}) {
    SCOPED_TRACE(r.number);
    double log_q = 0.0;
    for (int s = 0; s < NSPEC; ++s)
      log_q += STOICH[colmajor(r.index(), s)] * std::log10(sys.conc[s] * sys.gamma[s]);
    const double log_aw = r == kReacCO3 ? 0.0 : std::log10(0.9);
    EXPECT_NEAR(log_q, at(sys.logk, r) + log_aw, 1e-3);
  }
}

EqbrmBalance Check(const System& sys) {
  return EQBRMA_CHECK(sys.total.data(), sys.logk.data(), sys.conc.data(), sys.gamma.data(), sys.aw);
}

// Solved points pass the check: with trace species on the floor (no carbon,
// no calcium), with the gas phase, with calcite, with coefficients and AW
// other than 1.
TEST(EQBRMA_CHECK, SolvedPointsPass) {
  const std::pair<double, double> totals[] = {
      {0.0, 0.0}, {0.1, 0.0}, {0.5, 0.0}, {0.5, 0.01}, {0.5, 0.5}};
  for (const auto& [carbon, calcium] : totals) {
    SCOPED_TRACE(testing::Message() << "TOTAL = (" << carbon << ", " << calcium << ")");
    System sys(carbon, calcium);
    sys.Solve(UnitActivity);
    EXPECT_EQ(Check(sys), EqbrmBalance::kNone);
    System salty(carbon, calcium);
    salty.Solve(SaltyActivity);
    EXPECT_EQ(Check(salty), EqbrmBalance::kNone);
  }
}

// A point moved off the solution fails on the first balance it breaks, in
// the order carbon, calcium, charge, mass action, phase; reactions of absent
// species and of an absent phase do not count.
TEST(EQBRMA_CHECK, NamesTheBalanceThatFails) {
  struct Case {
    const char* what;
    double carbon, calcium;  // totals of the solved point
    std::function<void(System&)> move;
    EqbrmBalance expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"carbon total 2e-6 off", 0.5, 0.01, [](System& s) { at(s.total, kBalCarbon) *= 1 + 2e-6; },
       EqbrmBalance::kCarbon},
      {"carbon total 0.5e-6 off", 0.5, 0.01,
       [](System& s) { at(s.total, kBalCarbon) *= 1 + 0.5e-6; }, EqbrmBalance::kNone},
      {"carbon without a carbon total", 0.0, 0.0, [](System& s) { at(s.conc, kSlotCO2aq) = 1e-8; },
       EqbrmBalance::kCarbon},
      {"NaN molality", 0.5, 0.01, [&](System& s) { at(s.conc, kSlotCO2aq) = nan; },
       EqbrmBalance::kCarbon},
      {"calcium without calcium", 0.5, 0.0,
       [](System& s) {
         at(s.conc, kSlotCa) = 1e-3;  // charge kept by OH-
         at(s.conc, kSlotOH) += 2e-3;
       },
       EqbrmBalance::kCalcium},
      {"charge", 0.5, 0.01, [](System& s) { at(s.conc, kSlotH) *= 1.01; }, EqbrmBalance::kCharge},
      {"mass action", 0.5, 0.01, [](System& s) { at(s.logk, kReacCO3) += 1e-5; },
       EqbrmBalance::kMassAction},
      {"mass action of absent species", 0.5, 0.0, [](System& s) { at(s.logk, kReacCaHCO3) += 1; },
       EqbrmBalance::kNone},
      {"gas phase present", 0.5, 0.01, [](System& s) { at(s.logk, kReacCO2gas) += 1e-5; },
       EqbrmBalance::kPhase},
      {"calcite absent", 0.5, 0.01, [](System& s) { at(s.logk, kReacCalcite) += 1; },
       EqbrmBalance::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    System sys(c.carbon, c.calcium);
    sys.Solve(UnitActivity);
    ASSERT_EQ(Check(sys), EqbrmBalance::kNone);
    c.move(sys);
    EXPECT_EQ(Check(sys), c.expected);
  }
}

}  // namespace
}  // namespace brine
