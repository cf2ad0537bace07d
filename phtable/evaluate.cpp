#include "phtable/evaluate.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "brinph/QUICKPH.h"
#include "carbph/QUICKPHC.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"

namespace brine::phtable {
namespace {

// Advertised ranges of the two models: T in K, P in bar. The speciation model
// starts at the saturation pressure of water.
constexpr double kEmpiricalTMin = 373.15;
constexpr double kEmpiricalTMax = 973.15;
constexpr double kEmpiricalPMax = 4000;
constexpr double kSpeciationTMin = 273.15;
constexpr double kSpeciationTMax = 523.15;
constexpr double kSpeciationPMax = 1000;

// Molality and activity-coefficient columns of the twelve species slots.
struct SlotColumns {
  int slot;
  Col conc;
  std::optional<Col> gamma;  // the phases have no activity coefficient
};
constexpr SlotColumns kSlotColumns[] = {
    {kSlotH, Col::mH_mol_kg, Col::gammaH},
    {kSlotOH, Col::mOH_mol_kg, Col::gammaOH},
    {kSlotHCO3, Col::mHCO3_mol_kg, Col::gammaHCO3},
    {kSlotCO3, Col::mCO3_mol_kg, Col::gammaCO3},
    {kSlotCO2aq, Col::mCO2aq_mol_kg, Col::gammaCO2aq},
    {kSlotCa, Col::mCa_mol_kg, Col::gammaCa},
    {kSlotCaHCO3, Col::mCaHCO3_mol_kg, Col::gammaCaHCO3},
    {kSlotCaCO3aq, Col::mCaCO3aq_mol_kg, Col::gammaCaCO3aq},
    {kSlotCalcite, Col::calcite_mol_kg, std::nullopt},
    {kSlotCO2gas, Col::CO2gas_mol_kg, std::nullopt},
    {kSlotNa, Col::mNa_mol_kg, Col::gammaNa},
    {kSlotCl, Col::mCl_mol_kg, Col::gammaCl},
};
static_assert(std::size(kSlotColumns) == kNumSpeciesSlots);

// Which searches or counters ended at their limits, as a '+'-joined list.
std::string cap_detail(unsigned caps) {
  constexpr std::pair<unsigned, std::string_view> kCaps[] = {
      {kCapHaliteSearch, "halite_search"},
      {kCapCO2Search, "co2_search"},
      {kCapNewtonSteps, "newton_steps"},
      {kCapActivityPasses, "activity_passes"},
  };
  std::string detail;
  for (const auto& [bit, name] : kCaps) {
    if ((caps & bit) == 0) continue;
    if (!detail.empty()) detail += '+';
    detail += name;
  }
  return detail;
}

std::string_view status_name(SpeciationStatus s) {
  switch (s) {
    case SpeciationStatus::kOk:
      return "ok";
    case SpeciationStatus::kPressureBelowSaturation:
      return "pressure_below_saturation";
    case SpeciationStatus::kIterationCap:
      return "iteration_cap";
    case SpeciationStatus::kNotConverged:
      return "not_converged";
    case SpeciationStatus::kUndefined:
      return "undefined";
  }
  return "undefined";
}

bool inputs_defined(const State& s) {
  for (const double x : {s.T_K, s.P_bar, s.mNaCl, s.mCO2}) {
    if (!std::isfinite(x) || x < 0) return false;
  }
  return true;
}

void set_water(Row& row, const QuickphWater& water, const QuickphConstants& K) {
  row.set(Col::rho_g_cm3, water.rho);
  row.set(Col::density_fallback, water.density_fallback ? 1 : 0);
  row.set(Col::logKw, K.logKw);
  row.set(Col::logKs, K.logKs);
  row.set(Col::logKa, K.logKa);
}

}  // namespace

Row evaluate_empirical(const State& s) {
  Row row;
  row.state = s;
  row.model = Model::empirical;
  row.in_range = s.T_K >= kEmpiricalTMin && s.T_K <= kEmpiricalTMax && s.P_bar > 0 &&
                 s.P_bar <= kEmpiricalPMax;
  if (s.mCO2 == 0) {
    const QuickphResult r = quickph_solve(s.T_K, s.P_bar, s.mNaCl);
    row.pH = r.pH;
    set_water(row, r.water, r.K);
  } else {
    const QuickphcResult r = quickphc_solve(s.T_K, s.P_bar, s.mCO2, s.mNaCl);
    row.pH = r.pH;
    set_water(row, r.water, r.B.K);
    row.set(Col::logK1, std::log10(r.B.K1));
    row.set(Col::logK2, std::log10(r.B.K2));
    row.set(Col::cubic_D_positive, r.D > 0 ? 1 : 0);
    row.set(Col::x1_mol_kg, r.x1);
    row.set(Col::x2_mol_kg, r.x2);
    row.set(Col::x3_mol_kg, r.x3);
  }
  row.status = std::isfinite(row.pH) && inputs_defined(s) ? "ok" : "undefined";
  return row;
}

Row evaluate_speciation(const State& s) {
  Row row;
  row.state = s;
  row.model = Model::speciation;
  row.in_range = s.T_K >= kSpeciationTMin && s.T_K <= kSpeciationTMax && s.P_bar >= CPSAT(s.T_K) &&
                 s.P_bar <= kSpeciationPMax;
  const SpeciationResult r = solve_speciation(s.T_K, s.P_bar, s.mCO2, s.mNaCl);
  row.status = status_name(r.status);
  row.detail = r.status == SpeciationStatus::kNotConverged ? r.failed_balance : cap_detail(r.caps);
  row.pH = r.pH;
  if (r.status == SpeciationStatus::kPressureBelowSaturation) return row;
  const double mH = r.conc[kSlotH];
  const double gammaH = r.gamma[kSlotH];
  row.set(Col::pH_activity, -std::log10(mH * gammaH));
  for (const SlotColumns& c : kSlotColumns) {
    row.set(c.conc, r.conc[c.slot]);
    if (c.gamma) row.set(*c.gamma, r.gamma[c.slot]);
  }
  row.set(Col::aw, r.AW);
  row.set(Col::NaCl_dissolved_mol_kg, r.mNaCl_dissolved);
  row.set(Col::CO2_dissolved_mol_kg, r.mCO2_dissolved);
  row.set(Col::CO2_gas_mol_kg, r.mCO2_gas);
  if (!std::isnan(r.y_H2O)) row.set(Col::yH2O_gas, r.y_H2O);
  row.set(Col::solver_calls, static_cast<double>(r.eqbrma_calls));
  row.set(Col::activity_passes, static_cast<double>(r.activity_passes));
  row.set(Col::newton_steps, static_cast<double>(r.newton_steps));
  return row;
}

}  // namespace brine::phtable
