/*
 * Evaluates a virial-type equation of state in reduced variables and finds the volume that
 * satisfies it. The residual and ln phi share their coefficients and volume powers through
 * templates, so doubles and duals run the same formulas. Volume comes first: bisection finds a
 * root, virial_root_tp attaches derivatives to it, and ln phi is meant to be evaluated there.
 */
#include "thermo/VIRIAL_EOS.h"

#include <cmath>

#include "thermo/elementary.h"

namespace brine {

namespace {

// Reduced state of one evaluation.
template <class S>
struct Reduced {
  S Tr;
  S Pr;
  S Vr;
};

template <class S>
Reduced<S> reduce(const VirialEos& eos, const S& T, const S& P, const S& V) {
  const S Tr = T / eos.Tc;
  const S Pr = P / eos.Pc;
  // The ideal-gas volume at Tc and Pc, not the fluid's critical volume; with it Pr*Vr/Tr equals
  // P*V/(R*T).
  const double Vc = eos.R * eos.Tc / eos.Pc;
  const S Vr = V / Vc;
  return {Tr, Pr, Vr};
}

template <class S>
S term_at(const VirialTerm& c, const S& Tr) {
  const S Tr2 = Tr * Tr;
  const S Tr3 = Tr * Tr * Tr;
  return c.x1 + c.x2 / Tr2 + c.x3 / Tr3;
}

// The virial coefficients at Tr and the powers of Vr that both the
// compressibility factor and ln phi use.
template <class S>
struct Terms {
  // Unpacked by position in structured bindings, so the field order must match theirs.
  S Bv, Cv, Dv, Ev, Fv;
  S Vr2, Vr4, Vr5;
};

template <class S>
Terms<S> terms(const VirialEos& eos, const S& Tr, const S& Vr) {
  Terms<S> t{};
  t.Bv = term_at(eos.B, Tr);
  t.Cv = term_at(eos.C, Tr);
  t.Dv = term_at(eos.D, Tr);
  t.Ev = term_at(eos.E, Tr);
  t.Fv = term_at(eos.F, Tr);
  t.Vr2 = Vr * Vr;
  t.Vr4 = t.Vr2 * t.Vr2;
  t.Vr5 = t.Vr4 * Vr;
  return t;
}

template <class S>
S residual_of(const VirialEos& eos, const S& T, const S& P, const S& V) {
  const auto [Tr, Pr, Vr] = reduce(eos, T, P, V);
  const auto [Bv, Cv, Dv, Ev, Fv, Vr2, Vr4, Vr5] = terms(eos, Tr, Vr);
  const S Z = 1 + Bv / Vr + Cv / Vr2 + Dv / Vr4 + Ev / Vr5 +
              (Fv / Vr2) * (eos.beta + eos.gamma / Vr2) * math::exp(-eos.gamma / Vr2);
  return Z - Pr * Vr / Tr;
}

template <class S>
S ln_phi_of(const VirialEos& eos, const S& T, const S& P, const S& V) {
  const auto [Tr, Pr, Vr] = reduce(eos, T, P, V);
  // Z comes from P, V and T, not from the series, so the result holds only where V is a root of
  // the residual.
  const S Z = Pr * Vr / Tr;
  const auto [Bv, Cv, Dv, Ev, Fv, Vr2, Vr4, Vr5] = terms(eos, Tr, Vr);
  const double beta = eos.beta;
  const double gamma = eos.gamma;
  return Z - 1 - math::log(Z) + Bv / Vr + Cv / (2 * Vr2) + Dv / (4 * Vr4) + Ev / (5 * Vr5) +
         (Fv / (2 * gamma)) * (beta + 1 - (beta + 1 + gamma / Vr2) * math::exp(-gamma / Vr2));
}

}  // namespace

double virial_term(const VirialTerm& c, double Tr) {
  return term_at(c, Tr);
}

double virial_residual(const VirialEos& eos, double T, double P, double V) {
  return residual_of(eos, T, P, V);
}

double virial_ln_phi(const VirialEos& eos, double T, double P, double V) {
  return ln_phi_of(eos, T, P, V);
}

TPDual virial_ln_phi(const VirialEos& eos, const TPDual& T, const TPDual& P, const TPDual& V) {
  return ln_phi_of(eos, T, P, V);
}

TPDual virial_root_tp(const VirialEos& eos, const TPDual& T, const TPDual& P, double V0) {
  using D3 = Dual<3>;
  const D3 f = residual_of(eos, D3::variable(T.v, 0), D3::variable(P.v, 1), D3::variable(V0, 2));
  // The residual stays zero along the root, so dV/dT = -(df/dT)/(df/dV); the slope in V must not
  // be zero.
  const double dV_dT = -f.d[0] / f.d[2];
  const double dV_dP = -f.d[1] / f.d[2];
  TPDual V(V0);
  for (int k = 0; k < 2; ++k) V.d[k] = dV_dT * T.d[k] + dV_dP * P.d[k];
  return V;
}

VirialRoot virial_volume_root(VirialResidual residual, double T, double P,
                              const VirialBracket& bracket) {
  // The residual must have opposite signs at the two ends for the halving to enclose a root.
  double a = bracket.a;
  double b = bracket.b;
  int steps = 0;
  // The residual is a pure function: one evaluation per midpoint serves both
  // the stopping test and the sign test, and the single-precision residual at
  // a is that of the midpoint that became a (or of the bracket end, taken once).
  bool have_fa = false;
  float fa = 0;
  for (;;) {
    const double m = (a + b) / 2;
    ++steps;
    const double fm = residual(T, P, m);
    if (std::abs(fm) < bracket.residual_tol) return {m, steps};
    if (!have_fa) {
      fa = static_cast<float>(residual(T, P, a));
      have_fa = true;
    }
    // A sign change between a and m puts a root in the lower half; a stays put, so fa remains
    // valid.
    if (fm * fa < 0) {
      b = m;
    } else {
      a = m;
      fa = static_cast<float>(fm);
    }
    // The width halves each step: 2.0e-5 becomes 1.0e-5, then 5.0e-6. The midpoint returned here
    // has not had its own residual tested.
    if (b - a <= bracket.width_tol) return {(a + b) / 2, steps};
  }
}

}  // namespace brine
