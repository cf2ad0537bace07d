#include "thermo/EQCONST.h"

#include <gtest/gtest.h>

#include <cmath>

#include "thermo/PHEQ_CO2_Cg.h"

namespace brine {
namespace {

TEST(EqConst, HaliteAndCarbonicAcidConstants) {
  struct Case {
    double T, P;  // K, bar
    double ksp, tol_ksp;
    double logk1, logk2;  // to 5 decimals
  };
  constexpr Case kCases[] = {
      {298.15, 1, 38.667, 0.5e-3, -6.36013, -10.34205},
      {298.15, 1000, 56.2915, 0.5e-4, -5.91683, -9.91240},
      {373.15, 100, 38.8923, 0.5e-4, -6.36686, -10.07976},
      {473.15, 500, 26.028, 0.5e-3, -6.90390, -10.49741},
      {523.15, 1000, 25.6004, 0.5e-4, -7.06130, -10.76985},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P);
    EXPECT_NEAR(CKSNACL(c.T, c.P), c.ksp, c.tol_ksp);
    EXPECT_NEAR(CLOGK1(c.T, c.P), c.logk1, 0.5e-5);
    EXPECT_NEAR(CLOGK2(c.T, c.P), c.logk2, 0.5e-5);
  }
}

TEST(EqConst, WaterIonisationAtRoomDensity) {
  // ROUW(298.15, 1) is 0.99746 g/cm^3.
  EXPECT_NEAR(CLOGKW(298.15, 1), -13.9914, 0.5e-4);
}

TEST(EqConst, ReferencePressureSwitchesAtTheSinglePrecisionTemperature) {
  const double T_switch = 373.15f;  // just below 373.15
  const double T_below = std::nextafter(T_switch, 0.0);
  const double DV = CDV1(T_switch), DK = CDK1(T_switch), LNK0 = CLNKS1(T_switch);
  // At its reference pressure the correction vanishes exactly.
  EXPECT_EQ(CLNK(T_below, 1, DV, DK, LNK0), LNK0);
  EXPECT_EQ(CLNK(T_switch, CPSAT(T_switch), DV, DK, LNK0), LNK0);
  EXPECT_NE(CLNK(T_switch, 1, DV, DK, LNK0), LNK0);

  // The switch shows as a small step in both constants.
  for (double P : {1.5, 100.0, 1000.0}) {
    SCOPED_TRACE(testing::Message() << "P=" << P);
    const double step1 = CLOGK1(T_switch, P) - CLOGK1(T_below, P);
    const double step2 = CLOGK2(T_switch, P) - CLOGK2(T_below, P);
    EXPECT_NE(step1, 0);
    EXPECT_NE(step2, 0);
    EXPECT_LT(std::abs(step1), 1e-4);
    EXPECT_LT(std::abs(step2), 1e-4);
  }
}

TEST(EqConst, LogKDividesByTheSinglePrecisionLn10) {
  // 2.302585f = 0x1.26bb1ap+1, about 9e-8 below ln 10 in double: far more
  // than the four units in the last place the comparison allows.
  constexpr double kDivisor = 0x1.26bb1ap+1;
  for (double T : {298.15, 473.15}) {
    const double P = 500;
    SCOPED_TRACE(testing::Message() << "T=" << T);
    EXPECT_DOUBLE_EQ(CLOGK1(T, P), CLNK(T, P, CDV1(T), CDK1(T), CLNKS1(T)) / kDivisor);
    EXPECT_DOUBLE_EQ(CLOGK2(T, P), CLNK(T, P, CDV2(T), CDK2(T), CLNKS2(T)) / kDivisor);
  }
}

TEST(EqConst, PressureBelowReferenceIsCorrectedAllTheSame) {
  // At 473.15 K the saturation pressure is about 15.5 bar.
  const double T = 473.15;
  const double LNK0 = CLNKS1(T);
  const double below = CLNK(T, 1, CDV1(T), CDK1(T), LNK0);
  EXPECT_TRUE(std::isfinite(below));
  EXPECT_NE(below, LNK0);
  EXPECT_NE(CLOGK1(T, 1), CLOGK1(T, CPSAT(T)));
}

}  // namespace
}  // namespace brine
