#include "brineph/brineph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/chemical_system.h"
#include "thermo/derivatives.h"
#include "thermo/elementary.h"
#include "thermo/iapws95.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast.h"

#ifndef BRINEPH_VERSION
#error "BRINEPH_VERSION must be defined by the build"
#endif

namespace brineph {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Advertised ranges of the two models: T in K, P in bar. The speciation model
// starts at the saturation pressure of water.
constexpr double kEmpiricalTMin = 373.15;
constexpr double kEmpiricalTMax = 973.15;
constexpr double kEmpiricalPMax = 4000;
constexpr double kSpeciationTMin = 273.15;
constexpr double kSpeciationTMax = 523.15;
constexpr double kSpeciationPMax = 1000;

// The domain of IAPWS-95 on which both models rest: outside it nothing is
// computed, whatever the options.
constexpr double kWaterTMin = 273.15;
constexpr double kWaterTMax = 1273.15;
constexpr double kWaterPMax = 10000;

// Why a state is out_of_range where it is more than outside the advertised range.
constexpr std::string_view kOutsideWaterDomain = "outside_water_domain";
constexpr std::string_view kVapourDensity = "vapour_density";
constexpr std::string_view kNoSolubility = "no_solubility";

// Molar mass of NaCl, g/mol.
constexpr double kMolarMassNaCl = 58.443;

static_assert(std::string_view(kEmpiricalColumns[kEmpiricalFirstDerivative].name) == "dpH_dT_K" &&
              std::string_view(kSpeciationColumns[kSpeciationFirstDerivative].name) == "dpH_dT_K");

// A pH is a finite number or NaN: the logarithm of a molality that is 0 or
// infinite gives no pH.
double pH_or_nan(double pH) {
  return std::isfinite(pH) ? pH : kNaN;
}

bool saturated(const State& s) {
  return s.mCO2 == kCO2Saturated;
}

// Finite, not negative (a CO2-saturated mCO2 aside), and a temperature above
// 0 K (-0 is no temperature).
bool inputs_defined(const State& s) {
  for (const double x : {s.T_K, s.P_bar, s.mNaCl, saturated(s) ? 0.0 : s.mCO2}) {
    if (!std::isfinite(x) || x < 0) return false;
  }
  return s.T_K > 0;
}

bool inside_water_domain(const State& s) {
  return s.T_K >= kWaterTMin && s.T_K <= kWaterTMax && s.P_bar <= kWaterPMax;
}

bool empirical_in_range(const State& s) {
  return s.T_K >= kEmpiricalTMin && s.T_K <= kEmpiricalTMax && s.P_bar > 0 &&
         s.P_bar <= kEmpiricalPMax;
}

bool speciation_in_range(const State& s) {
  return s.T_K >= kSpeciationTMin && s.T_K <= kSpeciationTMax && s.P_bar >= brine::CPSAT(s.T_K) &&
         s.P_bar <= kSpeciationPMax;
}

// Appends text to a detail, '+'-separated; the detail holds every name the
// library writes, so nothing is cut.
void append_detail(char (&detail)[kDetailSize], std::string_view text) {
  std::size_t used = std::strlen(detail);
  if (used > 0 && used + 1 < kDetailSize) detail[used++] = '+';
  const std::size_t n = std::min(text.size(), kDetailSize - 1 - used);
  std::memcpy(detail + used, text.data(), n);
  detail[used + n] = '\0';
}

// Which searches or counters ended at their limits.
void set_cap_detail(char (&detail)[kDetailSize], unsigned caps) {
  constexpr std::pair<unsigned, std::string_view> kCaps[] = {
      {brine::kCapHaliteSearch, "halite_search"}, {brine::kCapCO2Search, "co2_search"},
      {brine::kCapNewtonSteps, "newton_steps"},   {brine::kCapActivityPasses, "activity_passes"},
      {brine::kCapWorkLimit, "work_limit"},       {brine::kCapCancelled, "cancelled"},
  };
  for (const auto& [bit, name] : kCaps) {
    if ((caps & bit) != 0) append_detail(detail, name);
  }
}

// The reasons of a derivative detail, '+'-separated.
void set_derivative_detail(char (&detail)[kDetailSize], unsigned bits) {
  constexpr std::pair<unsigned, std::string_view> kReasons[] = {
      {brine::kDerivBoundaryHalite, "boundary_halite"}, {brine::kDerivBoundaryGas, "boundary_gas"},
      {brine::kDerivNoResult, "no_result"},             {brine::kDerivSearchCap, "search_cap"},
      {brine::kDerivSingular, "singular"},              {brine::kDerivInfiniteNaCl, "infinite_dmNaCl"},
  };
  for (const auto& [bit, name] : kReasons) {
    if ((bits & bit) != 0) append_detail(detail, name);
  }
}

// The four derivatives of a quantity into the members of one row of columns
// (T, P, mNaCl, mCO2 in turn), from the table's column `first` on.
template <class Result, std::size_t N>
void set_row(Result& r, const Column<Result> (&columns)[N], std::size_t first,
             const brine::DerivativeRow& d) {
  for (std::size_t p = 0; p < d.size(); ++p) r.*columns[first + p].value = d[p];
}

// A result with every value NaN, status undefined.
template <class Result, std::size_t N>
Result blank_result(bool in_range, const Column<Result> (&columns)[N]) {
  Result r{};
  r.status = Status::undefined;
  r.in_range = in_range;
  r.status_detail[0] = '\0';
  r.derivative_detail[0] = '\0';
  for (const Column<Result>& c : columns) r.*c.value = kNaN;
  r.pH = kNaN;
  return r;
}

bool is_result(Status status) {
  return status == Status::ok || status == Status::iteration_cap;
}

// What a state without a result carries: every number NaN, but the IAPWS-95
// density of steam and of vapour-like water where the empirical model solved
// it (rho_g_cm3 and its density_fallback), and with Options::diagnose the
// failing point of a not_converged state.
template <class Result, std::size_t N>
Result without_numbers_unless_result(Result r, const Column<Result> (&columns)[N],
                                     const Options& options) {
  if (is_result(r.status) || (r.status == Status::not_converged && options.diagnose)) return r;
  const bool water_only =
      r.status == Status::pressure_below_saturation ||
      (r.status == Status::out_of_range && std::string_view(r.status_detail) == kVapourDensity);
  r.pH = kNaN;
  for (const Column<Result>& c : columns) {
    const std::string_view name = c.name;
    if (!(water_only && (name == "rho_g_cm3" || name == "density_fallback"))) r.*c.value = kNaN;
  }
  return r;
}

// An out_of_range result with its reason.
template <class Result>
Result out_of_range(Result r, std::string_view detail) {
  r.status = Status::out_of_range;
  r.in_range = false;
  append_detail(r.status_detail, detail);
  return r;
}

Empirical blank_empirical(const State& s) {
  return blank_result(empirical_in_range(s), kEmpiricalColumns);
}

Speciation blank_speciation(const State& s) {
  return blank_result(speciation_in_range(s), kSpeciationColumns);
}

void set_water(Empirical& r, const brine::QuickphWater& water) {
  r.rho_g_cm3 = water.rho;
  r.density_fallback = water.density_fallback ? 1 : 0;
}

void set_constants(Empirical& r, const brine::QuickphConstants& K) {
  r.logKw = K.logKw;
  r.logKs = K.logKs;
  r.logKa = K.logKa;
}

// The H2O-NaCl or H2O-NaCl-CO2 form of the empirical model from the solved
// water density.
void empirical_values(Empirical& r, const State& s, const brine::QuickphWater& water) {
  if (s.mCO2 == 0) {
    const brine::QuickphResult q = brine::quickph_solve(s.T_K, water, s.mNaCl);
    r.pH = pH_or_nan(q.pH);
    set_water(r, q.water);
    set_constants(r, q.K);
  } else {
    const brine::QuickphcResult q = brine::quickphc_solve(s.T_K, water, s.mCO2, s.mNaCl);
    r.pH = pH_or_nan(q.pH);
    set_water(r, q.water);
    set_constants(r, q.B.K);
    r.logK1 = brine::elem::log10(q.B.K1);
    r.logK2 = brine::elem::log10(q.B.K2);
    r.cubic_D_positive = q.D > 0 ? 1 : 0;
    r.x1_mol_kg = q.x1;
    r.x2_mol_kg = q.x2;
    r.x3_mol_kg = q.x3;
  }
}

// Molality and activity-coefficient members of the twelve species slots.
struct SlotMembers {
  brine::SpeciesSlot slot;
  double Speciation::*conc;
  double Speciation::*gamma;  // null for the two phases
};
constexpr SlotMembers kSlotMembers[] = {
    {brine::kSlotH, &Speciation::mH_mol_kg, &Speciation::gammaH},
    {brine::kSlotOH, &Speciation::mOH_mol_kg, &Speciation::gammaOH},
    {brine::kSlotHCO3, &Speciation::mHCO3_mol_kg, &Speciation::gammaHCO3},
    {brine::kSlotCO3, &Speciation::mCO3_mol_kg, &Speciation::gammaCO3},
    {brine::kSlotCO2aq, &Speciation::mCO2aq_mol_kg, &Speciation::gammaCO2aq},
    {brine::kSlotCa, &Speciation::mCa_mol_kg, &Speciation::gammaCa},
    {brine::kSlotCaHCO3, &Speciation::mCaHCO3_mol_kg, &Speciation::gammaCaHCO3},
    {brine::kSlotCaCO3aq, &Speciation::mCaCO3aq_mol_kg, &Speciation::gammaCaCO3aq},
    {brine::kSlotCalcite, &Speciation::calcite_mol_kg, nullptr},
    {brine::kSlotCO2gas, &Speciation::CO2gas_mol_kg, nullptr},
    {brine::kSlotNa, &Speciation::mNa_mol_kg, &Speciation::gammaNa},
    {brine::kSlotCl, &Speciation::mCl_mol_kg, &Speciation::gammaCl},
};
static_assert(std::size(kSlotMembers) == brine::kNumSpeciesSlots);

Status speciation_status(brine::SpeciationStatus s) {
  // Every status of the driver maps onto one of the library; one without a
  // case here is a compile-time warning (-Wswitch), an error in CI.
  switch (s) {
    case brine::SpeciationStatus::kOk:
      return Status::ok;
    case brine::SpeciationStatus::kPressureBelowSaturation:
      return Status::pressure_below_saturation;
    case brine::SpeciationStatus::kIterationCap:
      return Status::iteration_cap;
    case brine::SpeciationStatus::kNotConverged:
      return Status::not_converged;
    case brine::SpeciationStatus::kUndefined:
      return Status::undefined;
  }
  return Status::undefined;
}

// With Options::derivatives, the derivatives of a state: no_result where it
// has none (filled in later, after the rule for a state without a result).
void fill_empirical_derivatives(Empirical& r, const State& s, const brine::QuickphWater& water) {
  if (!is_result(r.status)) return;
  const brine::EmpiricalDerivatives d =
      brine::empirical_derivatives(s.T_K, s.P_bar, s.mCO2, s.mNaCl, water.rho, r.x1_mol_kg);
  set_row(r, kEmpiricalColumns, kEmpiricalFirstDerivative, d.pH);
  set_derivative_detail(r.derivative_detail, d.detail);
}

void fill_speciation_derivatives(Speciation& r, const State& s, const brine::SpeciationResult& result) {
  if (!is_result(r.status)) return;
  const brine::SpeciationDerivatives d =
      brine::speciation_derivatives(s.T_K, s.P_bar, s.mCO2, s.mNaCl, result);
  const std::size_t first = kSpeciationFirstDerivative;
  set_row(r, kSpeciationColumns, first, d.pH);
  set_row(r, kSpeciationColumns, first + 4, d.pH_activity);
  set_row(r, kSpeciationColumns, first + 8, d.CO2_dissolved);
  set_row(r, kSpeciationColumns, first + 12, d.NaCl_dissolved);
  set_derivative_detail(r.derivative_detail, d.detail);
}

// A saturated input has no derivative with respect to its CO2 load: an
// unlimited load does not change.
constexpr std::string_view kSaturatedInput = "saturated_input";

// The empirical model of a saturated input takes its dissolved CO2 S from the
// speciation model: the chain rule through S(T, P, mNaCl), whose derivatives
// and reasons come with the speciation result.
void saturated_empirical_derivatives(Empirical& r, const Speciation& sp) {
  if (!is_result(r.status)) return;
  const double dS[] = {sp.dCO2_dissolved_mol_kg_dT_K, sp.dCO2_dissolved_mol_kg_dP_bar,
                       sp.dCO2_dissolved_mol_kg_dmNaCl};
  double* const dpH[] = {&r.dpH_dT_K, &r.dpH_dP_bar, &r.dpH_dmNaCl};
  for (int i = 0; i < 3; ++i) *dpH[i] += r.dpH_dmCO2 * dS[i];
  r.dpH_dmCO2 = kNaN;
  // The speciation result's reasons: saturated_input, with any boundary.
  append_detail(r.derivative_detail, sp.derivative_detail);
}

// The speciation model of a saturated input: no derivative with respect to
// its load; those with respect to T, P and NaCl hold the gas phase.
void saturated_speciation_derivatives(Speciation& r) {
  if (!is_result(r.status)) return;
  for (double Speciation::*d :
       {&Speciation::dpH_dmCO2, &Speciation::dpH_activity_dmCO2,
        &Speciation::dCO2_dissolved_mol_kg_dmCO2, &Speciation::dNaCl_dissolved_mol_kg_dmCO2}) {
    r.*d = kNaN;
  }
  append_detail(r.derivative_detail, kSaturatedInput);
}

// A state without a result has no derivatives either.
template <class Result>
Result with_derivative_reason(Result r, const Options& options) {
  if (options.derivatives && !is_result(r.status)) {
    r.derivative_detail[0] = '\0';
    set_derivative_detail(r.derivative_detail, brine::kDerivNoResult);
  }
  return r;
}

// The empirical model's state as computed, before the rule for what a state
// without a result carries.
Empirical empirical_result(const State& state, const Options& options) {
  Empirical r = blank_empirical(state);
  if (!inputs_defined(state)) return r;  // undefined: not computed
  if (!inside_water_domain(state)) return out_of_range(r, kOutsideWaterDomain);
  const brine::QuickphWater water = brine::quickph_water(state.T_K, state.P_bar);
  // The model's constants are fitted to liquid and dense supercritical
  // water: for steam and vapour-like water only the density is given.
  if (water.vapour || water.vapour_like) {
    set_water(r, water);
    if (water.vapour_like) return out_of_range(r, kVapourDensity);
    r.status = Status::pressure_below_saturation;
    return r;
  }
  if (!r.in_range && !options.extrapolate) return out_of_range(r, "");
  State s = state;
  Speciation solubility_result;
  if (saturated(state)) {
    // The CO2 the speciation model dissolves at this state, from a result.
    Options solubility = options;
    solubility.extrapolate = false;
    solubility.diagnose = false;
    solubility_result = speciate(state, solubility);
    if (solubility_result.status != Status::ok) return out_of_range(r, kNoSolubility);
    s.mCO2 = solubility_result.CO2_dissolved_mol_kg;
  }
  empirical_values(r, s, water);
  r.status = std::isfinite(r.pH) ? Status::ok : Status::undefined;
  if (options.derivatives) {
    fill_empirical_derivatives(r, s, water);
    if (saturated(state)) saturated_empirical_derivatives(r, solubility_result);
  }
  return r;
}

// The speciation model's state as computed, before the rule for what a state
// without a result carries.
Speciation speciation_result(const State& state, const Options& options) {
  Speciation r = blank_speciation(state);
  if (!inputs_defined(state)) return r;  // undefined: not computed
  if (!inside_water_domain(state)) return out_of_range(r, kOutsideWaterDomain);
  // The driver's own steam check, P < CPSAT(T) (CPSAT taken beyond Tc too),
  // then vapour-like water above Tc, both made here so that a refused state
  // costs nothing (far outside the range the searches can take minutes). A
  // state in range is at or above CPSAT(T).
  if (!r.in_range && brine::CPSAT(state.T_K) > state.P_bar) {
    r.status = Status::pressure_below_saturation;
    return r;
  }
  if (state.T_K >= brine::kCriticalTemperature &&
      brine::quickph_water(state.T_K, state.P_bar).vapour_like) {
    return out_of_range(r, kVapourDensity);
  }
  if (!r.in_range && !options.extrapolate) return out_of_range(r, "");
  static_assert(kDefaultWorkLimit == brine::kDefaultWorkLimit);
  const brine::WorkLimit limit{options.work_limit, options.stop, options.stop_context};
  // A saturated state is a load of kCO2SaturatingLoad without its gas amount.
  const double mCO2 = saturated(state) ? kCO2SaturatingLoad : state.mCO2;
  const brine::SpeciationResult s =
      options.fast
          ? brine::solve_speciation_fast(state.T_K, state.P_bar, mCO2, state.mNaCl, nullptr, limit)
          : brine::solve_speciation(state.T_K, state.P_bar, mCO2, state.mNaCl, limit);
  r.status = speciation_status(s.status);
  if (s.status == brine::SpeciationStatus::kPressureBelowSaturation) return r;
  // A state ended by its work limit or stop hook names that, whatever its status.
  const bool ended = (s.caps & (brine::kCapWorkLimit | brine::kCapCancelled)) != 0;
  // Where the whole load dissolves, the search found no gas phase: no
  // solubility of the model.
  if (saturated(state) && is_result(r.status) && !ended && s.mCO2_dissolved == mCO2) {
    return out_of_range(r, kNoSolubility);
  }
  if (s.status == brine::SpeciationStatus::kNotConverged && !ended) {
    append_detail(r.status_detail, s.failed_balance);
  } else {
    set_cap_detail(r.status_detail, s.caps);
  }
  r.pH = pH_or_nan(s.pH);
  r.pH_activity =
      pH_or_nan(-brine::elem::log10(at(s.conc, brine::kSlotH) * at(s.gamma, brine::kSlotH)));
  for (const SlotMembers& m : kSlotMembers) {
    r.*m.conc = at(s.conc, m.slot);
    if (m.gamma != nullptr) r.*m.gamma = at(s.gamma, m.slot);
  }
  r.aw = s.AW;
  r.NaCl_dissolved_mol_kg = s.mNaCl_dissolved;
  r.CO2_dissolved_mol_kg = s.mCO2_dissolved;
  r.CO2_gas_mol_kg = s.mCO2_gas;
  r.yH2O_gas = s.y_H2O;
  r.solver_calls = static_cast<double>(s.eqbrma_calls);
  r.activity_passes = static_cast<double>(s.activity_passes);
  r.newton_steps = static_cast<double>(s.newton_steps);
  if (options.derivatives) {
    fill_speciation_derivatives(r, {state.T_K, state.P_bar, state.mNaCl, mCO2}, s);
  }
  if (saturated(state)) {
    r.CO2gas_mol_kg = r.CO2_gas_mol_kg = kNaN;
    if (options.derivatives) saturated_speciation_derivatives(r);
  }
  return r;
}

}  // namespace

const char* to_string(Status status) noexcept {
  switch (status) {
    case Status::ok:
      return "ok";
    case Status::out_of_range:
      return "out_of_range";
    case Status::pressure_below_saturation:
      return "pressure_below_saturation";
    case Status::iteration_cap:
      return "iteration_cap";
    case Status::not_converged:
      return "not_converged";
    case Status::undefined:
      return "undefined";
  }
  return "undefined";
}

const char* version() noexcept {
  return BRINEPH_VERSION;
}

bool suspect_molality(double molality) noexcept {
  return std::isfinite(molality) && molality > kSuspectMolality;
}

double mNaCl_from_wt_pct(double w) noexcept {
  if (!(w >= 0 && w < 100)) return kNaN;
  return 1000 * w / (kMolarMassNaCl * (100 - w));
}

double mNaCl_from_g_per_kg_water(double g) noexcept {
  return g / kMolarMassNaCl;
}

double mNaCl_from_ppm(double c) noexcept {
  if (!(c >= 0 && c < 1e6)) return kNaN;
  return 1000 * c / (kMolarMassNaCl * (1e6 - c));
}

double P_bar_from_MPa(double P_MPa) noexcept {
  return P_MPa * 10;
}

double P_bar_from_psia(double P_psia) noexcept {
  return P_psia * 0.0689475729316836;
}

double T_K_from_C(double T_C) noexcept {
  return T_C + 273.15;
}

double T_K_from_F(double T_F) noexcept {
  return (T_F - 32) * 5 / 9 + 273.15;
}

Empirical empirical(const State& state, const Options& options) {
  return with_derivative_reason(
      without_numbers_unless_result(empirical_result(state, options), kEmpiricalColumns, options),
      options);
}

Speciation speciate(const State& state, const Options& options) {
  return with_derivative_reason(
      without_numbers_unless_result(speciation_result(state, options), kSpeciationColumns, options),
      options);
}

}  // namespace brineph
