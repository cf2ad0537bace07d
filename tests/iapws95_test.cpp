#include "thermo/iapws95.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <thread>

#include "thermo/elementary.h"
#include "thermo/iapws95_tables.h"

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

// Straightforward evaluation of the residual sums, one elem::pow per power of
// every term, kept to show that the shared powers of the library give the very
// same doubles, over the same coefficient tables.
namespace reference {

using namespace iapws95_tables;

// Derivatives of the residual Helmholtz energy phir at (delta, tau).
struct ResidualDerivatives {
  double phir_d;
  double phir_dd;
  double phir_tt;
  double phir_dt;
};

// phir_d and phir_dd (and, with kWithTau, phir_tt and phir_dt) summed over the
// 56 terms, group by group in index order, with the derivative formulas of the
// IAPWS-95 release.
template <bool kWithTau>
ResidualDerivatives residual_derivatives(double delta, double tau) {
  ResidualDerivatives r{};
  for (const PolynomialTerm& k : kPolynomial) {
    r.phir_d += k.n * k.d * elem::pow(delta, k.d - 1) * elem::pow(tau, k.t);
    r.phir_dd += k.n * k.d * (k.d - 1) * elem::pow(delta, k.d - 2) * elem::pow(tau, k.t);
    if constexpr (kWithTau) {
      r.phir_tt += k.n * k.t * (k.t - 1) * elem::pow(delta, k.d) * elem::pow(tau, k.t - 2);
      r.phir_dt += k.n * k.d * k.t * elem::pow(delta, k.d - 1) * elem::pow(tau, k.t - 1);
    }
  }
  for (const ExponentialTerm& k : kExponential) {
    const double delta_c = elem::pow(delta, k.c);
    const double e = elem::exp(-delta_c);
    const double tau_t = elem::pow(tau, k.t);
    r.phir_d += k.n * e * (elem::pow(delta, k.d - 1) * tau_t * (k.d - k.c * delta_c));
    r.phir_dd +=
        k.n * e *
        (elem::pow(delta, k.d - 2) * tau_t *
         ((k.d - k.c * delta_c) * (k.d - 1 - k.c * delta_c) - elem::pow(k.c, 2) * delta_c));
    if constexpr (kWithTau) {
      r.phir_tt += k.n * k.t * (k.t - 1) * elem::pow(delta, k.d) * elem::pow(tau, k.t - 2) * e;
      r.phir_dt += k.n * k.t * elem::pow(delta, k.d - 1) * elem::pow(tau, k.t - 1) *
                   (k.d - k.c * delta_c) * e;
    }
  }
  for (const GaussianTerm& k : kGaussian) {
    const double dd = delta - k.epsilon;
    const double dt = tau - k.gamma;
    const double e = elem::exp(-k.alpha * elem::pow(dd, 2) - k.beta * elem::pow(dt, 2));
    const double tau_t = elem::pow(tau, k.t);
    const double delta_d = elem::pow(delta, k.d);
    const double g_d = k.d / delta - 2 * k.alpha * dd;
    r.phir_d += k.n * delta_d * tau_t * e * g_d;
    r.phir_dd += k.n * tau_t * e *
                 (-2 * k.alpha * delta_d + 4 * elem::pow(k.alpha, 2) * delta_d * elem::pow(dd, 2) -
                  4 * k.d * k.alpha * elem::pow(delta, k.d - 1) * dd +
                  k.d * (k.d - 1) * elem::pow(delta, k.d - 2));
    if constexpr (kWithTau) {
      const double g_t = k.t / tau - 2 * k.beta * dt;
      r.phir_tt +=
          k.n * delta_d * tau_t * e * (elem::pow(g_t, 2) - k.t / elem::pow(tau, 2) - 2 * k.beta);
      r.phir_dt += k.n * delta_d * tau_t * e * g_d * g_t;
    }
  }
  for (const NonAnalyticTerm& k : kNonAnalytic) {
    const double dm1 = delta - 1;
    const double q = elem::pow(dm1, 2);
    const double theta = (1 - tau) + k.A * elem::pow(q, 1 / (2 * k.beta));
    const double Delta = elem::pow(theta, 2) + k.B * elem::pow(q, k.a);
    const double psi = elem::exp(-k.C * q - k.D * elem::pow(tau - 1, 2));
    const double psi_d = -2 * k.C * dm1 * psi;
    const double psi_dd = (2 * k.C * q - 1) * 2 * k.C * psi;
    const double Delta_d = dm1 * (k.A * theta * (2 / k.beta) * elem::pow(q, 1 / (2 * k.beta) - 1) +
                                  2 * k.B * k.a * elem::pow(q, k.a - 1));
    const double Delta_dd =
        (1 / dm1) * Delta_d + q * (4 * k.B * k.a * (k.a - 1) * elem::pow(q, k.a - 2) +
                                   2 * elem::pow(k.A, 2) * elem::pow(1 / k.beta, 2) *
                                       elem::pow(elem::pow(q, 1 / (2 * k.beta) - 1), 2) +
                                   k.A * theta * (4 / k.beta) * (1 / (2 * k.beta) - 1) *
                                       elem::pow(q, 1 / (2 * k.beta) - 2));
    const double Deltab = elem::pow(Delta, k.b);
    const double Deltab_d = k.b * elem::pow(Delta, k.b - 1) * Delta_d;
    const double Deltab_dd = k.b * (elem::pow(Delta, k.b - 1) * Delta_dd +
                                    (k.b - 1) * elem::pow(Delta, k.b - 2) * elem::pow(Delta_d, 2));
    r.phir_d += k.n * (Deltab * (psi + delta * psi_d) + Deltab_d * delta * psi);
    r.phir_dd += k.n * (Deltab * (2 * psi_d + delta * psi_dd) +
                        2 * Deltab_d * (psi + delta * psi_d) + Deltab_dd * delta * psi);
    if constexpr (kWithTau) {
      const double psi_t = -2 * k.D * (tau - 1) * psi;
      const double psi_tt = (2 * k.D * elem::pow(tau - 1, 2) - 1) * 2 * k.D * psi;
      const double psi_dt = 4 * k.C * k.D * dm1 * (tau - 1) * psi;
      const double Deltab_t = -2 * theta * k.b * elem::pow(Delta, k.b - 1);
      const double Deltab_tt = 2 * k.b * elem::pow(Delta, k.b - 1) + 4 * elem::pow(theta, 2) * k.b *
                                                                         (k.b - 1) *
                                                                         elem::pow(Delta, k.b - 2);
      const double Deltab_dt = -k.A * k.b * (2 / k.beta) * elem::pow(Delta, k.b - 1) * dm1 *
                                   elem::pow(q, 1 / (2 * k.beta) - 1) -
                               2 * theta * k.b * (k.b - 1) * elem::pow(Delta, k.b - 2) * Delta_d;
      r.phir_tt += k.n * delta * (Deltab_tt * psi + 2 * Deltab_t * psi_t + Deltab * psi_tt);
      r.phir_dt += k.n * (Deltab * (psi_t + delta * psi_dt) + delta * Deltab_d * psi_t +
                          Deltab_t * (psi + delta * psi_d) + Deltab_dt * delta * psi);
    }
  }
  return r;
}

// Pressure residual and its delta derivative (MPa), as F_IAPWS95 forms them.
Residual pressure_residual(double T, double p, double delta, const ResidualDerivatives& r) {
  const double rhoc = kRhoc;
  const double R = 0.46151805;
  return {p - (rhoc * R * T * delta + delta * delta * rhoc * R * T * r.phir_d) / 1000,
          -(rhoc * R * T + 2 * rhoc * R * T * delta * r.phir_d +
            delta * delta * rhoc * R * T * r.phir_dd) /
              1000};
}

// Isobaric heat capacity (kJ/(kg K)) at (delta, tau), as CP_IAPWS95 forms it.
double heat_capacity(double delta, double tau, const ResidualDerivatives& r) {
  double phi0_tt = -kIdealN3 / elem::pow(tau, 2);
  for (const PlanckEinsteinTerm& k : kPlanckEinstein) {
    const double e = elem::exp(-k.gamma * tau);
    phi0_tt -= k.n * elem::pow(k.gamma, 2) * e / elem::pow(1 - e, 2);
  }
  return 0.46151805 * (-elem::pow(tau, 2) * (phi0_tt + r.phir_tt) +
                       elem::pow(1 + delta * r.phir_d - delta * tau * r.phir_dt, 2) /
                           (1 + 2 * delta * r.phir_d + delta * delta * r.phir_dd));
}

}  // namespace reference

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
  EXPECT_TRUE(IAPWS95_SOLVE.VAPOUR);
  PVT_IAPWS95(500, psat * (1 + 1e-12), rho, V, KT);
  EXPECT_GT(rho, kRhoc / 1000);
  EXPECT_FALSE(IAPWS95_SOLVE.VAPOUR);

  PVT_IAPWS95(kTc, 300, rho, V, KT);
  EXPECT_EQ(IAPWS95_STATE.PSAT, psat);
  EXPECT_EQ(IAPWS95_STATE.RHOL, rhol);
  EXPECT_NEAR(residual(kTc, 30, rho).f, 0, 1e-8);
}

TEST(Iapws95, NewtonIterationFailures) {
  // Vanishing derivative: flagged for the console programs' " ERR" line,
  // nothing printed, the result left unwritten.
  prepare_state(kTc / 1.5);
  IAPWS95_SOLVE = Iapws95Solve{};
  double delta0 = 2.0;
  double delta = -1.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DNEWT(1e-20, 0.1, delta0, delta));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(IAPWS95_SOLVE.DERIVATIVE_VANISHED);
  EXPECT_EQ(delta, -1.0);

  // 60 steps without convergence next to the critical point: silent, result
  // unwritten, the start value moved to the last iterate.
  prepare_state(kTc);
  delta0 = 96.0 / (0.46151805 * kTc) * 1000 / kRhoc;
  const double start = delta0;
  IAPWS95_SOLVE = Iapws95Solve{};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DNEWT(kTc, 96.0, delta0, delta));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(IAPWS95_SOLVE.DERIVATIVE_VANISHED);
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

// The values kept between calls (the saturation properties and the start of
// the Newton iteration at the last T, the powers of tau) give the bits of a
// first call: states that share T in runs, with their pressures in turn,
// and two ideal-gas starts of the same density at different T (P/T equal),
// each against the same state computed alone on a fresh thread.
TEST(Iapws95, KeptValuesGiveTheBitsOfAFirstCall) {
  struct State {
    double T, P;
  };
  const std::array<State, 11> kStates{{{373.15, 100},
                                       {373.15, 1},
                                       {373.15, 4000},
                                       {573.15, 200},
                                       {573.15, 200},
                                       {373.15, 100},
                                       {kTc, 960},
                                       {700, 300},
                                       {573.15, 10},
                                       {700, 350},
                                       {1400, 700}}};
  struct Out {
    double rho, V, KT, psat, rhol, rhov;
  };
  const auto compute = [](const State& s) {
    Out o{};
    PVT_IAPWS95(s.T, s.P, o.rho, o.V, o.KT);
    if (s.T < kTc) H2OSATURATION(s.T, o.psat, o.rhol, o.rhov);
    return o;
  };
  for (const State& s : kStates) {
    SCOPED_TRACE(testing::Message() << "T = " << s.T << " K, P = " << s.P << " bar");
    const Out after_others = compute(s);
    Out alone{};
    std::thread([&] { alone = compute(s); }).join();
    EXPECT_EQ(after_others.rho, alone.rho);
    EXPECT_EQ(after_others.V, alone.V);
    EXPECT_EQ(after_others.KT, alone.KT);
    EXPECT_EQ(after_others.psat, alone.psat);
    EXPECT_EQ(after_others.rhol, alone.rhol);
    EXPECT_EQ(after_others.rhov, alone.rhov);
  }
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

// Bit for bit the straightforward evaluation, at temperatures of 250-1300 K
// and reduced densities of 1e-6 to 4.5, three densities per temperature so the
// powers of tau are both taken anew and reused.
TEST(Iapws95, ResidualMatchesStraightforwardEvaluation) {
  constexpr int kTemperatures = 20000;
  constexpr int kDensitiesPerTemperature = 3;
  constexpr double kGolden = 0.6180339887498949;
  double u = 0.5;
  for (int i = 0; i < kTemperatures; ++i) {
    const double T = i == 0 ? kTc : 250 + 1050 * std::fmod(i * kGolden, 1.0);
    prepare_state(T);
    for (int j = 0; j < kDensitiesPerTemperature; ++j) {
      u = std::fmod(u + std::sqrt(2.0), 1.0);
      const double delta = j % 2 == 0 ? std::pow(10.0, -6 + 6.65 * u) : 4.5 * u;
      double f = 0;
      double df = 0;
      F_IAPWS95(T, 10.0, delta, f, df);
      const reference::ResidualDerivatives r =
          reference::residual_derivatives<false>(delta, kTc / T);
      const Residual expected = reference::pressure_residual(T, 10.0, delta, r);
      EXPECT_EQ(f, expected.f) << "T = " << T << " K, delta = " << delta;
      EXPECT_EQ(df, expected.df) << "T = " << T << " K, delta = " << delta;
      EXPECT_EQ(IAPWS95_STATE.PHIR_D, r.phir_d) << "T = " << T << " K, delta = " << delta;
      EXPECT_EQ(IAPWS95_STATE.PHIR_DD, r.phir_dd) << "T = " << T << " K, delta = " << delta;
    }
  }
}

// The heat capacity and the derivatives it leaves in the record, bit for bit
// the straightforward evaluation at the density of the Newton solve.
TEST(Iapws95, HeatCapacityMatchesStraightforwardEvaluation) {
  for (int i = 0; i <= 40; ++i) {
    const double T = 273.16 + (1273 - 273.16) * i / 40;
    for (int j = 0; j <= 12; ++j) {
      const double P = 0.01 * std::pow(10.0, j / 2.0);
      double cp = 0;
      CP_IAPWS95(T, P, cp);
      if (IAPWS95_SOLVE.FALLBACK) continue;
      const double phir_d = IAPWS95_STATE.PHIR_D;
      const double phir_dd = IAPWS95_STATE.PHIR_DD;

      prepare_state(T);
      double psat = 0;
      double rhol = 0;
      double rhov = 0;
      if (T < kTc) H2OSATURATION(T, psat, rhol, rhov);
      const double p = P / 10;
      double delta0 =
          (T < kTc && psat / 10 < p ? rhol * 1000 : p / (0.46151805 * T) * 1000) / kRhoc;
      double delta = 0;
      ASSERT_TRUE(DNEWT(T, p, delta0, delta));
      const double tau = kTc / T;
      const reference::ResidualDerivatives r = reference::residual_derivatives<true>(delta, tau);
      EXPECT_EQ(cp, reference::heat_capacity(delta, tau, r)) << "T = " << T << " K, P = " << P;
      EXPECT_EQ(phir_d, r.phir_d) << "T = " << T << " K, P = " << P;
      EXPECT_EQ(phir_dd, r.phir_dd) << "T = " << T << " K, P = " << P;
    }
  }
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
