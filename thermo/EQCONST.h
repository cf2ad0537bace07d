// Equilibrium constants of the speciation model on the molality scale:
// carbonic acid (first and second dissociation), the ionisation of water and
// the solubility product of halite, with their temperature functions and the
// pressure correction of ln K. T in K, P in bar; all are pure functions. The
// TPDual forms carry derivatives in T and P.
#pragma once

#include "thermo/dual.h"

namespace brine {

// Solubility product of halite, NaCl(s) = Na+ + Cl-, as a plain value.
double CKSNACL(double T, double P);
TPDual CKSNACL(const TPDual& T, const TPDual& P);

// log10 Kw of H2O = H+ + OH-, from the density of liquid water (ROUW).
double CLOGKW(double T, double P);
TPDual CLOGKW(const TPDual& T, const TPDual& P);

// log10 K of CO2(aq) + H2O = H+ + HCO3-.
double CLOGK1(double T, double P);
TPDual CLOGK1(const TPDual& T, const TPDual& P);

// log10 K of HCO3- = H+ + CO3--.
double CLOGK2(double T, double P);
TPDual CLOGK2(const TPDual& T, const TPDual& P);

// ln K at P from ln K at the reference pressure LNK0, the volume term DV
// (cm^3/mol) and the compressibility term DK. The reference pressure is
// 1 bar below 373.15 K and the saturation pressure (CPSAT) from there on;
// a pressure below it gives a negative correction all the same.
double CLNK(double T, double P, double DV, double DK, double LNK0);

// ln K of the first and second dissociation at the reference pressure.
double CLNKS1(double T);
double CLNKS2(double T);

// Volume terms DV, cm^3/mol, of the first and second dissociation.
double CDV1(double T);
double CDV2(double T);

// Compressibility terms DK of the first and second dissociation.
double CDK1(double T);
double CDK2(double T);

}  // namespace brine
