/*
 * Names, chooses, explains and writes the columns of the CSV output. The parts are tied together
 * by one column number: 0 to 2 are the leading results, then come the entries of kColNames shifted
 * by kLeadingCount, then derivative_detail. parse_columns or all_columns makes a choice of such
 * numbers, and csv_header and append_csv_row walk the same choice, so that names and cells line up
 * only if both get the same one. The identifying columns have no number and are written ahead of
 * the choice. The tables are constant and the functions keep no state between calls.
 */
#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brineph/brineph.h"
#include "number.h"

namespace brine::phtable {

// Indexed by Col, so the names must stand in the order of the enum. A name left out at the end
// would still compile and give an empty name; one swapped would put values under the wrong header.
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
    "dpH_dT_K",
    "dpH_dP_bar",
    "dpH_dmNaCl",
    "dpH_dmCO2",
    "dpH_activity_dT_K",
    "dpH_activity_dP_bar",
    "dpH_activity_dmNaCl",
    "dpH_activity_dmCO2",
    "dCO2_dissolved_mol_kg_dT_K",
    "dCO2_dissolved_mol_kg_dP_bar",
    "dCO2_dissolved_mol_kg_dmNaCl",
    "dCO2_dissolved_mol_kg_dmCO2",
    "dNaCl_dissolved_mol_kg_dT_K",
    "dNaCl_dissolved_mol_kg_dP_bar",
    "dNaCl_dissolved_mol_kg_dmNaCl",
    "dNaCl_dissolved_mol_kg_dmCO2",
};

// write_number returns the position after the last character it wrote, which ends the string here;
// the buffer needs no terminating zero.
std::string format_number(double x) {
  char text[kNumberRoom];
  return std::string(text, write_number(text, x));
}

namespace {

// append_csv_row writes these six by hand in this same order; a change here needs the same change
// there.
constexpr std::string_view kIdColumns[] = {"T_K", "P_bar", "mNaCl", "mCO2", "model", "status"};
// The positions are the column numbers 0, 1 and 2 that the switch in append_csv_row tests.
constexpr std::string_view kLeadingResults[] = {"in_range", "pH", "status_detail"};
constexpr std::size_t kLeadingCount = std::size(kLeadingResults);
// Ties the literal 3 in the header's kDerivativeDetailColumn to the length of kLeadingResults, so
// that adding a leading column without changing the header fails to compile.
static_assert(kDerivativeDetailColumn == kLeadingCount + kColCount);

}  // namespace

// Needs k < kResultColumnCount, which is not checked. Column 4, for example, is kColNames[4 - 3],
// rho_g_cm3.
std::string_view result_column_name(std::size_t k) {
  // Tested first, as this number less kLeadingCount is kColCount, one past the end of kColNames.
  if (k == kDerivativeDetailColumn) return "derivative_detail";
  return k < kLeadingCount ? kLeadingResults[k] : kColNames[k - kLeadingCount];
}

// Relies on the derivatives being the last entries of Col: the plain choice is then simply the
// numbers below the first of them, here 0 to 44, ending with newton_steps.
Columns all_columns(bool derivatives) {
  Columns all(derivatives ? kResultColumnCount : kLeadingCount + kFirstDerivativeCol);
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
  return all;
}

// One comparison covers derivative_detail too, since it is numbered after the last derivative
// column.
bool has_derivatives(const Columns& columns) {
  return std::any_of(columns.begin(), columns.end(),
                     [](std::size_t k) { return k >= kLeadingCount + kFirstDerivativeCol; });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are changed, whatever the locale; other bytes, those of UTF-8 sequences
    // included, must be equal as they stand.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The match is exact, case included, and covers the derivative columns even where a run does not
// write them.
bool is_output_column(std::string_view name) {
  for (const std::string_view c : kIdColumns) {
    if (name == c) return true;
  }
  for (std::size_t k = 0; k < kResultColumnCount; ++k) {
    if (name == result_column_name(k)) return true;
  }
  return false;
}

// On a fault, out keeps the columns accepted before it, so the caller must look at the message
// first. An empty list or a stray comma ("pH,,aw") gives an empty name, which is refused as
// unknown.
std::string parse_columns(std::string_view list, Columns& out) {
  out.clear();
  std::size_t start = 0;
  for (;;) {
    // Without a further comma, find gives npos, which min turns into the list's size: the last
    // name then ends there, and the same value ends the loop below.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string_view name = list.substr(start, comma - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool known = false;
    // An identifying column counts as known but is not added to the choice, so it may be repeated
    // without a fault.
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
      std::string message = "--columns: unknown column '" + std::string(name) + "'";
      // Looks for a result column that differs in case only: "ph" brings the suggestion 'pH',
      // while "t_k" gets the general message, as identifying columns are not searched here.
      for (std::size_t k = 0; k < kResultColumnCount; ++k) {
        const std::string_view c = result_column_name(k);
        if (equal_ignoring_case(c, name))
          return message + ": did you mean '" + std::string(c) + "'?";
      }
      return message + " (phtable --help-columns lists them)";
    }
    if (comma == list.size()) return {};
    start = comma + 1;
  }
}

namespace {

struct ColumnHelp {
  std::string_view name, model, unit, meaning;
};

// The fixed columns; the further results take theirs from the library.
constexpr ColumnHelp kFixedHelp[] = {
    {"T_K", "", "K", "temperature (T_C + 273.15 where the input gives T_C)"},
    {"P_bar", "", "bar", "pressure"},
    {"mNaCl", "", "mol/kg", "NaCl added per kg of water"},
    {"mCO2", "", "mol/kg", "CO2 added per kg of water; sat for a CO2-saturated brine"},
    {"model", "", "", "empirical or speciation"},
    {"status", "", "",
     "ok: a result; iteration_cap: a result from a search or solve ended by its limit "
     "(status_detail says which); out_of_range: not computed, outside the model's advertised "
     "range (computed with --extrapolate, in_range 0), or, whatever the options, outside "
     "273.15-1273.15 K and 10000 bar (status_detail outside_water_domain) or from 647.096 K "
     "on with water of less than 0.322 g/cm3 (vapour_density); pressure_below_saturation: P "
     "below the saturation pressure of water at T (steam), not computed; not_converged: the "
     "speciation ended on a point that fails a balance (status_detail says which); undefined: "
     "T <= 0, a negative or non-finite input, or no finite result. A CO2-saturated state "
     "(mCO2 sat) has CO2gas_mol_kg and CO2_gas_mol_kg empty; one the model gives no "
     "solubility for is out_of_range with status_detail no_solubility. Only ok and iteration_cap "
     "rows hold results: the others have pH nan and every result empty, but for the empirical "
     "model's rho_g_cm3 and density_fallback in pressure_below_saturation and vapour_density "
     "rows (and, with --diagnose, the failing point of a not_converged row)"},
    {"in_range", "", "", "1 inside the model's advertised range, else 0"},
    {"pH", "", "", "-log10 of the H+ molality; nan where not computed"},
    {"status_detail", "", "",
     "the searches or counters that reached their limits, the balance that fails, or why a "
     "state is out_of_range (outside_water_domain, vapour_density, no_solubility)"},
};

// The result points into the table itself; null means that this model has no column of that name.
template <class Result, std::size_t N>
const brineph::Column<Result>* find_column(const brineph::Column<Result> (&table)[N],
                                           std::string_view name) {
  for (const auto& c : table) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Appends words to out, wrapped at kWidth, continued lines indented by indent.
void append_wrapped(std::string& out, std::string_view text, std::size_t column,
                    std::size_t indent) {
  // column is the width already used on the current line. At column 70 a word of 8 characters ends
  // at 79 and stays, one of 9 moves to the next line. A word is never split: one too long for a
  // line stands alone and runs over.
  constexpr std::size_t kWidth = 79;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    if (column > indent && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  out += '\n';
}

}  // namespace

// Lists the fixed columns, then kColNames in output order with the texts of whichever model's
// table has the name, then derivative_detail, and lays them out last.
std::string columns_help() {
  std::vector<ColumnHelp> all(std::begin(kFixedHelp), std::end(kFixedHelp));
  for (const std::string_view name : kColNames) {
    const auto* e = find_column(brineph::kEmpiricalColumns, name);
    const auto* s = find_column(brineph::kSpeciationColumns, name);
    // Where both tables have the name, the unit and meaning come from the empirical one.
    if (e && s) {
      all.push_back({name, "both models, --derivatives", e->unit, e->meaning});
    } else if (e) {
      all.push_back({name, "empirical", e->unit, e->meaning});
    } else if (s) {
      // Both tests are needed: density_fallback begins with d but has no "_d", and
      // NaCl_dissolved_mol_kg has "_d" but begins with N.
      const bool derivative = name.front() == 'd' && name.find("_d") != std::string_view::npos;
      all.push_back({name, derivative ? "speciation, --derivatives" : "speciation", s->unit,
                     s->meaning});
    } else {
      all.push_back({name, "", "", ""});
    }
  }
  all.push_back({"derivative_detail", "", "",
                 "--derivatives: why derivatives are one-sided (boundary_halite, boundary_gas: "
                 "the state lies within the searches' relative tolerance of 1e-4 of halite "
                 "saturation or of the CO2 solubility, and the derivatives are those of its side) "
                 "or NaN (no_result, search_cap, singular, infinite_dmNaCl)"});
  std::string out =
      "Output columns of phtable, in order, with their units (none where a number is\n"
      "dimensionless; mol/kg is per kg of water). A column that only one model fills\n"
      "is empty in the other's rows, and logK1, logK2, cubic_D_positive and\n"
      "x1..x3_mol_kg are of its H2O-NaCl-CO2 form (mCO2 > 0) only. Results are empty\n"
      "(pH nan) where a state has no result (see status). The columns of a CSV input\n"
      "other than T_K or T_C, P_bar, mNaCl and mCO2 come before these, unchanged;\n"
      "--columns chooses the columns after status. The derivative columns and\n"
      "derivative_detail are written with --derivatives (or where --columns names\n"
      "them) only.\n\n";
  constexpr int kNameWidth = 22, kUnitWidth = 7;
  // Two leading blanks, the two fields and a blank after each: 2 + 22 + 1 + 7 + 1 = 33, where the
  // meanings begin.
  constexpr std::size_t kIndent = 2 + kNameWidth + 1 + kUnitWidth + 1;
  for (const ColumnHelp& c : all) {
    char head[64];
    // The widths pad short texts but do not cut long ones; the precisions pass the lengths, as a
    // string_view need not end in a zero.
    std::snprintf(head, sizeof head, "  %-*.*s %-*.*s ", kNameWidth,
                  static_cast<int>(c.name.size()), c.name.data(), kUnitWidth,
                  static_cast<int>(c.unit.size()), c.unit.data());
    out += head;
    // A name and unit too wide for their fields stand on a line of their own.
    if (std::strlen(head) > kIndent) {
      while (out.back() == ' ') out.pop_back();
      // A 28-character name such as dCO2_dissolved_mol_kg_dmNaCl makes a head of at least 39
      // characters, past 33, so its meaning starts on the next line at the usual indent.
      out += '\n';
      out.append(kIndent, ' ');
    }
    std::string meaning(c.model);
    if (!meaning.empty()) meaning += ": ";
    meaning += c.meaning;
    append_wrapped(out, meaning, kIndent, kIndent);
  }
  return out;
}

std::string csv_header(const Columns& columns) {
  std::string h;
  for (const std::string_view name : kIdColumns) {
    h += name;
    h += ',';
  }
  // Drops the comma after status: each chosen column brings its own in front, so an empty choice
  // still gives a well-formed header.
  h.pop_back();
  for (const std::size_t k : columns) {
    h += ',';
    h += result_column_name(k);
  }
  h += '\n';
  return h;
}

// The status and the details are copied without CSV quoting, so they must hold no commas, quotes
// or line ends.
void append_csv_row(std::string& out, const Row& row, const Columns& columns) {
  // Written in place into room for the longest row: every number at its
  // longest, the texts as they are, and the room the last number needs.
  constexpr std::string_view kSpeciation = ",speciation,";
  constexpr std::string_view kEmpirical = ",empirical,";
  // Kept as an offset because resize may move the string's buffer; the write pointer is taken only
  // afterwards.
  const std::size_t start = out.size();
  // kSpeciation stands for either model, being the longer text by one character. Each detail is
  // counted once, which relies on a choice that names no column twice, as parse_columns ensures
  // for its own.
  out.resize(start + 4 * (kMaxNumberChars + 1) + kSpeciation.size() + row.status.size() +
             columns.size() * (kMaxNumberChars + 1) + row.detail.size() +
             row.derivative_detail.size() + 1 + kNumberRoom);
  char* p = out.data() + start;
  const auto text = [&p](std::string_view t) {
    std::memcpy(p, t.data(), t.size());
    p += t.size();
  };
  p = write_number(p, row.state.T_K);
  *p++ = ',';
  p = write_number(p, row.state.P_bar);
  *p++ = ',';
  p = write_number(p, row.state.mNaCl);
  *p++ = ',';
  // Written as sat, the word the CSV input accepts for a saturated brine, rather than as inf.
  if (row.state.mCO2 == brineph::kCO2Saturated) {
    text("sat");
  } else {
    p = write_number(p, row.state.mCO2);
  }
  text(row.model == Model::empirical ? kEmpirical : kSpeciation);
  text(row.status);
  // For columns 0 to 2 the unsigned k - kLeadingCount wraps round to a huge number, and for
  // derivative_detail it equals kColCount, so the single comparison below sends all four to the
  // switch.
  for (const std::size_t k : columns) {
    *p++ = ',';
    // Most columns are the results' numbers.
    if (k - kLeadingCount < kColCount) {
      // A value that was never set leaves the cell empty between its commas, which keeps the later
      // cells under their names.
      if (const std::optional<double>& v = row.values[k - kLeadingCount]) p = write_number(p, *v);
      continue;
    }
    switch (k) {
      case 0:
        *p++ = row.in_range ? '1' : '0';
        break;
      case 1:
        p = write_number(p, row.pH);
        break;
      case 2:
        text(row.detail);
        break;
      default:  // kDerivativeDetailColumn
        text(row.derivative_detail);
    }
  }
  *p++ = '\n';
  // Cuts off the room left over, so that the next row starts right after this line end.
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace brine::phtable
