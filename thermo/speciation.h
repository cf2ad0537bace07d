// Speciation driver of the second pH model: sets up the twelve-species
// system, evaluates its equilibrium constants and solves it inside two nested
// one-dimensional searches, one that limits the dissolved NaCl to halite
// saturation and one that limits the dissolved CO2 to its solubility (the
// excess forming a CO2 gas phase). Units: T in K, P in bar, amounts in mol/kg
// H2O. All working storage is local to a call; the routines can run on
// several threads at once.
#pragma once

#include <array>

#include "thermo/chemical_system.h"

namespace brine {

enum class SpeciationStatus {
  kOk,
  kPressureBelowSaturation,  // P < CPSAT(T): nothing computed
  kIterationCap,             // finite result, but it comes from a search or solve ended by a limit
  kNotConverged,             // the final point fails a balance, also after the checked redo;
                             // or the request was stopped by its hook
  kUndefined,                // a non-finite or negative input, or a result that is not finite
};

// Solver iterations one request may take unless told otherwise. No state of
// 273.15-523.15 K, from the saturation pressure to 1000 bar, with up to
// 12 mol/kg of NaCl and 10 mol/kg of CO2 comes near it (the most seen is
// some 242,000); far outside that range a request would otherwise run for
// minutes, and at the limit it takes well under a second.
inline constexpr long long kDefaultWorkLimit = 800'000;

// Bounds on the work of one request, counted in solver iterations, never in
// time, so that a result does not depend on the machine: the activity passes
// and Newton steps (SpeciationResult::activity_passes + newton_steps) of
// every solve of the request, its checked redo and, in the fast path, its own
// passes and iterations and a fall-back to the driver included. Where the
// limit refuses an iteration, every search ends at once and the point
// reached is checked as a final point, with no redo: kIterationCap where it
// passes, kNotConverged where it fails, caps kCapWorkLimit either way.
struct WorkLimit {
  long long iterations = kDefaultWorkLimit;
  // Where set, asked with stop_context before every solver iteration, on the
  // thread of the request; it may run anything, another request on that
  // thread included. Once it returns true, the request ends at once:
  // kNotConverged with kCapCancelled.
  bool (*stop)(void* context) = nullptr;
  void* stop_context = nullptr;
};

// Searches and solver counters that reached their limits; bits of
// SpeciationResult::caps and caps_seen.
enum IterationCap : unsigned {
  kCapNone = 0,
  kCapHaliteSearch = 1u << 0,    // halite search stopped after 101 iterations
  kCapCO2Search = 1u << 1,       // CO2 search stopped after 101 iterations
  kCapNewtonSteps = 1u << 2,     // an EQBRMA call ended on its Newton step counter
  kCapActivityPasses = 1u << 3,  // an EQBRMA call ended on its activity pass counter
  kCapWorkLimit = 1u << 4,       // the request's work limit ended every search at once
  kCapCancelled = 1u << 5,       // the request's stop hook ended every search at once
};

// Everything one speciation call produces. conc and gamma hold the species
// slots of the chemical system (at(conc, kSlotH) ... at(conc, kSlotCl)). Where
// status is kPressureBelowSaturation every number is NaN and every count 0.
struct SpeciationResult {
  SpeciationStatus status;
  // The balance the final point fails ("carbon_balance", "calcium_balance",
  // "charge_balance", "mass_action", "phase_equilibrium", or
  // "activity_coefficients" where its activity coefficients or water activity
  // are not those of its molalities), "" at a solution.
  // Where the request as first run ends on a point that is not a solution,
  // it is run once more with every solve checked (and solved again from the
  // start values where it ends on a point that is not a solution), and the
  // result, counts of work aside, is that of the second run. A final point
  // holding more NaCl or CO2 in solution than was added fails
  // "nacl_dissolved" or "co2_dissolved".
  const char* failed_balance;
  // The final point of the first run failed its check and the result comes
  // from the checked redo.
  bool resolved_after_check;
  // IterationCap bits. caps: the limits behind the final result (the CO2
  // search, the halite search of the last CO2 iteration, the last EQBRMA
  // call); they make the status kIterationCap. caps_seen: every limit reached
  // during the call, also by trial compositions the searches moved away from
  // (a trial CO2 amount that pins the halite search at 5 mol/kg, say).
  // Where the work limit or the stop hook ended the request, caps is
  // kCapWorkLimit or kCapCancelled alone.
  unsigned caps;
  unsigned caps_seen;
  // -log10 of the H+ molality; NaN where that molality is 0.
  double pH;
  // Final molalities (mol/kg H2O), those below 1e-12 set to 0.
  std::array<double, kNumSpeciesSlots> conc;
  // Activity coefficients and activity of water of the last solve.
  std::array<double, kNumSpeciesSlots> gamma;
  double AW;
  // Dissolved NaCl, the final Na+ molality (mol/kg H2O); in a result never
  // more than was added.
  double mNaCl_dissolved;
  // Split of the added CO2 (mol/kg H2O): what the CO2 search left in solution
  // (in a result never more than was added) and the CO2 gas amount.
  double mCO2_dissolved;
  double mCO2_gas;
  // The last solve held a CO2 gas phase of its own (the solver's reaction
  // CO2 gas = CO2(aq) at its constant), inside the dissolved CO2.
  bool solver_gas_phase;
  // Mole fraction of water in the gas phase (FRACTION_H2O at the final AW);
  // NaN where no gas phase exists.
  double y_H2O;
  // Work done: equilibrium solver calls, activity passes and Newton steps
  // over all those calls, iterations of the CO2 search, and iterations of the
  // halite search in the last CO2 iteration.
  long eqbrma_calls;
  long activity_passes;
  long newton_steps;
  int co2_iterations;
  int halite_iterations;
};

// Speciation of an H2O-NaCl-CO2 brine with mCO2 of CO2 and mNaCl of NaCl
// added per kg of water (mCO2 = 0 for the salt system), within `limit`.
// Prints nothing.
SpeciationResult solve_speciation(double T, double P, double mCO2, double mNaCl,
                                  const WorkLimit& limit = {});

// The driver's algorithm, without its checked redo, with every solve
// converged to tol_percent instead of 0.1f: a reference for the accuracy of
// the driver and of its fast path; at 0.1f it gives the driver's results
// where the driver needs no redo; a final point that is no solution gives
// kNotConverged and its failed_balance. It has no work limit. non_solutions,
// if given, receives the number of its solves that ended on a point that
// fails EQBRMA_CHECK.
SpeciationResult solve_speciation_converged(double T, double P, double mCO2, double mNaCl,
                                            double tol_percent, int* non_solutions = nullptr);

// pH of an H2O-NaCl brine: pH = -log10 mH, mH the H+ molality (mol/kg) and
// gammaH its activity coefficient; returns the status of the call. A pressure
// below the saturation pressure of water (kPressureBelowSaturation) leaves the
// outputs as they were; the console programs then print their message. A
// result whose final point fails a balance (kNotConverged) is returned like
// any other, and the console programs say so as well.
SpeciationStatus SPECIES_10(double T, double P, double mNaCl, double& pH, double& mH,
                            double& gammaH);

// The same for an H2O-NaCl-CO2 brine with mCO2 mol/kg of CO2 added.
SpeciationStatus SPECIES_10(double T, double P, double mCO2, double mNaCl, double& pH, double& mH,
                            double& gammaH);

}  // namespace brine
