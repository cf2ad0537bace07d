#include "thermo/speciation_fast_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "thermo/EQCONST.h"
#include "thermo/HKF_diss_carbonte_new.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/VIRIAL_EOS.h"
#include "thermo/YH2O_GAS.h"
#include "thermo/bits.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// Temperatures between which the CO2 equation of state has one volume root
// in PHI_CO2's bracket at every pressure: its pressure falls with the volume
// over the whole bracket from 309.8 K (its own critical point) to 678 K,
// where the negative fifth-virial term turns it at the small end.
constexpr double kCo2NewtonTMin = 312;
constexpr double kCo2NewtonTMax = 670;

// Temperatures between which the first bisection step of FUGACITY_H2O at the
// saturation pressure keeps the liquid half of its bracket, 10-30 cm^3/mol,
// and the root there is the only one: from 281.15 K the residual is negative
// at 30 cm^3/mol, the pressure of the equation rises from its liquid
// spinodal (21-30 cm^3/mol) up to beyond 30 cm^3/mol, and from 619 K the
// residual at 30 cm^3/mol turns positive again.
constexpr double kWaterNewtonTMin = 282;
constexpr double kWaterNewtonTMax = 615;

// The virial coefficients of an equation of state at one temperature.
struct VirialAtT {
  double Tr, Vc, beta, gamma;
  double Bv, Cv, Dv, Ev, Fv;
};

VirialAtT virial_at(const VirialEos& eos, double T) {
  VirialAtT v{};
  v.Tr = T / eos.Tc;
  v.Vc = eos.R * eos.Tc / eos.Pc;
  v.beta = eos.beta;
  v.gamma = eos.gamma;
  v.Bv = virial_term(eos.B, v.Tr);
  v.Cv = virial_term(eos.C, v.Tr);
  v.Dv = virial_term(eos.D, v.Tr);
  v.Ev = virial_term(eos.E, v.Tr);
  v.Fv = virial_term(eos.F, v.Tr);
  return v;
}

// The residual Z - Pr Vr / Tr at Vr = exp(x), pr_tr = Pr / Tr, and its
// derivative in x.
double residual_in_x(const VirialAtT& v, double pr_tr, double x, double& dfdx) {
  const double Vr = elem::exp(x);
  const double w = 1 / Vr;
  const double w2 = w * w;
  const double w3 = w2 * w;
  const double w4 = w2 * w2;
  const double w5 = w4 * w;
  const double e = elem::exp(-v.gamma * w2);
  const double Z = 1 + v.Bv * w + v.Cv * w2 + v.Dv * w4 + v.Ev * w5 +
                   v.Fv * w2 * (v.beta + v.gamma * w2) * e;
  const double dZdw =
      v.Bv + 2 * v.Cv * w + 4 * v.Dv * w3 + 5 * v.Ev * w4 +
      v.Fv * e * 2 * w * (v.beta + 2 * v.gamma * w2 - v.gamma * w2 * (v.beta + v.gamma * w2));
  dfdx = -w * dZdw - pr_tr * Vr;
  return Z - pr_tr * Vr;
}

constexpr int kNewtonCap = 100;

// The volume root (m^3/mol) of the residual between the volumes a and b,
// where it is positive at a, negative at b and changes sign once: Newton's
// method in ln V, a step that leaves the bracket replaced by the bracket's
// midpoint, until a step is below 1e-15 in ln V or the residual is within
// f_stop of 0. dfdV: the derivative of the residual in V at the root.
double newton_volume(const VirialAtT& v, double P, double Pc, double a, double b, double V0,
                     double& dfdV, double f_stop = 0) {
  const double pr_tr = P / Pc / v.Tr;
  double x_lo = elem::log(a / v.Vc);
  double x_hi = elem::log(b / v.Vc);
  const double x0 = elem::log(V0 / v.Vc);
  double x = x0 > x_lo && x0 < x_hi ? x0 : 0.5 * (x_lo + x_hi);
  double dfdx = 0;
  for (int it = 0; it < kNewtonCap; ++it) {
    const double f = residual_in_x(v, pr_tr, x, dfdx);
    if (std::abs(f) <= f_stop) break;
    if (f > 0) {
      x_lo = x;
    } else {
      x_hi = x;
    }
    double x_new = x - f / dfdx;
    if (!(x_new > x_lo && x_new < x_hi)) x_new = 0.5 * (x_lo + x_hi);
    const bool done = std::abs(x_new - x) <= 1e-15 || x_hi - x_lo <= 1e-15;
    x = x_new;
    if (done) break;
  }
  const double V = elem::exp(x) * v.Vc;
  dfdV = dfdx / V;
  return V;
}

// Bound on |ln phi(V) - ln phi(root)| over the volumes a bisection to a
// bracket of width_tol with residual tolerance residual_tol can return.
double ln_phi_slack(const VirialEos& eos, double T, double P, double V, double dfdV,
                    const VirialBracket& bracket) {
  const double dV =
      1.5 * std::max(0.5 * bracket.width_tol, bracket.residual_tol / std::abs(dfdV));
  const double at_root = virial_ln_phi(eos, T, P, V);
  const double below = std::abs(virial_ln_phi(eos, T, P, V - dV) - at_root);
  const double above = std::abs(virial_ln_phi(eos, T, P, V + dV) - at_root);
  return 1.5 * std::max(below, above) + 1e-15 * (1 + std::abs(at_root));
}

// Quantities of T alone, for the last T of this thread.
struct AtT {
  bool valid;
  std::uint64_t T_bits;
  VirialAtT co2;
  bool water_valid;
  double lnphi_water_sat;
};
constinit thread_local AtT at_t{};

AtT& record_at(double T) {
  AtT& r = at_t;
  if (!r.valid || r.T_bits != bits_of(T)) {
    r.valid = true;
    r.T_bits = bits_of(T);
    r.co2 = virial_at(kCo2Eos, T);
    r.water_valid = false;
  }
  return r;
}

double ln_phi_water_sat(double T) {
  const double P = CPSAT(T) * kPaPerBar;
  double lnphi = 0;
  if (!(T >= kWaterNewtonTMin && T <= kWaterNewtonTMax)) {
    FUGACITY_H2O(T, P, lnphi);
    return lnphi;
  }
  // The first step of the bisection, as FUGACITY_H2O takes it.
  const VirialBracket& br = kWaterGasBracket;
  const double m = (br.a + br.b) / 2;
  const double fm = EOSWS(T, P, m);
  if (std::abs(fm) < br.residual_tol) return virial_ln_phi(kWaterGasEos, T, P, m);
  const float fa = static_cast<float>(EOSWS(T, P, br.a));
  if (!(fm * fa < 0 && fa > 0)) {
    FUGACITY_H2O(T, P, lnphi);
    return lnphi;
  }
  constexpr double kLiquidStart = 1.9e-5;  // m^3/mol
  double dfdV;
  const double V = newton_volume(virial_at(kWaterGasEos, T), P, kWaterGasEos.Pc, br.a, m,
                                 kLiquidStart, dfdV);
  return virial_ln_phi(kWaterGasEos, T, P, V);
}

// Temperatures between which the pressure of the liquid-water equation of
// state falls with the volume over VM's bracket, 10-30 cm^3/mol, or falls to
// a liquid spinodal (20-30 cm^3/mol) and rises after it (seen on 200,001
// volumes at every K of 250-700 K): where the residual is positive at the
// bracket's small end and negative at its large end, the bracket holds one
// root, and the residual's sign at a midpoint is that of the root's distance.
constexpr double kWaterVolumeTMin = 260;
constexpr double kWaterVolumeTMax = 650;
// Bound on the rounding of EOSW in the bracket (its terms stay below some
// 100 in size).
constexpr double kEoswRounding = 1e-12;

// The CO2 parts of c.
void add_co2(FastConstants& c) {
  const double T = c.T;
  const double P = c.P;
  U_CO2(T, P, c.U);
  c.lnphi = fast_ln_phi_co2(T, P * kPaPerBar, c.lnphi_slack);
  const float Psat = static_cast<float>(CPSAT(T));
  c.num = P - Psat;
  // CO2 gas = CO2(aq): one decade above log10 of CKSCO2. Where its numerator
  // is not positive (P at the saturation pressure), half a unit in the last
  // place of the single-precision Psat stands in for it, as in the reference.
  double A, V, U;
  UNEW_CO2(T, P, A, V, U);
  double numerator = c.num;
  if (!(numerator / elem::exp(U - c.lnphi) > 0))
    numerator = 0.5 * (std::nextafter(Psat, std::numeric_limits<float>::infinity()) - Psat);
  at(c.logk, kReacCO2gas) = elem::log10(numerator / elem::exp(U - c.lnphi)) + 1;
  c.co2 = true;
}

}  // namespace

double fast_ln_phi_co2(double T, double P, double& slack) {
  slack = 0;
  double lnphi = 0;
  const VirialBracket& br = kCo2Bracket;
  if (!(T >= kCo2NewtonTMin && T <= kCo2NewtonTMax) ||
      !(EOS_CO2(T, P, br.a) > 0 && EOS_CO2(T, P, br.b) < 0)) {
    PHI_CO2(T, P, lnphi);
    return lnphi;
  }
  const AtT& r = record_at(T);
  // Start at the ideal-gas volume.
  const double V0 = kCo2Eos.R * T / P;
  double dfdV;
  const double V = newton_volume(r.co2, P, kCo2Eos.Pc, br.a, br.b, V0, dfdV);
  slack = ln_phi_slack(kCo2Eos, T, P, V, dfdV, br);
  return virial_ln_phi(kCo2Eos, T, P, V);
}

double fast_ln_phi_water_sat(double T) {
  AtT& r = record_at(T);
  if (!r.water_valid) {
    r.lnphi_water_sat = ln_phi_water_sat(T);
    r.water_valid = true;
  }
  return r.lnphi_water_sat;
}

double fast_water_volume(double T, double P) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (!(T >= kWaterVolumeTMin && T <= kWaterVolumeTMax)) return kNaN;
  const VirialBracket& br = kWaterLiquidBracket;
  // VM's bisection: the residual at a is positive (its single-precision
  // value only enters the sign test).
  if (!(EOSW(T, P, br.a) > kEoswRounding && EOSW(T, P, br.b) < -kEoswRounding)) return kNaN;
  constexpr double kLiquidStart = 1.8e-5;  // m^3/mol
  // The root within the residual's rounding: off the exact one by at most
  // kEoswRounding / |dfdV|.
  double dfdV;
  const double root = newton_volume(virial_at(kWaterEos, T), P, kWaterEos.Pc, br.a, br.b,
                                    kLiquidStart, dfdV, kEoswRounding);
  // Beyond `near` of it the residual exceeds its rounding ninefold.
  const double near = 10 * kEoswRounding / std::abs(dfdV) + 1e-18;
  double a = br.a;
  double b = br.b;
  for (;;) {
    const double m = (a + b) / 2;
    bool positive = m < root;
    if (std::abs(m - root) <= near) {
      const double fm = EOSW(T, P, m);
      if (std::abs(fm) < br.residual_tol) return m;
      positive = !(fm < 0);
    }
    if (positive) {
      a = m;
    } else {
      b = m;
    }
    if (b - a <= br.width_tol) break;
  }
  // The one root lies in the final bracket only where every sign taken from
  // the root was the residual's.
  if (!(EOSW(T, P, a) > 0 && EOSW(T, P, b) < 0)) return kNaN;
  return (a + b) / 2;
}

double fast_fraction_h2o(double T, double P, double AW) {
  const double Psat = CPSAT(T);
  const double lnphi_sat = fast_ln_phi_water_sat(T);
  double X = 0;
  PF(T, P, X);
  return elem::exp(lnphi_sat) * elem::exp(X) * AW * Psat / P / P;
}

namespace {

// The constants of the last state of this thread: runs of states often share
// T and P.
struct ConstantsMemo {
  bool valid;
  std::uint64_t T_bits;
  std::uint64_t P_bits;
  FastConstants c;

  bool holds(double T, double P) const {
    return valid && T_bits == bits_of(T) && P_bits == bits_of(P);
  }
  void keep(const FastConstants& k) {
    valid = true;
    T_bits = bits_of(k.T);
    P_bits = bits_of(k.P);
    c = k;
  }
};
constinit thread_local ConstantsMemo constants_memo{};

}  // namespace

void fast_constants(double T, double P, bool with_co2, FastConstants& c) {
  ConstantsMemo& memo = constants_memo;
  if (memo.holds(T, P)) {
    c = memo.c;
    if (with_co2 && !c.co2) {
      add_co2(c);
      memo.keep(c);
    }
    return;
  }
  c = FastConstants{};
  c.T = T;
  c.P = P;
  // The liquid-water volume of T and P, which CLOGKW and the activity
  // model's set-up take from VM.
  const double P_Pa = P * kPaPerBar;
  const double V = fast_water_volume(T, P_Pa);
  if (V == V) keep_VM(T, P_Pa, V);
  at(c.logk, kReacHCO3) = CLOGK1(T, P);
  at(c.logk, kReacCO3) = CLOGK2(T, P);
  at(c.logk, kReacWater) = CLOGKW(T, P);
  at(c.logk, kLogKHalite) = elem::log10(CKSNACL(T, P));
  if (with_co2) add_co2(c);
  memo.keep(c);
}

void complete_fast_constants(FastConstants& c) {
  if (c.co2 && c.calcium) return;
  if (!c.co2) add_co2(c);
  if (!c.calcium) {
    double K1, K2, K3, K4;
    DISS_CARBONATE(c.T, c.P, K1, K2, K3, K4);
    at(c.logk, kReacCaHCO3) = -elem::log10(K1);
    at(c.logk, kReacCaCO3aq) = -elem::log10(K2);
    at(c.logk, kReacCalcite) = -elem::log10(K3);
    c.calcium = true;
  }
  ConstantsMemo& memo = constants_memo;
  if (memo.holds(c.T, c.P)) memo.keep(c);
}

}  // namespace brine
