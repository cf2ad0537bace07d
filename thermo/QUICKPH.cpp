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
  const double tc = T - 273.16f;
  return ((((tc * tc) * tc) * (-3.32e-07) + ((0.000624 * tc + 0.22988506f) + (tc * 3.5e-05) * tc)) +
          ((tc * tc) * (tc * tc)) * 1.19e-09);
}

QuickphConstants quickph_constants(double T, float Lrho) {
  const double lrho = Lrho;
  QuickphConstants K{};

  const double A = (5406 / T - 51.19) + 9.323 * elem::log10(T);
  const double k = 10.2f - 1 / quickph_salt_S(T);
  K.logKs = (lrho + 1.7443712f) * k + A;
  K.Ks = elem::pow(elem::kTen, K.logKs);

  K.logKw = (-39840000 / T / T / T + ((-3245.2 / T - 4.098) + 223620 / T / T)) +
            ((-1262.3 / T + 13.957) + 856410 / T / T) * lrho;
  K.Kw = elem::pow(elem::kTen, K.logKw);

  K.logKa = (3874.9f / T - 5.405f) + 14.93f * lrho;
  K.Ka = elem::pow(elem::kTen, K.logKa);
  return K;
}

double quickph_hydrogen_term(const QuickphConstants& K, double m) {
  return K.Kw * K.Ka / (std::sqrt(m * K.Ks) + K.Ka);
}

QuickphResult quickph_solve(double T, double P, double m) {
  return quickph_solve(T, quickph_water(T, P), m);
}

QuickphResult quickph_solve(double T, const QuickphWater& water, double m) {
  QuickphResult r{};
  r.water = water;
  r.K = quickph_constants(T, r.water.Lrho);
  r.pH = -elem::log10(quickph_hydrogen_term(r.K, m)) / 2;
  return r;
}

void QUICKPH(double T, double P, double m, double& pH) {
  pH = quickph_solve(T, P, m).pH;
}

}  // namespace brine
