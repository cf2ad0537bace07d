#include "thermo/VIRIAL_EOS.h"

#include <cmath>

#include "thermo/elementary.h"

namespace brine {

namespace {

// Reduced state of one evaluation.
struct Reduced {
  double Tr;
  double Pr;
  double Vr;
};

Reduced reduce(const VirialEos& eos, double T, double P, double V) {
  const double Tr = T / eos.Tc;
  const double Pr = P / eos.Pc;
  const double Vc = eos.R * eos.Tc / eos.Pc;
  const double Vr = V / Vc;
  return {Tr, Pr, Vr};
}

// The virial coefficients at Tr and the powers of Vr that both the
// compressibility factor and ln phi use.
struct Terms {
  double Bv, Cv, Dv, Ev, Fv;
  double Vr2, Vr4, Vr5;
};

Terms terms(const VirialEos& eos, double Tr, double Vr) {
  Terms t{};
  t.Bv = virial_term(eos.B, Tr);
  t.Cv = virial_term(eos.C, Tr);
  t.Dv = virial_term(eos.D, Tr);
  t.Ev = virial_term(eos.E, Tr);
  t.Fv = virial_term(eos.F, Tr);
  t.Vr2 = Vr * Vr;
  t.Vr4 = t.Vr2 * t.Vr2;
  t.Vr5 = t.Vr4 * Vr;
  return t;
}

}  // namespace

double virial_term(const VirialTerm& c, double Tr) {
  const double Tr2 = Tr * Tr;
  const double Tr3 = Tr * Tr * Tr;
  return c.x1 + c.x2 / Tr2 + c.x3 / Tr3;
}

double virial_residual(const VirialEos& eos, double T, double P, double V) {
  const auto [Tr, Pr, Vr] = reduce(eos, T, P, V);
  const auto [Bv, Cv, Dv, Ev, Fv, Vr2, Vr4, Vr5] = terms(eos, Tr, Vr);
  const double Z = 1 + Bv / Vr + Cv / Vr2 + Dv / Vr4 + Ev / Vr5 +
                   (Fv / Vr2) * (eos.beta + eos.gamma / Vr2) * elem::exp(-eos.gamma / Vr2);
  return Z - Pr * Vr / Tr;
}

double virial_ln_phi(const VirialEos& eos, double T, double P, double V) {
  const auto [Tr, Pr, Vr] = reduce(eos, T, P, V);
  const double Z = Pr * Vr / Tr;
  const auto [Bv, Cv, Dv, Ev, Fv, Vr2, Vr4, Vr5] = terms(eos, Tr, Vr);
  const double beta = eos.beta;
  const double gamma = eos.gamma;
  return Z - 1 - elem::log(Z) + Bv / Vr + Cv / (2 * Vr2) + Dv / (4 * Vr4) + Ev / (5 * Vr5) +
         (Fv / (2 * gamma)) * (beta + 1 - (beta + 1 + gamma / Vr2) * elem::exp(-gamma / Vr2));
}

VirialRoot virial_volume_root(VirialResidual residual, double T, double P,
                              const VirialBracket& bracket) {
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
    if (fm * fa < 0) {
      b = m;
    } else {
      a = m;
      fa = static_cast<float>(fm);
    }
    if (b - a <= bracket.width_tol) return {(a + b) / 2, steps};
  }
}

}  // namespace brine
