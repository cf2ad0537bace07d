// Result rows of the batch program and their CSV form. The first columns are
// always T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH; the other columns are
// the further results of the two models, empty where a model has no such
// value. Numbers are written with 17 significant digits so that they re-read
// exactly.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "states.h"

namespace brine::phtable {

enum class Model { empirical, speciation };

// The further result columns, in output order.
enum class Col : std::size_t {
  pH_activity,
  rho_g_cm3,
  density_fallback,
  logKw,
  logKs,
  logKa,
  logK1,
  logK2,
  cubic_D_positive,
  x1_mol_kg,
  x2_mol_kg,
  x3_mol_kg,
  mH_mol_kg,
  mOH_mol_kg,
  mHCO3_mol_kg,
  mCO3_mol_kg,
  mCO2aq_mol_kg,
  mCa_mol_kg,
  mCaHCO3_mol_kg,
  mCaCO3aq_mol_kg,
  calcite_mol_kg,
  CO2gas_mol_kg,
  mNa_mol_kg,
  mCl_mol_kg,
  gammaH,
  gammaOH,
  gammaHCO3,
  gammaCO3,
  gammaCO2aq,
  gammaCa,
  gammaCaHCO3,
  gammaCaCO3aq,
  gammaNa,
  gammaCl,
  aw,
  NaCl_dissolved_mol_kg,
  CO2_dissolved_mol_kg,
  CO2_gas_mol_kg,
  yH2O_gas,
  solver_calls,
  activity_passes,
  newton_steps,
  // Written with --derivatives only (or where --columns names them).
  dpH_dT_K,
  dpH_dP_bar,
  dpH_dmNaCl,
  dpH_dmCO2,
  dpH_activity_dT_K,
  dpH_activity_dP_bar,
  dpH_activity_dmNaCl,
  dpH_activity_dmCO2,
  dCO2_dissolved_mol_kg_dT_K,
  dCO2_dissolved_mol_kg_dP_bar,
  dCO2_dissolved_mol_kg_dmNaCl,
  dCO2_dissolved_mol_kg_dmCO2,
  dNaCl_dissolved_mol_kg_dT_K,
  dNaCl_dissolved_mol_kg_dP_bar,
  dNaCl_dissolved_mol_kg_dmNaCl,
  dNaCl_dissolved_mol_kg_dmCO2,
  count
};
constexpr std::size_t kColCount = static_cast<std::size_t>(Col::count);
constexpr std::size_t kFirstDerivativeCol = static_cast<std::size_t>(Col::dpH_dT_K);
extern const std::array<std::string_view, kColCount> kColNames;

// One output row: a state with the results of one model.
struct Row {
  State state;
  Model model = Model::empirical;
  std::string_view status = "ok";  // ok, pressure_below_saturation, iteration_cap, undefined
  std::string detail;              // which searches or counters hit their limits
  std::string derivative_detail;   // why derivatives are one-sided or NaN
  bool in_range = false;
  double pH = 0;
  std::array<std::optional<double>, kColCount> values{};

  void set(Col c, double x) { values[static_cast<std::size_t>(c)] = x; }
};

// Whether two names differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Whether a name is one of the output columns (T_K, ..., pH, status_detail
// and the further results).
bool is_output_column(std::string_view name);

// The identifying columns T_K,P_bar,mNaCl,mCO2,model,status always come
// first; the result columns after them are chosen by number: 0 in_range,
// 1 pH, 2 status_detail, then 3 + Col for the further results, and last
// derivative_detail.
inline constexpr std::size_t kDerivativeDetailColumn = 3 + kColCount;
inline constexpr std::size_t kResultColumnCount = kDerivativeDetailColumn + 1;
using Columns = std::vector<std::size_t>;
std::string_view result_column_name(std::size_t k);
// Every result column, in table order: without the derivative columns and
// derivative_detail unless `derivatives`.
Columns all_columns(bool derivatives = false);
// Whether a choice of columns holds a derivative column or derivative_detail.
bool has_derivatives(const Columns& columns);
// Reads a comma-separated list of column names into a choice, in the order
// given; identifying columns in the list are skipped, as they are always
// written. Returns a message naming the fault, or empty.
std::string parse_columns(std::string_view list, Columns& out);

// Every output column with the model that fills it, its unit and meaning, as
// phtable --help-columns prints it.
std::string columns_help();

// The header line, with its line end.
std::string csv_header(const Columns& columns = all_columns());
// Appends one row, with its line end.
void append_csv_row(std::string& out, const Row& row, const Columns& columns = all_columns());
// A number with 17 significant digits (nan, inf and -inf where not finite).
std::string format_number(double x);

}  // namespace brine::phtable
