// Pure-water density, molar volume, isothermal compressibility and isobaric
// heat capacity from the IAPWS-95 formulation (IAPWS Formulation 1995 for the
// Thermodynamic Properties of Ordinary Water Substance for General and
// Scientific Use), with the saturation start values of the IAPWS 1992
// auxiliary equations.
#pragma once

namespace brine {

// Critical temperature (K) and critical density (g/cm3) of IAPWS-95.
inline constexpr double kCriticalTemperature = 647.096;
inline constexpr double kCriticalDensity = 0.322;

// Working record shared by the IAPWS-95 routines. Starts at zero; every call
// overwrites what it computes and resets nothing else. The records of this
// module are constant-initialised (constinit), so every module reads them
// directly, without a TLS wrapper.
struct Iapws95State {
  double PSAT;     // saturation pressure at the last T below Tc, bar
  double RHOL;     // saturated liquid density at that T, g/cm3
  double RHOV;     // saturated vapour density at that T, g/cm3
  double TAU;      // tau = Tc/T of the current density solve
  double TC;       // critical temperature, K
  double R;        // specific gas constant, kJ/(kg K)
  double RHOC;     // critical density, kg/m3
  double PHIR_D;   // d(phir)/d(delta) at the last delta evaluated
  double PHIR_DD;  // d2(phir)/d(delta)2 at the last delta evaluated
};
extern constinit thread_local Iapws95State IAPWS95_STATE;

// What the density solve of the last PVT_IAPWS95 or CP_IAPWS95 call did.
struct Iapws95Solve {
  // True when the Newton iteration failed and the bracketed solve on the phase
  // of the start value supplied the density instead.
  bool FALLBACK;
  // Number of F_IAPWS95 evaluations the call made.
  int EVALUATIONS;
  // True when T is below Tc and P not above the saturation pressure: the
  // solve took the vapour branch (ideal-gas start, vapour-side bracket).
  bool VAPOUR;
  // True when a DNEWT call met a vanishing derivative (|DF| + 1 == 1).
  bool DERIVATIVE_VANISHED;
};
extern constinit thread_local Iapws95Solve IAPWS95_SOLVE;

// Density RHO (g/cm3), molar volume V = M/RHO (cm3/mol) and isothermal
// compressibility KT (1/bar) of water at temperature T (K) and pressure P
// (bar). Starts the Newton iteration from the saturated liquid density when
// T < Tc and P is above the saturation pressure, from the ideal-gas density
// otherwise. Where the iteration fails (no convergence, or a result that is
// not a positive number), a bracketed solve on the phase of the start value
// gives the density and IAPWS95_SOLVE.FALLBACK is set.
void PVT_IAPWS95(double T, double P, double& RHO, double& V, double& KT);

// Saturation pressure PSAT (bar) and saturated liquid and vapour densities
// RHOL, RHOV (g/cm3) at temperature T (K) below Tc, from the IAPWS 1992
// auxiliary equations.
void H2OSATURATION(double T, double& PSAT, double& RHOL, double& RHOV);

// Newton iteration for the reduced density delta = rho/rhoc at which the
// IAPWS-95 pressure equals P (MPa) at temperature T (K), from DELTA0. At most
// 60 steps; converged when the residual is below 1e-8 MPa and the last step
// below 1e-8 (a residual that is not a number passes this test). Writes DELTA
// and returns true on convergence; otherwise leaves DELTA unwritten and
// returns false, setting IAPWS95_SOLVE.DERIVATIVE_VANISHED when the derivative
// vanishes. DELTA0 ends at the last iterate taken as a new start. Needs TAU,
// RHOC and R of IAPWS95_STATE.
bool DNEWT(double T, double P, double& DELTA0, double& DELTA);

// Pressure residual F = P - p(delta, tau) (MPa) and its derivative DF with
// respect to delta (MPa) at temperature T (K), pressure P (MPa) and reduced
// density DELTA, from the residual part of the IAPWS-95 Helmholtz energy.
// Reads TAU, RHOC and R of IAPWS95_STATE; writes its PHIR_D and PHIR_DD.
void F_IAPWS95(double T, double P, double DELTA, double& F, double& DF);

// Derivatives of the IAPWS-95 density RHO (g/cm3) at temperature T (K), a
// density of the formulation's pressure equation at T: DRHO_DT
// (g/(cm3 K)) at constant pressure and DRHO_DP (g/(cm3 bar)) at constant
// temperature, from the residual Helmholtz energy at (delta, tau).
void RHO_DERIVATIVES_IAPWS95(double T, double RHO, double& DRHO_DT, double& DRHO_DP);

// Specific isobaric heat capacity CP (kJ/(kg K)) of water at temperature T (K)
// and pressure P (bar), at the density of the same solve (and fallback) as
// PVT_IAPWS95.
void CP_IAPWS95(double T, double P, double& CP);

}  // namespace brine
