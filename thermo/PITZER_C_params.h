// Temperature- and pressure-dependent Pitzer interaction parameters of the
// speciation model: the generic correlation forms and the named parameters
// built on them. T in K, P in bar throughout; beta0, beta1 and lambda in
// kg/mol, C^phi, psi and zeta in kg^2/mol^2, theta in kg/mol. Nothing is
// checked: the forms have poles and logarithms outside 273.15-523.15 K and
// P > 0.
#pragma once

#include "thermo/dual.h"

namespace brine {

// Lengths of the coefficient vectors of each form.
inline constexpr int kPpcalTerms = 21;
inline constexpr int kPp2calTerms = 12;
inline constexpr int kCalhTerms = 5;
inline constexpr int kCalpTerms = 8;
inline constexpr int kCaluTerms = 6;
inline constexpr int kCal11Terms = 11;

// Generic forms, for doubles and for TPDuals (derivatives in T and P). Each takes a coefficient vector whose index 0 holds the
// form's first coefficient (q1, r1, h1, p1, s1, c1); every entry is evaluated,
// zeros included. Integer powers are repeated multiplication, and a
// coefficient multiplies the finished power: q11 (T T), not (q11 T) T.

// NaCl form, ln natural, q[0..20] = q1..q21:
//   q1/T + q2 + q3 P + q4 P^2 + q5 P^3 + q6 ln T + (q7 + q8 P + q9 P^2 + q10 P^3) T
//   + (q11 + q12 P + q13 P^2) T^2 + (q14 + q15 P + q16 P^2 + q17 P^3)/(T - 227)
//   + (q18 + q19 P + q20 P^2 + q21 P^3)/(680 - T)
double PPCAL(double T, double P, const double* q);
TPDual PPCAL(const TPDual& T, const TPDual& P, const double* q);

// NaOH form, r[0..11] = r1..r12:
//   r1 + r2 P + (r3 + r4 P)/T + r5 ln T + (r6 + r7 P) T + (r8 + r9 P) T^2
//   + r10/(T - 227) + (r11 + r12 P)/(647 - T)
double PP2CAL(double T, double P, const double* r);
TPDual PP2CAL(const TPDual& T, const TPDual& P, const double* r);

// HCl form on the density of pure water rho = ROUW(T, P)/1000 (kg/m^3),
// h[0..4] = h1..h5:
//   h1 + h2 ln(rho/997) + h3 (rho - 997) + h4 (T - 298.15f) + h5 (P - 1)
// with 298.15f a single-precision constant.
double CALH(double T, double P, const double* h);
TPDual CALH(const TPDual& T, const TPDual& P, const double* h);

// Temperature form P, p[0..7] = p1..p8:
//   p1 + p2 T + p3/T + p4 ln T + p5/(T - 263) + p6 T^2 + p7/(680 - T) + p8/(T - 227)
double CALP(double T, const double* p);
TPDual CALP(const TPDual& T, const double* p);

// Temperature form U, s[0..5] = s1..s6:
//   s1 + s2 T + s3/T + s4/(T - 210) + s5/(647 - T) + s6 (T - 443)^3/3
double CALU(double T, const double* s);
TPDual CALU(const TPDual& T, const double* s);

// Eleven-term temperature-pressure form shared by the CO2 parameters, the
// standard chemical potential of dissolved CO2 and its salting-out terms,
// c[0..10] = c1..c11, ln natural:
//   c1 + c2 T + c3/T + c4 T^2 + c5/(630 - T) + c6 P + c7 P ln T + c8 P/T
//   + c9 P/(630 - T) + c10 P^2/(630 - T)^2 + c11 T ln P
// ln P is taken even where c11 is zero, so P must be positive.
double CAL11(double T, double P, const double* c);
TPDual CAL11(const TPDual& T, const TPDual& P, const double* c);

// NaCl, NaOH and HCl cation-anion parameters.
double P_BETA0_NACL(double T, double P);
TPDual P_BETA0_NACL(const TPDual& T, const TPDual& P);
double P_BETA1_NACL(double T, double P);
TPDual P_BETA1_NACL(const TPDual& T, const TPDual& P);
double P_C_NACL(double T, double P);
TPDual P_C_NACL(const TPDual& T, const TPDual& P);
double P_BETA0_NAOH(double T, double P);
TPDual P_BETA0_NAOH(const TPDual& T, const TPDual& P);
double P_BETA1_NAOH(double T, double P);
TPDual P_BETA1_NAOH(const TPDual& T, const TPDual& P);
double P_C_NAOH(double T, double P);
TPDual P_C_NAOH(const TPDual& T, const TPDual& P);
double H_BETA0_HCL(double T, double P);
TPDual H_BETA0_HCL(const TPDual& T, const TPDual& P);
double H_BETA1_HCL(double T, double P);
TPDual H_BETA1_HCL(const TPDual& T, const TPDual& P);
double H_C_HCL(double T, double P);
TPDual H_C_HCL(const TPDual& T, const TPDual& P);

// Like-charge mixing theta and triple-ion psi of the Na-H-Cl-OH system.
double CTHETA_OH_CL(double T);
TPDual CTHETA_OH_CL(const TPDual& T);
double CTHETA_H_NA(double T);
TPDual CTHETA_H_NA(const TPDual& T);
double CPSI_OH_CL_NA(double T);
TPDual CPSI_OH_CL_NA(const TPDual& T);
double CPSI_H_NA_CL(double T);
TPDual CPSI_H_NA_CL(const TPDual& T);

// Na2CO3 and NaHCO3 cation-anion parameters.
double D7_BETA0_NA2CO3(double T, double P);
TPDual D7_BETA0_NA2CO3(const TPDual& T, const TPDual& P);
double D7_BETA1_NA2CO3(double T);
TPDual D7_BETA1_NA2CO3(const TPDual& T);
double D7_C_NA2CO3(double T, double P);
TPDual D7_C_NA2CO3(const TPDual& T, const TPDual& P);
double D7_BETA0_NAHCO3(double T);
TPDual D7_BETA0_NAHCO3(const TPDual& T);
double D7_BETA1_NAHCO3(double T, double P);
TPDual D7_BETA1_NAHCO3(const TPDual& T, const TPDual& P);

// lambda(CO2, NaHCO3) = 0.35284 - 27.85446/(T - 210) + 19.56109/(P + 100).
double CLAMDA_CO2_NAHCO3(double T, double P);
TPDual CLAMDA_CO2_NAHCO3(const TPDual& T, const TPDual& P);

// CO2 parameters of the eleven-term form: lambda(CO2, CO2), lambda(CO2, Na+)
// and zeta(CO2, Na+, Cl-).
double CLAMDA_CO2_CO2(double T, double P);
TPDual CLAMDA_CO2_CO2(const TPDual& T, const TPDual& P);
double CLAMDA_CO2_NACL(double T, double P);
TPDual CLAMDA_CO2_NACL(const TPDual& T, const TPDual& P);
double ZETA_CO2_NACL(double T, double P);
TPDual ZETA_CO2_NACL(const TPDual& T, const TPDual& P);

}  // namespace brine
