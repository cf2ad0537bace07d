#include "thermo/QUICKPHC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace brine {
namespace {

TEST(QUICKPHC, CarbonicAcidConstants) {
  struct Case {
    double T;
    double pK1;
    double pK2;
  };
  const Case cases[] = {{373.15, 6.39510, 10.11899}, {573.15, 8.49795, 11.07597}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.T);
    EXPECT_NEAR(carbonic_pK1(c.T), c.pK1, 5e-6);
    EXPECT_NEAR(carbonic_pK2(c.T), c.pK2, 5e-6);
  }
}

// Without CO2 and salt both P1 and P4 reduce to Kw.
TEST(QUICKPHC, CoefficientsWithoutCO2AndSalt) {
  for (double T : {373.15, 573.15, 973.15}) {
    for (double rho : {0.001, 0.3, 0.73, 1.0}) {
      SCOPED_TRACE(testing::Message() << T << " K, " << rho << " g/cm3");
      const CarbonateBalance B = quickphc_balance(T, static_cast<float>(std::log10(rho)), 0, 0);
      const double ulp = std::nextafter(B.K.Kw, INFINITY) - B.K.Kw;
      EXPECT_EQ(B.P1, B.K.Kw);
      EXPECT_NEAR(B.P4, B.K.Kw, ulp);
    }
  }
}

// Cubic x^3 - a*x - b = 0: each root solves it, and with three real roots they
// sum to zero. Residuals are taken in the scaled variable y = x/sqrt(a), where
// y^3 - y - c = 0 with c = b/sqrt(a)^3, and for x1 also as x1^2 = a + b/x1,
// which stays in range where sqrt(a)^3 underflows (a below about 1e-216) and
// shows the relative error of x1 where the one real root is large (big c).
TEST(QUICKPHC, CardanoRoots) {
  struct Case {
    double a;
    double b;
  };
  const Case cases[] = {
      {1, 0},           {1, 0.3},    {2.5e-12, 1e-20}, {1e-100, 1e-160},
      {4e-6, 7.7e-10},  {1, 10},     {1, 3e7},         {1, 1e9},
      {1, 1e12},        {1e-250, 0}, {1e-250, 1e-320}, {1e-210, 1e-300},
      {1e-300, 1e-300}, {1, -0.3},   {1, -10},         {1, -3e7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a = " << c.a << ", b = " << c.b);
    double x1 = 0;
    double x2 = 0;
    double x3 = 0;
    const double D = charge_balance_roots(c.a, c.b, x1, x2, x3);
    // The complex steps store u and v in single precision; the real form for
    // D > 0 runs in double precision throughout.
    EXPECT_NEAR(x1 * x1 / (c.a + c.b / x1), 1, D <= 0 ? 1e-6 : 1e-12);
    if (D <= 0) {
      const double k = std::sqrt(c.a);
      const double cy = c.b / k / k / k;
      const auto residual = [&](double x) {
        const double y = x / k;
        return y * y * y - y - cy;
      };
      EXPECT_NEAR(residual(x1), 0, 1e-6);
      EXPECT_NEAR((x1 + x2 + x3) / k, 0, 1e-6);
      EXPECT_NEAR(residual(x2), 0, 1e-6);
      EXPECT_NEAR(residual(x3), 0, 1e-6);
      EXPECT_GE(x1, x2);
      EXPECT_GE(x1, x3);
    }
  }
}

// Without salt the first root solves the carbonic-acid charge balance
// x^2 = mCO2*K1 + Kw + 2*mCO2*K1*K2/x.
TEST(QUICKPHC, SaltFreeRootSolvesCarbonicAcidBalance) {
  for (double T : {373.15, 573.15, 973.15}) {
    for (double rho : {0.01, 0.3, 0.9}) {
      for (double mCO2 : {0.001, 0.1, 1.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << T << " K, " << rho << " g/cm3, mCO2 " << mCO2);
        const CarbonateBalance B =
            quickphc_balance(T, static_cast<float>(std::log10(rho)), mCO2, 0);
        double x1 = 0;
        double x2 = 0;
        double x3 = 0;
        charge_balance_roots(mCO2 * B.K1 + B.P3, B.P2, x1, x2, x3);
        const double rhs = mCO2 * B.K1 + B.K.Kw + 2 * mCO2 * B.K1 * B.K2 / x1;
        EXPECT_NEAR(x1 * x1 / rhs, 1, 1e-6);
      }
    }
  }
}

// Over the advertised range (and down to 1 bar) the three roots are real, the
// pH is finite, and without CO2 it is the pH of the H2O-NaCl model.
TEST(QUICKPHC, AdvertisedRangeGrid) {
  for (double T = 373.15; T <= 973.16; T += 50) {
    for (double P : {1.0, 100.0, 1000.0, 2000.0, 3000.0, 4000.0}) {
      const float Lrho = quickph_water(T, P).Lrho;
      for (double mCO2 : {0.0, 1.0, 2.0, 3.0}) {
        for (double mNaCl : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}) {
          SCOPED_TRACE(testing::Message()
                       << T << " K, " << P << " bar, mCO2 " << mCO2 << ", mNaCl " << mNaCl);
          const CarbonateBalance B = quickphc_balance(T, Lrho, mCO2, mNaCl);
          double x1 = 0;
          double x2 = 0;
          double x3 = 0;
          EXPECT_LE(charge_balance_roots(mCO2 * B.K1 + B.P3, B.P2, x1, x2, x3), 0);
          double pH = 0;
          QUICKPHC(T, P, mCO2, mNaCl, x1, x2, x3, pH);
          EXPECT_TRUE(std::isfinite(pH));
          if (mCO2 == 0) {
            double pH_salt = 0;
            QUICKPH(T, P, mNaCl, pH_salt);
            EXPECT_NEAR(pH, pH_salt, 1e-6);
          }
        }
      }
    }
  }
}

// Below the advertised pressures the water density, P3 and the pH of the
// H2O-NaCl model run to extremes (P3 below 1e-280 at 373.15 K and 2e-7 bar, a
// pH above 140); the pH stays finite wherever that model's is, without CO2 it
// is that model's pH, and without salt x1 solves the carbonic-acid balance,
// also where the one real root of D > 0 is taken (tiny mCO2, low density).
TEST(QUICKPHC, LowPressureAndExtremeMolalities) {
  int finite_states = 0;
  for (double T : {373.15, 673.15, 973.15}) {
    for (double logP = -14; logP <= 2; logP += 0.5) {
      const double P = std::pow(10.0, logP);
      for (double mCO2 : {0.0, 1e-200, 1e-40, 1e-10, 1.0}) {
        for (double mNaCl : {0.0, 5.0, 1e300}) {
          double pH_salt = 0;
          QUICKPH(T, P, mNaCl, pH_salt);
          if (!std::isfinite(pH_salt)) continue;
          ++finite_states;
          SCOPED_TRACE(testing::Message()
                       << T << " K, " << P << " bar, mCO2 " << mCO2 << ", mNaCl " << mNaCl);
          const QuickphcResult r = quickphc_solve(T, P, mCO2, mNaCl);
          EXPECT_TRUE(std::isfinite(r.pH));
          if (mCO2 == 0) {
            EXPECT_NEAR(r.pH, pH_salt, 1e-6);
          }
          const CarbonateBalance& B = r.B;
          if (mNaCl == 0 && std::isnormal(B.K.Kw * B.K.Ka) && std::isnormal(B.P2)) {
            const double rhs = mCO2 * B.K1 + B.K.Kw + 2 * mCO2 * B.K1 * B.K2 / r.x1;
            EXPECT_NEAR(r.x1 * r.x1 / rhs, 1, 1e-6);
          }
        }
      }
    }
  }
  EXPECT_GT(finite_states, 0);
}

// A small negative CO2 molality leaves mCO2*K1 + P3 positive, so only an
// explicit check keeps it from giving a finite pH.
TEST(QUICKPHC, NegativeMolalitiesGiveNaN) {
  const std::pair<double, double> cases[] = {
      {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}, {-1e-3, 0.0}, {-1e-20, 1.0}, {0.0, -1e-20},
  };
  for (const auto& m : cases) {
    SCOPED_TRACE(testing::Message() << "mCO2 " << m.first << ", mNaCl " << m.second);
    double x1 = 0;
    double x2 = 0;
    double x3 = 0;
    double pH = 0;
    QUICKPHC(573.15, 200, m.first, m.second, x1, x2, x3, pH);
    EXPECT_TRUE(std::isnan(pH));
    EXPECT_TRUE(std::isnan(x1));
    EXPECT_TRUE(std::isnan(x2));
    EXPECT_TRUE(std::isnan(x3));
  }
}

}  // namespace
}  // namespace brine
