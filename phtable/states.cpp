#include "states.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brineph/brineph.h"
#include "runner/runner.h"
#include "sse2.h"
#include "table.h"

namespace brine::phtable {
namespace {

using brineph::Input;
using brineph::InputName;

constexpr std::size_t kInputCount = 4;
// A grid range START:END:STEP.
constexpr std::size_t kRangeParts = 3;
// Roles of the CSV header columns besides the inputs.
constexpr int kCarried = -1;

std::size_t index(Input i) {
  return static_cast<std::size_t>(i);
}

// Each input in messages, and its short name on the command line.
constexpr std::array<std::string_view, kInputCount> kWhat = {"temperature", "pressure", "NaCl",
                                                             "CO2"};
constexpr std::array<std::string_view, kInputCount> kShortName = {"T", "P", "mNaCl", "mCO2"};
constexpr std::string_view kSaturated = "sat";

// What phtable says where a gauge pressure is given.
constexpr std::string_view kGaugeAdvice =
    "a gauge pressure is not read: give the absolute pressure, as P_psia (psig plus the "
    "local atmospheric pressure, 14.696 psi at sea level), P_bar or P_MPa";

const InputName* find_input(std::string_view name) {
  for (const InputName& n : brineph::kInputNames) {
    if (name == n.name) return &n;
  }
  return nullptr;
}

int role_of(const InputName& n) {
  return static_cast<int>(&n - std::begin(brineph::kInputNames));
}

const InputName& input_of(int role) {
  return brineph::kInputNames[static_cast<std::size_t>(role)];
}

// The names of an input, as a message lists them: "'T_K' (K), 'T_C' (degC) or 'T_F' (degF)".
std::string names_of(Input input) {
  std::vector<const InputName*> names;
  for (const InputName& n : brineph::kInputNames) {
    if (n.input == input) names.push_back(&n);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out.append("'").append(names[i]->name).append("' (").append(names[i]->unit).append(")");
  }
  return out;
}

bool is_gauge(std::string_view name) {
  return equal_ignoring_case(name, "P_psig") || equal_ignoring_case(name, "P_barg");
}

// The input name a name differs from only in case.
const InputName* case_variant(std::string_view name) {
  for (const InputName& n : brineph::kInputNames) {
    if (equal_ignoring_case(name, n.name)) return &n;
  }
  return nullptr;
}

void set(State& s, Input v, double x) {
  switch (v) {
    case Input::T_K:
      s.T_K = x;
      break;
    case Input::P_bar:
      s.P_bar = x;
      break;
    case Input::mNaCl:
      s.mNaCl = x;
      break;
    case Input::mCO2:
      s.mCO2 = x;
      break;
  }
}

// A value given in an input's unit, in the state's.
double convert(const InputName& n, double x) {
  return n.convert != nullptr ? n.convert(x) : x;
}

// The offset of the first `stop`, line feed or carriage return in t from i
// on (t.size() where none): 16 bytes at a time, the last few one by one.
std::size_t field_end(std::string_view t, std::size_t i, char stop) {
#if BRINE_PHTABLE_SSE2
  const __m128i stops = _mm_set1_epi8(stop);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= t.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(b, stops),
                                     _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (i < t.size() && t[i] != stop && t[i] != '\n' && t[i] != '\r') ++i;
  return i;
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// Returns a view into the same text, so the text must outlive the result. A CR is removed at the
// end only.
std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A field or name as it goes into a message: on one line, at most 60 bytes
// of it.
std::string shown(std::string_view s) {
  constexpr std::size_t kShown = 60;
  std::string q;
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
  return q;
}

// The same in single quotes.
std::string quoted(std::string_view s) {
  std::string q = "'";
  q += shown(s);
  q += '\'';
  return q;
}

// A whole field as a double: decimal or exponent notation, nan, inf.
std::optional<double> parse_number(std::string_view s) {
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed here.
  // Without the second test "+-5" would then be read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  // Both conditions are needed: ec reports text that is no number and values outside the range of
  // double, such as 1e999, while end shows whether anything is left over, as in "12abc".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return x;
}

// A field as a value of an input: a number, or for mCO2 also sat.
std::optional<double> parse_value(std::string_view s, Input input) {
  if (input == Input::mCO2 && s == kSaturated) return brineph::kCO2Saturated;
  return parse_number(s);
}

std::string not_a_number(std::string_view field, Input input) {
  if (field.empty()) return "the cell is empty";
  std::string message = quoted(field) + " is not a number";
  if (field.find(',') != std::string_view::npos) message += " (the decimal point is '.')";
  if (field == kSaturated && input != Input::mCO2) message += " (only mCO2 may be sat)";
  return message;
}

// Always gives at least one field: empty text gives one empty field and "1,,3" gives three.
// Callers rely on this, as an empty item then fails in parse_number() instead of vanishing. The
// fields are views into line.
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

// ---- Header names as spreadsheets write them: "Temperature (degC)",
// "NaCl [wt%]". Such a name is never taken for an input, but named in the
// message of the input it looks like, with the --map that reads it.

// Lower case, without blanks, '_', '-', '.' and degree signs.
std::string squeezed(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xc2 && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) == 0xb0 ||
         static_cast<unsigned char>(s[i + 1]) == 0xba)) {
      ++i;  // a degree or ordinal sign
      continue;
    }
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
  }
  return out;
}

// The input a squeezed name (without its unit) stands for.
std::optional<Input> input_word(std::string_view w) {
  for (const std::string_view t : {"t", "temp", "temperature", "tk", "tc", "tf"}) {
    if (w == t) return Input::T_K;
  }
  for (const std::string_view p : {"p", "pres", "press", "pressure", "pbar", "pmpa", "ppsia"}) {
    if (w == p) return Input::P_bar;
  }
  if (w.find("co2") != std::string_view::npos) return Input::mCO2;
  if (w.find("nacl") != std::string_view::npos || w == "salinity" || w == "salt") {
    return Input::mNaCl;
  }
  return std::nullopt;
}

// Squeezed units and the input name they give ("m": the molality of the
// input, mNaCl or mCO2; "": a gauge pressure).
struct UnitWord {
  std::string_view unit, name;
};
constexpr UnitWord kUnitWords[] = {
    {"k", "T_K"},          {"kelvin", "T_K"},      {"c", "T_C"},
    {"degc", "T_C"},       {"celsius", "T_C"},     {"f", "T_F"},
    {"degf", "T_F"},       {"fahrenheit", "T_F"},  {"bar", "P_bar"},
    {"bara", "P_bar"},     {"mpa", "P_MPa"},       {"psia", "P_psia"},
    {"psi", "P_psia"},     {"psig", ""},           {"barg", ""},
    {"mol/kg", "m"},       {"mol/kgh2o", "m"},     {"mol/kgwater", "m"},
    {"molal", "m"},        {"m", "m"},             {"wt%", "NaCl_wt_pct"},
    {"%", "NaCl_wt_pct"},  {"mass%", "NaCl_wt_pct"}, {"w%", "NaCl_wt_pct"},
    {"g/kg", "NaCl_g_per_kg_water"}, {"g/kgh2o", "NaCl_g_per_kg_water"},
    {"g/kgwater", "NaCl_g_per_kg_water"}, {"ppm", "NaCl_ppm"}, {"mg/kg", "NaCl_ppm"},
};

// What a header name looks like: the input, and the names it may be given
// under (one where its unit says which; none for a gauge pressure).
struct LooksLike {
  Input input;
  std::vector<const InputName*> names;
};

std::optional<LooksLike> looks_like(std::string_view header) {
  std::string_view base = trim(header);
  std::string_view unit;
  if (!base.empty() && (base.back() == ')' || base.back() == ']')) {
    const std::size_t open = base.find_last_of(base.back() == ')' ? '(' : '[');
    if (open != std::string_view::npos) {
      unit = base.substr(open + 1, base.size() - open - 2);
      base = trim(base.substr(0, open));
    }
  }
  const std::optional<Input> input = input_word(squeezed(base));
  if (!input) return std::nullopt;
  LooksLike out{*input, {}};
  const std::string u = squeezed(unit);
  for (const UnitWord& w : kUnitWords) {
    if (u != w.unit) continue;
    if (w.name.empty()) {
      if (*input == Input::P_bar) return out;  // gauge
      break;
    }
    const std::string_view name =
        w.name == "m" ? (*input == Input::mCO2 ? "mCO2" : "mNaCl") : w.name;
    const InputName* n = find_input(name);
    if (n != nullptr && n->input == *input) out.names.push_back(n);
    break;
  }
  if (out.names.empty()) {  // no unit, or one that is not read: every name of the input
    for (const InputName& n : brineph::kInputNames) {
      if (n.input == *input) out.names.push_back(&n);
    }
  }
  return out;
}

// "--map 'T_C=Temperature (degC)'", or the choice of names with their units.
std::string map_advice(std::string_view column, const LooksLike& l) {
  if (l.names.empty()) return std::string(kGaugeAdvice);
  std::string out = "--map ";
  for (std::size_t i = 0; i < l.names.size(); ++i) {
    if (i > 0) out += i + 1 == l.names.size() ? " or " : ", ";
    out.append("'").append(l.names[i]->name).append("=").append(shown(column)).append("'");
    if (l.names.size() > 1) out.append(" (").append(l.names[i]->unit).append(")");
  }
  return out;
}

// A file of another separator, ';' or a tab, as the message names it.
std::string separated_by(const std::string& line, char separator) {
  return line + ": the fields are separated by " + (separator == ';' ? "semicolons" : "tabs") +
         ": phtable reads CSV separated by commas (save the sheet as CSV with commas and decimal "
         "points)";
}

constexpr unsigned char kBom[] = {0xef, 0xbb, 0xbf};
constexpr std::size_t kBomSize = sizeof kBom;

}  // namespace

std::string add_map(std::string_view spec, CsvOptions& options) {
  const std::string at = "--map " + quoted(spec);
  const std::size_t eq = spec.find('=');
  if (eq == std::string_view::npos) {
    return at + ": expected NAME=COLUMN, for example --map 'T_C=Temperature (degC)'";
  }
  const std::string_view name = trim(spec.substr(0, eq));
  const std::string_view column = trim(spec.substr(eq + 1));
  const InputName* input = find_input(name);
  if (input == nullptr) {
    if (is_gauge(name)) return at + ": " + std::string(kGaugeAdvice);
    if (const InputName* n = case_variant(name)) {
      return at + ": unknown input " + quoted(name) + ": did you mean '" + n->name +
             "'? (names are case-sensitive)";
    }
    std::string all;
    for (const InputName& n : brineph::kInputNames) all += std::string(all.empty() ? "" : ", ") + n.name;
    return at + ": unknown input " + quoted(name) + " (" + all + ")";
  }
  if (column.empty()) return at + ": no column name after '='";
  for (const auto& [given, given_column] : options.map) {
    if (find_input(given)->input == input->input) {
      return at + ": the " + std::string(kWhat[index(input->input)]) +
             " is mapped twice (also --map " + quoted(given + "=" + given_column) + ")";
    }
    if (given_column == column) return at + ": the column " + quoted(column) + " is mapped twice";
  }
  options.map.emplace_back(name, column);
  return {};
}

CsvStateReader::CsvStateReader(CsvOptions options) : options_(std::move(options)) {}

void CsvStateReader::fail_row_too_long() {
  fail("line " + std::to_string(record_line_) + ": a row longer than " +
       std::to_string(kMaxRowBytes) + " bytes, the most phtable reads");
}

void CsvStateReader::report(std::string message) {
  if (failed_) return;
  if (fault_count_++ < kMaxReportedFaults) faults_.push_back(std::move(message));
  // No state is calculated: those read so far are let go.
  out_.states.clear();
  out_.states.shrink_to_fit();
  out_.carried_text.clear();
  out_.carried_text.shrink_to_fit();
  out_.carried_ends.clear();
  out_.carried_ends.shrink_to_fit();
}

void CsvStateReader::fail(std::string message) {
  report(std::move(message));
  failed_ = true;
}

std::string CsvStateReader::where(std::size_t column) const {
  std::string at = "line " + std::to_string(record_line_) + ", column " + std::to_string(column + 1);
  if (column < names_.size()) at += " (" + shown(names_[column]) + ")";
  return at;
}

void CsvStateReader::add_field() {
  fields_.emplace_back();
}

inline CsvStateReader::Field& CsvStateReader::current() {
  if (field_count_ == fields_.size()) [[unlikely]] add_field();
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
      const std::size_t j = field_end(chunk, i, stop);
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
        } else if (!line_end && !blank(c) && !record_broken_) {
          if (!have_header_ && (c == ';' || c == '\t')) {
            fail(separated_by("line " + std::to_string(line_), c));
            return false;
          }
          record_broken_ = true;
          report("line " + std::to_string(line_) + ", column " +
                 std::to_string(field_count_ + 1) +
                 (field_count_ < names_.size() && have_header_
                      ? " (" + shown(names_[field_count_]) + ")"
                      : std::string()) +
                 ": text after the closing quote of a field");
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

// ---- Reading in parallel: the records of a chunk are found as the reader
// finds them, by a scan of its quoting alone, and cut into pieces that
// readers of their own read at once, each from its first line; their states
// and messages are then taken in order.

struct CsvStateReader::RecordScan {
  Scan scan = Scan::field_start;
  bool after_cr = false;
  std::size_t lines = 0;  // line ends passed

  // The offset just past the next record end from `i` on, or npos where the
  // text ends first (or ends on a CR, which the next chunk's LF may follow).
  std::size_t next(std::string_view t, std::size_t i) {
    for (; i < t.size(); ++i) {
      const char c = t[i];
      const bool line_end = c == '\n' || c == '\r';
      if (after_cr) {
        after_cr = false;
        if (c == '\n') continue;  // CRLF: one line end
      }
      switch (scan) {
        case Scan::quoted:
          if (c == '"') scan = Scan::quote_in_quoted;
          if (line_end) {
            ++lines;
            after_cr = c == '\r';
          }
          continue;
        case Scan::field_start:
          if (c == '"') {
            scan = Scan::quoted;
            continue;
          }
          if (blank(c)) continue;
          scan = Scan::unquoted;
          [[fallthrough]];
        case Scan::unquoted:
          if (c == ',') scan = Scan::field_start;
          break;
        case Scan::quote_in_quoted:
          if (c == '"') {
            scan = Scan::quoted;
            continue;
          }
          scan = Scan::after_quoted;
          [[fallthrough]];
        case Scan::after_quoted:
          if (c == ',') scan = Scan::field_start;
          break;
      }
      if (!line_end) continue;
      ++lines;
      scan = Scan::field_start;
      if (c == '\r') {
        if (i + 1 == t.size()) return std::string_view::npos;
        if (t[i + 1] == '\n') ++i;
      }
      return i + 1;
    }
    return std::string_view::npos;
  }
};

bool CsvStateReader::at_record_start(std::string_view next) const {
  return scan_ == Scan::field_start && field_count_ == 0 && record_bytes_ == 0 &&
         !(after_cr_ && !next.empty() && next.front() == '\n');
}

std::size_t CsvStateReader::first_record_end(std::string_view chunk) const {
  RecordScan scan{scan_, after_cr_};
  return scan.next(chunk, 0);
}

namespace {

// Line ends in text that holds no quote: LF, CRLF and CR, each one.
std::size_t count_line_ends(std::string_view t) {
  std::size_t n = 0;
  for (const char c : t) n += c == '\n' ? 1 : 0;
  for (std::size_t i = t.find('\r'); i != std::string_view::npos; i = t.find('\r', i + 1)) {
    if (i + 1 == t.size() || t[i + 1] != '\n') ++n;
  }
  return n;
}

bool line_end(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

// Cuts the whole records of `chunk`, which begins at a record start, into
// about `pieces` pieces of at least `min_piece` bytes; the rest of the chunk
// (a record not ended) is left out.
std::vector<CsvStateReader::Piece> CsvStateReader::split_records(std::string_view chunk,
                                                                 std::size_t pieces,
                                                                 std::size_t min_piece) const {
  std::vector<Piece> out;
  const std::size_t step = std::max(min_piece, chunk.size() / std::max<std::size_t>(pieces, 1));
  std::size_t start = 0, line = line_;
  const auto cut = [&](std::size_t end, std::size_t lines) {
    out.push_back({chunk.substr(start, end - start), line});
    start = end;
    line += lines;
  };
  if (chunk.find('"') == std::string_view::npos) {
    // Without quotes every line end ends a record: the pieces end at the
    // first line end past each step.
    std::size_t last = chunk.size();
    while (last > 0 && !line_end(chunk[last - 1])) --last;
    if (last == chunk.size() && last > 0 && chunk[last - 1] == '\r') {
      --last;  // a CR that ends the chunk: the next may begin with its LF
      while (last > 0 && !line_end(chunk[last - 1])) --last;
    }
    while (start < last) {
      std::size_t end = std::min(start + step, last);
      while (end < last && !line_end(chunk[end - 1])) ++end;
      if (end < last && chunk[end - 1] == '\r' && chunk[end] == '\n') ++end;
      cut(end, count_line_ends(chunk.substr(start, end - start)));
    }
    return out;
  }
  RecordScan scan;
  std::size_t lines_at_start = 0, last = 0, lines_at_last = 0;
  for (std::size_t end = scan.next(chunk, 0); end != std::string_view::npos;
       end = scan.next(chunk, end)) {
    last = end;
    lines_at_last = scan.lines;
    if (end - start >= step) {
      cut(end, scan.lines - lines_at_start);
      lines_at_start = scan.lines;
    }
  }
  if (last > start) cut(last, lines_at_last - lines_at_start);
  return out;
}

CsvStateReader CsvStateReader::piece_reader(std::size_t line) const {
  CsvStateReader r(options_);
  r.bytes_seen_ = kBomSize;
  r.have_header_ = true;
  r.any_carried_ = any_carried_;
  r.role_ = role_;
  r.looks_like_ = looks_like_;
  r.names_ = names_;
  r.line_ = r.record_line_ = line;
  return r;
}

// Takes a piece read after this reader's last record, as though this reader
// had read it.
void CsvStateReader::absorb(CsvStateReader& piece) {
  for (std::string& f : piece.faults_) report(std::move(f));
  fault_count_ += piece.fault_count_ - piece.faults_.size();
  if (fault_count_ == 0) {
    out_.states.insert(out_.states.end(), piece.out_.states.begin(), piece.out_.states.end());
    const std::size_t offset = out_.carried_text.size();
    out_.carried_text += piece.out_.carried_text;
    for (const std::size_t end : piece.out_.carried_ends) out_.carried_ends.push_back(offset + end);
  }
  rows_ += piece.rows_;
  line_ = piece.line_;
  record_line_ = piece.record_line_;
  after_cr_ = piece.after_cr_;
  failed_ = piece.failed_;
}

bool CsvStateReader::feed(std::string_view chunk, unsigned threads, std::size_t min_piece) {
  // The byte-order mark, the header and the rest of a record begun in an
  // earlier chunk, as they come.
  while (threads > 1 && !failed_ && !chunk.empty() &&
         (bytes_seen_ < kBomSize || !have_header_ || !at_record_start(chunk))) {
    std::size_t take = kBomSize - std::min(bytes_seen_, kBomSize);
    if (take == 0) take = first_record_end(chunk);
    if (take == std::string_view::npos) break;
    take = std::min(take, chunk.size());
    if (!feed(chunk.substr(0, take))) return false;
    chunk.remove_prefix(take);
  }
  if (failed_) return false;
  if (threads <= 1 || chunk.size() < 2 * min_piece || !at_record_start(chunk)) return feed(chunk);

  std::vector<Piece> pieces = split_records(chunk, std::size_t{threads} * runner::kChunk, min_piece);
  std::vector<CsvStateReader> readers;
  readers.reserve(pieces.size());
  for (const Piece& p : pieces) readers.push_back(piece_reader(p.first_line));
  std::atomic<bool> stop{false};
  runner::run_chunks(
      pieces.size(), threads, stop,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) readers[i].feed(pieces[i].text);
      },
      [] {});
  std::size_t rows = out_.states.size();
  for (const CsvStateReader& r : readers) rows += r.out_.states.size();
  if (fault_count_ == 0) out_.states.reserve(rows);
  std::size_t taken = 0;
  for (std::size_t i = 0; i < pieces.size() && !failed_; ++i) {
    taken += pieces[i].text.size();
    // Where the piece may cross the limit of rows or of carried bytes, it is
    // read again here, from this reader's counts.
    const bool rows_over = rows_ + readers[i].rows_ > kMaxInputRows;
    const bool carried_near = fault_count_ == 0 && any_carried_ &&
                              out_.carried_text.size() + 6 * pieces[i].text.size() + 6 >
                                  kMaxCarriedBytes;
    if (rows_over || carried_near) {
      feed(pieces[i].text);
    } else {
      absorb(readers[i]);
    }
    readers[i] = CsvStateReader();
  }
  if (failed_) return false;
  return feed(chunk.substr(taken));
}

void CsvStateReader::end_record() {
  end_field();
  const std::size_t n = field_count_;
  field_count_ = 0;
  record_bytes_ = 0;
  const bool broken = record_broken_;
  record_broken_ = false;
  bool blank_row = true;  // nothing but commas and blanks
  for (std::size_t c = 0; c < n; ++c) {
    if (fields_[c].quoted || !fields_[c].text.empty()) blank_row = false;
  }
  if (blank_row) return;
  field_count_ = n;
  if (have_header_) {
    if (++rows_ > kMaxInputRows) {
      fail("line " + std::to_string(record_line_) + ": more than " +
           std::to_string(kMaxInputRows) +
           " rows, the most phtable holds at once: split the input, or give the states as a "
           "--grid");
    } else if (!broken) {
      read_row();
    }
  } else {
    read_header();
  }
  field_count_ = 0;
}

void CsvStateReader::read_header() {
  have_header_ = true;
  const std::string line = "line " + std::to_string(record_line_);
  for (std::size_t c = 0; c < field_count_; ++c) names_.push_back(fields_[c].text);
  // A file separated by semicolons or tabs has one column that holds them.
  bool any_input = false;
  for (const std::string& name : names_) {
    bool mapped = false;
    for (const auto& m : options_.map) mapped = mapped || m.second == name;
    any_input = any_input || mapped || find_input(name) != nullptr;
  }
  for (const char separator : {';', '\t'}) {
    if (any_input || names_.empty() || names_[0].find(separator) == std::string::npos) continue;
    fail(separated_by(line, separator));
    return;
  }

  for (std::size_t c = 0; c < names_.size(); ++c) {
    const std::string& name = names_[c];
    int role = kCarried;
    for (const auto& [input, column] : options_.map) {
      if (column == name) role = role_of(*find_input(input));
    }
    if (role == kCarried) {
      if (const InputName* n = find_input(name)) role = role_of(*n);
    }
    role_.push_back(role);
    looks_like_.push_back(-1);
    if (role != kCarried) continue;
    any_carried_ = true;
    if (is_gauge(name)) {
      report(where(c) + ": " + std::string(kGaugeAdvice));
    } else if (const InputName* n = case_variant(name)) {
      report(where(c) + ": unknown column: did you mean '" + n->name +
             "'? (names are case-sensitive)");
    } else if (is_output_column(name)) {
      report(where(c) + ": the column would clash with the output column of that name; rename it "
             "(for example to '" + name + "_input')");
    } else if (!name.empty()) {
      for (std::size_t d = 0; d < c; ++d) {
        if (role_[d] == kCarried && names_[d] == name) {
          report(where(c) + ": the column appears twice (also column " + std::to_string(d + 1) +
                 ")");
          break;
        }
      }
    }
  }
  for (const auto& [input, column] : options_.map) {
    bool found = false;
    for (const std::string& name : names_) found = found || name == column;
    if (!found) {
      report(line + ": --map " + quoted(input + "=" + column) + ": the header has no column " +
             quoted(column));
    }
  }
  check_header_inputs();
  if (any_carried_) {
    for (std::size_t c = 0; c < role_.size(); ++c) {
      if (role_[c] != kCarried) continue;
      append_csv_field(out_.carried_header, names_[c]);
      out_.carried_header += ',';
    }
  }
}

// Each input in exactly one column; a missing one named with the columns
// that look like it (the CO2 too, which is otherwise 0).
void CsvStateReader::check_header_inputs() {
  const std::string line = "line " + std::to_string(record_line_);
  for (std::size_t k = 0; k < kInputCount; ++k) {
    const auto input = static_cast<Input>(k);
    std::vector<std::size_t> given;
    bool named = false;  // a column refused above names this input already
    for (std::size_t c = 0; c < role_.size(); ++c) {
      if (role_[c] != kCarried && input_of(role_[c]).input == input) given.push_back(c);
      const InputName* variant = case_variant(names_[c]);
      named = named || (role_[c] == kCarried && variant != nullptr && variant->input == input) ||
              (input == Input::P_bar && is_gauge(names_[c]));
    }
    if (given.size() > 1) {
      std::string columns;
      for (std::size_t i = 0; i < given.size(); ++i) {
        if (i > 0) columns += i + 1 == given.size() ? " and " : ", ";
        columns += "column " + std::to_string(given[i] + 1) + " (" + shown(names_[given[i]]) + ")";
      }
      report(line + ": the " + std::string(kWhat[k]) + " is given more than once, by " + columns +
             ": give it once, in one unit");
    }
    if (!given.empty() || named) continue;
    std::string lookalikes;
    for (std::size_t c = 0; c < role_.size(); ++c) {
      if (role_[c] != kCarried || case_variant(names_[c]) != nullptr) continue;
      const std::optional<LooksLike> l = looks_like(names_[c]);
      if (!l || l->input != input) continue;
      looks_like_[c] = static_cast<int>(k);
      lookalikes += "; column " + std::to_string(c + 1) + " (" + shown(names_[c]) + ") looks like " +
                    (l->names.empty() ? std::string("it, but ") : std::string("one: ")) +
                    map_advice(names_[c], *l);
    }
    if (input != Input::mCO2) {
      report(line + ": the header has no " + std::string(kWhat[k]) + " column: " +
             names_of(input) + lookalikes);
    } else if (!lookalikes.empty()) {
      report(line + ": the header has no 'mCO2' column, so no CO2 is added" + lookalikes +
             " (or rename the column to keep it as it is)");
    }
  }
}

void CsvStateReader::read_row() {
  const auto line = [&] { return "line " + std::to_string(record_line_); };
  std::size_t n = field_count_;
  while (n > role_.size() && !fields_[n - 1].quoted && fields_[n - 1].text.empty()) --n;
  if (n != role_.size()) {
    report(line() + ": " + std::to_string(n) + " fields where the header has " +
           std::to_string(role_.size()));
    return;
  }
  State s;
  for (std::size_t c = 0; c < n; ++c) {
    const int role = role_[c];
    if (role == kCarried) {
      // A column that looks like a missing input is checked as one, so that
      // its faults too are found in this run.
      if (looks_like_[c] >= 0) value(c, looks_like_[c]);
      if (fault_count_ == 0) {
        append_csv_field(out_.carried_text, fields_[c].text);
        out_.carried_text += ',';
      }
      continue;
    }
    const InputName& input = input_of(role);
    if (const std::optional<double> x = value(c, static_cast<int>(index(input.input)))) {
      set(s, input.input, convert(input, *x));
    }
  }
  if (fault_count_ > 0) return;  // no state is kept
  if (any_carried_) {
    if (out_.carried_text.size() > kMaxCarriedBytes) {
      fail(line() + ": the carried columns hold more than " + std::to_string(kMaxCarriedBytes) +
           " bytes, the most phtable holds at once: split the input");
      return;
    }
    out_.carried_ends.push_back(out_.carried_text.size());
  }
  out_.states.push_back(s);
}

std::optional<double> CsvStateReader::value(std::size_t c, int input) {
  const auto in = static_cast<Input>(input);
  const std::string_view field = trim(fields_[c].text);
  if (field.empty() && in == Input::mCO2) {
    if (options_.blank_co2_zero) return 0.0;
    report(where(c) + ": the cell is empty: give 0 for no CO2 (--blank-co2-zero reads every "
           "empty mCO2 cell as 0)");
    return std::nullopt;
  }
  const std::optional<double> x = parse_value(field, in);
  if (!x) report(where(c) + ": " + not_a_number(field, in));
  return x;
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
  if (fault_count_ > 0) {
    out = StateList();
    for (const std::string& f : faults_) out.error += (out.error.empty() ? "" : "\n") + f;
    if (fault_count_ > faults_.size()) {
      out.error += "\nand " + std::to_string(fault_count_ - faults_.size()) + " more problem" +
                   (fault_count_ - faults_.size() == 1 ? "" : "s");
    }
  }
  return out;
}

StateList read_states_csv(std::string_view text, const CsvOptions& options) {
  CsvStateReader reader(options);
  reader.feed(text);
  return reader.finish();
}

StateList read_states_csv(std::string_view text, const CsvOptions& options, unsigned threads,
                          std::size_t min_piece) {
  CsvStateReader reader(options);
  reader.feed(text, threads, min_piece);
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
  return convert != nullptr ? convert(x) : x;
}

State Grid::state(std::uint64_t k) const {
  State s;
  // Mixed radix over the axes, the last one given varying fastest.
  for (std::size_t j = order.size(); j-- > 0;) {
    const Axis& a = axes[order[j]];
    if (a.count == 0) return State();  // a grid that failed to parse has no states
    set(s, static_cast<Input>(order[j]), a.value(k % a.count));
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
    const InputName* input = find_input(name);
    // T and P: the state's own units.
    for (const InputName& n : brineph::kInputNames) {
      if (input == nullptr && n.convert == nullptr && name == kShortName[index(n.input)]) {
        input = &n;
      }
    }
    if (input == nullptr) {
      if (is_gauge(name)) return fail(at + ": " + std::string(kGaugeAdvice));
      return fail(at + ": unknown variable " + quoted(name) +
                  " (use T, P, mNaCl or mCO2, or a name with its unit: T_C, T_F, P_MPa, P_psia, "
                  "NaCl_wt_pct, NaCl_g_per_kg_water, NaCl_ppm)");
    }
    const std::size_t k = index(input->input);
    Grid::Axis& axis = g.axes[k];
    if (axis.count > 0) return fail(at + ": " + std::string(kShortName[k]) + " is given twice");
    axis.convert = input->convert;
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
        const std::optional<double> x = parse_value(trim(item), input->input);
        if (!x) return fail(at + ": " + not_a_number(trim(item), input->input));
        axis.list.push_back(*x);
      }
      axis.count = axis.list.size();
    } else {
      return fail(at + ": a range is START:END:STEP");
    }
    g.order[given++] = k;
  }
  for (std::size_t k = 0; k < kInputCount; ++k) {
    Grid::Axis& axis = g.axes[k];
    if (axis.count > 0) continue;
    if (static_cast<Input>(k) != Input::mCO2) {
      return fail("--grid: " + std::string(kShortName[k]) + " is missing");
    }
    axis.list = {0.0};
    axis.count = 1;
    g.order[given++] = k;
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
  // Checked before the reserve, as a valid grid may have up to 2^40 states.
  if (g.size > kMaxListedGridStates) {
    out.error = "--grid: more than " + std::to_string(kMaxListedGridStates) + " states to list";
    return out;
  }
  out.states.reserve(g.size);
  for (std::uint64_t k = 0; k < g.size; ++k) out.states.push_back(g.state(k));
  return out;
}

}  // namespace brine::phtable
