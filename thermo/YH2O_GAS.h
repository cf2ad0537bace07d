// Water content of a CO2-rich gas phase over a brine: the gas-phase water
// equation of state, the fugacity of pure water, a fitted pressure factor and
// the water mole fraction of the gas.
#pragma once

#include "thermo/VIRIAL_EOS.h"

namespace brine {

// The water equation of state with the gas constant 8.31451f J/(mol K).
inline constexpr VirialEos kWaterGasEos = [] {
  VirialEos eos = kWaterEos;
  eos.R = 8.31451f;  // single precision, keeps its f
  return eos;
}();

// Volume bracket of the water root search, 10 to 50 cm^3/mol: at most 26
// steps. Single-precision literals keep their f.
inline constexpr VirialBracket kWaterGasBracket{1.0e-5f, 5.0e-5f, 1.0e-12f, 1.0e-12f};

// Residual Z(T, V) - P*V/(R*T) of the gas-phase water equation of state; T in
// K, P in Pa, V in m^3/mol.
double EOSWS(double T, double P, double V);

// LNPHI = ln of the fugacity coefficient of pure water at T (K) and P (Pa), at
// the volume root found by bisection in kWaterGasBracket.
void FUGACITY_H2O(double T, double P, double& LNPHI);

// X = ln of the pressure factor of the water fraction at T (K), P (bar): a
// quadratic in x = ln P up to x = 4, linear from x = 5, and a blend
// Q0 + Q1 x + Q2 x^2 + Q3/x in between that joins both in value and slope.
void PF(double T, double P, double& X);

// y = mole fraction of water in a CO2 gas at T (K), P (bar) over a brine of
// water activity AW. Not limited to 1.
void FRACTION_H2O(double T, double P, double AW, double& y);

}  // namespace brine
