// Equilibrium Newton solver of the speciation model: molalities of the ten
// unknowns of the chemical system (chemical_system.h) from the charge balance,
// the mass balances and the mass-action equations, with activity coefficients
// held fixed during each Newton series and refreshed between series.
//
// Arrays are those of the chemical system, index 0 = slot 1: STOICH and MBAL
// column-major with leading dimension MAXDIM; TOTAL by balance slot; LOGK
// (base-10 logarithms) by reaction slot; CHARGE, CONC (mol/kg H2O) and GAMMA by
// species slot, MAXDIM entries each.
#pragma once

#include <cmath>
#include <cstdint>

#include "thermo/LINSOL.h"
#include "thermo/bits.h"
#include "thermo/chemical_system.h"
#include "thermo/elementary.h"

namespace brine {

// Which counter, if any, ended the last solve.
enum class EqbrmEnd {
  kConverged,  // molalities and activity coefficients settled
  kStepCap,    // the 100th Newton step of a pass was reached
  kPassCap,    // the 1000th activity pass was reached
  kWorkLimit,  // the work budget refused an activity pass or a Newton step
};

// Work allowed to every solve of one request, shared by them: the solver
// iterations (Newton steps and activity passes) still to be taken, and a
// hook asked before every one. Once it has refused an iteration it refuses
// every later one.
struct EqbrmBudget {
  long long left;
  bool (*stop)(void* context) = nullptr;  // true: take no further iteration
  void* stop_context = nullptr;
  bool reached = false;  // an iteration was refused: the budget is spent or stop said so
  bool stopped = false;  // stop said so

  // Whether n more iterations may be taken; asks the hook.
  bool allows(long long n) {
    if (reached) return false;
    if (stop != nullptr && stop(stop_context)) {
      stopped = reached = true;
    } else if (left < n) {
      reached = true;
    }
    return !reached;
  }
  void spend(long long n) { left -= n; }
  // Takes one iteration where it is allowed.
  bool take() {
    if (!allows(1)) return false;
    spend(1);
    return true;
  }
};

// Statistics of the last EQBRMA call of this thread.
struct EqbrmStats {
  int passes;  // activity-routine calls
  int steps;   // Newton steps (linear solves), all passes together
  EqbrmEnd end;
};
inline constinit thread_local EqbrmStats EQBRMA_STATS{};

// Solves the equilibrium with the activity routine `activity`, called as
// activity(MAXDIM, CONC, CHARGE, NSPEC, GAMMA, AW) at the start of every pass;
// it must set GAMMA slots 1-8 (and may set 11 and 12) to positive plain
// coefficients and AW > 0. Reads CONC slots 1-12 as the start point; writes
// CONC slots 1-10, GAMMA slots 1..NSPEC (1 at entry, then as the activity
// routine returns them) and AW. Reports nothing; see EQBRMA_STATS.
template <class Activity>
void EQBRMA(Activity&& activity, int NSPEC, int NREAC, const int* STOICH, const double* TOTAL,
            const int* MBAL, const double* LOGK, const int* CHARGE, double* CONC, double* GAMMA,
            double& AW);

// EQBRMA with the convergence limit tol_percent (percent change of every
// molality and activity coefficient) in place of 0.1f and, where budget is
// given, every activity pass and Newton step taken from it: one it refuses
// ends the solve at once (kWorkLimit).
template <class Activity>
void EQBRMA_TOL(Activity&& activity, double tol_percent, int NSPEC, int NREAC, const int* STOICH,
                const double* TOTAL, const int* MBAL, const double* LOGK, const int* CHARGE,
                double* CONC, double* GAMMA, double& AW, EqbrmBudget* budget = nullptr);

// EQBRMA with ACTCF as the activity routine.
void EQBRMA(int NSPEC, int NREAC, const int* STOICH, const double* TOTAL, const int* MBAL,
            const double* LOGK, const int* CHARGE, double* CONC, double* GAMMA, double& AW);

// Residuals of a solved point of the chemical system, from CONC slots 1-10,
// GAMMA and AW as EQBRMA left them and the TOTAL and LOGK it solved for.
struct EqbrmResiduals {
  double charge;        // |sum z m| (mol/kg)
  double charge_gross;  // sum |z| m (mol/kg)
  double carbon;        // |carbon species - carbon total| (mol/kg), the gas slot included
  double calcium;       // |calcium species - calcium total| (mol/kg), calcite included
  // Largest |log10 K - log10 Q| of reactions 1-5 whose species all exceed
  // 1e-12 mol/kg, and of the calcite and CO2-gas reactions where the phase
  // amount exceeds it.
  double mass_action;
  double phase;
};
EqbrmResiduals EQBRMA_RESIDUALS(const double* TOTAL, const double* LOGK, const double* CONC,
                                const double* GAMMA, double AW);

// The first balance a point fails, in the order of the enumeration.
enum class EqbrmBalance {
  kNone,
  kCarbon,         // beyond 1e-6 of the carbon total or 1e-9 mol/kg, whichever is larger
  kCalcium,        // beyond 1e-6 of the calcium total or 1e-9 mol/kg, whichever is larger
  kCharge,         // beyond 1e-6 of sum |z| m or 1e-12 mol/kg, whichever is larger
  kMassAction,     // beyond 1e-6 in log10
  kPhase,          // beyond 1e-6 in log10
  kActivity,       // (speciation driver) activity coefficients not those of the molalities
  kNaClDissolved,  // (speciation driver) more NaCl dissolved than was added
  kCO2Dissolved,   // (speciation driver) more CO2 dissolved than was added
};
// Whether a point is a solution; NaN residuals fail.
EqbrmBalance EQBRMA_CHECK(const double* TOTAL, const double* LOGK, const double* CONC,
                          const double* GAMMA, double AW);

namespace eqbrm_detail {

// Derivative factor of log10 in the Jacobian; single-precision literal, keeps
// its f.
inline constexpr double kLog10Factor = 0.43429f;
// Molalities between these bounds take the shared quotient in the Jacobian.
inline constexpr double kPlainMin = 1e-290;
inline constexpr double kPlainMax = 1e290;
// Floor for a molality a step makes zero or negative; marks a vanished phase.
inline constexpr double kFloor = 1e-14;
// Convergence limit in percent; single-precision literal, keeps its f.
inline constexpr double kTolPercent = 0.1f;
inline constexpr double kPercent = 100;
// Counter values that end the solve.
inline constexpr int kStepCap = 100;
inline constexpr int kPassCap = 1000;

// The phase handling works on the last two unknowns: the calcite and CO2-gas
// amounts, whose reactions (the last two) fill the last two equation rows.
inline constexpr int kSizeFull = kSlotCO2gas.number;           // both phases in the system
inline constexpr int kSizeNoGas = kSlotCO2gas.number - 1;      // CO2 gas removed
inline constexpr int kSizeNoPhases = kSlotCalcite.number - 1;  // both phases removed
static_assert(kSizeFull == NSPEC && kSlotCalcite.number == kSlotCO2gas.number - 1);
static_assert(NBAL + kReacCalcite.number == kSlotCalcite.number &&
              NBAL + kReacCO2gas.number == kSlotCO2gas.number);

// log10 by species slot, remembered for the last argument's bit pattern.
struct Log10Memo {
  std::uint64_t key[MAXDIM];
  double value[MAXDIM];
  bool valid[MAXDIM] = {};

  double log10(int s, double x) {
    const auto bits = bits_of(x);
    if (!valid[s] || key[s] != bits) {
      key[s] = bits;
      value[s] = elem::log10(x);
      valid[s] = true;
    }
    return value[s];
  }
};

// The working arrays of one EQBRMA call besides the caller's.
struct NewtonWork {
  double J[kTableSize];         // Jacobian; balance rows fixed for the call
  double A[kTableSize];         // copy of J handed to the linear solver
  double F[MAXDIM];             // residuals, target minus current value
  double delta[MAXDIM];         // Newton step
  double gamma_prev[MAXDIM];    // coefficients of the previous pass
  double log_gamma[MAXDIM];     // log10 GAMMA of the current pass
  double log_activity[MAXDIM];  // log10 CONC + log10 GAMMA of the current step
  double WORK[MAXDIM];
  int IPVT[MAXDIM];
  // Molalities of vanished species stay at the floor, and the coefficients of
  // the phases at 1, from one step or pass to the next: their logarithms are
  // kept by the bits of their argument.
  Log10Memo log_conc;
  Log10Memo log_gamma_memo;
  double DET;
  double COND;
  // The integer coefficients as the doubles every product converts them to.
  double stoich[kTableSize];
  double mbal[kTableSize];
  double charge[MAXDIM];
  // Species whose reaction coefficients are all 0, +-1 or +-2.
  bool small_column[MAXDIM];
};

// The coefficient tables as doubles, the species with small coefficients, and
// the balance rows of J (charge, then the mass balances), which no step
// changes.
inline void load_tables(NewtonWork& w, int NSPEC, int NREAC, int NB, const int* STOICH,
                        const int* MBAL, const int* CHARGE) {
  for (int s = 0; s < NSPEC; ++s) {
    w.charge[s] = CHARGE[s];
    for (int r = 0; r < NREAC; ++r) w.stoich[colmajor(r, s)] = STOICH[colmajor(r, s)];
    for (int b = 0; b < NB - 1; ++b) w.mbal[colmajor(b, s)] = MBAL[colmajor(b, s)];
  }
  for (int s = 0; s < NSPEC; ++s) {
    w.small_column[s] = true;
    for (int r = 0; r < NREAC; ++r) {
      const int n = STOICH[colmajor(r, s)];
      if (n < -2 || n > 2) w.small_column[s] = false;
    }
  }
  for (int s = 0; s < NSPEC; ++s) {
    w.J[colmajor(0, s)] = CHARGE[s];
    for (int b = 0; b < NB - 1; ++b) w.J[colmajor(b + 1, s)] = MBAL[colmajor(b, s)];
  }
}

// Reaction rows of J: d log10 CONC / d CONC, coefficients held fixed. Zero
// coefficients are divided as well: at a zero or NaN molality they give NaN,
// not 0.
inline void reaction_rows(NewtonWork& w, int NSPEC, int NREAC, int NB, const double* CONC) {
  for (int s = 0; s < NSPEC; ++s) {
    const double c = CONC[s];
    if (w.small_column[s] && c >= kPlainMin && c <= kPlainMax) {
      // One quotient per molality: for a normal positive c, n*f/c is exactly
      // n*(f/c) when n is 0, +-1 or +-2 (+0 for n = 0, a sign change or a
      // doubling otherwise, none of which rounds).
      const double q = kLog10Factor / c;
      for (int r = 0; r < NREAC; ++r) w.J[colmajor(NB + r, s)] = w.stoich[colmajor(r, s)] * q;
    } else {
      for (int r = 0; r < NREAC; ++r)
        w.J[colmajor(NB + r, s)] = w.stoich[colmajor(r, s)] * kLog10Factor / c;
    }
  }
}

// Residuals F: the charge balance, the mass balances, then the mass action of
// every reaction, water entering reactions 1 and 3 through log_aw.
inline void residuals(NewtonWork& w, int NSPEC, int NREAC, int NB, const double* TOTAL,
                      const double* LOGK, const double* CONC, double log_aw) {
  double sum = 0.0;
  for (int s = 0; s < NSPEC; ++s) sum += w.charge[s] * CONC[s];
  w.F[0] = -sum;
  for (int b = 0; b < NB - 1; ++b) {
    sum = 0.0;
    for (int s = 0; s < NSPEC; ++s) sum += w.mbal[colmajor(b, s)] * CONC[s];
    w.F[b + 1] = TOTAL[b] - sum;
  }
  for (int s = 0; s < NSPEC; ++s) w.log_activity[s] = w.log_conc.log10(s, CONC[s]) + w.log_gamma[s];
  for (int r = 0; r < NREAC; ++r) {
    sum = 0.0;
    for (int s = 0; s < NSPEC; ++s) sum += w.stoich[colmajor(r, s)] * w.log_activity[s];
    w.F[NB + r] = LOGK[r] - sum;
    if (consumes_water(r)) w.F[NB + r] += log_aw;
  }
}

// The Newton step delta from J and F. A vanished phase that the solution does
// not supersaturate leaves the system for this step: its row and column drop
// out and its step is 0.
inline void newton_step(NewtonWork& w, int NSPEC, const double* LOGK, const double* CONC,
                        const double* GAMMA) {
  constexpr int cal = kSlotCalcite.index();
  constexpr int gas = kSlotCO2gas.index();
  for (int j = 0; j < NSPEC; ++j)
    for (int i = 0; i < NSPEC; ++i) w.A[colmajor(i, j)] = w.J[colmajor(i, j)];

  const bool calcite_absent =
      CONC[cal] == kFloor &&
      at(LOGK, kReacCalcite) - elem::log10(at(CONC, kSlotCO3) * at(GAMMA, kSlotCO3) *
                                           at(CONC, kSlotCa) * at(GAMMA, kSlotCa)) >=
          0.0;
  const bool gas_absent =
      CONC[gas] == kFloor &&
      at(LOGK, kReacCO2gas) - elem::log10(at(CONC, kSlotCO2aq) * at(GAMMA, kSlotCO2aq)) >= 0.0;

  double* A = w.A;
  double* F = w.F;
  double* delta = w.delta;
  if (!calcite_absent && !gas_absent) {
    LINSOL(A, F, kSizeFull, MAXDIM, delta, w.DET, w.COND, w.WORK, w.IPVT);
  } else if (calcite_absent && !gas_absent) {
    // Move the gas row and column into the place of calcite's.
    for (int i = 0; i < kSizeNoPhases; ++i) {
      A[colmajor(i, cal)] = A[colmajor(i, gas)];
      A[colmajor(cal, i)] = A[colmajor(gas, i)];
    }
    A[colmajor(cal, cal)] = A[colmajor(gas, gas)];
    F[cal] = F[gas];
    LINSOL(A, F, kSizeNoGas, MAXDIM, delta, w.DET, w.COND, w.WORK, w.IPVT);
    delta[gas] = delta[cal];
    delta[cal] = 0.0;
  } else if (gas_absent && !calcite_absent) {
    LINSOL(A, F, kSizeNoGas, MAXDIM, delta, w.DET, w.COND, w.WORK, w.IPVT);
    delta[gas] = 0.0;
  } else {
    LINSOL(A, F, kSizeNoPhases, MAXDIM, delta, w.DET, w.COND, w.WORK, w.IPVT);
    delta[cal] = 0.0;
    delta[gas] = 0.0;
  }
}

// Takes the full step; a molality made zero or negative is set to the floor.
// Whether some molality changed by more than tol_percent.
inline bool take_step(const NewtonWork& w, double* CONC, double tol_percent) {
  bool changed = false;
  for (int s = 0; s < kSizeFull; ++s) {
    const double previous = CONC[s];
    CONC[s] = previous + w.delta[s];
    if (CONC[s] <= 0.0) CONC[s] = kFloor;
    if (std::fabs(CONC[s] - previous) / previous * kPercent > tol_percent) changed = true;
  }
  return changed;
}

// Whether some activity coefficient changed by more than tol_percent over the
// last pass.
inline bool coefficients_changed(const NewtonWork& w, int NSPEC, const double* GAMMA,
                                 double tol_percent) {
  bool changed = false;
  for (int s = 0; s < NSPEC; ++s) {
    if (std::fabs(GAMMA[s] - w.gamma_prev[s]) / w.gamma_prev[s] * kPercent > tol_percent)
      changed = true;
  }
  return changed;
}

}  // namespace eqbrm_detail

template <class Activity>
void EQBRMA(Activity&& activity, int NSPEC, int NREAC, const int* STOICH, const double* TOTAL,
            const int* MBAL, const double* LOGK, const int* CHARGE, double* CONC, double* GAMMA,
            double& AW) {
  EQBRMA_TOL(activity, eqbrm_detail::kTolPercent, NSPEC, NREAC, STOICH, TOTAL, MBAL, LOGK, CHARGE,
             CONC, GAMMA, AW);
}

// Activity passes until the coefficients settle, each a series of Newton
// steps until the molalities settle.
template <class Activity>
void EQBRMA_TOL(Activity&& activity, double tol_percent, int NSPEC, int NREAC, const int* STOICH,
                const double* TOTAL, const int* MBAL, const double* LOGK, const int* CHARGE,
                double* CONC, double* GAMMA, double& AW, EqbrmBudget* budget) {
  using namespace eqbrm_detail;
  const int NB = NSPEC - NREAC;
  NewtonWork w;
  load_tables(w, NSPEC, NREAC, NB, STOICH, MBAL, CHARGE);
  for (int s = 0; s < NSPEC; ++s) GAMMA[s] = 1.0;
  AW = 1.0;

  int pass = 1;
  int steps = 0;
  const auto finish = [&](EqbrmEnd end) { EQBRMA_STATS = {pass - 1, steps, end}; };

  for (;;) {
    // Activity pass.
    if (budget != nullptr && !budget->take()) return finish(EqbrmEnd::kWorkLimit);
    for (int s = 0; s < NSPEC; ++s) w.gamma_prev[s] = GAMMA[s];
    activity(MAXDIM, static_cast<const double*>(CONC), CHARGE, NSPEC, GAMMA, AW);
    ++pass;
    if (pass == kPassCap) return finish(EqbrmEnd::kPassCap);
    for (int s = 0; s < NSPEC; ++s) w.log_gamma[s] = w.log_gamma_memo.log10(s, GAMMA[s]);
    const double log_aw = elem::log10(AW);

    int step = 0;
    bool changed;
    do {
      // Newton step.
      ++step;
      if (step == kStepCap) return finish(EqbrmEnd::kStepCap);
      if (budget != nullptr && !budget->take()) return finish(EqbrmEnd::kWorkLimit);
      reaction_rows(w, NSPEC, NREAC, NB, CONC);
      residuals(w, NSPEC, NREAC, NB, TOTAL, LOGK, CONC, log_aw);
      newton_step(w, NSPEC, LOGK, CONC, GAMMA);
      ++steps;
      changed = take_step(w, CONC, tol_percent);
    } while (changed);

    if (!coefficients_changed(w, NSPEC, GAMMA, tol_percent)) return finish(EqbrmEnd::kConverged);
  }
}

}  // namespace brine
