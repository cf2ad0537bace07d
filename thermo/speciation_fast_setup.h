// The set-up of one state for the fast mode of the speciation model: its
// equilibrium constants and the parts of the CO2 solubility that depend on T
// and P alone, taken where the fast mode needs them, with the volume roots of
// the CO2 and gas-phase water equations of state found by a safeguarded
// Newton iteration to full precision instead of the reference's bisection to
// 1e-12 m^3/mol, and the liquid-water volume of VM found bit for bit by
// replaying its bisection from the root. Quantities of T alone are kept per
// thread for the last T.
//
// The reference algorithm keeps its own set-up (speciation.cpp, set_up()):
// the constants here are its own to the last bits, except those that rest on
// the two roots. The CO2 root moves ln phi by at most lnphi_slack (computed
// per state, some 1e-9 at most in the advertised range), and with it the
// CO2-gas constant and the solubility of CO2. T in K, P in bar.
#pragma once

#include <array>

#include "thermo/chemical_system.h"

namespace brine {

// Constants of one state.
struct FastConstants {
  double T;
  double P;
  // log10 K by reaction slot, kLogKHalite included: carbonic acid, water and
  // halite always; the CO2-gas constant where co2, the calcium reactions
  // where calcium.
  std::array<double, MAXDIM> logk;
  bool co2;
  bool calcium;
  // Solubility of CO2 at Na+ molality M and dissolved calcium c, as SOLU_CO2
  // takes it: num / exp(U - lnphi + G1(M) + G2(c)) with G1 = GAMMA_CO2 and G2
  // = GAMMA_CO2_C. Filled where co2.
  double num;          // P - Psat, Psat = CPSAT(T) rounded to single precision
  double U;            // U_CO2: standard chemical potential of dissolved CO2 over RT
  double lnphi;        // ln phi of pure CO2 at T and P
  double lnphi_slack;  // |lnphi - PHI_CO2's| is at most this
};

// The constants of T and P; the CO2 parts only where with_co2 (a brine
// without carbon needs neither the CO2-gas constant nor the solubility).
void fast_constants(double T, double P, bool with_co2, FastConstants& c);

// Adds what is missing for the reference's solver: the calcium constants
// (DISS_CARBONATE) and the CO2 parts.
void complete_fast_constants(FastConstants& c);

// ln phi of pure CO2 at T (K) and P (Pa) as PHI_CO2 gives it, from the
// volume root found by Newton's method where the equation of state has a
// single root in PHI_CO2's bracket for every pressure (312-670 K; elsewhere
// PHI_CO2 itself, slack 0). slack bounds the difference to PHI_CO2's value,
// whose bisection stops within 1e-12 m^3/mol of the root.
double fast_ln_phi_co2(double T, double P, double& slack);

// ln phi of pure water at the saturation pressure of T, as FUGACITY_H2O(T,
// CPSAT(T) Pa) gives it: the first bisection step of its bracket as there,
// then Newton's method in the liquid half where the root there is the only
// one (282-615 K; elsewhere FUGACITY_H2O itself). Kept per thread for the
// last T.
double fast_ln_phi_water_sat(double T);

// The molar volume of liquid water VM(T, P) finds (m^3/mol; T in K, P in Pa),
// bit for bit, with far fewer evaluations of EOSW: its bisection replayed
// from the root found by Newton's method, the residual evaluated only at
// midpoints within its rounding of the root and at the bracket's ends. NaN
// where that does not apply: outside 260-650 K, where the bracket holds no
// single root or the replay's final bracket does not hold the root.
// fast_constants keeps it as VM's own.
double fast_water_volume(double T, double P);

// Mole fraction of water in a CO2 gas over a brine of water activity AW at T
// (K), P (bar): FRACTION_H2O with fast_ln_phi_water_sat.
double fast_fraction_h2o(double T, double P, double AW);

}  // namespace brine
