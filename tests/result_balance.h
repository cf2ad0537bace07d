// The balances a user can check from a speciation result, shared by the
// speciation tests: an oracle of its own, built from the reported molalities
// (those below 1e-12 reported as 0), activity coefficients and dissolved
// amounts, not from the solver's check.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "thermo/ACTCF.h"
#include "thermo/EQCONST.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"

namespace brine {

// What a final result fails of the charge, carbon, calcium (none is added)
// and NaCl balances and the mass action of water, CO2(aq)/HCO3- and
// HCO3-/CO3-- where their species are present; empty where it balances.
inline std::string unbalanced(const SpeciationResult& r, double T, double P) {
  const auto& m = r.conc;
  std::ostringstream why;
  double net = 0, gross = 0;
  for (int s = 0; s < NSPEC; ++s) {
    net += CHARGE[s] * m[s];
    gross += std::abs(CHARGE[s]) * m[s];
  }
  if (!(std::abs(net) <= 1e-6 * gross)) why << "charge " << net << " of " << gross << "; ";
  const double carbon = at(m, kSlotHCO3) + at(m, kSlotCO3) + at(m, kSlotCO2aq) +
                        at(m, kSlotCaHCO3) + at(m, kSlotCaCO3aq) + at(m, kSlotCalcite);
  const double dissolved = r.mCO2_dissolved;
  if (!(std::abs(carbon - dissolved) <= std::max(1e-6 * dissolved, 1e-7)))
    why << "carbon " << carbon << " for " << dissolved << " dissolved; ";
  const double calcium =
      at(m, kSlotCa) + at(m, kSlotCaHCO3) + at(m, kSlotCaCO3aq) + at(m, kSlotCalcite);
  if (!(calcium < 1e-10)) why << "calcium " << calcium << "; ";
  if (!(at(m, kSlotNa) == r.mNaCl_dissolved && at(m, kSlotCl) == r.mNaCl_dissolved))
    why << "Na+ " << at(m, kSlotNa) << ", Cl- " << at(m, kSlotCl) << "; ";
  // Mass action where every species of the reaction is present.
  const auto log_a = [&](SpeciesSlot s) { return std::log10(at(m, s) * at(r.gamma, s)); };
  const double log_aw = std::log10(r.AW);
  struct Reaction {
    const char* name;
    double logK;
    std::array<SpeciesSlot, 3> slots;  // products, products, reactant
    bool water;
  };
  const Reaction reactions[] = {
      {"CO2(aq)/HCO3-", CLOGK1(T, P), {kSlotH, kSlotHCO3, kSlotCO2aq}, true},
      {"HCO3-/CO3--", CLOGK2(T, P), {kSlotH, kSlotCO3, kSlotHCO3}, false},
  };
  for (const Reaction& x : reactions) {
    if (!(at(m, x.slots[0]) > 0 && at(m, x.slots[1]) > 0 && at(m, x.slots[2]) > 0)) continue;
    const double F = x.logK - (log_a(x.slots[0]) + log_a(x.slots[1]) - log_a(x.slots[2])) +
                     (x.water ? log_aw : 0);
    if (!(std::abs(F) <= 1e-6)) why << x.name << " off by " << F << "; ";
  }
  if (at(m, kSlotH) > 0 && at(m, kSlotOH) > 0) {
    const double F = CLOGKW(T, P) - (log_a(kSlotH) + log_a(kSlotOH)) + log_aw;
    if (!(std::abs(F) <= 1e-6)) why << "water off by " << F << "; ";
  }
  return why.str();
}

// Where the activity coefficients or the water activity of a result are
// further than rel (relative) from those its molalities give: mass action can
// hold at coefficients left from an earlier pass of the solver. Empty where
// they agree. Sets this thread's T and P record for the activity model.
inline std::string stale_activity(const SpeciationResult& r, double T, double P, double rel) {
  std::array<double, MAXDIM> conc{}, gamma;
  gamma.fill(1);
  for (int s = 0; s < kNumSpeciesSlots; ++s) conc[s] = r.conc[s] > 0 ? r.conc[s] : 1e-14;
  double aw = 1;
  TP_STATE.T = T;
  TP_STATE.P = P;
  ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
  const auto apart = [&](double a, double b) { return !(std::abs(a - b) <= rel * std::abs(b)); };
  std::ostringstream why;
  if (apart(aw, r.AW)) why << "water activity " << r.AW << " for " << aw << "; ";
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    if (s != kSlotCalcite.index() && s != kSlotCO2gas.index() && r.conc[s] > 0 &&
        apart(gamma[s], r.gamma[s]))
      why << "activity coefficient of slot " << s << " " << r.gamma[s] << " for " << gamma[s]
          << "; ";
  }
  return why.str();
}

}  // namespace brine
