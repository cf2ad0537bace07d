// Derivatives of both models against differences of the models themselves:
// Richardson-extrapolated central differences of a tightly converged run on
// random states of each model's range, away from the phase boundaries, and
// one-sided differences of the side a state is on at states placed on the
// halite and gas boundaries.
//
// The tight run of the speciation model is the driver's equations solved
// without its search tolerances: EQBRMA converged to 1e-6 percent at each
// trial, the halite condition (ion activity product at the halite constant)
// and the solubility condition (dissolved CO2 at SOLU_CO2) solved by secant
// iterations to rounding. That of the empirical model is its closed form with
// the IAPWS-95 density polished by Newton steps, log10 of the density and the
// cubic's root in double precision (the model's single-precision roundings
// taken as the identity, as the derivatives take them).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/parallel_for.h"
#include "thermo/ACTCF.h"
#include "thermo/EQBRM-g.h"
#include "thermo/EQCONST.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_params.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/VIRIAL_EOS.h"
#include "thermo/derivatives.h"
#include "thermo/iapws95.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"
#include "thermo/speciation_system.h"

namespace brine {
namespace {

using speciation_detail::System;

#ifdef __SANITIZE_ADDRESS__
constexpr int kRandomStates = 300;
#else
constexpr int kRandomStates = 10000;
#endif
constexpr int kBoundaryStates = 20;

const char* const kInputNames[] = {"T_K", "P_bar", "mNaCl", "mCO2"};
const char* const kQuantityNames[] = {"pH", "pH_activity", "CO2_dissolved", "NaCl_dissolved"};

// ---------------------------------------------------------------------------
// The tight speciation model.

struct Tight {
  std::array<double, 4> q;  // pH, pH_activity, dissolved CO2, dissolved NaCl
  bool halite;
  bool gas;
  bool ok;
  bool solver_gas;    // the solver's own gas phase holds part of the dissolved CO2
  double co2_volume;  // the molar volume of pure CO2 at T and P (m^3/mol)
};

// ACTCF with the CO2-HCO3- and CO2-CO3-- parameters of the set-up not
// rounded to single precision (a staircase in T of steps of some 3e-8, which
// the derivatives take as the identity): the Pitzer equations again with
// those entries exact.
void unrounded_actcf(int maxdim, const double* CONC, const int* charge, int nspec, double* GAMMA,
                     double& AW) {
  ACTCF(maxdim, CONC, charge, nspec, GAMMA, AW);
  const double T = TP_STATE.T, P = TP_STATE.P;
  const double hco3 = CLAMDA_CO2_NAHCO3(T, P) - CLAMDA_CO2_NACL(T, P);
  lamda_ion(kIonHCO3, kNeutCO2) = hco3;
  lamda_ion(kIonCO3, kNeutCO2) = 2 * hco3;
  PITZER(MION.data(), MNEUT.data(), LNGION.data(), LNGNEUT.data(), AW);
  // The solver's species and their Pitzer slots (ions, then neutrals).
  const std::pair<SpeciesSlot, IonSlot> ions[] = {
      {kSlotH, kIonH},       {kSlotNa, kIonNa},   {kSlotCa, kIonCa},     {kSlotCaHCO3, kIonCaHCO3},
      {kSlotOH, kIonOH},     {kSlotCl, kIonCl},   {kSlotHCO3, kIonHCO3}, {kSlotCO3, kIonCO3}};
  for (const auto& [s, i] : ions) brine::at(GAMMA, s) = std::exp(brine::at(LNGION, i));
  brine::at(GAMMA, kSlotCO2aq) = std::exp(brine::at(LNGNEUT, kNeutCO2));
  brine::at(GAMMA, kSlotCaCO3aq) = std::exp(brine::at(LNGNEUT, kNeutCaCO3));
}

class TightSpeciation {
 public:
  TightSpeciation(double T, double P) : T_(T), P_(P), lnphi_(exact_lnphi(T, P)) {
    TP_STATE.T = T;
    TP_STATE.P = P;
    speciation_detail::set_up(base_, T, P, 0);
  }

  // The equilibrium at the loads, the phases decided by the equations or held
  // where given.
  Tight at(double mCO2, double mNaCl, std::optional<bool> halite = {},
           std::optional<bool> gas = {}) {
    TP_STATE.T = T_;
    TP_STATE.P = P_;
    Tight r{};
    r.ok = true;
    r.co2_volume = co2_volume_;
    double t = mCO2;
    double m = 0;
    r.halite = halite_stage(t, mNaCl, halite, m, r.ok);
    const double S = solubility();
    r.gas = gas.value_or(mCO2 > S);
    if (r.gas) {
      // t = S(t): secant from t = S and a point just below it.
      double t0 = S, g0 = 0;
      double t1 = 0.999 * S, g1 = 0;
      const auto g = [&](double x) {
        r.halite = halite_stage(x, mNaCl, halite, m, r.ok);
        return x - solubility();
      };
      g0 = g(t0);
      for (int it = 0; it < 60 && std::abs(g0) > 1e-16 * t0; ++it) {
        g1 = g(t1);
        const double next = t1 - g1 * (t1 - t0) / (g1 - g0);
        t0 = t1;
        g0 = g1;
        t1 = next;
        if (!std::isfinite(t1)) break;
      }
      t = t0;
      r.halite = halite_stage(t, mNaCl, halite, m, r.ok);
    }
    r.solver_gas = solver_gas_;
    const double H = at_slot(kSlotH);
    r.q = {-std::log10(H), -std::log10(H * brine::at(point_.gamma, kSlotH)), t, m};
    return r;
  }

 private:
  double at_slot(SpeciesSlot s) const { return brine::at(point_.conc, s); }

  // The equilibrium at Na+ = Cl- = m and carbon total t without calcium (none
  // is added): at fixed activity coefficients mass action gives every species
  // from H+, and the charge balance, increasing in H+, fixes it (solved to
  // rounding by bisection on ln H); the coefficients are iterated to their
  // fixed point. Unlike the solver's, these molalities have no floor of
  // 1e-14 mol/kg for the absent species, whose charges would shift a neutral
  // brine's pH by some 1e-8. The solver's own CO2 gas phase forms where
  // CO2(aq) would exceed its constant.
  void solve(double m, double t, bool& ok) {
    auto& c = point_.conc;
    auto& g = point_.gamma;
    c.fill(0);
    g.fill(1);
    point_.AW = 1;
    brine::at(c, kSlotNa) = m;
    brine::at(c, kSlotCl) = m;
    const auto& logk = base_.logk;
    const double co2_max = std::pow(10.0, brine::at(logk, kReacCO2gas));
    for (int pass = 0; pass < 2000; ++pass) {
      const double gH = brine::at(g, kSlotH);
      const double A1 = std::pow(10.0, brine::at(logk, kReacHCO3)) * point_.AW *
                        brine::at(g, kSlotCO2aq) / (gH * brine::at(g, kSlotHCO3));
      const double A2 =
          std::pow(10.0, brine::at(logk, kReacCO3)) * brine::at(g, kSlotHCO3) / (gH * brine::at(g, kSlotCO3));
      const double Aw = std::pow(10.0, brine::at(logk, kReacWater)) * point_.AW /
                        (gH * brine::at(g, kSlotOH));
      const double gas_co2 = co2_max / brine::at(g, kSlotCO2aq);  // CO2(aq) with the solver's gas
      // Carbon species at H: with all carbon dissolved, or CO2(aq) held by the
      // gas phase where that leaves the rest positive.
      const auto species = [&](double H, double& co2, double& hco3, double& co3) {
        const double D = 1 + A1 / H + A1 * A2 / (H * H);
        co2 = t / D;
        if (co2 > gas_co2) co2 = gas_co2;
        hco3 = co2 * A1 / H;
        co3 = hco3 * A2 / H;
      };
      const auto charge = [&](double lnH) {
        const double H = std::exp(lnH);
        double co2, hco3, co3;
        species(H, co2, hco3, co3);
        return H - Aw / H - hco3 - 2 * co3;
      };
      double lo = std::log(0.5 * std::sqrt(Aw)), hi = std::log(2 * t + 2 * std::sqrt(Aw));
      for (int it = 0; it < 200 && std::nextafter(lo, hi) < hi; ++it) {
        const double mid = 0.5 * (lo + hi);
        (charge(mid) < 0 ? lo : hi) = mid;
      }
      const double H = std::exp(0.5 * (lo + hi));
      double co2, hco3, co3;
      species(H, co2, hco3, co3);
      brine::at(c, kSlotH) = H;
      brine::at(c, kSlotOH) = Aw / H;
      brine::at(c, kSlotCO2aq) = co2;
      brine::at(c, kSlotHCO3) = hco3;
      brine::at(c, kSlotCO3) = co3;
      solver_gas_ = t / (1 + A1 / H + A1 * A2 / (H * H)) > gas_co2;
      brine::at(c, kSlotCO2gas) = solver_gas_ ? t - co2 - hco3 - co3 : 0;
      std::array<double, MAXDIM> g_new = g;
      double aw_new = 1;
      unrounded_actcf(MAXDIM, c.data(), CHARGE.data(), NSPEC, g_new.data(), aw_new);
      double change = std::abs(aw_new / point_.AW - 1);
      for (const SpeciesSlot s : {kSlotH, kSlotOH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotNa, kSlotCl})
        change = std::max(change, std::abs(brine::at(g_new, s) / brine::at(g, s) - 1));
      g = g_new;
      point_.AW = aw_new;
      if (change < 1e-14) return;
    }
    ok = false;
  }

  double log_iap() const {
    return std::log10(at_slot(kSlotNa) * brine::at(point_.gamma, kSlotNa) * at_slot(kSlotCl) *
                      brine::at(point_.gamma, kSlotCl));
  }

  // SOLU_CO2 with the CO2 volume root solved to rounding (the bisection of
  // PHI_CO2 leaves it 1e-8 off, which the derivatives take as exact) and the
  // saturation pressure of its numerator in double precision.
  double solubility() const {
    const double mCa = at_slot(kSlotCa) + at_slot(kSlotCaHCO3) + at_slot(kSlotCaCO3aq);
    double U = 0, G1 = 0, G2 = 0;
    U_CO2(T_, P_, U);
    GAMMA_CO2(T_, P_, at_slot(kSlotNa), G1);
    GAMMA_CO2_C(T_, P_, mCa, G2);
    return (P_ - CPSAT(T_)) / std::exp(U - lnphi_ + G1 + G2);
  }

  double exact_lnphi(double T, double P) {
    const double P_Pa = P * kPaPerBar;
    double& V = co2_volume_;
    V = virial_volume_root(EOS_CO2, T, P_Pa, kCo2Bracket).V;
    for (int it = 0; it < 4; ++it) {
      const double f = EOS_CO2(T, P_Pa, V);
      const double dV = 1e-7 * V;
      const double df = (EOS_CO2(T, P_Pa, V + dV) - f) / dV;
      if (df != 0) V -= f / df;
    }
    return virial_ln_phi(kCo2Eos, T, P_Pa, V);
  }

  // The halite condition at carbon total t: whether halite remains, and the
  // dissolved NaCl m; the point is that of m.
  bool halite_stage(double t, double mNaCl, std::optional<bool> held, double& m, bool& ok) {
    const double logK = brine::at(base_.logk, kLogKHalite);
    solve(mNaCl, t, ok);
    const bool halite =
        held.value_or(mNaCl >= speciation_detail::kMinNaCl && log_iap() > logK);
    m = mNaCl;
    if (!halite) return false;
    // Secant on ln m.
    double x0 = std::log(mNaCl > 1 ? mNaCl : 6.0), x1 = x0 - 0.01;
    solve(std::exp(x0), t, ok);
    double f0 = log_iap() - logK;
    for (int it = 0; it < 60 && std::abs(f0) > 1e-16; ++it) {
      solve(std::exp(x1), t, ok);
      const double f1 = log_iap() - logK;
      const double next = x1 - f1 * (x1 - x0) / (f1 - f0);
      x0 = x1;
      f0 = f1;
      x1 = next;
      if (!std::isfinite(x1)) break;
    }
    m = std::exp(x0);
    solve(m, t, ok);
    return true;
  }

  double T_, P_;
  bool solver_gas_ = false;
  double co2_volume_ = 0;
  double lnphi_;
  System base_;
  System point_;
};

Tight tight_speciation(const std::array<double, 4>& x, std::optional<bool> halite = {},
                       std::optional<bool> gas = {}) {
  TightSpeciation model(x[kInT], x[kInP]);
  return model.at(x[kInCO2], x[kInNaCl], halite, gas);
}

// ---------------------------------------------------------------------------
// The tight empirical model.

double tight_empirical(const std::array<double, 4>& x) {
  const double T = x[kInT];
  double rho = 0, V = 0, KT = 0;
  PVT_IAPWS95(T, x[kInP], rho, V, KT);
  // Newton steps on the pressure equation from the solved density.
  const double p = x[kInP] / 10;
  double delta = rho * 1000 / IAPWS95_STATE.RHOC;
  for (int it = 0; it < 3; ++it) {
    double F = 0, DF = 0;
    F_IAPWS95(T, p, delta, F, DF);
    delta -= F / DF;
  }
  rho = delta * IAPWS95_STATE.RHOC / 1000;
  const QuickphConstants K = quickph_constants(T, std::log10(rho));
  const double P3 = quickph_hydrogen_term(K, x[kInNaCl]);
  const double mCO2 = x[kInCO2];
  if (mCO2 == 0) return -std::log10(P3) / 2;
  const double K1 = std::pow(10.0, -carbonic_pK1(T));
  const double K2 = std::pow(10.0, -carbonic_pK2(T));
  const double a = mCO2 * K1 + P3;
  const double b = 2 * mCO2 * K1 * K2;
  double r = quickphc_solve(T, x[kInP], mCO2, x[kInNaCl]).x1;
  for (int it = 0; it < 4; ++it) r -= (r * r * r - a * r - b) / (3 * r * r - a);
  return -std::log10(r);
}

// ---------------------------------------------------------------------------
// Differences.

// Richardson-extrapolated central difference of f along input p with step h:
// (4 D(h/2) - D(h))/3, D the central difference.
template <class F>
std::array<double, 4> central(F&& f, std::array<double, 4> x, int p, double h, bool& kept) {
  std::array<std::array<double, 4>, 4> v{};  // at x - h, x + h, x - h/2, x + h/2
  const double at[4] = {-h, h, -h / 2, h / 2};
  for (int k = 0; k < 4; ++k) {
    std::array<double, 4> y = x;
    y[p] += at[k];
    v[k] = f(y, kept);
  }
  std::array<double, 4> d{};
  for (int q = 0; q < 4; ++q) {
    const double d1 = (v[1][q] - v[0][q]) / (2 * h);
    const double d2 = (v[3][q] - v[2][q]) / h;
    d[q] = (4 * d2 - d1) / 3;
  }
  return d;
}

// One-sided difference of f along input p in the direction of s h, from
// f(x) = fx: Richardson over h, h/2 and h/4, of third order.
template <class F>
std::array<double, 4> one_sided(F&& f, const std::array<double, 4>& fx, std::array<double, 4> x,
                                int p, double sh, bool& kept) {
  std::array<std::array<double, 4>, 3> v{};
  for (int k = 0; k < 3; ++k) {
    std::array<double, 4> y = x;
    y[p] += sh / (1 << k);
    v[k] = f(y, kept);
  }
  std::array<double, 4> d{};
  for (int q = 0; q < 4; ++q) {
    const double d1 = (v[0][q] - fx[q]) / sh;
    const double d2 = (v[1][q] - fx[q]) / (sh / 2);
    const double d4 = (v[2][q] - fx[q]) / (sh / 4);
    d[q] = (8 * d4 - 6 * d2 + d1) / 3;
  }
  return d;
}

// Absolute floors of the comparison, per quantity and input: what the
// tight run's noise (some 1e-9 in pH, 1e-12 relative in the dissolved
// amounts) leaves in a difference of the steps below.
// clang-format off
constexpr double kSpeciationFloor[4][4] = {
    // T_K     P_bar   mNaCl   mCO2
    {2e-8,   2e-8,   2e-7,   2e-6},  // pH
    {2e-8,   2e-8,   2e-7,   2e-6},  // pH_activity
    {1e-9,   1e-9,   1e-8,   1e-8},  // CO2_dissolved
    {1e-9,   1e-9,   1e-8,   1e-8},  // NaCl_dissolved
};
// clang-format on
constexpr double kEmpiricalFloor[4] = {1e-10, 1e-10, 1e-9, 1e-9};
constexpr double kRelative = 1e-4;

// Steps of the speciation differences at x: inside the range, and small
// against the distance from the saturation pressure.
std::array<double, 4> speciation_steps(const std::array<double, 4>& x) {
  const double room = x[kInP] - CPSAT(x[kInT]);
  return {0.25, std::min(2.0, room / 4), 0.01 * x[kInNaCl], 0.01 * x[kInCO2]};
}

struct Failure {
  std::string text;
};

std::string describe(const std::array<double, 4>& x) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "T %.10g K, P %.10g bar, mNaCl %.10g, mCO2 %.10g", x[0], x[1],
                x[2], x[3]);
  return buf;
}

// A random state of the speciation model's range: T and P anywhere from the
// saturation pressure to 1000 bar, NaCl up to 8 mol/kg (halite remains above
// about 6), CO2 up to 3 mol/kg (a gas phase above about 0.5 to 3), each load
// zero in some states.
std::array<double, 4> random_speciation_state(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  std::array<double, 4> x{};
  do {
    x[kInT] = 273.15 + 250 * u(rng);
  } while (std::abs(x[kInT] - 373.15f) < 1);  // the reference pressure of K1, K2 steps there
  const double psat = std::max(CPSAT(x[kInT]), 1.0);
  x[kInP] = psat + 10 + (1000 - psat - 10) * u(rng);
  x[kInNaCl] = u(rng) < 0.1 ? 0 : 8 * u(rng);
  x[kInCO2] = u(rng) < 0.2 ? 0 : 3 * u(rng);
  return x;
}

bool is_result(const SpeciationResult& r) {
  return r.status == SpeciationStatus::kOk || r.status == SpeciationStatus::kIterationCap;
}

std::array<DerivativeRow, 4> rows_of(const SpeciationDerivatives& d) {
  return {d.pH, d.pH_activity, d.CO2_dissolved, d.NaCl_dissolved};
}

// ---------------------------------------------------------------------------

TEST(Derivatives, PitzerOfTheDerivativeSystemIsThatOfTheModel) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int k = 0; k < 200; ++k) {
    const double T = 273.15 + 250 * u(rng);
    const double P = 50 + 950 * u(rng);
    const double na = 6 * u(rng);
    const double co2 = 3 * u(rng);
    const std::array<double, 7> m = {std::pow(10.0, -2 - 6 * u(rng)), na,
                                     std::pow(10.0, -3 - 8 * u(rng)), na,
                                     0.05 * u(rng), 1e-4 * u(rng), co2};
    const PitzerLogs logs = derivative_pitzer(T, P, m);
    TP_STATE.T = T;
    TP_STATE.P = P;
    std::array<double, MAXDIM> conc{}, gamma{};
    const SpeciesSlot slots[] = {kSlotH, kSlotNa, kSlotOH, kSlotCl, kSlotHCO3, kSlotCO3,
                                 kSlotCO2aq};
    for (int i = 0; i < 7; ++i) brine::at(conc, slots[i]) = m[i];
    double aw = 0;
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
    for (int i = 0; i < 7; ++i) {
      EXPECT_NEAR(logs.ln_gamma[i], std::log(brine::at(gamma, slots[i])), 1e-12) << i;
    }
    EXPECT_NEAR(logs.ln_aw, std::log(aw), 1e-13);
  }
}

// The comparison of one state: every derivative within 1e-4 of the
// difference (relative) plus its floor, where the state has a result away
// from the boundaries and the differences stay on its side of them.
struct Outcome {
  std::vector<std::string> failures;
  int compared = 0;
  bool skipped = false;  // no result, near a boundary, or a difference across one
};

void compare_with_differences(const std::array<double, 4>& x, Outcome& o) {
  const SpeciationResult r = solve_speciation(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]);
  if (!is_result(r) || r.caps != kCapNone) {
    o.skipped = true;
    return;
  }
  const SpeciationDerivatives d =
      speciation_derivatives(x[kInT], x[kInP], x[kInCO2], x[kInNaCl], r);
  if (d.detail != kDerivNone) {
    o.skipped = true;
    return;
  }
  const Tight base = tight_speciation(x);
  const bool halite = r.mNaCl_dissolved < x[kInNaCl];
  const bool gas = r.mCO2_dissolved < x[kInCO2];
  if (!base.ok || base.halite != halite || base.gas != gas ||
      base.solver_gas != r.solver_gas_phase) {
    o.skipped = true;
    return;
  }
  const auto rows = rows_of(d);
  const std::array<double, 4> h = speciation_steps(x);
  for (int p = 0; p < 4; ++p) {
    // At mCO2 = 0 the difference would need steps below 1e-8 mol/kg (see
    // the test of that case); at mNaCl = 0 it is one-sided.
    if (h[p] == 0) continue;
    bool kept = true;
    // Near the critical point of CO2 (304 K, 74 bar), and where the volume
    // root of its equation of state jumps between a gas-like and a
    // liquid-like root, its fugacity is no smooth function of T and P over
    // these steps: such differences are left out.
    const auto f = [&](const std::array<double, 4>& y, bool& same) {
      const Tight t = tight_speciation(y);
      same = same && t.ok && t.halite == halite && t.gas == gas &&
             t.solver_gas == r.solver_gas_phase &&
             std::abs(std::log(t.co2_volume / base.co2_volume)) < 0.05;
      return t.q;
    };
    const std::array<double, 4> fd = central(f, x, p, h[p], kept);
    if (!kept) {
      o.skipped = true;
      continue;
    }
    for (int q = 0; q < 4; ++q) {
      ++o.compared;
      const double tol = kRelative * std::abs(fd[q]) + kSpeciationFloor[q][p];
      if (!(std::abs(rows[q][p] - fd[q]) <= tol)) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "d%s/d%s %.10g, difference %.10g (halite %d, gas %d)",
                      kQuantityNames[q], kInputNames[p], rows[q][p], fd[q], halite, gas);
        o.failures.push_back(describe(x) + ": " + buf);
      }
    }
  }
}

// 10,000 random states (300 in the sanitizer build).
TEST(Derivatives, SpeciationAgainstDifferencesOfATightRun) {
  std::mt19937_64 rng(27);
  std::vector<std::array<double, 4>> states(kRandomStates);
  for (auto& x : states) x = random_speciation_state(rng);
  std::vector<Outcome> out(states.size());
  parallel_for_each(out, [&](std::size_t i, Outcome& o) { compare_with_differences(states[i], o); });
  int compared = 0, skipped = 0, failed = 0;
  for (const Outcome& o : out) {
    compared += o.compared;
    skipped += o.skipped ? 1 : 0;
    for (const std::string& f : o.failures) {
      if (++failed <= 20) ADD_FAILURE() << f;
    }
  }
  EXPECT_EQ(failed, 0);
  // Most states lie away from the boundaries and have results.
  EXPECT_LT(skipped, kRandomStates / 5);
  std::printf("speciation: %d derivatives compared, %d states skipped of %d\n", compared, skipped,
              kRandomStates);
}

// Beyond the advertised range the last solve can hold the solver's own CO2
// gas phase (the reaction CO2 gas = CO2(aq) at its constant) inside the
// dissolved CO2: its derivatives hold that phase too.
TEST(Derivatives, SolverGasPhaseHeld) {
  const std::array<double, 4> states[] = {{561.778875, 894.83262, 6.848814, 9.437647},
                                          {598.945105, 895.311555, 8.716646, 2.443694}};
  for (const auto& x : states) {
    SCOPED_TRACE(describe(x));
    const SpeciationResult r = solve_speciation(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]);
    ASSERT_TRUE(r.solver_gas_phase);
    Outcome o;
    compare_with_differences(x, o);
    EXPECT_FALSE(o.skipped);
    EXPECT_EQ(o.compared, 16);
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
  }
}

// At mCO2 = 0 the derivatives in mCO2 are one-sided, and the pH bends on a
// scale of the carbon that the water's own H+ can take up (some 1e-8 mol/kg
// in a neutral brine): the one-sided difference of the tight run takes steps
// that move the pH by 1e-3, some 2e-3 of that scale.
TEST(Derivatives, SpeciationWithoutCO2) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  int failed = 0;
  for (int k = 0; k < 60; ++k) {
    std::array<double, 4> x{};
    x[kInT] = 273.15 + 250 * u(rng);
    x[kInP] = std::max(CPSAT(x[kInT]), 1.0) + 5 + 900 * u(rng);
    x[kInNaCl] = k % 4 == 0 ? 0 : 8 * u(rng);
    const SpeciationResult r = solve_speciation(x[kInT], x[kInP], 0, x[kInNaCl]);
    ASSERT_TRUE(is_result(r));
    const SpeciationDerivatives d = speciation_derivatives(x[kInT], x[kInP], 0, x[kInNaCl], r);
    if (d.detail != kDerivNone) continue;
    const Tight base = tight_speciation(x);
    const auto rows = rows_of(d);
    bool kept = true;
    const auto f = [&](const std::array<double, 4>& y, bool& same) {
      const Tight t = tight_speciation(y);
      same = same && t.ok && t.halite == base.halite && !t.gas;
      return t.q;
    };
    const double h = 1e-3 / std::abs(d.pH[kInCO2]);
    const std::array<double, 4> fd = one_sided(f, base.q, x, kInCO2, h, kept);
    ASSERT_TRUE(kept);
    for (int q = 0; q < 4; ++q) {
      if (!(std::abs(rows[q][kInCO2] - fd[q]) <= 1e-3 * std::abs(fd[q]) + 1e-9) && ++failed <= 20) {
        ADD_FAILURE() << describe(x) << ": d" << kQuantityNames[q] << "/dmCO2 "
                      << rows[q][kInCO2] << ", one-sided difference " << fd[q];
      }
    }
  }
  EXPECT_EQ(failed, 0);
}

TEST(Derivatives, EmpiricalAgainstDifferencesOfTheUnroundedModel) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  int compared = 0, failed = 0, skipped = 0;
  for (int k = 0; k < kRandomStates; ++k) {
    std::array<double, 4> x{};
    x[kInT] = 373.15 + 600 * u(rng);
    x[kInP] = 1 + 3999 * u(rng);
    x[kInNaCl] = k % 10 == 0 ? 0 : 6 * u(rng);
    x[kInCO2] = k % 5 == 0 ? 0 : 3 * u(rng);
    const QuickphWater water = quickph_water(x[kInT], x[kInP]);
    // The model's range: liquid, or from the critical temperature on dense
    // fluid; near the critical point the density is not smooth enough for
    // these steps.
    if (water.vapour || water.vapour_like || water.density_fallback ||
        (x[kInT] > 620 && x[kInT] < 680 && water.rho < 0.6)) {
      ++skipped;
      continue;
    }
    const double x1 = x[kInCO2] > 0 ? quickphc_solve(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]).x1 : 0;
    const EmpiricalDerivatives d = empirical_derivatives(x[kInT], x[kInP], x[kInCO2], x[kInNaCl],
                                                         water.rho, x1);
    const std::array<double, 4> h = {0.01, 1e-3 * x[kInP], 1e-3 * x[kInNaCl],
                                     1e-3 * x[kInCO2]};
    const auto f = [](const std::array<double, 4>& y, bool&) {
      return std::array<double, 4>{tight_empirical(y), 0, 0, 0};
    };
    for (int p = 0; p < 4; ++p) {
      if (h[p] == 0) continue;
      bool kept = true;
      const double fd = central(f, x, p, h[p], kept)[0];
      ++compared;
      const double tol = kRelative * std::abs(fd) + kEmpiricalFloor[p];
      if (!(std::abs(d.pH[p] - fd) <= tol) && ++failed <= 20) {
        ADD_FAILURE() << describe(x) << ": dpH/d" << kInputNames[p] << " " << d.pH[p]
                      << ", difference " << fd;
      }
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_LT(skipped, kRandomStates / 5);
  std::printf("empirical: %d derivatives compared, %d states skipped\n", compared, skipped);
}

// The empirical model at mNaCl = 0: dpH/dmNaCl is infinite, so NaN with its
// reason; the others stand.
TEST(Derivatives, EmpiricalWithoutSalt) {
  const QuickphWater water = quickph_water(573.15, 200);
  const EmpiricalDerivatives d = empirical_derivatives(573.15, 200, 0, 0, water.rho, 0);
  EXPECT_TRUE(std::isnan(d.pH[kInNaCl]));
  EXPECT_EQ(d.detail, kDerivInfiniteNaCl);
  EXPECT_TRUE(std::isfinite(d.pH[kInT]) && std::isfinite(d.pH[kInP]) &&
              std::isfinite(d.pH[kInCO2]));
}

// States placed on a boundary: the derivative of the side the state is on
// against the one-sided difference into that side.
void check_boundary(bool halite_boundary) {
  std::mt19937_64 rng(halite_boundary ? 5 : 6);
  std::uniform_real_distribution<double> u(0, 1);
  int placed = 0, checked = 0, failed = 0;
  for (int attempt = 0; placed < kBoundaryStates && attempt < 10 * kBoundaryStates; ++attempt) {
    std::array<double, 4> x{};
    x[kInT] = 283.15 + 230 * u(rng);
    if (std::abs(x[kInT] - 373.15f) < 2) continue;
    x[kInP] = std::max(CPSAT(x[kInT]), 1.0) + 20 + 800 * u(rng);
    const double eps = 3e-5 * (2 * u(rng) - 1);
    if (halite_boundary) {
      x[kInCO2] = attempt % 2 == 0 ? 0 : 0.05;
      x[kInNaCl] = 7;
      const Tight sat = tight_speciation(x, true, false);
      if (!sat.ok) continue;
      x[kInNaCl] = sat.q[3] * (1 + eps);
    } else {
      x[kInNaCl] = 3 * u(rng);
      x[kInCO2] = 5;
      const Tight sat = tight_speciation(x, false, true);
      if (!sat.ok || sat.halite) continue;
      x[kInCO2] = sat.q[2] * (1 + eps);
    }
    const SpeciationResult r = solve_speciation(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]);
    if (!is_result(r)) continue;
    ++placed;
    const SpeciationDerivatives d =
        speciation_derivatives(x[kInT], x[kInP], x[kInCO2], x[kInNaCl], r);
    SCOPED_TRACE(describe(x));
    EXPECT_NE(d.detail & (halite_boundary ? kDerivBoundaryHalite : kDerivBoundaryGas), 0u);
    const bool halite = r.mNaCl_dissolved < x[kInNaCl];
    const bool gas = r.mCO2_dissolved < x[kInCO2];
    const Tight base = tight_speciation(x, halite, gas);
    ASSERT_TRUE(base.ok);
    const auto rows = rows_of(d);
    const std::array<double, 4> h = {0.2, std::min(2.0, (x[kInP] - CPSAT(x[kInT])) / 8),
                                     2e-3 * x[kInNaCl], 2e-3 * x[kInCO2]};
    for (int p = 0; p < 4; ++p) {
      if (h[p] == 0) continue;
      // The direction in which the state stays on its side.
      for (const double s : {1.0, -1.0}) {
        bool kept = true;
        const auto f = [&](const std::array<double, 4>& y, bool& same) {
          const Tight t = tight_speciation(y);
          same = same && t.ok && t.halite == halite && t.gas == gas;
          return t.q;
        };
        const std::array<double, 4> fd = one_sided(f, base.q, x, p, s * h[p], kept);
        if (!kept) continue;
        ++checked;
        for (int q = 0; q < 4; ++q) {
          const double tol = 1e-3 * std::abs(fd[q]) + 10 * kSpeciationFloor[q][p];
          if (!(std::abs(rows[q][p] - fd[q]) <= tol) && ++failed <= 20) {
            ADD_FAILURE() << "d" << kQuantityNames[q] << "/d" << kInputNames[p] << " "
                          << rows[q][p] << ", one-sided difference " << fd[q] << " (halite "
                          << halite << ", gas " << gas << ")";
          }
        }
        break;
      }
    }
  }
  EXPECT_EQ(placed, kBoundaryStates);
  EXPECT_EQ(failed, 0);
  // Nearly every derivative has a direction that keeps the state on its side.
  EXPECT_GE(checked, 3 * kBoundaryStates);
}

TEST(Derivatives, OneSidedAtTheHaliteBoundary) {
  check_boundary(true);
}

TEST(Derivatives, OneSidedAtTheGasBoundary) {
  check_boundary(false);
}

// Where a derivative does not exist the numbers are NaN with the reason.
TEST(Derivatives, ReasonsWhereThereAreNone) {
  // Pressure below saturation: no result.
  const SpeciationResult steam = solve_speciation(373.15, 0.5, 0, 1);
  const SpeciationDerivatives d = speciation_derivatives(373.15, 0.5, 0, 1, steam);
  EXPECT_EQ(d.detail, kDerivNoResult);
  EXPECT_TRUE(std::isnan(d.pH[kInT]) && std::isnan(d.NaCl_dissolved[kInCO2]));
  // A halite search held at its upper bound by an undersaturated load of
  // 10 mol/kg or more ends on its cap: no condition holds there.
  const SpeciationResult capped = solve_speciation(523.15, 1000, 0, 12);
  if (capped.caps & kCapHaliteSearch) {
    const SpeciationDerivatives c = speciation_derivatives(523.15, 1000, 0, 12, capped);
    EXPECT_EQ(c.detail, kDerivSearchCap);
    EXPECT_TRUE(std::isnan(c.pH[kInP]));
  }
}

// The fast mode reaches the driver's equilibrium: its derivatives are those of
// the same equations at its point.
TEST(Derivatives, FastModeGivesTheSameDerivatives) {
  std::mt19937_64 rng(13);
  for (int k = 0; k < 100; ++k) {
    const std::array<double, 4> x = random_speciation_state(rng);
    const SpeciationResult r = solve_speciation(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]);
    const SpeciationResult f = solve_speciation_fast(x[kInT], x[kInP], x[kInCO2], x[kInNaCl]);
    if (!is_result(r) || !is_result(f) || r.caps != kCapNone) continue;
    const auto a = rows_of(speciation_derivatives(x[kInT], x[kInP], x[kInCO2], x[kInNaCl], r));
    const auto b = rows_of(speciation_derivatives(x[kInT], x[kInP], x[kInCO2], x[kInNaCl], f));
    for (int q = 0; q < 4; ++q) {
      for (int p = 0; p < 4; ++p) {
        // pH_activity is pH less log10(gammaH): its derivative is the
        // difference of two that can be far larger and nearly cancel (in
        // pure water per mol/kg NaCl some -300 each, their difference 0.01).
        // The two final points agree within the solver's tolerance (there
        // the reference's H+ and OH- differ by up to 7e-7, the fast ones
        // not), which moves each term by some 3e-7 of itself: that row is
        // compared relative to the larger of its terms.
        const double dlog_gamma_H = a[0][p] - a[1][p];
        const double scale = q == 1 ? std::max({std::abs(a[1][p]), std::abs(a[0][p]),
                                                 std::abs(dlog_gamma_H)})
                                    : std::abs(a[q][p]);
        EXPECT_NEAR(a[q][p], b[q][p], 1e-5 * scale + kSpeciationFloor[q][p])
            << describe(x) << " d" << kQuantityNames[q] << "/d" << kInputNames[p];
      }
    }
  }
}

}  // namespace
}  // namespace brine
