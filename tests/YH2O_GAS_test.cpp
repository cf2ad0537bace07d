/*
 * Checks the chain that gives the water fraction of the gas: a pressure factor, the fugacity
 * coefficient of water at its saturation pressure, and the fraction built on them. Rounded tables
 * cover the whole chain, and separate tests pin the volume root that the bisection picks, the gas
 * constant, the rounding order and the joins between pressure branches.
 */
#include "thermo/YH2O_GAS.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tolerance.h"
#include "thermo/PHEQ_CO2_Cg.h"

namespace brine {
namespace {

// Depends on T alone, which is why table rows at one temperature share a value. CPSAT gives bar
// and FUGACITY_H2O takes Pa, hence the conversion.
double LnPhiAtSaturation(double T) {
  double lnphi = 0;
  FUGACITY_H2O(T, CPSAT(T) * kPaPerBar, lnphi);
  return lnphi;
}

struct GasWaterCase {
  double T;
  double P;
  double X;
  double lnphi_sat;
  // Set per row because a truncated reference can be off by more than half a unit: -0.153015
  // differs from -0.1530158 by 0.8e-6, within the 1e-6 allowed.
  double lnphi_sat_tolerance;
  double y_aw1;
  double y_aw09;
};

TEST(FRACTION_H2O, PressureFactorSaturationFugacityAndWaterFraction) {
  // ln phi_sat at 523.15 K is -0.1530158, quoted truncated: one unit of the
  // last digit shown.
  // clang-format off
  const GasWaterCase cases[] = {
      {298.15,   1, -2.47855, 2.07451,   six_digits(2.07451),  0.0211618,  0.0190456},
      {298.15, 100,  4.49996, 2.07451,   six_digits(2.07451),  0.00227134, 0.0020442},
      {373.15,  10,  1.75892, 0.534081,  six_digits(0.534081), 0.100451,   0.0904055},
      {373.15, 100,  4.94819, 0.534081,  six_digits(0.534081), 0.0243802,  0.0219422},
      {373.15, 200,  6.40152, 0.534081,  six_digits(0.534081), 0.0260705,  0.0234635},
      {523.15, 500,  8.02494, -0.153015, 1e-6,                0.417094,   0.375385},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar");
    double X = 0;
    PF(c.T, c.P, X);
    EXPECT_NEAR(X, c.X, six_digits(c.X));
    EXPECT_NEAR(LnPhiAtSaturation(c.T), c.lnphi_sat, c.lnphi_sat_tolerance);
    double y = 0;
    FRACTION_H2O(c.T, c.P, 1, y);
    EXPECT_NEAR(y, c.y_aw1, six_digits(c.y_aw1));
    // The fraction is proportional to the water activity passed third: 0.9 * 0.0211618 = 0.0190456
    // in the first row.
    FRACTION_H2O(c.T, c.P, 0.9, y);
    EXPECT_NEAR(y, c.y_aw09, six_digits(c.y_aw09));
  }
}

struct SaturationRootCase {
  double T;
  double V;
  double lnphi;
  double lnphi_tolerance;
};

TEST(FUGACITY_H2O, RootAtSaturationJumpsFromLargestToLiquidNear280K) {
  // ln phi_sat at 273.15 K is 3.3980454, quoted truncated: one unit of the
  // last digit shown.
  // clang-format off
  const SaturationRootCase cases[] = {
      {298.15, 1.80618e-05, 2.07451, six_digits(2.07451)},
      {273.15, 4.38523e-05, 3.39804, 1e-5},
      {280.26, 4.10731e-05, 3.16655, six_digits(3.16655)},
      {280.27, 1.80219e-05, 2.85949, six_digits(2.85949)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.T);
    const VirialRoot root =
        virial_volume_root(EOSWS, c.T, CPSAT(c.T) * kPaPerBar, kWaterGasBracket);
    // Where the equation has several roots, the sequence of midpoints decides which one is found,
    // so a changed bracket or step count could select another volume.
    EXPECT_EQ(root.steps, 26);
    EXPECT_NEAR(root.V, c.V, six_digits(c.V));
    EXPECT_NEAR(LnPhiAtSaturation(c.T), c.lnphi, c.lnphi_tolerance);
  }
  // The jump in the root carries over to the fraction: 0.01 K lowers y by a factor of 0.736, close
  // to exp(2.85949 - 3.16655), the ratio of the two saturation fugacity coefficients.
  double y = 0;
  FRACTION_H2O(280.26, 1, 1, y);
  EXPECT_NEAR(y, 0.0108257, six_digits(0.0108257));
  FRACTION_H2O(280.27, 1, 1, y);
  EXPECT_NEAR(y, 0.00797183, six_digits(0.00797183));
}

TEST(EOSWS, DiffersFromTheLiquidEquationOnlyThroughTheGasConstant) {
  const double T = 298.15;
  const double P = 1 * kPaPerBar;
  const double V = 1.8e-5;
  EXPECT_NE(EOSWS(T, P, V), virial_residual(kWaterEos, T, P, V));
  // Replacing only R in a copy makes the exact match below show that the other coefficients agree,
  // and leaves the shared constants untouched.
  VirialEos liquid_with_gas_R = kWaterEos;
  liquid_with_gas_R.R = 8.31451f;
  EXPECT_EQ(EOSWS(T, P, V), virial_residual(liquid_with_gas_R, T, P, V));
}

TEST(PF, SquaresXBeforeTheCoefficientMultipliesIt) {
  // A2*(x*x) on the quadratic branch and Q2*(x*x) in the blend: rounding
  // (A2*x)*x instead moves these results in the last places.
  struct Exact {
    double T;
    double P;
    double X;
  };
  // Hexadecimal literals fix every bit of the expected X. ln 8 = 2.08 and ln 13 = 2.56 lie below
  // the join at 4; ln 90 = 4.50 and ln 100 = 4.61 lie between 4 and 5.
  constexpr Exact kCases[] = {{298.15, 8, -0x1.0a36466a0227ep-4},   // quadratic
                              {373.15, 13, 0x1.0a8b6162632a9p+1},   // quadratic
                              {298.15, 90, 0x1.0673d0fc756ep+2},    // blend
                              {373.15, 100, 0x1.3caf39c07e71p+2}};  // blend
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar");
    double X = 0;
    PF(c.T, c.P, X);
    EXPECT_EQ(X, c.X);
  }
}

TEST(PF, BranchesJoinWithoutAJumpAtLnP4And5) {
  for (double T : {273.15, 298.15, 373.15, 523.15}) {
    for (double x : {4.0, 5.0}) {
      SCOPED_TRACE(testing::Message() << T << " K, ln P = " << x);
      const double P = std::exp(x);
      double below = 0;
      double at = 0;
      double above = 0;
      // The neighbouring doubles differ from P by one rounding step, too little for a smooth curve
      // to move by 1e-6, so a larger difference means the branches do not meet. The second
      // argument of nextafter only sets the direction.
      PF(T, std::nextafter(P, 0.0), below);
      PF(T, P, at);
      PF(T, std::nextafter(P, 1e9), above);
      EXPECT_NEAR(below, at, 1e-6);
      EXPECT_NEAR(above, at, 1e-6);
    }
  }
}

}  // namespace
}  // namespace brine
