// Empirical pH of H2O-NaCl-CO2 solutions: the constants of the H2O-NaCl model
// and the two dissociation constants of carbonic acid in a cubic charge
// balance for the hydrogen-ion molality, solved by Cardano's method.
#pragma once

#include "thermo/QUICKPH.h"

namespace brine {

// pK1 and pK2 of carbonic acid at T (K), for doubles and duals.
template <class S>
S carbonic_pK1(const S& T) {
  return ((11656.46f / T - 402.56787f) + 72.173f * math::log(T)) - 0.161325f * T +
         (T * 7.5526e-05) * T;
}
template <class S>
S carbonic_pK2(const S& T) {
  return ((5811.18f / T - 122.4994f) + 20.5263f * math::log(T)) - 0.0120897f * T;
}
double carbonic_pK1(double T);
double carbonic_pK2(double T);

// Constants and coefficients of the charge balance at T (K), Lrho (the
// single-precision log10 of the water density in g/cm3) and the CO2 and NaCl
// molalities (mol/kg H2O).
struct CarbonateBalance {
  double K1;  // first dissociation constant of carbonic acid
  double K2;  // second dissociation constant
  QuickphConstants K;
  double P1;  // mCO2*K1 + Kw
  double P2;  // 2*mCO2*K1*K2
  double P3;  // hydrogen-ion term of the H2O-NaCl model
  double P4;  // P2 + P3
};
CarbonateBalance quickphc_balance(double T, float Lrho, double mCO2, double mNaCl);

// The three roots of x^3 - a*x - b = 0 for a > 0 by Cardano's method in the
// scaled variable y = x/sqrt(a), y^3 - y - c = 0. Returns the discriminant
// D = p^3 + q^2 of the scaled cubic (p = -1/3, q = -c/2): for D <= 0 the three
// roots are real and x1 the largest; for D > 0 x1 is the one real root and x2,
// x3 the real part of the complex pair.
double charge_balance_roots(double a, double b, double& x1, double& x2, double& x3);

// Everything one evaluation of the model produces.
struct QuickphcResult {
  QuickphWater water;
  CarbonateBalance B;
  double D;  // discriminant of the scaled cubic; D > 0: one real root
  double x1, x2, x3;
  double pH;
};

// The model at T (K), P (bar) and the CO2 and NaCl molalities (mol/kg H2O).
QuickphcResult quickphc_solve(double T, double P, double mCO2, double mNaCl);
// The same from the water density at T already solved (quickph_water).
QuickphcResult quickphc_solve(double T, const QuickphWater& water, double mCO2, double mNaCl);

// pH of an H2O-NaCl-CO2 solution at T (K), P (bar) and the CO2 and NaCl
// molalities (mol/kg H2O), with the three roots x1, x2, x3 of the charge
// balance x^3 - (mCO2*K1 + P3)*x - P2 = 0; pH = -log10(x1). Negative
// molalities give NaN.
void QUICKPHC(double T, double P, double mCO2, double mNaCl, double& x1, double& x2, double& x3,
              double& pH);

}  // namespace brine
