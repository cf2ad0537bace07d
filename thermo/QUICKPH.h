// Empirical pH of H2O-NaCl solutions: equilibrium constants from temperature
// and the density of pure water, combined in one closed formula for the
// hydrogen-ion molality.
#pragma once

#include "thermo/dual.h"

namespace brine {

// Equilibrium constants of the empirical model (molality scale).
struct QuickphConstants {
  double logKw;  // ionization of water
  double logKs;  // salt constant of NaCl
  double logKa;  // acid constant
  double Kw;
  double Ks;
  double Ka;
};

// Density of pure water at T (K) and P (bar) from IAPWS-95, as the empirical
// models use it.
struct QuickphWater {
  double rho;                // g/cm3
  bool density_fallback;     // the Newton solve failed and the bracketed solve gave rho
  bool vapour;               // below Tc and not above the saturation pressure: rho is steam's
  bool vapour_like;          // not below Tc and rho below the critical density, 0.322 g/cm3
  bool derivative_vanished;  // the Newton solve met a vanishing derivative (" ERR")
  float Lrho;                // log10(rho), rounded to single precision
};
QuickphWater quickph_water(double T, double P);

// S, the density coefficient of the salt constant at T (K), before k = 10.2 - 1/S.
template <class S>
S quickph_salt_S(const S& T) {
  const S tc = T - 273.16f;
  return ((((tc * tc) * tc) * (-3.32e-07) + ((0.000624 * tc + 0.22988506f) + (tc * 3.5e-05) * tc)) +
          ((tc * tc) * (tc * tc)) * 1.19e-09);
}
double quickph_salt_S(double T);

// log10 of the three constants at T (K) and lrho, the log10 of the water
// density in g/cm3, for doubles and duals (single-precision literals keep
// their f: the model was fitted with them).
template <class S>
struct QuickphLogConstants {
  S logKw, logKs, logKa;
};
template <class S>
QuickphLogConstants<S> quickph_log_constants(const S& T, const S& lrho) {
  QuickphLogConstants<S> L;
  const S A = (5406 / T - 51.19) + 9.323 * math::log10(T);
  const S k = 10.2f - 1 / quickph_salt_S(T);
  L.logKs = (lrho + 1.7443712f) * k + A;
  L.logKw = (-39840000 / T / T / T + ((-3245.2 / T - 4.098) + 223620 / T / T)) +
            ((-1262.3 / T + 13.957) + 856410 / T / T) * lrho;
  L.logKa = (3874.9f / T - 5.405f) + 14.93f * lrho;
  return L;
}

// The constants at T (K) and Lrho (see quickph_water).
QuickphConstants quickph_constants(double T, float Lrho);
// The same at a log10 density lrho held in double precision: the model with
// its rounding of Lrho taken as the identity.
QuickphConstants quickph_constants(double T, double lrho);

// Hydrogen-ion term H = Kw*Ka/(sqrt(m*Ks) + Ka) at NaCl molality m (mol/kg
// H2O); the pH is -log10(H)/2.
double quickph_hydrogen_term(const QuickphConstants& K, double m);

// Everything one evaluation of the model produces.
struct QuickphResult {
  QuickphWater water;
  QuickphConstants K;
  double pH;
};

// The model at T (K), P (bar) and NaCl molality m (mol/kg H2O). A negative m
// gives pH NaN.
QuickphResult quickph_solve(double T, double P, double m);
// The same from the water density at T already solved (quickph_water).
QuickphResult quickph_solve(double T, const QuickphWater& water, double m);

// pH of an H2O-NaCl solution at T (K), P (bar) and NaCl molality m (mol/kg
// H2O): the pH of quickph_solve.
void QUICKPH(double T, double P, double m, double& pH);

}  // namespace brine
