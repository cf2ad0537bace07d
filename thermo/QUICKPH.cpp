/*
 * Finds the pH in one pass: the water density is solved first, its log10 and T give the three
 * constants, and these with the molality give the hydrogen term. The density does not depend on m,
 * so one water record can serve several molalities at the same T and P.
 */
#include "thermo/QUICKPH.h"

#include <cmath>

#include "thermo/elementary.h"
#include "thermo/iapws95.h"

namespace brine {

// Single-precision literals keep their f: the model was fitted with them.

QuickphWater quickph_water(double T, double P) {
  QuickphWater water{};
  double V = 0;
  double KT = 0;
  PVT_IAPWS95(T, P, water.rho, V, KT);
  water.density_fallback = IAPWS95_SOLVE.FALLBACK;
  water.vapour = IAPWS95_SOLVE.VAPOUR;
  water.vapour_like = T >= kCriticalTemperature && water.rho < kCriticalDensity;
  water.derivative_vanished = IAPWS95_SOLVE.DERIVATIVE_VANISHED;
  water.Lrho = static_cast<float>(elem::log10(water.rho));
  return water;
}

double quickph_salt_S(double T) {
  // The explicit template argument selects the header's template; a plain call would pick this
  // overload again and recurse.
  return quickph_salt_S<double>(T);
}

QuickphConstants quickph_constants(double T, double lrho) {
  const QuickphLogConstants<double> L = quickph_log_constants(T, lrho);
  QuickphConstants K{};
  K.logKs = L.logKs;
  K.Ks = elem::pow(elem::kTen, K.logKs);
  K.logKw = L.logKw;
  K.Kw = elem::pow(elem::kTen, K.logKw);
  K.logKa = L.logKa;
  K.Ka = elem::pow(elem::kTen, K.logKa);
  return K;
}

QuickphConstants quickph_constants(double T, float Lrho) {
  return quickph_constants(T, static_cast<double>(Lrho));
}

double quickph_hydrogen_term(const QuickphConstants& K, double m) {
  // At m = 0 the square root vanishes and the term reduces to Kw.
  return K.Kw * K.Ka / (std::sqrt(m * K.Ks) + K.Ka);
}

QuickphResult quickph_solve(double T, double P, double m) {
  return quickph_solve(T, quickph_water(T, P), m);
}

QuickphResult quickph_solve(double T, const QuickphWater& water, double m) {
  QuickphResult r{};
  r.water = water;
  r.K = quickph_constants(T, r.water.Lrho);
  // The term is a squared molality, hence the half: 1e-14 gives pH 7.
  r.pH = -elem::log10(quickph_hydrogen_term(r.K, m)) / 2;
  return r;
}

void QUICKPH(double T, double P, double m, double& pH) {
  pH = quickph_solve(T, P, m).pH;
}

}  // namespace brine
