// Properties of pure liquid water for the activity model: equation of state,
// molar volume, density, static dielectric constant and the Debye-Hueckel
// osmotic slope. All are pure functions of T and P.
#pragma once

#include "thermo/dual.h"

namespace brine {

// Residual Z(T, V) - P*V/(R*T) of the liquid-water equation of state,
// dimensionless. T in K, P in Pa, V in m^3/mol.
double EOSW(double T, double P, double V);

// Molar volume of liquid water, m^3/mol: the root of EOSW by bisection on
// [1.0e-5, 3.0e-5] m^3/mol (at most 38 steps). T in K, P in Pa.
double VM(double T, double P);

// Keeps V as VM(T, P) of this thread, for a caller that found VM's own result
// bit for bit another way (the fast mode's set-up); a value kept already
// stands.
void keep_VM(double T, double P, double V);

// Density of liquid water in g/m^3 (about 1.0e6 at room conditions). T in K,
// P in bar.
double ROUW(double T, double P);
// The same with derivatives in T and P (the volume root taken as exact).
TPDual ROUW(const TPDual& T, const TPDual& P);

// Relative static dielectric constant of water. T in K, P in bar. Quiet NaN
// where the pressure term's logarithm is undefined (far above 600 K).
double D(double T, double P);
TPDual D(const TPDual& T, const TPDual& P);

// Debye-Hueckel osmotic slope A_phi, (kg/mol)^(1/2), natural-logarithm
// basis. T in K, P in bar.
double APHI(double T, double P);
TPDual APHI(const TPDual& T, const TPDual& P);

}  // namespace brine
