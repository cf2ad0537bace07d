#include "thermo/iapws95.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <thread>

namespace brine {
namespace {

constexpr double kTc = 647.096;
constexpr double kRhoc = 322.0;

// Sets the record as PVT_IAPWS95 does before a solve at T.
void prepare_state(double T) {
  IAPWS95_STATE.TC = kTc;
  IAPWS95_STATE.R = 0.46151805;
  IAPWS95_STATE.RHOC = kRhoc;
  IAPWS95_STATE.TAU = kTc / T;
}

// Pressure residual and its delta derivative (MPa) at T (K), p (MPa) and
// density rho (g/cm3).
struct Residual {
  double f;
  double df;
};
Residual residual(double T, double p, double rho) {
  prepare_state(T);
  Residual r{};
  F_IAPWS95(T, p, rho * 1000 / kRhoc, r.f, r.df);
  return r;
}

// IAPWS-95 release, Table 6: residual-part derivatives at T = 500 K,
// rho = 838.025 kg/m3.
TEST(Iapws95, ResidualDerivativesMatchPublishedTable) {
  residual(500, 0, 0.838025);
  EXPECT_NEAR(IAPWS95_STATE.PHIR_D, -0.364366650, 1e-9);
  EXPECT_NEAR(IAPWS95_STATE.PHIR_DD, 0.856063701, 1e-9);
}

// IAPWS-95 release, Table 7: single-phase states (T, rho) with the published
// pressure, isochoric heat capacity and speed of sound.
struct PublishedState {
  double T;    // K
  double rho;  // kg/m3
  double p;    // MPa
  double cv;   // kJ/(kg K)
  double w;    // m/s
};
// clang-format off
constexpr std::array<PublishedState, 11> kTable7{{
    {300, 0.9965560e3, 0.992418352e-1, 0.413018112e1, 0.150151914e4},
    {300, 0.1005308e4, 0.200022515e2, 0.406798347e1, 0.153492501e4},
    {300, 0.1188202e4, 0.700004704e3, 0.346135580e1, 0.244357992e4},
    {500, 0.4350000, 0.999679423e-1, 0.150817541e1, 0.548314253e3},
    {500, 0.4532000e1, 0.999938125, 0.166991025e1, 0.535739001e3},
    {500, 0.8380250e3, 0.100003858e2, 0.322106219e1, 0.127128441e4},
    {500, 0.1084564e4, 0.700000405e3, 0.307437693e1, 0.241200877e4},
    {647, 0.3580000e3, 0.220384756e2, 0.618315728e1, 0.252145078e3},
    {900, 0.2410000, 0.100062559, 0.175890657e1, 0.724027147e3},
    {900, 0.5261500e2, 0.200000690e2, 0.193510526e1, 0.698445674e3},
    {900, 0.8707690e3, 0.700000006e3, 0.266422350e1, 0.201933608e4},
}};
// clang-format on

// The near-critical state fixes the density only to the digits of its
// pressure, so it gets wider tolerances for density and heat capacity.
bool near_critical(const PublishedState& s) {
  return s.T == 647;
}

TEST(Iapws95, PressureEquationMatchesPublishedStates) {
  for (const PublishedState& s : kTable7) {
    SCOPED_TRACE(testing::Message() << "T = " << s.T << " K, rho = " << s.rho << " kg/m3");
    EXPECT_NEAR(residual(s.T, s.p, s.rho / 1000).f, 0, 5e-9 * s.p);
  }
}

// Density from the published pressure, and cp checked through the identity
// cp = cv w^2 / (dp/drho)_T with the published cv and w.
TEST(Iapws95, DensityAndHeatCapacityAtPublishedStates) {
  for (const PublishedState& s : kTable7) {
    SCOPED_TRACE(testing::Message() << "T = " << s.T << " K, p = " << s.p << " MPa");
    double rho = 0;
    double V = 0;
    double KT = 0;
    PVT_IAPWS95(s.T, s.p * 10, rho, V, KT);
    EXPECT_FALSE(IAPWS95_SOLVE.FALLBACK);
    EXPECT_NEAR(rho * 1000 / s.rho, 1, near_critical(s) ? 1e-6 : 1e-8);

    const double dp_drho = -residual(s.T, s.p, s.rho / 1000).df * 1e6 / kRhoc;  // Pa/(kg/m3)
    const double cp_published = s.cv * s.w * s.w / dp_drho;
    double cp = 0;
    CP_IAPWS95(s.T, s.p * 10, cp);
    EXPECT_NEAR(cp / cp_published, 1, near_critical(s) ? 1e-4 : 1e-8);
  }
}

struct DensityCase {
  double T;     // K
  double P;     // bar
  bool liquid;  // liquid start (otherwise ideal-gas start)
  double rho;   // g/cm3
  double tol;   // g/cm3
};

TEST(Iapws95, DensityEdgeCases) {
  // clang-format off
  constexpr std::array<DensityCase, 5> kCases{{
      {300, 0.992418352, true, 0.996556, 5e-7},
      {500, 100.003858, true, 0.838025, 5e-7},
      {900, 1.00062559, false, 0.000241, 5e-7},
      {900, 200.000690, false, 0.052615, 5e-7},
      {373.15, 1, false, 0.00058967, 5e-9},  // below Psat = 1.0142 bar: vapour
  }};
  // clang-format on
  for (const DensityCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T = " << c.T << " K, P = " << c.P << " bar");
    double rho = 0;
    double V = 0;
    double KT = 0;
    PVT_IAPWS95(c.T, c.P, rho, V, KT);
    EXPECT_EQ(c.T < kTc && IAPWS95_STATE.PSAT < c.P, c.liquid);
    EXPECT_NEAR(rho, c.rho, c.tol);
  }
}

TEST(Iapws95, MolarVolumeAndCompressibilityAt300K) {
  double rho = 0;
  double V = 0;
  double KT = 0;
  PVT_IAPWS95(300, 0.992418352, rho, V, KT);
  EXPECT_NEAR(V, 18.0775, 5e-5);
  EXPECT_NEAR(KT, 4.505e-5, 5e-9);
  EXPECT_DOUBLE_EQ(V, 18.015268 / rho);
}

// kT = (1/rho) (d rho/dP)_T against a central difference, on each phase and
// at a state where the Newton iteration fails.
TEST(Iapws95, CompressibilityMatchesCentralDifference) {
  struct State {
    double T;
    double P;
  };
  constexpr std::array<State, 5> kStates{{
      {300, 50},
      {500, 5},
      {900, 500},
      {1273, 10000},
      {kTc, 960},
  }};
  for (const State& s : kStates) {
    SCOPED_TRACE(testing::Message() << "T = " << s.T << " K, P = " << s.P << " bar");
    const double h = 1e-4 * s.P;
    double rho = 0;
    double rho_lo = 0;
    double rho_hi = 0;
    double V = 0;
    double KT = 0;
    double unused = 0;
    PVT_IAPWS95(s.T, s.P - h, rho_lo, V, unused);
    PVT_IAPWS95(s.T, s.P + h, rho_hi, V, unused);
    PVT_IAPWS95(s.T, s.P, rho, V, KT);
    EXPECT_NEAR(KT * rho * 2 * h / (rho_hi - rho_lo), 1, 1e-6);
  }
}

TEST(Iapws95, SaturationAuxiliaryEquations) {
  struct Case {
    double T;
    double psat;  // bar
    double psat_tol;
    double rhol;  // g/cm3
    double rhov;
  };
  // Check values of the 1992 release, Table 3.
  // clang-format off
  constexpr std::array<Case, 3> kCases{{
      {273.16, 0.00611657, 5e-9, 0.999789, 4.85426e-6},
      {373.1243, 1.01325, 5e-6, 0.958365, 0.597586e-3},
      {kTc, 220.64, 0, 0.322, 0.322},
  }};
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T = " << c.T << " K");
    double psat = 0;
    double rhol = 0;
    double rhov = 0;
    H2OSATURATION(c.T, psat, rhol, rhov);
    EXPECT_NEAR(psat, c.psat, c.psat_tol);
    EXPECT_NEAR(rhol, c.rhol, 5e-7);
    EXPECT_NEAR(rhov / c.rhov, 1, 1e-6);
  }
}

// The liquid start needs P strictly above the saturation pressure; at Tc the
// saturation routine is not called and the record keeps its older values.
TEST(Iapws95, StartValueRule) {
  double psat = 0;
  double rhol = 0;
  double rhov = 0;
  H2OSATURATION(500, psat, rhol, rhov);
  double rho = 0;
  double V = 0;
  double KT = 0;
  PVT_IAPWS95(500, psat, rho, V, KT);
  EXPECT_LT(rho, kRhoc / 1000);
  PVT_IAPWS95(500, psat * (1 + 1e-12), rho, V, KT);
  EXPECT_GT(rho, kRhoc / 1000);

  PVT_IAPWS95(kTc, 300, rho, V, KT);
  EXPECT_EQ(IAPWS95_STATE.PSAT, psat);
  EXPECT_EQ(IAPWS95_STATE.RHOL, rhol);
  EXPECT_NEAR(residual(kTc, 30, rho).f, 0, 1e-8);
}

TEST(Iapws95, NewtonIterationFailures) {
  // Vanishing derivative: the " ERR" line, the result left unwritten.
  prepare_state(kTc / 1.5);
  double delta0 = 2.0;
  double delta = -1.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DNEWT(1e-20, 0.1, delta0, delta));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " ERR\n");
  EXPECT_EQ(delta, -1.0);

  // 60 steps without convergence next to the critical point: silent, result
  // unwritten, the start value moved to the last iterate.
  prepare_state(kTc);
  delta0 = 96.0 / (0.46151805 * kTc) * 1000 / kRhoc;
  const double start = delta0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DNEWT(kTc, 96.0, delta0, delta));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(delta, -1.0);
  EXPECT_NE(delta0, start);
}

// The step budget is 60 Newton steps (61 evaluations with the start); on
// convergence the start holds the last iterate before the returned one, from
// which one Newton step gives the result.
TEST(Iapws95, NewtonStepsAndStartWriteBack) {
  prepare_state(kTc);
  double delta0 = 96.0 / (0.46151805 * kTc) * 1000 / kRhoc;
  double delta = -1.0;
  IAPWS95_SOLVE.EVALUATIONS = 0;
  EXPECT_FALSE(DNEWT(kTc, 96.0, delta0, delta));
  EXPECT_EQ(IAPWS95_SOLVE.EVALUATIONS, 61);

  prepare_state(500);
  delta0 = 2.5;  // 805 kg/m3, short of the liquid at 10 MPa
  IAPWS95_SOLVE.EVALUATIONS = 0;
  ASSERT_TRUE(DNEWT(500, 10.0003858, delta0, delta));
  EXPECT_GT(IAPWS95_SOLVE.EVALUATIONS, 2);
  double f = 0;
  double df = 0;
  F_IAPWS95(500, 10.0003858, delta0, f, df);
  EXPECT_EQ(delta0 - f / df, delta);
  EXPECT_LT(std::fabs(delta - delta0), 1e-8);
  EXPECT_NEAR(delta * kRhoc, 838.025, 5e-4);
}

// A residual or derivative that is not a number ends the iteration after one
// step as converged, silently, with an undefined result.
TEST(Iapws95, NewtonPassesNotANumberThrough) {
  struct Case {
    double T;  // K
    double p;  // MPa
  };
  constexpr std::array<Case, 2> kCases{{{500, NAN}, {NAN, 10}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T = " << c.T << " K, p = " << c.p << " MPa");
    prepare_state(500);
    double delta0 = 2.6;
    double delta = -1.0;
    IAPWS95_SOLVE.EVALUATIONS = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DNEWT(c.T, c.p, delta0, delta));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(IAPWS95_SOLVE.EVALUATIONS, 2);
    EXPECT_TRUE(std::isnan(delta));
    EXPECT_EQ(delta0, 2.6);
  }
}

// At Tc and 960 bar the Newton iteration runs out of steps; the density comes
// from the bracketed solve, not from the previous call nor zero.
TEST(Iapws95, FallbackDensityNearTheCriticalPoint) {
  double rho = 0;
  double V = 0;
  double KT = 0;
  PVT_IAPWS95(573.15, 200, rho, V, KT);
  EXPECT_FALSE(IAPWS95_SOLVE.FALLBACK);
  EXPECT_NEAR(rho, 0.7347, 5e-5);
  PVT_IAPWS95(kTc, 960, rho, V, KT);
  EXPECT_TRUE(IAPWS95_SOLVE.FALLBACK);
  EXPECT_NEAR(rho, 0.7252, 5e-5);
  EXPECT_NEAR(residual(kTc, 96, rho).f, 0, 1e-8);

  // First call of a thread: nothing kept yet.
  double first_rho = 0;
  double first_V = 0;
  double first_KT = 0;
  bool first_fallback = false;
  std::thread([&] {
    PVT_IAPWS95(kTc, 960, first_rho, first_V, first_KT);
    first_fallback = IAPWS95_SOLVE.FALLBACK;
  }).join();
  EXPECT_TRUE(first_fallback);
  EXPECT_EQ(first_rho, rho);
  EXPECT_EQ(first_V, V);
  EXPECT_EQ(first_KT, KT);
  EXPECT_TRUE(std::isfinite(first_KT) && first_KT > 0);

  double cp = 0;
  CP_IAPWS95(kTc, 960, cp);
  EXPECT_TRUE(IAPWS95_SOLVE.FALLBACK);
  EXPECT_TRUE(std::isfinite(cp) && cp > 0);
}

// Where no density has the pressure asked for, the result says so (NaN)
// instead of holding a made-up density.
TEST(Iapws95, NoDensityWithoutARoot) {
  struct State {
    double T;
    double P;
  };
  constexpr std::array<State, 3> kStates{{{700, 0}, {700, -5}, {300, NAN}}};
  for (const State& s : kStates) {
    SCOPED_TRACE(testing::Message() << "T = " << s.T << " K, P = " << s.P << " bar");
    double rho = 1;
    double V = 1;
    double KT = 1;
    PVT_IAPWS95(s.T, s.P, rho, V, KT);
    EXPECT_TRUE(IAPWS95_SOLVE.FALLBACK);
    EXPECT_TRUE(std::isnan(rho) && std::isnan(V) && std::isnan(KT));
  }
}

// Every density returned over the whole range satisfies the pressure equation
// on the phase the start rule chose and lies on a stable branch, with a fine
// band of temperatures next to Tc where the Newton iteration fails.
TEST(Iapws95, DensitySweepSolvesThePressureEquation) {
  std::array<double, 40> temperatures{};
  constexpr int kCoarse = 26;
  for (int i = 0; i < kCoarse; ++i) temperatures[i] = 273.16 + (1273 - 273.16) * i / (kCoarse - 1);
  for (int i = kCoarse; i < 39; ++i) temperatures[i] = 647.093 + 0.0005 * (i - kCoarse);
  temperatures[39] = kTc;

  constexpr int kDecadeSteps = 12;
  constexpr int kPressures = 6 * kDecadeSteps + 1;  // 0.01 to 10000 bar
  int fallbacks = 0;
  for (const double T : temperatures) {
    for (int j = 0; j <= kPressures; ++j) {
      const double P = j < kPressures ? 0.01 * std::pow(10.0, double(j) / kDecadeSteps) : 960;
      double rho = 0;
      double V = 0;
      double KT = 0;
      PVT_IAPWS95(T, P, rho, V, KT);
      fallbacks += IAPWS95_SOLVE.FALLBACK;
      const bool liquid = T < kTc && IAPWS95_STATE.PSAT < P;
      const bool vapour = T < kTc && !liquid;
      const Residual r = residual(T, P / 10, rho);
      const double delta = rho * 1000 / kRhoc;
      EXPECT_LE(std::fabs(r.f), 1e-8) << "T = " << T << " K, P = " << P << " bar";
      EXPECT_LT(r.df, 0) << "T = " << T << " K, P = " << P << " bar";
      EXPECT_TRUE(std::isfinite(KT) && KT > 0) << "T = " << T << " K, P = " << P << " bar";
      if (liquid) {
        EXPECT_GT(delta, 1) << "T = " << T << " K, P = " << P << " bar";
      }
      if (vapour) {
        EXPECT_LT(delta, 1) << "T = " << T << " K, P = " << P << " bar";
      }
    }
  }
  EXPECT_GT(fallbacks, 0);
}

TEST(Iapws95, HeatCapacityEdgeCases) {
  struct Case {
    double T;   // K
    double P;   // bar
    double cp;  // kJ/(kg K)
  };
  constexpr std::array<Case, 3> kCases{{
      {300, 0.992418352, 4.18064},
      {500, 100.003858, 4.60222},
      {900, 1.00062559, 2.22164},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T = " << c.T << " K, P = " << c.P << " bar");
    double cp = 0;
    CP_IAPWS95(c.T, c.P, cp);
    EXPECT_NEAR(cp, c.cp, 5e-6);
  }
}

}  // namespace
}  // namespace brine
