#include "evaluate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace brine::phtable {
namespace {

// The table column of each result column of the library, by name.
template <class Result, std::size_t N>
std::array<std::size_t, N> column_slots(const brineph::Column<Result> (&columns)[N]) {
  std::array<std::size_t, N> slots{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto* it = std::find(kColNames.begin(), kColNames.end(), columns[i].name);
    slots[i] = static_cast<std::size_t>(it - kColNames.begin());
  }
  return slots;
}

// Whether a column is a derivative column (d<quantity>_d<input>).
bool is_derivative(std::string_view column) {
  return column.size() > 1 && column[0] == 'd' && column.find("_d") != std::string_view::npos;
}

bool is_result(brineph::Status s) {
  return s == brineph::Status::ok || s == brineph::Status::iteration_cap;
}

// Whether the model computed a column's value: such a value is written even
// where it is not a number, one that was not computed leaves the cell empty.
// The derivatives of a result are computed where they are asked for.
bool computed(const brineph::Empirical& r, std::string_view column) {
  if (std::isnan(r.density_fallback)) return false;  // no density solved
  if (column == "rho_g_cm3" || column == "density_fallback") return true;
  // A state without a result gives at most the density of water (steam,
  // vapour-like water).
  if (r.status != brineph::Status::ok && r.status != brineph::Status::iteration_cap) return false;
  if (column == "logKw" || column == "logKs" || column == "logKa") return true;
  return !std::isnan(r.cubic_D_positive);  // the cubic of the CO2 form
}

// The water fraction of a gas phase there is none of, and the gas amounts of
// a CO2-saturated state, are not computed.
bool computed(const brineph::Speciation& r, std::string_view column) {
  if (std::isnan(r.solver_calls)) return false;  // nothing solved
  if (column == "yH2O_gas") return !std::isnan(r.yH2O_gas);
  if (column == "CO2_gas_mol_kg") return !std::isnan(r.CO2_gas_mol_kg);
  if (column == "CO2gas_mol_kg") return !std::isnan(r.CO2gas_mol_kg);
  return true;
}

template <class Result, std::size_t N>
Row make_row(const State& s, Model model, const Result& r,
             const brineph::Column<Result> (&columns)[N], bool derivatives) {
  static const std::array<std::size_t, N> slots = column_slots(columns);
  Row row;
  row.state = s;
  row.model = model;
  row.status = brineph::to_string(r.status);
  row.detail = r.status_detail;
  row.derivative_detail = r.derivative_detail;
  row.in_range = r.in_range;
  row.pH = r.pH;
  for (std::size_t i = 0; i < N; ++i) {
    const bool derivative = is_derivative(columns[i].name);
    const bool value = derivative ? derivatives && is_result(r.status) : computed(r, columns[i].name);
    if (slots[i] < kColCount && value) {
      row.values[slots[i]] = r.*columns[i].value;
    }
  }
  return row;
}

brineph::State api_state(const State& s) {
  return {s.T_K, s.P_bar, s.mNaCl, s.mCO2};
}

}  // namespace

Row evaluate_empirical(const State& s, const brineph::Options& options) {
  return make_row(s, Model::empirical, brineph::empirical(api_state(s), options),
                  brineph::kEmpiricalColumns, options.derivatives);
}

Row evaluate_speciation(const State& s, const brineph::Options& options) {
  return make_row(s, Model::speciation, brineph::speciate(api_state(s), options),
                  brineph::kSpeciationColumns, options.derivatives);
}

}  // namespace brine::phtable
