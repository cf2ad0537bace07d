#include "evaluate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace brine::phtable {
namespace {

// When a model computed a column's value: such a value is written even where
// it is not a number, one that was not computed leaves the cell empty.
enum class Need {
  solved,      // whenever the model solved anything
  result,      // in a result (ok, iteration_cap)
  cubic,       // in a result of the empirical model's CO2 form
  own_value,   // where the value is a number (a gas phase, a gas amount)
  derivative,  // in a result, where derivatives are asked for
};

bool is_result(brineph::Status s) {
  return s == brineph::Status::ok || s == brineph::Status::iteration_cap;
}

// Whether a column is a derivative column (d<quantity>_d<input>).
bool is_derivative(std::string_view column) {
  return column.size() > 1 && column[0] == 'd' && column.find("_d") != std::string_view::npos;
}

// A state without an empirical result gives at most the density of water
// (steam, vapour-like water).
Need need_of(const brineph::Empirical*, std::string_view column) {
  if (column == "rho_g_cm3" || column == "density_fallback") return Need::solved;
  if (column == "logKw" || column == "logKs" || column == "logKa") return Need::result;
  return Need::cubic;
}

// The water fraction of a gas phase there is none of, and the gas amounts of
// a CO2-saturated state, are not computed.
Need need_of(const brineph::Speciation*, std::string_view column) {
  if (column == "yH2O_gas" || column == "CO2_gas_mol_kg" || column == "CO2gas_mol_kg") {
    return Need::own_value;
  }
  return Need::solved;
}

bool solved(const brineph::Empirical& r) {
  return !std::isnan(r.density_fallback);
}
bool solved(const brineph::Speciation& r) {
  return !std::isnan(r.solver_calls);
}
double cubic(const brineph::Empirical& r) {
  return r.cubic_D_positive;
}
double cubic(const brineph::Speciation&) {
  return 0;
}

// Each result column of the library that the table has: where its value
// goes and when it has one.
template <class Result>
struct Slot {
  double Result::*value;
  std::size_t column;
  Need need;
};

template <class Result, std::size_t N>
struct Slots {
  std::array<Slot<Result>, N> slot{};
  std::size_t count = 0;
};

template <class Result, std::size_t N>
Slots<Result, N> column_slots(const brineph::Column<Result> (&columns)[N]) {
  Slots<Result, N> slots;
  for (std::size_t i = 0; i < N; ++i) {
    const auto* it = std::find(kColNames.begin(), kColNames.end(), columns[i].name);
    const auto column = static_cast<std::size_t>(it - kColNames.begin());
    if (column >= kColCount) continue;
    const Need need = is_derivative(columns[i].name)
                          ? Need::derivative
                          : need_of(static_cast<const Result*>(nullptr), columns[i].name);
    slots.slot[slots.count++] = {columns[i].value, column, need};
  }
  return slots;
}

template <class Result, std::size_t N>
Row make_row(const State& s, Model model, const Result& r,
             const brineph::Column<Result> (&columns)[N], bool derivatives) {
  static const Slots<Result, N> slots = column_slots(columns);
  Row row;
  row.state = s;
  row.model = model;
  row.status = brineph::to_string(r.status);
  row.detail = r.status_detail;
  row.derivative_detail = r.derivative_detail;
  row.in_range = r.in_range;
  row.pH = r.pH;
  const bool any = solved(r);
  const bool result = is_result(r.status);
  // Whether each kind of column has its value (own_value: where a number).
  bool has[5] = {};
  has[static_cast<int>(Need::solved)] = any;
  has[static_cast<int>(Need::result)] = any && result;
  has[static_cast<int>(Need::cubic)] = any && result && !std::isnan(cubic(r));
  has[static_cast<int>(Need::own_value)] = any;
  has[static_cast<int>(Need::derivative)] = derivatives && result;
  for (std::size_t i = 0; i < slots.count; ++i) {
    const Slot<Result>& slot = slots.slot[i];
    const double x = r.*slot.value;
    if (has[static_cast<int>(slot.need)] && (slot.need != Need::own_value || !std::isnan(x))) {
      row.values[slot.column] = x;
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
