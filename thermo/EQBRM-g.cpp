#include "thermo/EQBRM-g.h"

#include <algorithm>
#include <cmath>

#include "thermo/ACTCF.h"
#include "thermo/elementary.h"

namespace brine {
namespace {

// Molalities from which a species counts as present (the driver's zero).
constexpr double kPresent = 1e-12;
// Tolerances of EQBRMA_CHECK. At a solution the mass balances close to
// rounding (carbon 1e-9 relative or better, calcium about 1e-13 mol/kg); a
// point where a step was clamped onto the floor misses them by 1e-4 relative
// of the carbon or 1e-3 mol/kg of calcium or more.
constexpr double kBalanceRel = 1e-6;
constexpr double kBalanceAbs = 1e-9;
constexpr double kChargeRel = 1e-6;
// Charge imbalance below the molality the driver reports as zero: in a brine
// without carbon the species held on the floor leave some 1e-13 mol/kg.
constexpr double kChargeAbs = 1e-12;
constexpr double kLogTol = 1e-6;

// log10 K - log10 Q of the reaction at position r, water entering reactions 1
// and 3 through AW.
double mass_action_residual(int r, const double* LOGK, const double* CONC, const double* GAMMA,
                            double AW) {
  double sum = 0.0;
  for (int s = 0; s < NSPEC; ++s) {
    const int nu = STOICH[colmajor(r, s)];
    if (nu != 0) sum += nu * (elem::log10(CONC[s]) + elem::log10(GAMMA[s]));
  }
  double F = LOGK[r] - sum;
  if (consumes_water(r)) F += elem::log10(AW);
  return F;
}

// Whether every species of the reaction at position r is present; a NaN molality counts as
// present, so that its residual shows.
bool all_present(int r, const double* CONC) {
  for (int s = 0; s < NSPEC; ++s)
    if (STOICH[colmajor(r, s)] != 0 && CONC[s] <= kPresent) return false;
  return true;
}

}  // namespace

void EQBRMA(int NSPEC, int NREAC, const int* STOICH, const double* TOTAL, const int* MBAL,
            const double* LOGK, const int* CHARGE, double* CONC, double* GAMMA, double& AW) {
  // The closure type fixes ACTCF at compile time: a direct call, no pointer.
  EQBRMA([](auto&&... a) { ACTCF(a...); }, NSPEC, NREAC, STOICH, TOTAL, MBAL, LOGK, CHARGE, CONC,
         GAMMA, AW);
}

EqbrmResiduals EQBRMA_RESIDUALS(const double* TOTAL, const double* LOGK, const double* CONC,
                                const double* GAMMA, double AW) {
  EqbrmResiduals res{};
  double net = 0.0, gross = 0.0;
  for (int s = 0; s < NSPEC; ++s) {
    net += CHARGE[s] * CONC[s];
    gross += std::abs(CHARGE[s]) * CONC[s];
  }
  res.charge = std::abs(net);
  res.charge_gross = gross;
  double* balance[NBAL - 1] = {&res.carbon, &res.calcium};
  for (int b = 0; b < NBAL - 1; ++b) {
    double sum = 0.0;
    for (int s = 0; s < NSPEC; ++s) sum += MBAL[colmajor(b, s)] * CONC[s];
    *balance[b] = std::abs(sum - TOTAL[b]);
  }
  // The largest residual of the reactions that count; NaN wins.
  const auto worst = [&](double& into, int r) {
    if (!all_present(r, CONC)) return;
    const double F = std::abs(mass_action_residual(r, LOGK, CONC, GAMMA, AW));
    if (std::isnan(F) || F > into) into = F;
  };
  for (int r = kReacHCO3.index(); r <= kReacCaCO3aq.index(); ++r) worst(res.mass_action, r);
  if (!(at(CONC, kSlotCalcite) <= kPresent)) worst(res.phase, kReacCalcite.index());
  if (!(at(CONC, kSlotCO2gas) <= kPresent)) worst(res.phase, kReacCO2gas.index());
  return res;
}

EqbrmBalance EQBRMA_CHECK(const double* TOTAL, const double* LOGK, const double* CONC,
                          const double* GAMMA, double AW) {
  const EqbrmResiduals res = EQBRMA_RESIDUALS(TOTAL, LOGK, CONC, GAMMA, AW);
  const auto within = [](double residual, double total) {
    return residual <= std::max(kBalanceRel * std::abs(total), kBalanceAbs);
  };
  if (!within(res.carbon, at(TOTAL, kBalCarbon))) return EqbrmBalance::kCarbon;
  if (!within(res.calcium, at(TOTAL, kBalCalcium))) return EqbrmBalance::kCalcium;
  if (!(res.charge <= std::max(kChargeRel * res.charge_gross, kChargeAbs)))
    return EqbrmBalance::kCharge;
  if (!(res.mass_action <= kLogTol)) return EqbrmBalance::kMassAction;
  if (!(res.phase <= kLogTol)) return EqbrmBalance::kPhase;
  return EqbrmBalance::kNone;
}

}  // namespace brine
