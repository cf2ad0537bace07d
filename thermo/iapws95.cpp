#include "thermo/iapws95.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "thermo/bits.h"
#include "thermo/elementary.h"
#include "thermo/iapws95_tables.h"

namespace brine {

constinit thread_local Iapws95State IAPWS95_STATE{};
constinit thread_local Iapws95Solve IAPWS95_SOLVE{};

namespace {

// Constants of the IAPWS-95 formulation. Every coefficient in this file is a
// double-precision literal with the digits as published; none carries an f.
constexpr double kTc = kCriticalTemperature;   // 647.096 K
constexpr double kRhoc = 322.0;                 // critical density, kg/m3
constexpr double kR = 0.46151805;               // specific gas constant, kJ/(kg K)
constexpr double kM = 18.015268;                // molar mass, g/mol
constexpr double kPcBar = 220.64;               // critical pressure, bar
constexpr double kRhocGcm3 = kCriticalDensity;  // 0.322 g/cm3

// Newton iteration on delta: step budget and the two convergence tolerances.
constexpr int kNewtonSteps = 60;
constexpr double kTolResidual = 1e-8;  // MPa
constexpr double kTolDelta = 1e-8;

// Bracketed solve that replaces a failed Newton iteration. kDeltaMax lies above
// every density of the formulation's range (1500 kg/m3); it is doubled while
// the pressure there is still below the one sought.
constexpr double kDeltaMax = 1500.0 / kRhoc;
constexpr int kMaxWidenings = 40;
constexpr double kWalkFirstStep = 1e-6;  // relative to the distance from delta = 1
constexpr int kMaxBracketSteps = 200;

// IAPWS 1992 auxiliary equations for the saturation properties, Table 1:
// a_j (vapour pressure), b_j (liquid density), c_j (vapour density).
struct SaturationCoefficients {
  double a;
  double b;
  double c;
};
// clang-format off
constexpr auto kSaturation = std::to_array<SaturationCoefficients>({
    {-7.85951783, 1.99274064, -2.03150240},     // 1
    {1.84408259, 1.09965342, -2.68302940},      // 2
    {-11.7866497, -0.510839303, -5.38626492},   // 3
    {22.6807411, -1.75493479, -17.2991605},     // 4
    {-15.9618719, -45.5170352, -44.7586581},    // 5
    {1.80122502, -6.74694450e5, -63.9201063},   // 6
});
// clang-format on
static_assert(kSaturation.size() == 6);

using namespace iapws95_tables;  // coefficients of the residual and ideal-gas parts

// Powers that the residual sums share. Every power is the core's pow of its
// term's base and exponent, bit for bit; where two terms use the same power
// of the same base, the one double is taken once and reused, and the powers
// of one base share its logarithm (elem::pow_base) or, for the integral
// exponents, their double-double products (elem::pow_integers).
//
// delta^e for the integral exponents e of the 54 terms that carry one: d_i - 1
// and d_i - 2 in phir_d and phir_dd, d_i in the tau derivatives, c_i in the
// exponential factors.
constexpr int kMinDeltaExponent = -1;
constexpr int kMaxDeltaExponent = 15;
constexpr int kDeltaPowers = kMaxDeltaExponent - kMinDeltaExponent + 1;

constexpr bool integral_in_range(double e, int lowest, int highest) {
  return e == static_cast<int>(e) && e >= lowest && e <= highest;
}
static_assert([] {
  for (const PolynomialTerm& k : kPolynomial)
    if (!integral_in_range(k.d, kMinDeltaExponent + 2, kMaxDeltaExponent)) return false;
  for (const ExponentialTerm& k : kExponential)
    if (!integral_in_range(k.d, kMinDeltaExponent + 2, kMaxDeltaExponent) ||
        !integral_in_range(k.c, kMinDeltaExponent, kMaxDeltaExponent))
      return false;
  for (const GaussianTerm& k : kGaussian)
    if (!integral_in_range(k.d, kMinDeltaExponent + 2, kMaxDeltaExponent)) return false;
  return true;
}());

// tau^t_i of the polynomial, exponential and Gaussian terms (i = 1..54, in
// index order): the exponents, and for each term the first term with the same
// exponent, whose power it reuses.
constexpr std::size_t kTauTerms = kPolynomial.size() + kExponential.size() + kGaussian.size();
constexpr std::array<double, kTauTerms> kTauExponent = [] {
  std::array<double, kTauTerms> t{};
  std::size_t i = 0;
  for (const PolynomialTerm& k : kPolynomial) t[i++] = k.t;
  for (const ExponentialTerm& k : kExponential) t[i++] = k.t;
  for (const GaussianTerm& k : kGaussian) t[i++] = k.t;
  return t;
}();
constexpr std::array<std::size_t, kTauTerms> kTauFirst = [] {
  std::array<std::size_t, kTauTerms> first{};
  for (std::size_t i = 0; i < kTauTerms; ++i) {
    first[i] = i;
    for (std::size_t j = 0; j < i; ++j) {
      if (kTauExponent[j] == kTauExponent[i]) {
        first[i] = j;
        break;
      }
    }
  }
  return first;
}();

// tau^t_i at the tau they were last taken at. A density solve evaluates many
// deltas at one tau, so they are taken again only when tau changes.
struct TauPowers {
  bool valid;
  std::uint64_t tau_bits;
  std::array<double, kTauTerms> tau_t;
};
constinit thread_local TauPowers tau_powers{};

const std::array<double, kTauTerms>& tau_t_powers(double tau) {
  TauPowers& c = tau_powers;
  const auto tau_bits = bits_of(tau);
  if (!c.valid || c.tau_bits != tau_bits) {
    const elem::PowBase tau_base = elem::pow_base(tau);
    for (std::size_t i = 0; i < kTauTerms; ++i)
      c.tau_t[i] = kTauFirst[i] == i ? elem::pow(tau_base, kTauExponent[i]) : c.tau_t[kTauFirst[i]];
    c.valid = true;
    c.tau_bits = tau_bits;
  }
  return c.tau_t;
}

// Derivatives of the residual Helmholtz energy phir at (delta, tau).
struct ResidualDerivatives {
  double phir_d;
  double phir_dd;
  double phir_tt;
  double phir_dt;
};

// delta^e for the integral exponents e of the terms, from kMinDeltaExponent
// up to kMaxDeltaExponent (kWithTau) or one less.
template <bool kWithTau>
struct DeltaPowers {
  std::array<double, kDeltaPowers> pow{};

  explicit DeltaPowers(double delta) {
    constexpr int kHighestDelta = kWithTau ? kMaxDeltaExponent : kMaxDeltaExponent - 1;
    elem::pow_integers(elem::pow_base(delta), kMinDeltaExponent, kHighestDelta, pow.data());
  }
  double operator()(double e) const { return pow[static_cast<int>(e) - kMinDeltaExponent]; }
};

// The terms of each group of the residual part add their derivatives to r
// in index order, with the derivative formulas of the IAPWS-95 release; i is
// the slot in tau_t of the group's first term.

// Terms 1-7: n delta^d tau^t.
template <bool kWithTau>
void add_polynomial_terms(ResidualDerivatives& r, double tau, const DeltaPowers<kWithTau>& delta_to,
                          const std::array<double, kTauTerms>& tau_t, std::size_t i) {
  for (const PolynomialTerm& k : kPolynomial) {
    r.phir_d += k.n * k.d * delta_to(k.d - 1) * tau_t[i];
    r.phir_dd += k.n * k.d * (k.d - 1) * delta_to(k.d - 2) * tau_t[i];
    if constexpr (kWithTau) {
      r.phir_tt += k.n * k.t * (k.t - 1) * delta_to(k.d) * elem::pow(tau, k.t - 2);
      r.phir_dt += k.n * k.d * k.t * delta_to(k.d - 1) * elem::pow(tau, k.t - 1);
    }
    ++i;
  }
}

// Terms 8-51: n delta^d tau^t exp(-delta^c); exp(-delta^c_i) changes only
// with c_i.
template <bool kWithTau>
void add_exponential_terms(ResidualDerivatives& r, double tau,
                           const DeltaPowers<kWithTau>& delta_to,
                           const std::array<double, kTauTerms>& tau_t, std::size_t i) {
  double c_last = 0;
  double delta_c = 0;
  double e = 0;
  for (const ExponentialTerm& k : kExponential) {
    if (k.c != c_last) {
      c_last = k.c;
      delta_c = delta_to(k.c);
      e = elem::exp(-delta_c);
    }
    r.phir_d += k.n * e * (delta_to(k.d - 1) * tau_t[i] * (k.d - k.c * delta_c));
    r.phir_dd +=
        k.n * e *
        (delta_to(k.d - 2) * tau_t[i] *
         ((k.d - k.c * delta_c) * (k.d - 1 - k.c * delta_c) - elem::pow(k.c, 2) * delta_c));
    if constexpr (kWithTau) {
      r.phir_tt += k.n * k.t * (k.t - 1) * delta_to(k.d) * elem::pow(tau, k.t - 2) * e;
      r.phir_dt +=
          k.n * k.t * delta_to(k.d - 1) * elem::pow(tau, k.t - 1) * (k.d - k.c * delta_c) * e;
    }
    ++i;
  }
}

// Terms 52-54: n delta^d tau^t times the bell exp(-alpha (delta - epsilon)^2 -
// beta (tau - gamma)^2), taken again only where its exponent differs from the
// previous term's.
template <bool kWithTau>
void add_gaussian_terms(ResidualDerivatives& r, double delta, double tau,
                        const DeltaPowers<kWithTau>& delta_to,
                        const std::array<double, kTauTerms>& tau_t, std::size_t i) {
  double bell_exponent_last = std::nan("");
  double bell = 0;
  for (const GaussianTerm& k : kGaussian) {
    const double dd = delta - k.epsilon;
    const double dt = tau - k.gamma;
    const double bell_exponent = -k.alpha * elem::pow(dd, 2) - k.beta * elem::pow(dt, 2);
    if (!(bell_exponent == bell_exponent_last)) {
      bell_exponent_last = bell_exponent;
      bell = elem::exp(bell_exponent);
    }
    const double delta_d = delta_to(k.d);
    const double g_d = k.d / delta - 2 * k.alpha * dd;
    r.phir_d += k.n * delta_d * tau_t[i] * bell * g_d;
    r.phir_dd += k.n * tau_t[i] * bell *
                 (-2 * k.alpha * delta_d + 4 * elem::pow(k.alpha, 2) * delta_d * elem::pow(dd, 2) -
                  4 * k.d * k.alpha * delta_to(k.d - 1) * dd + k.d * (k.d - 1) * delta_to(k.d - 2));
    if constexpr (kWithTau) {
      const double g_t = k.t / tau - 2 * k.beta * dt;
      r.phir_tt += k.n * delta_d * tau_t[i] * bell *
                   (elem::pow(g_t, 2) - k.t / elem::pow(tau, 2) - 2 * k.beta);
      r.phir_dt += k.n * delta_d * tau_t[i] * bell * g_d * g_t;
    }
    ++i;
  }
}

// Terms 55-56, the non-analytic terms n Delta^b delta psi. The two share a,
// B, A and beta, so the distance function Delta and its delta derivatives are
// the same for both: taken once.
template <bool kWithTau>
void add_non_analytic_terms(ResidualDerivatives& r, double delta, double tau) {
  static_assert(kNonAnalytic[0].a == kNonAnalytic[1].a && kNonAnalytic[0].B == kNonAnalytic[1].B &&
                kNonAnalytic[0].A == kNonAnalytic[1].A &&
                kNonAnalytic[0].beta == kNonAnalytic[1].beta);
  const NonAnalyticTerm& shared = kNonAnalytic[0];
  const double dm1 = delta - 1;
  const double q = elem::pow(dm1, 2);
  const elem::PowBase q_base = elem::pow_base(q);
  const double q_theta = elem::pow(q_base, 1 / (2 * shared.beta));        // in theta
  const double q_theta_1 = elem::pow(q_base, 1 / (2 * shared.beta) - 1);  // its q derivative
  const double theta = (1 - tau) + shared.A * q_theta;
  const double Delta = elem::pow(theta, 2) + shared.B * elem::pow(q_base, shared.a);
  const double Delta_d = dm1 * (shared.A * theta * (2 / shared.beta) * q_theta_1 +
                                2 * shared.B * shared.a * elem::pow(q_base, shared.a - 1));
  const double Delta_dd =
      (1 / dm1) * Delta_d +
      q * (4 * shared.B * shared.a * (shared.a - 1) * elem::pow(q_base, shared.a - 2) +
           2 * elem::pow(shared.A, 2) * elem::pow(1 / shared.beta, 2) * elem::pow(q_theta_1, 2) +
           shared.A * theta * (4 / shared.beta) * (1 / (2 * shared.beta) - 1) *
               elem::pow(q_base, 1 / (2 * shared.beta) - 2));
  const elem::PowBase Delta_base = elem::pow_base(Delta);
  for (const NonAnalyticTerm& k : kNonAnalytic) {
    const double psi = elem::exp(-k.C * q - k.D * elem::pow(tau - 1, 2));
    const double psi_d = -2 * k.C * dm1 * psi;
    const double psi_dd = (2 * k.C * q - 1) * 2 * k.C * psi;
    const double Delta_b1 = elem::pow(Delta_base, k.b - 1);
    const double Delta_b2 = elem::pow(Delta_base, k.b - 2);
    const double Deltab = elem::pow(Delta_base, k.b);
    const double Deltab_d = k.b * Delta_b1 * Delta_d;
    const double Deltab_dd =
        k.b * (Delta_b1 * Delta_dd + (k.b - 1) * Delta_b2 * elem::pow(Delta_d, 2));
    r.phir_d += k.n * (Deltab * (psi + delta * psi_d) + Deltab_d * delta * psi);
    r.phir_dd += k.n * (Deltab * (2 * psi_d + delta * psi_dd) +
                        2 * Deltab_d * (psi + delta * psi_d) + Deltab_dd * delta * psi);
    if constexpr (kWithTau) {
      const double psi_t = -2 * k.D * (tau - 1) * psi;
      const double psi_tt = (2 * k.D * elem::pow(tau - 1, 2) - 1) * 2 * k.D * psi;
      const double psi_dt = 4 * k.C * k.D * dm1 * (tau - 1) * psi;
      const double Deltab_t = -2 * theta * k.b * Delta_b1;
      const double Deltab_tt =
          2 * k.b * Delta_b1 + 4 * elem::pow(theta, 2) * k.b * (k.b - 1) * Delta_b2;
      const double Deltab_dt = -k.A * k.b * (2 / k.beta) * Delta_b1 * dm1 * q_theta_1 -
                               2 * theta * k.b * (k.b - 1) * Delta_b2 * Delta_d;
      r.phir_tt += k.n * delta * (Deltab_tt * psi + 2 * Deltab_t * psi_t + Deltab * psi_tt);
      r.phir_dt += k.n * (Deltab * (psi_t + delta * psi_dt) + delta * Deltab_d * psi_t +
                          Deltab_t * (psi + delta * psi_d) + Deltab_dt * delta * psi);
    }
  }
}

// phir_d and phir_dd (and, with kWithTau, phir_tt and phir_dt) summed over the
// 56 terms, group by group in index order.
template <bool kWithTau>
ResidualDerivatives residual_derivatives(double delta, double tau) {
  const DeltaPowers<kWithTau> delta_to(delta);
  const std::array<double, kTauTerms>& tau_t = tau_t_powers(tau);
  ResidualDerivatives r{};
  add_polynomial_terms(r, tau, delta_to, tau_t, 0);
  add_exponential_terms(r, tau, delta_to, tau_t, kPolynomial.size());
  add_gaussian_terms(r, delta, tau, delta_to, tau_t, kPolynomial.size() + kExponential.size());
  add_non_analytic_terms<kWithTau>(r, delta, tau);
  return r;
}

// The phase on which the start value of the density solve lies.
enum class Branch { kLiquid, kVapour, kFluid };

// Reduced density on the given branch of the isotherm at T (K) and p (MPa)
// where the Newton iteration failed. f = p - p(delta) falls with delta along a
// stable branch, so the solve keeps a bracket lo < hi with f(lo) >= 0 >= f(hi)
// and takes Newton steps inside it, halving it whenever a step would leave it.
// The bracket runs from the saturated density delta_sat of the branch to its
// far end (0, where f = p, or kDeltaMax). Where the auxiliary saturation
// density falls short of the root, that end walks towards delta = 1 into the
// metastable region in doubling steps until f changes sign; a branch that turns
// unstable first has no root at p and gives way to the whole density range.
// Without a bracket (p not positive, or not a number) there is no density:
// NaN. Otherwise the last F_IAPWS95 evaluation is at the returned delta.
double bracketed_delta(double T, double p, Branch branch, double delta_sat) {
  double f = 0;
  double df = 0;
  double lo = 0;
  double hi = kDeltaMax;
  double f_lo = p;
  double f_hi = 0;
  bool hi_evaluated = false;
  if (branch != Branch::kFluid) {
    // +1 where f must become positive (liquid: lo), -1 where negative (vapour: hi).
    const double sign = branch == Branch::kLiquid ? 1 : -1;
    double near = delta_sat;
    double step = kWalkFirstStep * std::fabs(delta_sat - 1);
    bool found = false;
    for (int k = 0; k <= kMaxWidenings; ++k) {
      F_IAPWS95(T, p, near, f, df);
      if (sign * f > 0) {
        found = true;
        break;
      }
      if (!(df < 0)) break;
      if (branch == Branch::kLiquid) {
        hi = near;
        f_hi = f;
        hi_evaluated = true;
        near = std::fmax(near - step, 1.0);
      } else {
        lo = near;
        f_lo = f;
        near = std::fmin(near + step, 1.0);
      }
      step *= 2;
    }
    if (!found) {
      lo = 0;
      f_lo = p;
      hi = kDeltaMax;
      hi_evaluated = false;
    } else if (branch == Branch::kLiquid) {
      lo = near;
      f_lo = f;
    } else {
      hi = near;
      f_hi = f;
      hi_evaluated = true;
    }
  }
  for (int k = 0; !hi_evaluated && k < kMaxWidenings; ++k) {
    F_IAPWS95(T, p, hi, f_hi, df);
    if (f_hi < 0) break;
    hi *= 2;
  }
  if (!(p > 0 && f_lo >= 0 && f_hi <= 0)) return std::nan("");

  double delta = 0.5 * (lo + hi);
  double delta_prev = lo;
  for (int k = 0; k < kMaxBracketSteps; ++k) {
    if (delta == 1) delta = std::nextafter(delta, hi);  // singular point of the non-analytic terms
    F_IAPWS95(T, p, delta, f, df);
    if (std::fabs(f) < kTolResidual && std::fabs(delta - delta_prev) < kTolDelta) break;
    if (f > 0) {
      lo = delta;
    } else {
      hi = delta;
    }
    if (std::nextafter(lo, hi) >= hi) break;
    delta_prev = delta;
    const double newton = delta - f / df;
    delta = (newton > lo && newton < hi) ? newton : 0.5 * (lo + hi);
  }
  return delta;
}

// Reduced density of water at T (K) and p (MPa): steps shared by PVT_IAPWS95
// and CP_IAPWS95 (constants, saturation start, Newton iteration, and the
// bracketed solve where the iteration fails). delta holds the caller's kept
// result and is overwritten with the new one.
void solve_delta(double T, double p, double& delta) {
  Iapws95State& s = IAPWS95_STATE;
  IAPWS95_SOLVE = Iapws95Solve{};
  s.TC = kTc;
  s.R = kR;
  s.RHOC = kRhoc;
  if (T < s.TC) H2OSATURATION(T, s.PSAT, s.RHOL, s.RHOV);
  Branch branch = Branch::kFluid;
  double rho0 = 0;  // kg/m3
  if (T < s.TC && s.PSAT / 10 < p) {
    branch = Branch::kLiquid;
    rho0 = s.RHOL * 1000;
  } else {
    if (T < s.TC) branch = Branch::kVapour;
    IAPWS95_SOLVE.VAPOUR = branch == Branch::kVapour;
    rho0 = p / (s.R * T) * 1000;
  }
  double delta0 = rho0 / s.RHOC;
  s.TAU = s.TC / T;
  const bool converged = DNEWT(T, p, delta0, delta);
  if (converged && std::isfinite(delta) && delta > 0) return;
  double delta_sat = 0;
  if (branch == Branch::kLiquid) delta_sat = s.RHOL * 1000 / s.RHOC;
  if (branch == Branch::kVapour) delta_sat = s.RHOV * 1000 / s.RHOC;
  delta = bracketed_delta(T, p, branch, delta_sat);
  IAPWS95_SOLVE.FALLBACK = true;
}

// Reduced densities kept from call to call by PVT_IAPWS95 and CP_IAPWS95.
constinit thread_local double pvt_delta = 0;
constinit thread_local double cp_delta = 0;

}  // namespace

namespace {

// F_IAPWS95 from the residual derivatives r at (DELTA, TAU).
void pressure_residual(double T, double P, double DELTA, const ResidualDerivatives& r, double& F,
                       double& DF) {
  Iapws95State& s = IAPWS95_STATE;
  ++IAPWS95_SOLVE.EVALUATIONS;
  const double delta = DELTA;
  const double rhoc = s.RHOC;
  const double R = s.R;
  F = P - (rhoc * R * T * delta + delta * delta * rhoc * R * T * r.phir_d) / 1000;
  DF = -(rhoc * R * T + 2 * rhoc * R * T * delta * r.phir_d +
         delta * delta * rhoc * R * T * r.phir_dd) /
       1000;
  s.PHIR_D = r.phir_d;
  s.PHIR_DD = r.phir_dd;
}

// The residual derivatives at the start value of the last Newton iteration.
// A liquid start is the saturated liquid density, a function of T alone, so
// the next solve at the same T starts from the same point.
struct StartMemo {
  bool valid;
  std::uint64_t delta_bits;
  std::uint64_t tau_bits;
  ResidualDerivatives r;
};
constinit thread_local StartMemo start_memo{};

// F_IAPWS95 at the start value of a Newton iteration.
void start_residual(double T, double P, double DELTA, double& F, double& DF) {
  StartMemo& m = start_memo;
  const std::uint64_t delta_bits = bits_of(DELTA);
  const std::uint64_t tau_bits = bits_of(IAPWS95_STATE.TAU);
  if (!m.valid || m.delta_bits != delta_bits || m.tau_bits != tau_bits) {
    m.r = residual_derivatives<false>(DELTA, IAPWS95_STATE.TAU);
    m.valid = true;
    m.delta_bits = delta_bits;
    m.tau_bits = tau_bits;
  }
  pressure_residual(T, P, DELTA, m.r, F, DF);
}

}  // namespace

void F_IAPWS95(double T, double P, double DELTA, double& F, double& DF) {
  pressure_residual(T, P, DELTA, residual_derivatives<false>(DELTA, IAPWS95_STATE.TAU), F, DF);
}

bool DNEWT(double T, double P, double& DELTA0, double& DELTA) {
  int budget = kNewtonSteps;
  double f = 0;
  double df = 0;
  start_residual(T, P, DELTA0, f, df);
  for (;;) {
    if (std::fabs(df) + 1 == 1) {
      IAPWS95_SOLVE.DERIVATIVE_VANISHED = true;
      return false;
    }
    const double delta1 = DELTA0 - f / df;
    F_IAPWS95(T, P, delta1, f, df);
    if (!(std::fabs(f) >= kTolResidual || std::fabs(delta1 - DELTA0) >= kTolDelta)) {
      DELTA = delta1;
      return true;
    }
    --budget;
    DELTA0 = delta1;
    if (budget == 0) return false;
  }
}

namespace {

// The IAPWS 1992 auxiliary equations at T.
void saturation_properties(double T, double& PSAT, double& RHOL, double& RHOV) {
  const auto& k = kSaturation;
  const double theta = 1 - T / kTc;
  const double theta3 = theta * theta * theta;
  const double theta4 = theta * theta * theta * theta;
  const elem::PowBase theta_base = elem::pow_base(theta);
  PSAT = kPcBar * elem::exp((kTc / T) * (k[0].a * theta + k[1].a * elem::pow(theta_base, 1.5) +
                                         k[2].a * theta3 + k[3].a * elem::pow(theta_base, 3.5) +
                                         k[4].a * theta4 + k[5].a * elem::pow(theta_base, 7.5)));
  RHOL =
      kRhocGcm3 *
      (1 + k[0].b * elem::pow(theta_base, 1.0 / 3.0) + k[1].b * elem::pow(theta_base, 2.0 / 3.0) +
       k[2].b * elem::pow(theta_base, 5.0 / 3.0) + k[3].b * elem::pow(theta_base, 16.0 / 3.0) +
       k[4].b * elem::pow(theta_base, 43.0 / 3.0) + k[5].b * elem::pow(theta_base, 110.0 / 3.0));
  RHOV = kRhocGcm3 * elem::exp(k[0].c * elem::pow(theta_base, 2.0 / 6.0) +
                               k[1].c * elem::pow(theta_base, 4.0 / 6.0) +
                               k[2].c * elem::pow(theta_base, 8.0 / 6.0) + k[3].c * theta3 +
                               k[4].c * elem::pow(theta_base, 37.0 / 6.0) +
                               k[5].c * elem::pow(theta_base, 71.0 / 6.0));
}

// The saturation properties at the T they were last taken at: a density
// solve takes them at every T below Tc, and a run of states often shares T.
struct SaturationMemo {
  bool valid;
  std::uint64_t T_bits;
  double PSAT, RHOL, RHOV;
};
constinit thread_local SaturationMemo saturation_memo{};

}  // namespace

void H2OSATURATION(double T, double& PSAT, double& RHOL, double& RHOV) {
  SaturationMemo& m = saturation_memo;
  if (!m.valid || m.T_bits != bits_of(T)) {
    saturation_properties(T, m.PSAT, m.RHOL, m.RHOV);
    m.valid = true;
    m.T_bits = bits_of(T);
  }
  PSAT = m.PSAT;
  RHOL = m.RHOL;
  RHOV = m.RHOV;
}

void PVT_IAPWS95(double T, double P, double& RHO, double& V, double& KT) {
  const double p = P / 10;
  solve_delta(T, p, pvt_delta);
  const Iapws95State& s = IAPWS95_STATE;
  const double delta = pvt_delta;
  RHO = delta * s.RHOC / 1000;
  V = kM / RHO;
  KT = (1 / (RHO * 1000 * s.R * T)) / (1 + 2 * delta * s.PHIR_D + delta * delta * s.PHIR_DD) * 100;
}

void RHO_DERIVATIVES_IAPWS95(double T, double RHO, double& DRHO_DT, double& DRHO_DP) {
  const double rho = RHO * 1000;  // kg/m3
  const double delta = rho / kRhoc;
  const double tau = kTc / T;
  const ResidualDerivatives r = residual_derivatives<true>(delta, tau);
  // p = rho R T (1 + delta phir_d) in kPa: its derivatives at constant T and
  // at constant rho.
  const double dp_drho = kR * T * (1 + 2 * delta * r.phir_d + delta * delta * r.phir_dd);
  const double dp_dT = rho * kR * (1 + delta * r.phir_d - delta * tau * r.phir_dt);
  constexpr double kKPaPerBar = 100;
  DRHO_DT = -dp_dT / dp_drho / 1000;
  DRHO_DP = kKPaPerBar / dp_drho / 1000;
}

void CP_IAPWS95(double T, double P, double& CP) {
  const double p = P / 10;
  solve_delta(T, p, cp_delta);
  Iapws95State& s = IAPWS95_STATE;
  const double delta = cp_delta;
  const double tau = s.TAU;
  double phi0_tt = -kIdealN3 / elem::pow(tau, 2);
  for (const PlanckEinsteinTerm& k : kPlanckEinstein) {
    const double e = elem::exp(-k.gamma * tau);
    phi0_tt -= k.n * elem::pow(k.gamma, 2) * e / elem::pow(1 - e, 2);
  }
  const ResidualDerivatives r = residual_derivatives<true>(delta, tau);
  s.PHIR_D = r.phir_d;
  s.PHIR_DD = r.phir_dd;
  CP = s.R * (-elem::pow(tau, 2) * (phi0_tt + r.phir_tt) +
              elem::pow(1 + delta * r.phir_d - delta * tau * r.phir_dt, 2) /
                  (1 + 2 * delta * r.phir_d + delta * delta * r.phir_dd));
}

}  // namespace brine
