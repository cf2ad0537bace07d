// What every result of the public API must satisfy, whatever the state: a
// known status that agrees with the inputs, the advertised range, the water
// domain and extrapolate; a pH that is finite or NaN; no numbers in a state
// that is no result (but the empirical density of steam and vapour-like
// water); flags and counts that are whole numbers; the speciation counters
// within the iteration caps and the work limit. Shared by the extreme-states
// test and the API fuzz target.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "brineph/brineph.h"

namespace brine::api_checks {

inline bool defined_input(double x) {
  return std::isfinite(x) && x >= 0;
}

inline bool saturated(const brineph::State& s) {
  return s.mCO2 == brineph::kCO2Saturated;
}

inline bool defined_state(const brineph::State& s) {
  return defined_input(s.T_K) && s.T_K > 0 && defined_input(s.P_bar) && defined_input(s.mNaCl) &&
         (defined_input(s.mCO2) || saturated(s));
}

// The domain of IAPWS-95 the models rest on.
inline bool inside_water_domain(const brineph::State& s) {
  return s.T_K >= 273.15 && s.T_K <= 1273.15 && s.P_bar <= 10000;
}

// A flag or a count: a whole number of at least 0, or NaN where not computed.
inline bool whole_or_nan(double x) {
  return std::isnan(x) || (std::isfinite(x) && x >= 0 && x == std::floor(x));
}

// A request runs the searches once, and once more with every solve checked
// where its final point is no solution: at most 101 CO2 iterations of up to
// 102 solves each time, a checked solve up to three solver calls.
// Each call is at most 999 activity passes of at most 99 Newton steps.
inline constexpr double kMaxSolverCalls = 101.0 * 102 * (1 + 3);
inline constexpr double kMaxActivityPasses = 999;
inline constexpr double kMaxNewtonSteps = 99;

// The first property `r` breaks, or empty.
template <class Result>
std::string check_common(const Result& r, const brineph::State& s,
                         const brineph::Options& options) {
  using brineph::Status;
  if (r.status < Status::ok || r.status > Status::undefined) return "unknown status";
  const char* name = brineph::to_string(r.status);
  if (name == nullptr || name[0] == '\0') return "status without a name";
  if (std::memchr(r.status_detail, '\0', brineph::kDetailSize) == nullptr) {
    return "status_detail not terminated";
  }
  // A result without a limit or failing balance has no detail; one with
  // either names it.
  const bool detail = r.status_detail[0] != '\0';
  if (r.status == Status::ok && detail) return "ok with a status_detail";
  if ((r.status == Status::iteration_cap || r.status == Status::not_converged) && !detail) {
    return std::string(name) + " without a status_detail";
  }
  if (!std::isfinite(r.pH) && !std::isnan(r.pH)) return "infinite pH";
  if (!defined_state(s) && r.status != Status::undefined) {
    return "a non-finite or negative input, or T <= 0, is not undefined";
  }
  const std::string_view detail_text = r.status_detail;
  if (defined_state(s) && !inside_water_domain(s) &&
      (r.status != Status::out_of_range || detail_text != "outside_water_domain")) {
    return std::string(name) + " outside the water domain";
  }
  if ((detail_text == "outside_water_domain" || detail_text == "vapour_density" ||
       detail_text == "no_solubility") &&
      (r.status != Status::out_of_range || r.in_range)) {
    return std::string(name) + " with status_detail " + r.status_detail;
  }
  if (detail_text == "no_solubility" && !saturated(s)) return "no_solubility without saturation";
  if ((r.status == Status::ok || r.status == Status::iteration_cap) && !std::isfinite(r.pH)) {
    return std::string(name) + " without a finite pH";
  }
  if (r.status == Status::ok && !r.in_range && !options.extrapolate) {
    return "ok out of range without extrapolate";
  }
  if (!r.in_range && !options.extrapolate && r.status != Status::out_of_range &&
      r.status != Status::undefined && r.status != Status::pressure_below_saturation) {
    return std::string(name) + " out of range without extrapolate";
  }
  return {};
}

// A state that is no result has every number NaN, but the empirical
// model's density of steam and vapour-like water and, with diagnose, the
// failing point of a not_converged state.
template <class Result, std::size_t N>
std::string check_numbers(const Result& r, const brineph::Column<Result> (&columns)[N],
                          const brineph::Options& options) {
  using brineph::Status;
  if (r.status == Status::ok || r.status == Status::iteration_cap) return {};
  if (r.status == Status::not_converged && options.diagnose) return {};
  const std::string_view detail = r.status_detail;
  const bool water = r.status == Status::pressure_below_saturation ||
                     (r.status == Status::out_of_range && detail == "vapour_density");
  if (!std::isnan(r.pH)) return std::string(brineph::to_string(r.status)) + " with a pH";
  for (const brineph::Column<Result>& c : columns) {
    const std::string_view column = c.name;
    if (water && (column == "rho_g_cm3" || column == "density_fallback")) continue;
    if (!std::isnan(r.*c.value)) {
      return std::string(brineph::to_string(r.status)) + " with a value of " + c.name;
    }
  }
  return {};
}

inline std::string check(const brineph::Empirical& r, const brineph::State& s,
                         const brineph::Options& options) {
  if (std::string fault = check_common(r, s, options); !fault.empty()) return fault;
  if (std::string fault = check_numbers(r, brineph::kEmpiricalColumns, options); !fault.empty()) {
    return fault;
  }
  const std::string_view detail = r.status_detail;
  const bool in_range = s.T_K >= 373.15 && s.T_K <= 973.15 && s.P_bar > 0 && s.P_bar <= 4000 &&
                        detail != "vapour_density" && detail != "no_solubility";
  if (r.in_range != in_range) return "in_range wrong";
  if (r.status == brineph::Status::not_converged) return "empirical not converged";
  if (!detail.empty() && detail != "outside_water_domain" && detail != "vapour_density" &&
      detail != "no_solubility") {
    return "empirical with a status_detail";
  }
  for (double flag : {r.density_fallback, r.cubic_D_positive}) {
    if (!whole_or_nan(flag) || flag > 1) return "a flag that is not 0, 1 or NaN";
  }
  return {};
}

inline std::string check(const brineph::Speciation& r, const brineph::State& s,
                         const brineph::Options& options) {
  if (std::string fault = check_common(r, s, options); !fault.empty()) return fault;
  if (std::string fault = check_numbers(r, brineph::kSpeciationColumns, options); !fault.empty()) {
    return fault;
  }
  if (!std::isfinite(r.pH_activity) && !std::isnan(r.pH_activity)) return "infinite pH_activity";
  if (r.in_range && !(s.T_K >= 273.15 && s.T_K <= 523.15 && s.P_bar <= 1000)) {
    return "in_range outside 273.15-523.15 K, 1000 bar";
  }
  if (!whole_or_nan(r.solver_calls) || !whole_or_nan(r.activity_passes) ||
      !whole_or_nan(r.newton_steps)) {
    return "a count that is not a whole number";
  }
  if (r.solver_calls > kMaxSolverCalls || r.activity_passes > r.solver_calls * kMaxActivityPasses ||
      r.newton_steps > r.activity_passes * kMaxNewtonSteps) {
    return "counters beyond the iteration caps";
  }
  if (r.activity_passes + r.newton_steps > static_cast<double>(options.work_limit)) {
    return "solver iterations beyond the work limit";
  }
  // An unlimited load has no gas amount.
  if (saturated(s) && !(std::isnan(r.CO2_gas_mol_kg) && std::isnan(r.CO2gas_mol_kg))) {
    return "a gas amount of a saturated state";
  }
  return {};
}

}  // namespace brine::api_checks
