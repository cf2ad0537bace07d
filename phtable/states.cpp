#include "phtable/states.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>

namespace brine::phtable {
namespace {

enum class Var { T, P, mNaCl, mCO2 };
constexpr std::size_t kVarCount = 4;
// A grid range START:END:STEP.
constexpr std::size_t kRangeParts = 3;

struct VarName {
  Var var;
  std::string_view csv;   // CSV header name
  std::string_view grid;  // short name on the command line
};
constexpr std::array<VarName, kVarCount> kVars = {{
    {Var::T, "T_K", "T"},
    {Var::P, "P_bar", "P"},
    {Var::mNaCl, "mNaCl", "mNaCl"},
    {Var::mCO2, "mCO2", "mCO2"},
}};

void set(State& s, Var v, double x) {
  switch (v) {
    case Var::T:
      s.T_K = x;
      break;
    case Var::P:
      s.P_bar = x;
      break;
    case Var::mNaCl:
      s.mNaCl = x;
      break;
    case Var::mCO2:
      s.mCO2 = x;
      break;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '\'';
  q += s;
  q += '\'';
  return q;
}

// A whole field as a double: decimal or exponent notation, nan, inf.
std::optional<double> parse_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return x;
}

std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = line.find(sep, start);
    if (pos == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string expected_names() {
  std::string names;
  for (const VarName& v : kVars) {
    if (!names.empty()) names += ", ";
    names += v.csv;
  }
  return names;
}

}  // namespace

StateList read_states_csv(std::string_view text) {
  StateList out;
  std::array<std::optional<std::size_t>, kVarCount> column_of;  // by Var
  std::vector<Var> var_of_column;
  bool have_header = false;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_no;
    if (trim(line).empty()) continue;
    const std::vector<std::string_view> fields = split(line, ',');
    const std::string where = "line " + std::to_string(line_no);
    if (!have_header) {
      for (std::size_t c = 0; c < fields.size(); ++c) {
        const std::string_view name = trim(fields[c]);
        const std::string at = where + ", column " + std::to_string(c + 1);
        std::optional<Var> var;
        for (const VarName& v : kVars) {
          if (name == v.csv) var = v.var;
        }
        if (!var) {
          out.error = at + ": unknown column " + quoted(name) + " (the columns are " +
                      expected_names() + ")";
          return out;
        }
        if (column_of[static_cast<std::size_t>(*var)]) {
          out.error = at + ": column " + quoted(name) + " appears twice";
          return out;
        }
        column_of[static_cast<std::size_t>(*var)] = c;
        var_of_column.push_back(*var);
      }
      for (const VarName& v : kVars) {
        if (v.var != Var::mCO2 && !column_of[static_cast<std::size_t>(v.var)]) {
          out.error = where + ": the header has no column " + quoted(v.csv);
          return out;
        }
      }
      have_header = true;
      continue;
    }
    if (fields.size() != var_of_column.size()) {
      out.error = where + ": " + std::to_string(fields.size()) + " fields where the header has " +
                  std::to_string(var_of_column.size());
      return out;
    }
    State s;
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const std::string_view field = trim(fields[c]);
      const std::optional<double> x = parse_number(field);
      if (!x) {
        out.error = where + ", column " + std::to_string(c + 1) + " (" +
                    std::string(kVars[static_cast<std::size_t>(var_of_column[c])].csv) +
                    "): " + quoted(field) + " is not a number";
        return out;
      }
      set(s, var_of_column[c], *x);
    }
    out.states.push_back(s);
  }
  if (!have_header) out.error = "the input is empty: a header line is needed";
  return out;
}

StateList expand_grid(const std::vector<std::string>& specs) {
  StateList out;
  std::array<std::vector<double>, kVarCount> values;
  std::vector<Var> order;  // variables in the order given
  for (const std::string& spec : specs) {
    const std::string at = "--grid " + quoted(spec);
    const std::size_t eq = spec.find('=');
    if (eq == std::string::npos) {
      out.error = at + ": expected NAME=VALUES, for example T=298.15:523.15:25";
      return out;
    }
    const std::string_view name = trim(std::string_view(spec).substr(0, eq));
    const std::string_view rhs = trim(std::string_view(spec).substr(eq + 1));
    std::optional<Var> var;
    for (const VarName& v : kVars) {
      if (name == v.grid || name == v.csv) var = v.var;
    }
    if (!var) {
      out.error = at + ": unknown variable " + quoted(name) + " (use T, P, mNaCl or mCO2)";
      return out;
    }
    std::vector<double>& vals = values[static_cast<std::size_t>(*var)];
    if (!vals.empty()) {
      out.error = at + ": " + std::string(name) + " is given twice";
      return out;
    }
    const std::vector<std::string_view> range = split(rhs, ':');
    if (range.size() == kRangeParts) {
      std::array<double, kRangeParts> parts{};
      for (std::size_t i = 0; i < kRangeParts; ++i) {
        const std::optional<double> x = parse_number(trim(range[i]));
        if (!x || !std::isfinite(*x)) {
          out.error = at + ": " + quoted(trim(range[i])) + " is not a finite number";
          return out;
        }
        parts[i] = *x;
      }
      const double a = parts[0], b = parts[1], step = parts[2];
      if (!(step > 0)) {
        out.error = at + ": the step must be positive";
        return out;
      }
      if (a > b) {
        out.error = at + ": the range is empty (start above end)";
        return out;
      }
      const double n_steps = std::floor((b - a) / step + 1e-6);
      if (n_steps > 1e7) {
        out.error = at + ": more than ten million values";
        return out;
      }
      for (double i = 0; i <= n_steps; ++i) vals.push_back(a + i * step);
      if (std::abs(vals.back() - b) <= 1e-6 * step) vals.back() = b;
    } else if (range.size() == 1) {
      for (const std::string_view item : split(rhs, ',')) {
        const std::optional<double> x = parse_number(trim(item));
        if (!x) {
          out.error = at + ": " + quoted(trim(item)) + " is not a number";
          return out;
        }
        vals.push_back(*x);
      }
    } else {
      out.error = at + ": a range is START:END:STEP";
      return out;
    }
    order.push_back(*var);
  }
  for (const VarName& v : kVars) {
    if (values[static_cast<std::size_t>(v.var)].empty()) {
      if (v.var != Var::mCO2) {
        out.error = "--grid: " + std::string(v.grid) + " is missing";
        return out;
      }
      values[static_cast<std::size_t>(v.var)].push_back(0.0);
      order.push_back(v.var);
    }
  }
  std::size_t total = 1;
  for (const auto& vals : values) total *= vals.size();
  if (total > 100'000'000) {
    out.error = "--grid: more than a hundred million states";
    return out;
  }
  out.states.reserve(total);
  // Odometer over the variables, the last one given varying fastest.
  std::array<std::size_t, kVarCount> index{};
  for (std::size_t k = 0; k < total; ++k) {
    State s;
    for (const Var v : order) {
      set(s, v, values[static_cast<std::size_t>(v)][index[static_cast<std::size_t>(v)]]);
    }
    out.states.push_back(s);
    for (std::size_t j = order.size(); j-- > 0;) {
      const auto v = static_cast<std::size_t>(order[j]);
      if (++index[v] < values[v].size()) break;
      index[v] = 0;
    }
  }
  return out;
}

}  // namespace brine::phtable
