// Working state of one speciation call and the steps of the driver
// (speciation.cpp) that its fast path (speciation_fast.cpp) shares: the set-up
// of the system and the result record.
#pragma once

#include <array>

#include "thermo/EQBRM-g.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"

namespace brine::speciation_detail {

// Search constants of the driver (mol/kg unless stated).
inline constexpr double kHaliteThreshold = 10;  // from here on no direct solve before the search
inline constexpr double kMinNaCl = 1e-6;        // below it no halite saturation test
inline constexpr double kHaliteLower = 5;
inline constexpr double kHaliteUpper = 10;
inline constexpr double kCO2Lower = 0;
inline constexpr double kCO2Upper = 8;
inline constexpr double kRelTol = 1e-4;  // relative tolerance of both searches
inline constexpr int kSearchCap = 100;   // a search stops once its counter exceeds this

// Working state of one speciation call.
struct System {
  std::array<double, MAXDIM> conc{};
  std::array<double, MAXDIM> gamma{};
  std::array<double, MAXDIM> total{};
  std::array<double, MAXDIM> logk{};
  double AW = 1;
  long eqbrma_calls = 0;
  long activity_passes = 0;
  long newton_steps = 0;
  unsigned caps_seen = kCapNone;   // every limit reached during the call
  unsigned last_solve = kCapNone;  // limit that ended the latest EQBRMA call
  bool halite_capped = false;      // the latest halite search reached its limit
  // Every solve is checked and, where it ends on a point that is not a
  // solution, solved again from the start values.
  bool check_each_solve = false;
  // Convergence limit of every solve (percent), EQBRMA's by default.
  double tol_percent = eqbrm_detail::kTolPercent;
  // Count in non_solutions the solves that end on a point failing EQBRMA_CHECK.
  bool count_non_solutions = false;
  int non_solutions = 0;
  // Work budget of the request, shared by its copies; none: no limit.
  EqbrmBudget* budget = nullptr;
};

// Whether the budget of the request has refused a step: every search then
// ends at once.
inline bool cut(const System& sys) {
  return sys.budget != nullptr && sys.budget->reached;
}

// The budget of a request within `limit`, which must outlive it.
EqbrmBudget budget_of(const WorkLimit& limit);

// Start values, activity coefficients 1, the equilibrium constants at T and P
// and the totals (carbon, no calcium).
void set_up(System& sys, double T, double P, double carbon_total);

// Whether every input is finite and non-negative.
bool defined_inputs(double T, double P, double mCO2, double mNaCl);

// Sets the molalities of sys below the reported zero to 0 and fills the
// result from it, status, failed_balance and resolved_after_check aside. Where the budget
// ended the request, caps is kCapWorkLimit or kCapCancelled alone. y_H2O is
// FRACTION_H2O's where a gas phase exists, unless gas_water is false (NaN:
// the caller takes it).
void fill_result(System& sys, double T, double P, double dissolved, int co2_iterations,
                 int halite_iterations, bool co2_capped, SpeciationResult& result,
                 bool gas_water = true);

// The check of a final point: EQBRMA_CHECK, and activity coefficients and
// water activity that are those of its molalities.
EqbrmBalance final_check(const System& sys);

// `balance`, or where there is none, whether a filled result holds more NaCl
// or CO2 in solution than was added.
EqbrmBalance with_loads(EqbrmBalance balance, const SpeciationResult& result, double mCO2,
                        double mNaCl);

// The name of a failed balance as SpeciationResult::failed_balance holds it.
const char* balance_name(EqbrmBalance balance);

// Status of a filled result whose final point fails `balance`.
SpeciationStatus result_status(const SpeciationResult& result, bool inputs_defined,
                               EqbrmBalance balance);

// solve_speciation() with the budget of a request that has already taken
// some of it (the fast path's fall-back).
SpeciationResult solve_speciation(double T, double P, double mCO2, double mNaCl,
                                  EqbrmBudget& budget);

}  // namespace brine::speciation_detail
