#include "states.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "table.h"

namespace brine::phtable {
namespace {

enum class Var { T, P, mNaCl, mCO2 };
constexpr std::size_t kVarCount = 4;
// A grid range START:END:STEP.
constexpr std::size_t kRangeParts = 3;
constexpr double kCelsiusZero = 273.15;  // K

// Roles of the CSV header columns besides the state variables.
constexpr int kCarried = -1;
constexpr int kCelsius = static_cast<int>(kVarCount);  // T_C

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
constexpr std::string_view kCelsiusName = "T_C";

std::size_t index(Var v) {
  return static_cast<std::size_t>(v);
}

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

bool blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A field as it goes into a message: in single quotes, on one line, at most
// 60 bytes of it.
std::string quoted(std::string_view s) {
  constexpr std::size_t kShown = 60;
  std::string q = "'";
  for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      q += "\\x";
      q += kHex[c >> 4];
      q += kHex[c & 0xf];
    } else {
      q += s[i];
    }
  }
  if (s.size() > kShown) q += "...";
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

// A field as CSV output text: in double quotes (inner quotes doubled) where
// it holds a comma, a quote, a line end or blanks at either end.
void append_csv_field(std::string& out, std::string_view s) {
  const bool needs_quotes = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                            (!s.empty() && (blank(s.front()) || blank(s.back())));
  if (!needs_quotes) {
    out += s;
    return;
  }
  out += '"';
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

constexpr unsigned char kBom[] = {0xef, 0xbb, 0xbf};
constexpr std::size_t kBomSize = sizeof kBom;

}  // namespace

CsvStateReader::CsvStateReader() = default;

void CsvStateReader::fail_row_too_long() {
  fail("line " + std::to_string(record_line_) + ": a row longer than " +
       std::to_string(kMaxRowBytes) + " bytes, the most phtable reads");
}

void CsvStateReader::fail(std::string message) {
  if (failed_) return;
  failed_ = true;
  out_.states.clear();
  out_.states.shrink_to_fit();
  out_.carried_text.clear();
  out_.carried_ends.clear();
  out_.carried_header.clear();
  out_.error = std::move(message);
}

CsvStateReader::Field& CsvStateReader::current() {
  if (field_count_ == fields_.size()) fields_.emplace_back();
  return fields_[field_count_];
}

void CsvStateReader::end_field() {
  current();
  ++field_count_;
  scan_ = Scan::field_start;
}

bool CsvStateReader::feed(std::string_view chunk) {
  if (failed_) return false;
  // A byte-order mark may be split across the first pieces.
  if (bytes_seen_ < kBomSize) {
    std::size_t take = 0;
    while (bytes_seen_ + take < kBomSize && take < chunk.size()) ++take;
    bom_.append(chunk.substr(0, take));
    bytes_seen_ += take;
    chunk.remove_prefix(take);
    if (bom_.size() >= 2 && ((static_cast<unsigned char>(bom_[0]) == 0xff &&
                              static_cast<unsigned char>(bom_[1]) == 0xfe) ||
                             (static_cast<unsigned char>(bom_[0]) == 0xfe &&
                              static_cast<unsigned char>(bom_[1]) == 0xff))) {
      fail("the input is UTF-16 text: save it as CSV in UTF-8");
      return false;
    }
    const bool may_be_bom = std::string_view(bom_) ==
                            std::string_view(reinterpret_cast<const char*>(kBom), bom_.size());
    if (!may_be_bom || bom_.size() == kBomSize) {
      std::string head = std::move(bom_);
      bom_.clear();
      bom_.shrink_to_fit();
      bytes_seen_ = kBomSize;
      if (!may_be_bom && !feed(head)) return false;
    } else {
      return true;  // wait for the rest of a possible mark
    }
  }
  bytes_seen_ += chunk.size();

  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') {  // CRLF: one line end
        if (scan_ == Scan::quoted) current().text += c;
        continue;
      }
    }
    if (scan_ == Scan::unquoted || scan_ == Scan::quoted) {
      // The bytes up to the next one that ends or closes the field, at once.
      const char stop = scan_ == Scan::quoted ? '"' : ',';
      std::size_t j = i;
      while (j < chunk.size() && chunk[j] != stop && chunk[j] != '\n' && chunk[j] != '\r') ++j;
      if (j > i) {
        if (record_bytes_ + (j - i) > kMaxRowBytes) {
          fail_row_too_long();
          return false;
        }
        record_bytes_ += j - i;
        current().text.append(chunk.substr(i, j - i));
        i = j - 1;
        continue;
      }
    }
    if (++record_bytes_ > kMaxRowBytes) {
      fail_row_too_long();
      return false;
    }
    Field& f = current();
    if (scan_ == Scan::field_start) {
      f.text.clear();
      f.quoted = false;
    }
    const bool line_end = c == '\n' || c == '\r';
    switch (scan_) {
      case Scan::field_start:
        if (c == '"') {
          f.quoted = true;
          quote_line_ = line_;
          scan_ = Scan::quoted;
          break;
        }
        if (blank(c)) break;
        scan_ = Scan::unquoted;
        [[fallthrough]];
      case Scan::unquoted:
        if (c == ',') {
          while (!f.text.empty() && blank(f.text.back())) f.text.pop_back();
          end_field();
        } else if (line_end) {
          while (!f.text.empty() && blank(f.text.back())) f.text.pop_back();
        } else {
          f.text += c;
        }
        break;
      case Scan::quoted:
        if (c == '"') {
          scan_ = Scan::quote_in_quoted;
        } else {
          f.text += c;
        }
        break;
      case Scan::quote_in_quoted:
        if (c == '"') {  // a doubled quote stands for one
          f.text += c;
          scan_ = Scan::quoted;
          break;
        }
        scan_ = Scan::after_quoted;
        [[fallthrough]];
      case Scan::after_quoted:
        if (c == ',') {
          end_field();
        } else if (!line_end && !blank(c)) {
          fail("line " + std::to_string(line_) + ", column " + std::to_string(field_count_ + 1) +
               ": text after the closing quote of a field");
          return false;
        }
        break;
    }
    if (line_end) {
      if (c == '\r') after_cr_ = true;
      ++line_;
      if (scan_ != Scan::quoted) {
        end_record();
        if (failed_) return false;
        record_line_ = line_;
      }
    }
  }
  return true;
}

void CsvStateReader::end_record() {
  end_field();
  const std::size_t n = field_count_;
  field_count_ = 0;
  record_bytes_ = 0;
  bool blank_row = true;  // nothing but commas and blanks
  for (std::size_t c = 0; c < n; ++c) {
    if (fields_[c].quoted || !fields_[c].text.empty()) blank_row = false;
  }
  if (blank_row) return;
  field_count_ = n;
  if (have_header_) {
    read_row();
  } else {
    read_header();
  }
  field_count_ = 0;
}

void CsvStateReader::read_header() {
  const std::string where = "line " + std::to_string(record_line_);
  std::array<std::optional<std::size_t>, kVarCount + 1> column_of;  // by role
  bool separator_hint = false;
  for (std::size_t c = 0; c < field_count_; ++c) {
    const std::string& name = fields_[c].text;
    const std::string at = where + ", column " + std::to_string(c + 1);
    int role = kCarried;
    for (const VarName& v : kVars) {
      if (name == v.csv) role = static_cast<int>(index(v.var));
    }
    if (name == kCelsiusName) role = kCelsius;
    if (role == kCarried) {
      if (equal_ignoring_case(name, kVars[0].csv) || equal_ignoring_case(name, kCelsiusName)) {
        fail(at + ": unknown column " + quoted(name) +
             ": the temperature is 'T_K' (K) or 'T_C' (degrees C), names are case-sensitive");
        return;
      }
      for (const VarName& v : kVars) {
        if (equal_ignoring_case(name, v.csv)) {
          fail(at + ": unknown column " + quoted(name) + ": did you mean '" + std::string(v.csv) +
               "'? (names are case-sensitive)");
          return;
        }
      }
      if (is_output_column(name)) {
        fail(at + ": the column " + quoted(name) +
             " would clash with the output column of that name; rename it (for example to '" +
             name + "_input')");
        return;
      }
      if (name.find_first_of(";\t") != std::string::npos) separator_hint = true;
      if (!name.empty()) {
        for (std::size_t d = 0; d < c; ++d) {
          if (role_[d] == kCarried && names_[d] == name) {
            fail(at + ": column " + quoted(name) + " appears twice");
            return;
          }
        }
      }
    } else {
      auto& seen = column_of[static_cast<std::size_t>(role)];
      if (seen) {
        fail(at + ": column " + quoted(name) + " appears twice");
        return;
      }
      seen = c;
    }
    role_.push_back(role);
    names_.push_back(name);
  }
  const bool kelvin = column_of[index(Var::T)].has_value();
  const bool celsius = column_of[kCelsius].has_value();
  if (kelvin && celsius) {
    fail(where + ": the header has both 'T_K' and 'T_C': give the temperature once");
    return;
  }
  const std::string hint =
      separator_hint ? " (phtable reads fields separated by commas)" : std::string();
  if (!kelvin && !celsius) {
    fail(where + ": the header has no temperature column: 'T_K' (K) or 'T_C' (degrees C)" + hint);
    return;
  }
  for (const Var v : {Var::P, Var::mNaCl}) {
    if (!column_of[index(v)]) {
      fail(where + ": the header has no column '" + std::string(kVars[index(v)].csv) + "'" + hint);
      return;
    }
  }
  bool any_carried = false;
  for (std::size_t c = 0; c < role_.size(); ++c) {
    if (role_[c] != kCarried) continue;
    append_csv_field(out_.carried_header, names_[c]);
    out_.carried_header += ',';
    any_carried = true;
  }
  if (!any_carried) names_.clear();
  have_header_ = true;
}

void CsvStateReader::read_row() {
  const auto where = [&] { return "line " + std::to_string(record_line_); };
  std::size_t n = field_count_;
  while (n > role_.size() && !fields_[n - 1].quoted && fields_[n - 1].text.empty()) --n;
  if (n != role_.size()) {
    fail(where() + ": " + std::to_string(n) + " fields where the header has " +
         std::to_string(role_.size()));
    return;
  }
  if (out_.states.size() == kMaxInputRows) {
    fail(where() + ": more than " + std::to_string(kMaxInputRows) +
         " rows, the most phtable holds at once: split the input, or give the states as a "
         "--grid");
    return;
  }
  State s;
  for (std::size_t c = 0; c < n; ++c) {
    const int role = role_[c];
    if (role == kCarried) {
      append_csv_field(out_.carried_text, fields_[c].text);
      out_.carried_text += ',';
      continue;
    }
    const std::string_view field = trim(fields_[c].text);
    const std::optional<double> x = parse_number(field);
    if (!x) {
      std::string message = where() + ", column " + std::to_string(c + 1) + " (" + names_[c] +
                            "): " + quoted(field) + " is not a number";
      if (field.find(',') != std::string_view::npos) message += " (the decimal point is '.')";
      fail(std::move(message));
      return;
    }
    if (role == kCelsius) {
      s.T_K = *x + kCelsiusZero;
    } else {
      set(s, static_cast<Var>(role), *x);
    }
  }
  if (!names_.empty()) {
    if (out_.carried_text.size() > kMaxCarriedBytes) {
      fail(where() + ": the carried columns hold more than " + std::to_string(kMaxCarriedBytes) +
           " bytes, the most phtable holds at once: split the input");
      return;
    }
    out_.carried_ends.push_back(out_.carried_text.size());
  }
  out_.states.push_back(s);
}

StateList CsvStateReader::finish() {
  if (!failed_ && bytes_seen_ < kBomSize && !bom_.empty()) {
    // Fewer bytes than a byte-order mark: they are the text.
    std::string head = std::move(bom_);
    bom_.clear();
    bytes_seen_ = kBomSize;
    feed(head);
  }
  if (!failed_) {
    if (scan_ == Scan::quoted) {
      fail("line " + std::to_string(quote_line_) + ", column " + std::to_string(field_count_ + 1) +
           ": the quote opened here is not closed");
    } else if (scan_ != Scan::field_start || field_count_ > 0 || record_bytes_ > 0) {
      if (scan_ == Scan::field_start) current() = Field();
      end_record();  // a last row without a line end
    }
  }
  if (!failed_ && !have_header_) fail("the input is empty: a header line is needed");
  StateList out = std::move(out_);
  out_ = StateList();
  failed_ = true;  // the reader is spent
  return out;
}

StateList read_states_csv(std::string_view text) {
  CsvStateReader reader;
  reader.feed(text);
  return reader.finish();
}

double Grid::Axis::value(std::uint64_t i) const {
  double x = 0;
  if (!list.empty()) {
    x = list[i];
  } else {
    x = start + static_cast<double>(i) * step;
    if (i + 1 == count && std::abs(x - end) <= 1e-6 * step) x = end;
  }
  return celsius ? x + kCelsiusZero : x;
}

State Grid::state(std::uint64_t k) const {
  State s;
  // Mixed radix over the axes, the last one given varying fastest.
  for (std::size_t j = order.size(); j-- > 0;) {
    const Axis& a = axes[order[j]];
    if (a.count == 0) return State();  // a grid that failed to parse has no states
    set(s, static_cast<Var>(order[j]), a.value(k % a.count));
    k /= a.count;
  }
  return s;
}

Grid parse_grid(const std::vector<std::string>& specs) {
  Grid g;
  std::size_t given = 0;
  const auto fail = [&](std::string message) {
    g.error = std::move(message);
    g.size = 0;
    return g;
  };
  for (const std::string& spec : specs) {
    const std::string at = "--grid " + quoted(spec);
    const std::size_t eq = spec.find('=');
    if (eq == std::string::npos) {
      return fail(at + ": expected NAME=VALUES, for example T=298.15:523.15:25");
    }
    const std::string_view name = trim(std::string_view(spec).substr(0, eq));
    const std::string_view rhs = trim(std::string_view(spec).substr(eq + 1));
    std::optional<Var> var;
    for (const VarName& v : kVars) {
      if (name == v.grid || name == v.csv) var = v.var;
    }
    const bool celsius = name == kCelsiusName;
    if (celsius) var = Var::T;
    if (!var) return fail(at + ": unknown variable " + quoted(name) + " (use T, P, mNaCl or mCO2)");
    Grid::Axis& axis = g.axes[index(*var)];
    if (axis.count > 0)
      return fail(at + ": " + (celsius ? "T" : std::string(name)) + " is given twice");
    axis.celsius = celsius;
    const std::vector<std::string_view> range = split(rhs, ':');
    if (range.size() == kRangeParts) {
      std::array<double, kRangeParts> parts{};
      for (std::size_t i = 0; i < kRangeParts; ++i) {
        const std::optional<double> x = parse_number(trim(range[i]));
        if (!x || !std::isfinite(*x)) {
          return fail(at + ": " + quoted(trim(range[i])) + " is not a finite number");
        }
        parts[i] = *x;
      }
      const auto [a, b, step] = parts;
      if (!(step > 0)) return fail(at + ": the step must be positive");
      if (a > b) return fail(at + ": the range is empty (start above end)");
      const double n_steps = std::floor((b - a) / step + 1e-6);
      if (!(n_steps < static_cast<double>(kMaxGridStates))) {
        return fail(at + ": more than " + std::to_string(kMaxGridStates) +
                    " values (2^40), the most a grid may have");
      }
      axis.start = a;
      axis.end = b;
      axis.step = step;
      axis.count = static_cast<std::uint64_t>(n_steps) + 1;
    } else if (range.size() == 1) {
      for (const std::string_view item : split(rhs, ',')) {
        const std::optional<double> x = parse_number(trim(item));
        if (!x) return fail(at + ": " + quoted(trim(item)) + " is not a number");
        axis.list.push_back(*x);
      }
      axis.count = axis.list.size();
    } else {
      return fail(at + ": a range is START:END:STEP");
    }
    g.order[given++] = index(*var);
  }
  for (const VarName& v : kVars) {
    Grid::Axis& axis = g.axes[index(v.var)];
    if (axis.count > 0) continue;
    if (v.var != Var::mCO2) return fail("--grid: " + std::string(v.grid) + " is missing");
    axis.list = {0.0};
    axis.count = 1;
    g.order[given++] = index(v.var);
  }
  std::uint64_t size = 1;
  for (const Grid::Axis& axis : g.axes) {
    if (axis.count > kMaxGridStates / size) {
      std::string counts;
      for (const std::size_t j : g.order) {
        if (!counts.empty()) counts += " x ";
        counts += std::to_string(g.axes[j].count);
      }
      return fail("--grid: " + counts + " is more than " + std::to_string(kMaxGridStates) +
                  " states (2^40), the most a grid may have");
    }
    size *= axis.count;
  }
  g.size = size;
  return g;
}

StateList expand_grid(const std::vector<std::string>& specs) {
  StateList out;
  const Grid g = parse_grid(specs);
  if (!g.error.empty()) {
    out.error = g.error;
    return out;
  }
  if (g.size > kMaxListedGridStates) {
    out.error = "--grid: more than " + std::to_string(kMaxListedGridStates) + " states to list";
    return out;
  }
  out.states.reserve(g.size);
  for (std::uint64_t k = 0; k < g.size; ++k) out.states.push_back(g.state(k));
  return out;
}

}  // namespace brine::phtable
