#include "thermo/speciation.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "thermo/ACTCF.h"
#include "thermo/EQBRM-g.h"
#include "thermo/EQCONST.h"
#include "thermo/HKF_diss_carbonte_new.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C.h"
#include "thermo/YH2O_GAS.h"
#include "thermo/chemical_system.h"
#include "thermo/elementary.h"
#include "thermo/speciation_system.h"

namespace brine {
namespace speciation_detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZero = 1e-12;  // molalities below it are reported as 0

// log10 of the CO2 gas-to-solution constant. Where P - Psat with the
// single-precision Psat is not positive (P at the saturation pressure), the
// numerator of CKSCO2 is replaced by half a unit in the last place of that
// Psat, the size of its rounding residue, so that the constant stays finite.
double logK_CO2_gas(double T, double P) {
  double ksco2 = CKSCO2(T, P);
  if (!(ksco2 > 0)) {
    const float Psat = static_cast<float>(CPSAT(T));
    const double half_ulp =
        0.5 * (std::nextafter(Psat, std::numeric_limits<float>::infinity()) - Psat);
    ksco2 = CKSCO2(T, P, half_ulp);
  }
  return elem::log10(ksco2) + 1;
}

// The stop hook of a request, context its WorkLimit. The hook may run
// anything, another request on this thread included, so the record of this
// request's T and P is put back after it.
bool ask_stop(void* context) {
  const WorkLimit& limit = *static_cast<const WorkLimit*>(context);
  const TpState tp = TP_STATE;
  const bool stop = limit.stop(limit.stop_context);
  TP_STATE = tp;
  return stop;
}

}  // namespace

EqbrmBudget budget_of(const WorkLimit& limit) {
  EqbrmBudget budget{limit.iterations};
  if (limit.stop != nullptr) {
    budget.stop = ask_stop;
    budget.stop_context = const_cast<WorkLimit*>(&limit);  // read only
  }
  return budget;
}

void set_up(System& sys, double T, double P, double carbon_total) {
  for (int s = 0; s < NSPEC; ++s) sys.conc[s] = kConcStart[s];
  sys.gamma.fill(1);

  auto& logk = sys.logk;
  at(logk, kReacHCO3) = CLOGK1(T, P);
  at(logk, kReacCO3) = CLOGK2(T, P);
  at(logk, kReacWater) = CLOGKW(T, P);
  double K1, K2, K3, K4;
  DISS_CARBONATE(T, P, K1, K2, K3, K4);
  at(logk, kReacCaHCO3) = -elem::log10(K1);
  at(logk, kReacCaCO3aq) = -elem::log10(K2);
  at(logk, kReacCalcite) = -elem::log10(K3);
  at(logk, kReacCO2gas) = logK_CO2_gas(T, P);
  at(logk, kLogKHalite) = elem::log10(CKSNACL(T, P));

  at(sys.total, kBalCarbon) = carbon_total;
  at(sys.total, kBalCalcium) = 0;
}

bool defined_inputs(double T, double P, double mCO2, double mNaCl) {
  const auto defined = [](double x) { return std::isfinite(x) && x >= 0; };
  return defined(T) && defined(P) && defined(mCO2) && defined(mNaCl);
}

void fill_result(System& sys, double T, double P, double dissolved, int co2_iterations,
                 int halite_iterations, bool co2_capped, SpeciationResult& result,
                 bool gas_water) {
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    if (sys.conc[s] < kZero) sys.conc[s] = 0;
  }

  const double mH = at(sys.conc, kSlotH);
  result.pH = mH > 0 ? -elem::log10(mH) : kNaN;
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    result.conc[s] = sys.conc[s];
    result.gamma[s] = sys.gamma[s];
  }
  result.AW = sys.AW;
  result.mNaCl_dissolved = at(sys.conc, kSlotNa);
  result.mCO2_dissolved = dissolved;
  result.mCO2_gas = at(sys.conc, kSlotCO2gas);
  result.y_H2O = kNaN;
  if (result.mCO2_gas > 0 && gas_water) FRACTION_H2O(T, P, sys.AW, result.y_H2O);
  result.eqbrma_calls = sys.eqbrma_calls;
  result.activity_passes = sys.activity_passes;
  result.newton_steps = sys.newton_steps;
  result.co2_iterations = co2_iterations;
  result.halite_iterations = halite_iterations;
  result.caps = sys.last_solve | (sys.halite_capped ? kCapHaliteSearch : kCapNone) |
                (co2_capped ? kCapCO2Search : kCapNone);
  if (cut(sys)) result.caps = sys.budget->stopped ? kCapCancelled : kCapWorkLimit;
  result.caps_seen = sys.caps_seen | result.caps;
}

EqbrmBalance with_loads(EqbrmBalance balance, const SpeciationResult& result, double mCO2,
                        double mNaCl) {
  if (balance != EqbrmBalance::kNone) return balance;
  if (!(result.mNaCl_dissolved <= mNaCl)) return EqbrmBalance::kNaClDissolved;
  if (!(result.mCO2_dissolved <= mCO2)) return EqbrmBalance::kCO2Dissolved;
  return EqbrmBalance::kNone;
}

SpeciationStatus result_status(const SpeciationResult& result, bool inputs_defined,
                               EqbrmBalance balance) {
  if (!inputs_defined) return SpeciationStatus::kUndefined;
  // A request ended by its budget is a result only where the point reached
  // passes the check; a cancelled one never is.
  const bool finite = std::isfinite(result.pH);
  if (result.caps == kCapCancelled ||
      (result.caps == kCapWorkLimit && !(finite && balance == EqbrmBalance::kNone)))
    return SpeciationStatus::kNotConverged;
  if (!finite) return SpeciationStatus::kUndefined;
  if (balance != EqbrmBalance::kNone) return SpeciationStatus::kNotConverged;
  if (result.caps != kCapNone) return SpeciationStatus::kIterationCap;
  return SpeciationStatus::kOk;
}

namespace {

// One EQBRMA call on the system, with the equilibrium constants LOGK and the
// system's convergence limit, ACTCF as the activity routine.
void run_eqbrma(System& sys, const double* LOGK) {
  EQBRMA_TOL([](auto&&... a) { ACTCF(a...); }, sys.tol_percent, NSPEC, NREAC, STOICH.data(),
             sys.total.data(), MBAL.data(), LOGK, CHARGE.data(), sys.conc.data(), sys.gamma.data(),
             sys.AW, sys.budget);
  const EqbrmStats& stats = EQBRMA_STATS;
  ++sys.eqbrma_calls;
  sys.activity_passes += stats.passes;
  sys.newton_steps += stats.steps;
  sys.last_solve = stats.end == EqbrmEnd::kStepCap   ? kCapNewtonSteps
                   : stats.end == EqbrmEnd::kPassCap ? kCapActivityPasses
                                                     : kCapNone;
  sys.caps_seen |= sys.last_solve;
}

// Relative gap between the activity coefficients (and water activity) a
// point holds and those its molalities give: below 1e-4 at a solution; 0.1
// and more where the last Newton loop of a solve moved the molalities far
// from those of its last activity pass, so that mass action holds at stale
// coefficients.
constexpr double kActivityRel = 1e-2;

}  // namespace

EqbrmBalance final_check(const System& sys) {
  const EqbrmBalance b =
      EQBRMA_CHECK(sys.total.data(), sys.logk.data(), sys.conc.data(), sys.gamma.data(), sys.AW);
  if (b != EqbrmBalance::kNone) return b;
  std::array<double, MAXDIM> gamma = sys.gamma;
  double aw = sys.AW;
  ACTCF(MAXDIM, sys.conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
  const auto apart = [](double a, double b) {
    return !(std::abs(a - b) <= kActivityRel * std::abs(b));
  };
  if (apart(aw, sys.AW)) return EqbrmBalance::kActivity;
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    if (s == kSlotCalcite.index() || s == kSlotCO2gas.index() || !(sys.conc[s] > 1e-12)) continue;
    if (apart(gamma[s], sys.gamma[s])) return EqbrmBalance::kActivity;
  }
  return EqbrmBalance::kNone;
}

namespace {

// What a solve leaves of a point: its molalities, coefficients, water
// activity and end.
struct Saved {
  std::array<double, MAXDIM> conc, gamma;
  double AW;
  unsigned last_solve;
};

Saved save(const System& sys) {
  return Saved{sys.conc, sys.gamma, sys.AW, sys.last_solve};
}

void restore(System& sys, const Saved& saved) {
  sys.conc = saved.conc;
  sys.gamma = saved.gamma;
  sys.AW = saved.AW;
  sys.last_solve = saved.last_solve;
}

// A phase reaction constant that keeps a phase on the floor out of the
// system: no solution supersaturates it.
constexpr double kPhaseOut = 1e30;

// The two phases: species slot and reaction slot.
constexpr std::pair<SpeciesSlot, ReactionSlot> kPhases[] = {{kSlotCalcite, kReacCalcite},
                                                            {kSlotCO2gas, kReacCO2gas}};

// A checked solve stands where it ends on a solution by the solver's own
// convergence rule.
bool stands(const System& sys) {
  return sys.last_solve == kCapNone && final_check(sys) == EqbrmBalance::kNone;
}

// One solve. Where every solve is checked and this one did not end on a
// solution, it solves again. The usual cause is a phase on the floor that its
// saturation test keeps in the system while every Newton step drives its
// amount below zero: the floor then holds the phase reaction and breaks the
// mass balance (CO2(aq) above what the carbon total allows, calcium species
// without calcium). So the solve starts again from the start values with the
// phases on the floor taken out, and, if that does not stand, from the plain
// start values. The first attempt that stands is kept; failing that, the
// first that is a solution although it ended on a counter; failing that, the
// last.
void solve(System& sys) {
  run_eqbrma(sys, sys.logk.data());
  if (!sys.check_each_solve || cut(sys) || stands(sys)) return;

  std::array<double, MAXDIM> logk_out = sys.logk;
  bool any_out = false;
  for (const auto& [slot, reac] : kPhases) {
    if (at(sys.conc, slot) != eqbrm_detail::kFloor) continue;
    at(logk_out, reac) = kPhaseOut;
    any_out = true;
  }
  std::optional<Saved> solution;
  if (final_check(sys) == EqbrmBalance::kNone) solution = save(sys);

  for (const bool out : {true, false}) {
    if (out && !any_out) continue;
    for (int s = 0; s < NSPEC; ++s) sys.conc[s] = kConcStart[s];
    if (out) {
      for (const auto& [slot, reac] : kPhases)
        if (at(logk_out, reac) == kPhaseOut) at(sys.conc, slot) = eqbrm_detail::kFloor;
    }
    run_eqbrma(sys, out ? logk_out.data() : sys.logk.data());
    if (cut(sys) || stands(sys)) return;
    if (!solution && final_check(sys) == EqbrmBalance::kNone) solution = save(sys);
  }
  if (solution) restore(sys, *solution);
}

// Set the Na+ and Cl- molality to m and solve; returns log10 of the ion
// activity product of halite.
double solve_with_salt(System& sys, double m) {
  at(sys.conc, kSlotNa) = m;
  at(sys.conc, kSlotCl) = m;
  solve(sys);
  if (sys.count_non_solutions && EQBRMA_CHECK(sys.total.data(), sys.logk.data(), sys.conc.data(),
                                              sys.gamma.data(), sys.AW) != EqbrmBalance::kNone)
    ++sys.non_solutions;
  return elem::log10(at(sys.conc, kSlotNa) * at(sys.gamma, kSlotNa) * at(sys.conc, kSlotCl) *
                     at(sys.gamma, kSlotCl));
}

// Halite stage: a direct solve with all of mNaCl dissolved and, where the
// brine is saturated (or mNaCl reaches the threshold), a search on the
// dissolved NaCl whose bounds move halfway towards the midpoint. Returns the
// iterations of the search. The search's tolerance lets it end a little
// above the NaCl added where that lies just above saturation; the direct
// solve, saturated within the same tolerance, then stands instead: all of
// the NaCl dissolves.
int halite_stage(System& sys, double mNaCl) {
  sys.halite_capped = false;
  const double logK_halite = at(sys.logk, kLogKHalite);
  const auto saturated = [&](double IAP) {
    return std::abs(logK_halite - IAP) / logK_halite <= kRelTol;
  };
  std::optional<Saved> direct;
  // Only an amount of at least the threshold skips the direct solve; one that
  // is not a number takes it.
  if (!(mNaCl >= kHaliteThreshold)) {
    const double IAP = solve_with_salt(sys, mNaCl);
    if (cut(sys) || mNaCl < kMinNaCl || IAP <= logK_halite) return 0;
    if (saturated(IAP)) direct = save(sys);
  }
  int counter = 0;
  const auto end = [&] {
    if (direct && at(sys.conc, kSlotNa) > mNaCl) {
      restore(sys, *direct);
      sys.halite_capped = false;
    }
    return counter;
  };
  double lower = kHaliteLower;
  double upper = kHaliteUpper;
  while (true) {
    const double mid = (lower + upper) / 2;
    ++counter;
    const double IAP = solve_with_salt(sys, mid);
    if (cut(sys)) return counter;
    if (saturated(IAP)) return end();
    if (logK_halite - IAP > 0) {
      lower = (mid + lower) / 2;
    } else {
      upper = (mid + upper) / 2;
    }
    if (counter > kSearchCap) {
      sys.halite_capped = true;
      sys.caps_seen |= kCapHaliteSearch;
      return end();
    }
  }
}

}  // namespace

const char* balance_name(EqbrmBalance b) {
  switch (b) {
    case EqbrmBalance::kNone:
      return "";
    case EqbrmBalance::kCarbon:
      return "carbon_balance";
    case EqbrmBalance::kCalcium:
      return "calcium_balance";
    case EqbrmBalance::kCharge:
      return "charge_balance";
    case EqbrmBalance::kMassAction:
      return "mass_action";
    case EqbrmBalance::kPhase:
      return "phase_equilibrium";
    case EqbrmBalance::kActivity:
      return "activity_coefficients";
    case EqbrmBalance::kNaClDissolved:
      return "nacl_dissolved";
    case EqbrmBalance::kCO2Dissolved:
      return "co2_dissolved";
  }
  return "";
}

namespace {

// The searches of one request over the system `sys` (constants, totals and
// start values set); fills the result but its status and returns the check
// of the final point.
EqbrmBalance run_searches(System& sys, double T, double P, double mCO2, double mNaCl,
                          SpeciationResult& result) {
  const double mCaCO3 = 0;
  // CO2 search on the dissolved CO2, bounds moving halfway towards the
  // midpoint; every iteration repeats the whole halite stage.
  int counter = 0;
  bool co2_capped = false;
  double dissolved = 0;
  double lower = kCO2Lower;
  double upper = kCO2Upper;
  int halite_iterations = 0;
  // What the last solve held in its gas slot and as its carbon total, before
  // the search replaces them.
  double solved_gas;
  double solved_carbon;
  // The first iteration, with all of mCO2 in solution, where the search goes
  // on: its point, its halite stage and its solubility S.
  struct First {
    Saved point;
    bool halite_capped;
    int halite_iterations;
    double S;
  };
  std::optional<First> first;
  while (true) {
    halite_iterations = halite_stage(sys, mNaCl);
    solved_gas = at(sys.conc, kSlotCO2gas);
    solved_carbon = at(sys.total, kBalCarbon);
    if (cut(sys)) {
      // The point reached stands: that of this iteration's carbon total.
      if (counter == 0) {
        dissolved = mCO2;
      } else {
        at(sys.conc, kSlotCO2gas) = mCO2 - dissolved;
      }
      break;
    }
    const double mCa =
        at(sys.conc, kSlotCa) + at(sys.conc, kSlotCaHCO3) + at(sys.conc, kSlotCaCO3aq);
    double S;
    SOLU_CO2(T, P, at(sys.conc, kSlotNa), mCa, S);
    // At the saturation pressure S can come out 0 or slightly negative: then
    // no CO2 dissolves.
    if (S <= 0) S = 0;
    if (counter == 0 && mCO2 <= S) {
      dissolved = mCO2;
      break;
    }
    if (counter == 0) first = First{save(sys), sys.halite_capped, halite_iterations, S};
    if (S == 0 || std::abs(dissolved - S) / S <= kRelTol) {
      at(sys.conc, kSlotCO2gas) = mCO2 - dissolved;
      break;
    }
    dissolved = (lower + upper) / 2;
    at(sys.total, kBalCarbon) = mCaCO3 + dissolved;
    if (dissolved - S < 0) {
      lower = (dissolved + lower) / 2;
    } else {
      upper = (dissolved + upper) / 2;
    }
    ++counter;
    if (counter > kSearchCap) {
      at(sys.conc, kSlotCO2gas) = mCO2 - dissolved;
      co2_capped = true;
      sys.caps_seen |= kCapCO2Search;
      break;
    }
  }
  // The search's tolerance lets it end a little above the CO2 added where
  // that lies just above the solubility; the first iteration, within the
  // same tolerance of its solubility, then stands instead: all of the CO2
  // dissolves.
  if (!cut(sys) && first && dissolved > mCO2 && std::abs(mCO2 - first->S) / first->S <= kRelTol) {
    restore(sys, first->point);
    sys.halite_capped = first->halite_capped;
    at(sys.total, kBalCarbon) = mCaCO3 + mCO2;
    halite_iterations = first->halite_iterations;
    solved_gas = at(sys.conc, kSlotCO2gas);
    solved_carbon = at(sys.total, kBalCarbon);
    dissolved = mCO2;
    co2_capped = false;
  }

  // The final point as the last solve left it.
  System last = sys;
  at(last.conc, kSlotCO2gas) = solved_gas;
  at(last.total, kBalCarbon) = solved_carbon;
  const EqbrmBalance balance = final_check(last);

  fill_result(sys, T, P, dissolved, counter, halite_iterations, co2_capped, result);
  result.solver_gas_phase = solved_gas > kZero;
  return with_loads(balance, result, mCO2, mNaCl);
}

}  // namespace

SpeciationResult solve_speciation(double T, double P, double mCO2, double mNaCl,
                                  EqbrmBudget& budget) {
  TP_STATE.T = T;
  TP_STATE.P = P;
  const double mCaCO3 = 0;

  SpeciationResult result{};
  result.failed_balance = "";
  if (CPSAT(T) > P) {
    result.status = SpeciationStatus::kPressureBelowSaturation;
    result.pH = result.AW = kNaN;
    result.mNaCl_dissolved = result.mCO2_dissolved = result.mCO2_gas = result.y_H2O = kNaN;
    result.conc.fill(kNaN);
    result.gamma.fill(kNaN);
    return result;
  }

  System start;
  set_up(start, T, P, mCO2 + mCaCO3);
  start.budget = &budget;
  const bool inputs_defined = defined_inputs(T, P, mCO2, mNaCl);

  // The request as the reference solver runs it; only where its final point
  // is not a solution, the whole request again with every solve checked. The
  // counts of work add up over both runs. A point reached at the work limit
  // is final.
  System sys = start;
  EqbrmBalance balance = run_searches(sys, T, P, mCO2, mNaCl, result);
  if (balance != EqbrmBalance::kNone && inputs_defined && !budget.reached) {
    const SpeciationResult first = result;
    System redo = start;
    redo.check_each_solve = true;
    balance = run_searches(redo, T, P, mCO2, mNaCl, result);
    result.eqbrma_calls += first.eqbrma_calls;
    result.activity_passes += first.activity_passes;
    result.newton_steps += first.newton_steps;
    result.caps_seen |= first.caps_seen;
    result.resolved_after_check = true;
  }
  result.failed_balance = balance_name(balance);
  result.status = result_status(result, inputs_defined, balance);
  return result;
}

}  // namespace speciation_detail

using namespace speciation_detail;

SpeciationResult solve_speciation(double T, double P, double mCO2, double mNaCl,
                                  const WorkLimit& limit) {
  EqbrmBudget budget = budget_of(limit);
  return speciation_detail::solve_speciation(T, P, mCO2, mNaCl, budget);
}

SpeciationResult solve_speciation_converged(double T, double P, double mCO2, double mNaCl,
                                            double tol_percent, int* non_solutions) {
  TP_STATE.T = T;
  TP_STATE.P = P;
  if (CPSAT(T) > P) return solve_speciation(T, P, mCO2, mNaCl);
  System sys;
  set_up(sys, T, P, mCO2);
  sys.tol_percent = tol_percent;
  sys.count_non_solutions = non_solutions != nullptr;
  SpeciationResult result{};
  const EqbrmBalance balance = run_searches(sys, T, P, mCO2, mNaCl, result);
  if (non_solutions) *non_solutions = sys.non_solutions;
  result.failed_balance = balance_name(balance);
  result.status = result_status(result, defined_inputs(T, P, mCO2, mNaCl), balance);
  return result;
}

SpeciationStatus SPECIES_10(double T, double P, double mCO2, double mNaCl, double& pH, double& mH,
                            double& gammaH) {
  const SpeciationResult r = solve_speciation(T, P, mCO2, mNaCl);
  if (r.status == SpeciationStatus::kPressureBelowSaturation) return r.status;
  pH = r.pH;
  mH = at(r.conc, kSlotH);
  gammaH = at(r.gamma, kSlotH);
  return r.status;
}

SpeciationStatus SPECIES_10(double T, double P, double mNaCl, double& pH, double& mH,
                            double& gammaH) {
  return SPECIES_10(T, P, 0.0, mNaCl, pH, mH, gammaH);
}

}  // namespace brine
