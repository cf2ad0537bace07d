// Liquid-water equation of state, molar volume and density for the HKF
// carbonate equilibria.
#pragma once

namespace brine {

// Residual Z(T, V) - P*V/(R*T) of the liquid-water equation of state: EOSW.
// T in K, P in Pa, V in m^3/mol.
double EOSW2(double T, double P, double V);

// Molar volume of liquid water, m^3/mol, the root of EOSW2: VM. T in K, P in
// Pa.
double VM2(double T, double P);

// Density of liquid water in g/cm^3 at T (K). The pressure figure P goes to
// VM2 unconverted, so it acts as pascal: the result is practically the
// low-pressure liquid density at T (0.99741 g/cm^3 at 298.15 K), always
// below 1 in the speciation model's range, whatever bar value is passed.
double DENS_WATER(double T, double P);

}  // namespace brine
