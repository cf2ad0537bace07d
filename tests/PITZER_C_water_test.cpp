/*
 * Checks water's molar volume, density, dielectric constant and Debye-Hueckel slope against stored
 * values at fixed temperatures and pressures. The tables allow half a unit in the last quoted
 * digit, while the closed form at 1000 bar must match exactly and an undefined logarithm must give
 * NaN. The tests share no state.
 */
#include "thermo/PITZER_C_water.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brine {
namespace {

struct Case {
  double T;         // K
  double P;         // bar
  double expected;  // routine's result
  double tol;       // half a unit in the last digit shown
};

TEST(PitzerWater, MolarVolumeAtOneBar) {
  // VM takes its pressure in Pa, so 100000 is 1 bar; the other functions tested here take bar.
  EXPECT_NEAR(VM(298.15, 100000), 1.80609e-5, 0.5e-10);
}

TEST(PitzerWater, DensityOfLiquidWater) {
  // g/m^3
  constexpr Case kCases[] = {
      {298.15, 1, 997459, 0.5},
      {298.15, 1000, 1038457, 0.5},
      {273.15, 1, 998899, 0.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P);
    EXPECT_NEAR(ROUW(c.T, c.P), c.expected, c.tol);
  }
}

TEST(PitzerWater, DielectricConstant) {
  constexpr Case kCases[] = {
      {298.15, 1, 78.384, 0.5e-3},
      {298.15, 1000, 81.836, 0.5e-3},
      {273.15, 1, 87.856, 0.5e-3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P);
    EXPECT_NEAR(D(c.T, c.P), c.expected, c.tol);
  }
}

TEST(PitzerWater, DielectricConstantAt1000BarIsTheReferenceValueExactly) {
  for (double T : {273.15, 298.15, 373.15, 523.15}) {
    SCOPED_TRACE(testing::Message() << "T=" << T);
    // The single-precision literals and the T * T grouping affect the last bits, so the exact
    // comparison needs them as written.
    const double D1000 = 342.79f * std::exp(-0.0050866f * T + 9.469e-7f * (T * T));
    EXPECT_EQ(D(T, 1000), D1000);
  }
}

TEST(PitzerWater, DielectricConstantUndefinedPressureTermIsNaN) {
  // Above about 631 K the pressure constant Bd is negative and the logarithm's
  // argument can be negative or zero.
  EXPECT_TRUE(std::isnan(D(700, 1)));
  // A finite value and NaN both pass; only an infinity, such as the logarithm of zero gives,
  // fails.
  EXPECT_FALSE(std::isinf(D(700, 1000)));
}

TEST(PitzerWater, DebyeHueckelSlope) {
  constexpr Case kCases[] = {
      {298.15, 1, 0.39153, 0.5e-5},
      {298.15, 1000, 0.37448, 0.5e-5},
      {373.15, 1.013, 0.46038, 0.5e-5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P);
    EXPECT_NEAR(APHI(c.T, c.P), c.expected, c.tol);
  }
}

}  // namespace
}  // namespace brine
