// Calcium-carbonate equilibria from standard Gibbs energies of formation: the
// aqueous species from the HKF equations of state, calcite and aragonite from
// a heat-capacity integration at constant molar volume.
//
// Units: T in K, P in bar, Gibbs energies in cal/mol. All routines are pure
// functions of their arguments.
#pragma once

namespace brine {

// K1..K4 = 10^pK, pK = Delta G/(2.303 R T) of the dissociations
//   K1: CaHCO3+ = Ca++ + HCO3-,   K2: CaCO3(aq) = Ca++ + CO3--,
//   K3: calcite = Ca++ + CO3--,   K4: aragonite = Ca++ + CO3--,
// so each Kn is the reciprocal of its dissociation constant.
void DISS_CARBONATE(double T, double P, double& K1, double& K2, double& K3, double& K4);

// Standard Gibbs energies of formation at T and P, cal/mol.
double DG_CA(double T, double P);
double DG_CO3(double T, double P);
double DG_HCO3(double T, double P);
double DG_CAHCO3(double T, double P);
double DG_CACO3_AQ(double T, double P);
double DG_CALCITE(double T, double P);
double DG_ARAGONITE(double T, double P);

// Standard Gibbs energy of an aqueous species from its HKF parameters, cal/mol:
// G0 (cal/mol), S0 (cal/(mol K)), c1 (cal/(mol K)), c2 (cal K/mol),
// a1 (cal/(mol bar)), a2 (cal/mol), a3 (cal K/(mol bar)), a4 (cal K/mol),
// omega (cal/mol), charge Z. flag = 1 adds the variable-omega term F4_TP.
double HKF_DFG(double T, double P, double G0, double S0, double c1, double c2, double a1, double a2,
               double a3, double a4, double omega, int Z, int flag);

// Pressure functions of a1 and a2: P - 1 and ln[(P + 2600)/2601].
double F1_P(double P);
double F2_P(double P);

// Temperature functions of c1 and c2 (reference 298.15 K, Theta = 228 K).
double F1_T(double T);
double F2_T(double T);

// Functions of a3 and a4: (P - 1)/(T - Theta) and ln[(Psi + P)/(Psi + 1)]/(T - Theta).
double F1_TP(double T, double P);
double F2_TP(double T, double P);

// Born function 1/eps - 1/eps(298.15 K, 1 bar) + Yr (T - 298.15),
// dimensionless.
double F3_TP(double T, double P);

// Correction for the temperature and pressure dependence of omega through the
// g function of the solvent, cal/mol.
double F4_TP(double T, double P, double omega, int Z);

}  // namespace brine
