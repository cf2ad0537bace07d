#include "phtable/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brine::phtable {

const std::array<std::string_view, kColCount> kColNames = {
    "pH_activity",
    "rho_g_cm3",
    "density_fallback",
    "logKw",
    "logKs",
    "logKa",
    "logK1",
    "logK2",
    "cubic_D_positive",
    "x1_mol_kg",
    "x2_mol_kg",
    "x3_mol_kg",
    "mH_mol_kg",
    "mOH_mol_kg",
    "mHCO3_mol_kg",
    "mCO3_mol_kg",
    "mCO2aq_mol_kg",
    "mCa_mol_kg",
    "mCaHCO3_mol_kg",
    "mCaCO3aq_mol_kg",
    "calcite_mol_kg",
    "CO2gas_mol_kg",
    "mNa_mol_kg",
    "mCl_mol_kg",
    "gammaH",
    "gammaOH",
    "gammaHCO3",
    "gammaCO3",
    "gammaCO2aq",
    "gammaCa",
    "gammaCaHCO3",
    "gammaCaCO3aq",
    "gammaNa",
    "gammaCl",
    "aw",
    "NaCl_dissolved_mol_kg",
    "CO2_dissolved_mol_kg",
    "CO2_gas_mol_kg",
    "yH2O_gas",
    "solver_calls",
    "activity_passes",
    "newton_steps",
};

std::string format_number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
  return std::string(buf, res.ptr);
}

namespace {

constexpr std::string_view kIdColumns[] = {"T_K", "P_bar", "mNaCl", "mCO2", "model", "status"};
constexpr std::string_view kLeadingResults[] = {"in_range", "pH", "status_detail"};
constexpr std::size_t kLeadingCount = std::size(kLeadingResults);
static_assert(kResultColumnCount == kLeadingCount + kColCount);

}  // namespace

std::string_view result_column_name(std::size_t k) {
  return k < kLeadingCount ? kLeadingResults[k] : kColNames[k - kLeadingCount];
}

Columns all_columns() {
  Columns all(kResultColumnCount);
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
  return all;
}

bool is_output_column(std::string_view name) {
  for (const std::string_view c : kIdColumns) {
    if (name == c) return true;
  }
  for (std::size_t k = 0; k < kResultColumnCount; ++k) {
    if (name == result_column_name(k)) return true;
  }
  return false;
}

std::string parse_columns(std::string_view list, Columns& out) {
  out.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string_view name = list.substr(start, comma - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool known = false;
    for (const std::string_view c : kIdColumns) known = known || name == c;
    for (std::size_t k = 0; !known && k < kResultColumnCount; ++k) {
      if (name != result_column_name(k)) continue;
      known = true;
      if (std::find(out.begin(), out.end(), k) != out.end()) {
        return "--columns: '" + std::string(name) + "' is given twice";
      }
      out.push_back(k);
    }
    if (!known) {
      return "--columns: unknown column '" + std::string(name) +
             "' (phtable --help-columns lists them)";
    }
    if (comma == list.size()) return {};
    start = comma + 1;
  }
}

std::string csv_header(const Columns& columns) {
  std::string h;
  for (const std::string_view name : kIdColumns) {
    h += name;
    h += ',';
  }
  h.pop_back();
  for (const std::size_t k : columns) {
    h += ',';
    h += result_column_name(k);
  }
  h += '\n';
  return h;
}

void append_csv_row(std::string& out, const Row& row, const Columns& columns) {
  out += format_number(row.state.T_K);
  out += ',';
  out += format_number(row.state.P_bar);
  out += ',';
  out += format_number(row.state.mNaCl);
  out += ',';
  out += format_number(row.state.mCO2);
  out += row.model == Model::empirical ? ",empirical," : ",speciation,";
  out += row.status;
  for (const std::size_t k : columns) {
    out += ',';
    switch (k) {
      case 0:
        out += row.in_range ? '1' : '0';
        break;
      case 1:
        out += format_number(row.pH);
        break;
      case 2:
        out += row.detail;
        break;
      default:
        if (const std::optional<double>& v = row.values[k - kLeadingCount]) {
          out += format_number(*v);
        }
    }
  }
  out += '\n';
}

}  // namespace brine::phtable
