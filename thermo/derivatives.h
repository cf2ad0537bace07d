// Derivatives of the results of both pH models with respect to their inputs
// T (K), P (bar), mNaCl and mCO2 (mol/kg H2O), for simulators that couple
// them into their own Newton iterations.
//
// Speciation model: the exact derivatives of the model's equations at its
// solution, by the implicit function theorem on the system of the final
// solve with its phase assemblage held: mass action of the three aqueous
// reactions (and of the solver's own CO2 gas phase where the last solve holds
// one) with Pitzer activity coefficients and water activity, the carbon and
// charge balances, and the conditions the driver's searches settle: halite
// saturation (the ion activity product at the halite constant) where halite
// remains, else all NaCl dissolved; CO2 in solution at its solubility where a
// gas phase forms, else all CO2 dissolved. No calcium is added, so the
// calcium species and calcite are absent and stay so. Every partial
// derivative of the residual, with respect to the unknowns and to T and P
// through the equilibrium constants, the Pitzer parameters, A_phi, the water
// density and the CO2 fugacity, comes from forward-mode duals (dual.h). The
// point is first brought onto the equations by Newton steps on that system
// from the driver's final point (the searches stop on tolerances), so the
// derivatives are those of the equilibrium, not of the stopping rules; the
// results themselves are the driver's.
//
// Empirical model: the derivatives of its closed form, the water density's
// from IAPWS-95, the cubic's root by implicit differentiation.
//
// Both models' roundings to single precision are taken as the identity, and
// the volume roots of the equations of state as exact.
#pragma once

#include <array>

#include "thermo/speciation.h"

namespace brine {

// Why derivatives are one-sided or missing: bits of the detail of a set.
enum DerivativeDetail : unsigned {
  kDerivNone = 0,
  // One-sided: the state lies within the searches' relative tolerance (1e-4)
  // of halite saturation or of the CO2 solubility; the derivatives are those
  // of the side it is on (its halite or gas phase present or not).
  kDerivBoundaryHalite = 1u << 0,
  kDerivBoundaryGas = 1u << 1,
  // NaN: the state has no result.
  kDerivNoResult = 1u << 2,
  // NaN: a search ended on its limit (or the work limit ended them), so the
  // conditions it settles do not hold.
  kDerivSearchCap = 1u << 3,
  // NaN: the held system has no regular solution near the final point.
  kDerivSingular = 1u << 4,
  // Empirical model: the derivative with respect to mNaCl at mNaCl = 0 is
  // infinite (the closed form has sqrt(mNaCl)); NaN.
  kDerivInfiniteNaCl = 1u << 5,
};

// The inputs, in the order of each row.
enum DerivativeInput { kInT, kInP, kInNaCl, kInCO2, kNumDerivativeInputs };
using DerivativeRow = std::array<double, kNumDerivativeInputs>;

struct SpeciationDerivatives {
  DerivativeRow pH;              // pH (1/K, 1/bar, kg/mol, kg/mol)
  DerivativeRow pH_activity;     // -log10(mH gammaH)
  DerivativeRow CO2_dissolved;   // dissolved CO2 (mol/kg per unit input)
  DerivativeRow NaCl_dissolved;  // dissolved NaCl
  unsigned detail;               // DerivativeDetail bits
};

// Derivatives of a speciation result r of solve_speciation or
// solve_speciation_fast for the state (T, P, mCO2, mNaCl). Every number is
// NaN where r has no result (kDerivNoResult), a search ended on its limit or
// the held system is singular. Pure: uses no record of the core.
SpeciationDerivatives speciation_derivatives(double T, double P, double mCO2, double mNaCl,
                                             const SpeciationResult& r);

struct EmpiricalDerivatives {
  DerivativeRow pH;
  unsigned detail;
};

// Derivatives of the empirical model's pH at (T, P, mCO2, mNaCl) where its
// water density is rho (g/cm3) and, for mCO2 > 0, x1 the root of its cubic
// (mol/kg). For mCO2 = 0, dpH/dmCO2 is the one-sided derivative of the CO2
// form, which there gives the same pH.
EmpiricalDerivatives empirical_derivatives(double T, double P, double mCO2, double mNaCl, double rho,
                                           double x1);

// The Pitzer equations at the model's species without calcium (the species
// of the derivative system) for doubles: ln gamma of H+, Na+, OH-, Cl-,
// HCO3-, CO3--, CO2(aq) and ln aw at T (K), P (bar) and the molalities in
// that order (the first six, then CO2(aq)). For checks against PITZER.
struct PitzerLogs {
  std::array<double, 7> ln_gamma;
  double ln_aw;
};
PitzerLogs derivative_pitzer(double T, double P, const std::array<double, 7>& m);

}  // namespace brine
