#include "phtable/table.h"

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
constexpr std::string_view kFirstColumns[] = {"T_K",   "P_bar",  "mNaCl",    "mCO2", "model",
                                              "status", "in_range", "pH", "status_detail"};
}  // namespace

bool is_output_column(std::string_view name) {
  for (const std::string_view c : kFirstColumns) {
    if (name == c) return true;
  }
  for (const std::string_view c : kColNames) {
    if (name == c) return true;
  }
  return false;
}

std::string csv_header() {
  std::string h = "T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,status_detail";
  for (const std::string_view name : kColNames) {
    h += ',';
    h += name;
  }
  h += '\n';
  return h;
}

void append_csv_row(std::string& out, const Row& row) {
  out += format_number(row.state.T_K);
  out += ',';
  out += format_number(row.state.P_bar);
  out += ',';
  out += format_number(row.state.mNaCl);
  out += ',';
  out += format_number(row.state.mCO2);
  out += row.model == Model::empirical ? ",empirical," : ",speciation,";
  out += row.status;
  out += row.in_range ? ",1," : ",0,";
  out += format_number(row.pH);
  out += ',';
  out += row.detail;
  for (const std::optional<double>& v : row.values) {
    out += ',';
    if (v) out += format_number(*v);
  }
  out += '\n';
}

}  // namespace brine::phtable
