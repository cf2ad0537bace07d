#include "thermo/VIRIAL_EOS.h"

#include <gtest/gtest.h>

#include <cmath>

#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_water.h"

namespace brine {
namespace {

double co2_residual(double T, double P, double V) {
  return virial_residual(kCo2Eos, T, P, V);
}

TEST(VirialEos, Co2VolumeCompressibilityAndFugacity) {
  struct Case {
    double T, P_bar, V, Z, ln_phi;
  };
  constexpr Case kCases[] = {
      {298.15, 1, 0.0246611, 0.99481, -0.00518201},
      {298.15, 100, 5.39263e-05, 0.217535, -0.740656},
      {280, 50, 4.95232e-05, 0.106361, -0.440157},  // liquid-like root
      {373.15, 100, 0.000232876, 0.750595, -0.24345},
      {523.15, 500, 8.7752e-05, 1.00871, -0.141015},
      {523.15, 1000, 5.95184e-05, 1.36832, -0.0299627},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P_bar << " bar");
    const double P = c.P_bar * kPaPerBar;
    const VirialRoot root = virial_volume_root(co2_residual, c.T, P, kCo2Bracket);
    EXPECT_EQ(root.steps, 40);
    EXPECT_NEAR(root.V / c.V, 1, 1e-5);
    EXPECT_NEAR(P * root.V / (kCo2Eos.R * c.T) / c.Z, 1, 1e-5);
    EXPECT_NEAR(virial_ln_phi(kCo2Eos, c.T, P, root.V), c.ln_phi, 1e-5 * std::abs(c.ln_phi));
  }
}

TEST(VirialEos, WaterRootTakesAtMost38Steps) {
  for (double T : {273.15, 298.15, 373.15, 523.15}) {
    for (double P : {1e5, 1e7, 1e8}) {
      SCOPED_TRACE(testing::Message() << "T=" << T << " P=" << P);
      const VirialRoot root = virial_volume_root(EOSW, T, P, kWaterLiquidBracket);
      EXPECT_LE(root.steps, 38);
      EXPECT_GT(root.V, kWaterLiquidBracket.a);
      EXPECT_LT(root.V, kWaterLiquidBracket.b);
      EXPECT_NEAR(EOSW(T, P, root.V), 0, 1e-6);
    }
  }
}

// Residuals with no sign change in the bracket.
double always_positive(double, double, double) {
  return 1;
}
double sign_flips(double, double, double V) {
  return V < 2.0e-5 ? 1 : -1;
}

TEST(VirialEos, WithoutRootEndsAtBracketEndInFinalWidth) {
  const VirialBracket& br = kWaterLiquidBracket;
  const VirialRoot high = virial_volume_root(always_positive, 300, 1e5, br);
  EXPECT_EQ(high.steps, 38);
  EXPECT_LT(br.b - high.V, br.width_tol);
  EXPECT_LT(high.V, br.b);

  // A sign change only at the midpoint of the first step, where the midpoint
  // test fails every time: the bracket closes onto 2.0e-5 from above.
  const VirialRoot mid = virial_volume_root(sign_flips, 300, 1e5, br);
  EXPECT_EQ(mid.steps, 38);
  EXPECT_LT(std::abs(mid.V - 2.0e-5), br.width_tol);
}

// Residual at the initial lower end below the single-precision range, with
// a sign change in double: held in single precision it is zero there, the
// product fm*fa is zero, and the bisection moves a (ending next to b) where a
// double fa would move b.
double underflows_at_lower_end(double, double, double V) {
  return V == kWaterLiquidBracket.a ? 1e-50 : -1;
}

TEST(VirialEos, LowerEndResidualIsHeldInSinglePrecision) {
  const VirialBracket& br = kWaterLiquidBracket;
  const VirialRoot root = virial_volume_root(underflows_at_lower_end, 300, 1e5, br);
  EXPECT_EQ(root.steps, 38);
  EXPECT_LT(br.b - root.V, br.width_tol);
}

TEST(VirialEos, WaterConstantsAndBracketAreSinglePrecisionLiterals) {
  // 8.314467f, 4.02f, 0.0257f, 0.08644492f, 0.00896079f, -4.931977e-6f
  EXPECT_EQ(kWaterEos.R, 0x1.0a101ep+3);
  EXPECT_EQ(kWaterEos.beta, 0x1.0147aep+2);
  EXPECT_EQ(kWaterEos.gamma, 0x1.a5119cp-6);
  EXPECT_EQ(kWaterEos.B.x1, 0x1.621412p-4);
  EXPECT_EQ(kWaterEos.F.x3, 0x1.25a08ep-7);
  EXPECT_EQ(kWaterEos.E.x1, -0x1.4afab8p-18);
  // 1.0e-5f, 3.0e-5f, 1.0e-12f, 1.0e-16f
  EXPECT_EQ(kWaterLiquidBracket.a, 0x1.4f8b58p-17);
  EXPECT_EQ(kWaterLiquidBracket.b, 0x1.f75104p-16);
  EXPECT_EQ(kWaterLiquidBracket.residual_tol, 0x1.197998p-40);
  EXPECT_EQ(kWaterLiquidBracket.width_tol, 0x1.cd2b2ap-54);
}

TEST(VirialEos, GasConstantOfTheGasPhaseCopyShiftsTheResidualSlightly) {
  VirialEos gas = kWaterEos;
  gas.R = 8.31451f;
  const double T = 298.15, P = 1e5, V = 1.80609e-5;
  const double liquid = virial_residual(kWaterEos, T, P, V);
  const double vapour = virial_residual(gas, T, P, V);
  EXPECT_NE(liquid, vapour);
  EXPECT_NEAR(liquid, vapour, 1e-3);
  EXPECT_NEAR(gas.R * gas.Tc / gas.Pc, 2.4330064e-4, 0.5e-11);
  EXPECT_NEAR(kWaterEos.R * kWaterEos.Tc / kWaterEos.Pc, 2.4329938e-4, 0.5e-11);
}

}  // namespace
}  // namespace brine

namespace brine {
namespace {

// Counts the residual evaluations of one search and records the reference
// search (three evaluations per step, as the rule reads) for comparison.
int residual_calls = 0;
double counted_water_residual(double T, double P, double V) {
  ++residual_calls;
  return EOSW(T, P, V);
}

VirialRoot reference_bisection(double T, double P, const VirialBracket& br) {
  double a = br.a;
  double b = br.b;
  int steps = 0;
  for (;;) {
    const double m = (a + b) / 2;
    ++steps;
    if (std::abs(EOSW(T, P, m)) < br.residual_tol) return {m, steps};
    const float fa = static_cast<float>(EOSW(T, P, a));
    const double fm = EOSW(T, P, m);
    if (fm * fa < 0) {
      b = m;
    } else {
      a = m;
    }
    if (b - a <= br.width_tol) return {(a + b) / 2, steps};
  }
}

// One residual per midpoint and one for the lower bracket end, with the
// volume and step count of the search that evaluates the residual three
// times per step.
TEST(VirialEos, OneResidualPerStepGivesTheSameRoot) {
  for (double T : {273.15, 348.15, 523.15}) {
    for (double P : {1e5, 3e7, 1e8}) {
      SCOPED_TRACE(testing::Message() << "T=" << T << " P=" << P);
      residual_calls = 0;
      const VirialRoot root = virial_volume_root(counted_water_residual, T, P, kWaterLiquidBracket);
      const VirialRoot ref = reference_bisection(T, P, kWaterLiquidBracket);
      EXPECT_EQ(root.V, ref.V);
      EXPECT_EQ(root.steps, ref.steps);
      EXPECT_LE(residual_calls, root.steps + 1);
    }
  }
}

}  // namespace
}  // namespace brine
