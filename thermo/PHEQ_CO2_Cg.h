// Saturation pressure of water, CO2 equation of state and fugacity, and the
// solubility of CO2 in NaCl-CaCl2 brines.
#pragma once

#include "thermo/VIRIAL_EOS.h"

namespace brine {

// Saturation (vapour) pressure of pure water in bar at T (K), from the
// IAPWS-IF97 saturation-pressure equation. Returns NaN where the equation is
// undefined: at T = n10 (about 650.175 K) and where the square root's argument
// is negative (about 704.8-807.7 K). Elsewhere the equation is evaluated as
// written, also outside its range of validity (273.15-647.096 K).
double CPSAT(double T);
// The same with derivatives in T and P.
TPDual CPSAT(const TPDual& T);

// Constants of the pure-CO2 equation of state (reducing point 304.2 K,
// 73.825 bar). Single-precision literals keep their f; 304.19998f is the
// float just below 304.2, not 304.2f.
// clang-format off
inline constexpr VirialEos kCo2Eos{
    304.19998f, 7382500, 8.31451f, 1.398f, 0.0296f,
    {0.08992885f,     -0.49478313f,      0.047792226f},
    {0.010380888f,    -0.028251685f,     0.094988756f},
    {0.0005206009f,   -0.00029354097f,  -0.0017726511f},
    {-2.5110197e-05f,  8.933534e-05f,    7.889986e-05f},
    {0,                0,               -0.016672703f}};
// clang-format on

// Volume bracket of the CO2 root search, 1.0e-8 to 1 m^3/mol: at most 40
// steps. Single-precision literals keep their f.
inline constexpr VirialBracket kCo2Bracket{1.0e-8f, 1.0, 1.0e-12f, 1.0e-12f};

// Residual Z(T, V) - P*V/(R*T) of the CO2 equation of state; T in K, P in
// Pa, V in m^3/mol.
double EOS_CO2(double T, double P, double V);

// LNPHI = ln of the fugacity coefficient of pure CO2 at T (K) and P (Pa), at
// the volume root found by bisection in kCo2Bracket.
void PHI_CO2(double T, double P, double& LNPHI);
// ln phi with derivatives in T and P (the volume root taken as exact).
TPDual PHI_CO2(const TPDual& T, const TPDual& P);

// U = standard chemical potential of dissolved CO2 over RT at T (K), P (bar),
// from the eleven-term form.
void U_CO2(double T, double P, double& U);

// Second model of the standard chemical potential of dissolved CO2 over RT:
// A at the water saturation pressure, V the partial molar volume of dissolved
// CO2 (cm^3/mol), U at P. T in K, P in bar.
void UNEW_CO2(double T, double P, double& A, double& V, double& U);

// G = contribution of dissolved NaCl, M = Na+ molality (mol/kg), to
// ln gamma of dissolved CO2 at T (K), P (bar): 2 M lambda + M^2 zeta.
void GAMMA_CO2(double T, double P, double M, double& G);

// G = contribution of dissolved calcium, M = calcium molality (mol/kg), to
// ln gamma of dissolved CO2 at T (K), P (bar).
void GAMMA_CO2_C(double T, double P, double M, double& G);

// Molality (mol/kg) of CO2 dissolved in pure water with unit activity
// coefficient under a CO2 gas at T (K), P (bar), from UNEW_CO2. The CO2
// partial pressure in its numerator is P - Psat, Psat = CPSAT(T) rounded to
// single precision.
double CKSCO2(double T, double P);

// The same with the CO2 partial pressure PCO2 (bar) in the numerator.
double CKSCO2(double T, double P, double PCO2);

// CKSCO2(T, P) with derivatives in T and P, the single-precision rounding of
// Psat taken as the identity.
TPDual CKSCO2(const TPDual& T, const TPDual& P);

// S = molality (mol/kg) of CO2 dissolved in a brine of Na+ molality mNa and
// total calcium molality mCa under a CO2 gas at T (K), P (bar).
void SOLU_CO2(double T, double P, double mNa, double mCa, double& S);

// The parts of SOLU_CO2 at T (K) and P (bar) with their derivatives in T and
// P (Psat's rounding to single precision taken as the identity): without
// calcium, S = numerator/exp(exponent + 2 mNa lambda + mNa^2 zeta).
struct SolubilityTerms {
  TPDual numerator;  // P - Psat, bar
  TPDual exponent;   // U - ln phi
  TPDual lambda;
  TPDual zeta;
};
SolubilityTerms solubility_terms(const TPDual& T, const TPDual& P);

}  // namespace brine
