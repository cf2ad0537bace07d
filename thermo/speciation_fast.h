// Fast path of the speciation model: the same equilibrium as the speciation
// driver (speciation.h), reached with far fewer solves.
//
// The driver's CO2 search solves the whole system at every trial amount of
// dissolved CO2, but a trial only supplies the CO2 solubility S for the next
// decision of the search, and S depends on T, P, the dissolved Na+ and the
// dissolved calcium alone. The fast path replays the search on intervals of
// S: a trial whose every possible S leads to the same decision is not
// solved; where the halite stage of a trial matters, a probe (one or two
// activity passes that show the brine far from saturation) or a solve
// settles it. It assumes that halite saturation rises with
// dissolved CO2 and that a solution of the driver holds less than
// kFastCalciumMax of calcium (none is added).
//
// Its solves drop what no calcium leaves of the system: the calcium species
// and calcite are absent, and the CO2 gas phase of the solver stays out (it
// is checked). At fixed activity coefficients the charge balance then fixes
// H+ and mass action every other species; the coefficients are iterated to a
// fixed point converged to kFastTolPercent.
//
// The final composition is always solved and checked as the driver checks
// its own (EQBRMA_CHECK). Where a decision of a search lies within the
// solvers' error of its limit, where a search or solve would end on its cap,
// where the final point fails the check, and in the cases FastFallback lists,
// the state is run through the driver (solve_speciation) instead and gets its
// result.
#pragma once

#include "thermo/speciation.h"

namespace brine {

// Why a state was handed to the driver.
enum class FastFallback {
  kNone,              // the fast result stands
  kInput,             // a non-finite or negative input, or P below CPSAT(T)
  kZeroSolubility,    // no CO2 can dissolve (P at the saturation pressure)
  kDilute,            // H+ so scarce that the driver's floor molalities weigh in its pH
  kHaliteUndecided,   // a halite decision lies within the solvers' error of its limit
  kCO2Undecided,      // a CO2 decision lies within the calcium bound of its limit
  kSearchCap,         // a search would reach its iteration limit
  kSolveCap,          // a fast solve reached its cap on activity passes
  kSolverGas,         // the solver's own CO2 gas phase would form (strong salting-out)
  kPredictionFailed,  // the final solve contradicts an assumption
  kCheckFailed,       // the final point is not a solution
  kAboveLoad,         // a search would end above the NaCl or CO2 added
  kWorkLimit,         // not handed over: the work limit ended the fast path, whose point is
                      // checked as the final one
};

// Record of one fast call, for benchmarks and tests.
struct FastReport {
  FastFallback fallback;
  int solves;  // solves of the fast path (before any fallback)
};

// Upper bound on the dissolved calcium of a solution of the driver (mol/kg).
inline constexpr double kFastCalciumMax = 1e-9;

// Convergence limit of the fast solves, in percent change of every activity
// coefficient and of the water activity between passes (the driver's solver
// uses 0.1f).
inline constexpr double kFastTolPercent = 1e-3;

// Speciation of an H2O-NaCl-CO2 brine as solve_speciation() computes it, by
// the fast path, within `limit` (the fast path's iterations and the driver's
// where the state falls back count alike). The counts in the result are the
// work done, including the driver's where the state fell back. Prints
// nothing.
SpeciationResult solve_speciation_fast(double T, double P, double mCO2, double mNaCl,
                                       FastReport* report = nullptr, const WorkLimit& limit = {});

}  // namespace brine
