// Reduced virial-type equation of state shared by liquid water and CO2, its
// volume root by bisection and the fugacity coefficient at that root.
//
// Compressibility factor at reduced temperature Tr = T/Tc and reduced volume
// Vr = V/Vc, with Vc = R*Tc/Pc recomputed at every call:
//
//   Z = 1 + B/Vr + C/Vr^2 + D/Vr^4 + E/Vr^5
//         + (F/Vr^2) * (beta + gamma/Vr^2) * exp(-gamma/Vr^2),
//
// where each of B, C, D, E, F is x1 + x2/Tr^2 + x3/Tr^3. A fluid is one
// VirialEos value; the named routines (EOSW, EOS_CO2, EOSWS) are one-line
// bodies over virial_residual, and their volume searches call
// virial_volume_root with the named residual routine.
//
// Single-precision constants: fill the fields with the float literals as
// published (8.314467f, 304.19998f, 0.0257f); they are widened to double and
// all arithmetic is in double. Everything here works in SI units: T in K,
// P in Pa, V in m^3/mol.
#pragma once

#include "thermo/dual.h"

namespace brine {

// Coefficients of one temperature function x1 + x2/Tr^2 + x3/Tr^3.
struct VirialTerm {
  double x1;
  double x2;
  double x3;
};

// Constants of one fluid.
struct VirialEos {
  double Tc;     // reducing temperature, K
  double Pc;     // reducing pressure, Pa
  double R;      // gas constant, J/(mol K)
  double beta;   // exponential-term constant
  double gamma;  // exponential-term constant (decay in 1/Vr^2)
  VirialTerm B;  // coefficient of 1/Vr
  VirialTerm C;  // coefficient of 1/Vr^2
  VirialTerm D;  // coefficient of 1/Vr^4
  VirialTerm E;  // coefficient of 1/Vr^5
  VirialTerm F;  // coefficient of the exponential term, times 1/Vr^2
};

// Liquid-water constants (the water EOS of the activity model and of the HKF
// water routines). The gas-phase copy differs only in R = 8.31451f: take a
// copy of this value and replace R.
// Single-precision literals keep their f.
// clang-format off
inline constexpr VirialEos kWaterEos{
    647.25, 22119000, 8.314467f, 4.02f, 0.0257f,
    {0.08644492f,     -0.39691895f,     -0.057333488f},
    {-0.000293893f,   -0.004157755f,     0.019949678f},
    {0.00011890143f,   0.00015521207f,  -0.000106855856f},
    {-4.931977e-6f,   -2.7373915e-6f,    2.6557125e-6f},
    {0,                0,                0.00896079f}};
// clang-format on

// Molar mass of water that goes with the liquid-water equation, g/mol; a
// single-precision literal, keeps its f.
inline constexpr double kMolarMassWater = 18.015f;

// Pa per bar: callers hold pressure in bar, the equations of state work in Pa.
inline constexpr double kPaPerBar = 100000;

// x1 + x2/Tr^2 + x3/Tr^3, added in that order.
double virial_term(const VirialTerm& c, double Tr);

// Residual of the equation of state, Z(T, V) - P*V/(R*T), dimensionless;
// evaluated as Z - Pr*Vr/Tr. Its root in V is the molar volume at T and P.
double virial_residual(const VirialEos& eos, double T, double P, double V);

// Natural logarithm of the fugacity coefficient at a root volume V:
//   Z = Pr*Vr/Tr (from the volume, not from the sum),
//   ln phi = Z - 1 - ln Z + B/Vr + C/(2 Vr^2) + D/(4 Vr^4) + E/(5 Vr^5)
//            + [F/(2 gamma)] * [beta + 1 - (beta + 1 + gamma/Vr^2) exp(-gamma/Vr^2)].
double virial_ln_phi(const VirialEos& eos, double T, double P, double V);
// The same with derivatives in T and P, V a root that depends on them.
TPDual virial_ln_phi(const VirialEos& eos, const TPDual& T, const TPDual& P, const TPDual& V);

// The root V0 (m^3/mol) of the residual at T and P with its derivatives in T
// and P, by implicit differentiation of the residual at V0 (the root taken
// as exact).
TPDual virial_root_tp(const VirialEos& eos, const TPDual& T, const TPDual& P, double V0);

// A named residual routine, residual(T [K], P [Pa], V [m^3/mol]).
using VirialResidual = double (*)(double T, double P, double V);

// Search bracket [a, b] (m^3/mol) and the two stopping tolerances. Fill it
// from the published float literals (1.0e-5f, 1.0e-12f, ...). width_tol must
// exceed the spacing of doubles near b, or the search cannot end.
struct VirialBracket {
  double a;
  double b;
  double residual_tol;  // stop at a midpoint m with |residual(m)| < residual_tol
  double width_tol;     // stop when b - a <= width_tol, returning (a + b)/2
};

// Liquid-water bracket, 10 to 30 cm^3/mol: at most 38 steps.
// Single-precision literals keep their f.
inline constexpr VirialBracket kWaterLiquidBracket{1.0e-5f, 3.0e-5f, 1.0e-12f, 1.0e-16f};

struct VirialRoot {
  double V;   // volume found, m^3/mol
  int steps;  // midpoints evaluated
};

// Bisection for the volume root of residual at T and P. Each step takes the
// midpoint m and returns it at once when |fm| < residual_tol, fm =
// residual(m); otherwise it takes fa = residual(a), held in single precision,
// sets b = m when fm*fa < 0 and a = m otherwise (product zero or positive),
// and returns (a + b)/2 once b - a <= width_tol. There is no other cap and no
// failure exit: without a sign change the result ends next to b (or next to
// a). The residual must be a pure function: it is evaluated once per midpoint
// and once at the lower bracket end, and fa is that of the midpoint that
// became a.
VirialRoot virial_volume_root(VirialResidual residual, double T, double P,
                              const VirialBracket& bracket);

}  // namespace brine
