// Empirical pH of H2O-NaCl solutions: equilibrium constants from temperature
// and the density of pure water, combined in one closed formula for the
// hydrogen-ion molality.
#pragma once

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
double quickph_salt_S(double T);

// The constants at T (K) and Lrho (see quickph_water).
QuickphConstants quickph_constants(double T, float Lrho);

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
