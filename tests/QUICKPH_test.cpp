#include "thermo/QUICKPH.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace brine {
namespace {

TEST(QUICKPH, ConstantsAt573K200bar) {
  const float Lrho = quickph_water(573.15, 200).Lrho;
  EXPECT_NEAR(std::pow(10.0, Lrho), 0.734712, 5e-7);
  const QuickphConstants K = quickph_constants(573.15, Lrho);
  EXPECT_NEAR(K.logKw, -11.2137, 5e-5);
  EXPECT_NEAR(K.logKs, 0.00470, 5e-6);
  EXPECT_NEAR(K.logKa, -0.64316, 5e-6);
  EXPECT_DOUBLE_EQ(K.Kw, std::pow(10.0, K.logKw));
}

TEST(QUICKPH, PhAt573K200bar) {
  struct Case {
    double m;
    double pH;
  };
  const Case cases[] = {{0, 5.61}, {1, 5.97}, {3, 6.08}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    double pH = 0;
    QUICKPH(573.15, 200, c.m, pH);
    EXPECT_NEAR(pH, c.pH, 0.005);
  }
}

// Without salt the pH is the neutral pH of pure water, -log10(Kw)/2; salt
// only enlarges the denominator, so the pH never falls as m grows.
TEST(QUICKPH, SaltFreeIdentityAndGrowthWithSalt) {
  const double states[][2] = {{373.15, 100}, {573.15, 200}, {673.15, 300}, {973.15, 4000}};
  for (const auto& s : states) {
    const double T = s[0];
    const double P = s[1];
    SCOPED_TRACE(testing::Message() << T << " K, " << P << " bar");
    double pH = 0;
    QUICKPH(T, P, 0, pH);
    const QuickphConstants K = quickph_constants(T, quickph_water(T, P).Lrho);
    EXPECT_DOUBLE_EQ(pH, -K.logKw / 2);
    double previous = pH;
    for (double m : {0.1, 1.0, 3.0, 5.0}) {
      QUICKPH(T, P, m, pH);
      EXPECT_GT(pH, previous) << "m = " << m;
      previous = pH;
    }
  }
}

// The Celsius-like temperature subtracts the single-precision 273.16f, so at
// 273.16 K it is about -3.7e-6 rather than zero.
TEST(QUICKPH, TriplePointTemperatureIsNotZeroCelsius) {
  EXPECT_NEAR(quickph_salt_S(273.16), 0.2298850543, 5e-11);
  EXPECT_NEAR(static_cast<double>(0.22988506f), 0.2298850566, 5e-11);
}

TEST(QUICKPH, NegativeMolalityGivesNaN) {
  double pH = 0;
  QUICKPH(573.15, 200, -1, pH);
  EXPECT_TRUE(std::isnan(pH));
}

}  // namespace
}  // namespace brine
