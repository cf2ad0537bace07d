/*
 * Turns console lines into numbers and numbers into table fields. A read takes one line at a time,
 * splits it at blanks, commas and slashes, and checks each token against the number grammar before
 * converting it, so words the C library would accept, such as "inf" or "0x1A", are refused. The
 * line buffer is local to the read, so what is left of the last line is dropped with it.
 */
#include "console/free_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <type_traits>

namespace brine {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool ends_token(char c) {
  return is_blank(c) || c == ',' || c == '/';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// True if `token` is [sign] digits [. [digits]] | [sign] . digits, followed by
// an optional exponent letter e, E, d or D with an optional sign and digits.
bool is_number(std::string_view token) {
  // Both lambdas advance this shared position, and the token passes only if it reaches the end:
  // "1.5d-3" gets to 6 of 6, "1.5x" stops at 3 of 4.
  std::size_t pos = 0;
  const auto digits = [&] {
    const std::size_t start = pos;
    while (pos < token.size() && is_digit(token[pos])) ++pos;
    return pos - start;
  };
  const auto sign = [&] {
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  };
  sign();
  std::size_t mantissa_digits = digits();
  if (pos < token.size() && token[pos] == '.') {
    ++pos;
    mantissa_digits += digits();
  }
  // Refuses tokens without a mantissa digit, such as ".", "+" and "e5".
  if (mantissa_digits == 0) return false;
  if (pos < token.size() && std::string_view("eEdD").find(token[pos]) != std::string_view::npos) {
    ++pos;
    sign();
    if (digits() == 0) return false;
  }
  return pos == token.size();
}

template <typename Real>
ReadStatus parse_number(std::string_view token, Real& value) {
  if (!is_number(token)) return ReadStatus::kNotANumber;
  // A copy, because strtof and strtod need a terminating null and do not know the exponent letter
  // d.
  std::string text(token);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  errno = 0;
  // Correctly rounded straight to the variable's type.
  Real parsed;
  if constexpr (std::is_same_v<Real, float>) {
    parsed = std::strtof(text.c_str(), nullptr);
  } else {
    parsed = std::strtod(text.c_str(), nullptr);
  }
  // ERANGE is also set on underflow, so the infinity test lets a tiny number such as 1e-400
  // through as the library rounds it. On failure `value` stays untouched.
  if (errno == ERANGE && std::isinf(parsed)) return ReadStatus::kOutOfRange;
  value = parsed;
  return ReadStatus::kOk;
}

enum class LineRead { kLine, kEnd, kTooLong };

// Reads one line into `line`, without its line end, as std::getline does (a
// last line without an end counts), but no further than one byte past
// `max_bytes`.
LineRead read_line(std::istream& in, std::string& line, std::size_t max_bytes) {
  line.clear();
  bool any = false;
  char c = 0;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return LineRead::kLine;
    // Tested after the line end and before appending, so a line of exactly `max_bytes` bytes is
    // accepted.
    if (line.size() == max_bytes) return LineRead::kTooLong;
    line += c;
  }
  return any ? LineRead::kLine : LineRead::kEnd;
}

template <typename Real>
ReadResult read_values(std::istream& in, std::span<Real> values, std::size_t max_line_bytes) {
  const int count = static_cast<int>(values.size());
  int index = 0;
  // A comma seen with no value after it; the start of the read counts as one,
  // so a comma first on the read gives a null value.
  bool after_comma = true;
  std::string line;
  while (index < count) {
    const LineRead read = read_line(in, line, max_line_bytes);
    if (read == LineRead::kEnd) return {ReadStatus::kEndOfInput, "", index};
    if (read == LineRead::kTooLong) return {ReadStatus::kLineTooLong, "", index};
    std::size_t pos = 0;
    // Stops as soon as the last variable is filled: with two variables, "1 2 x" succeeds and x is
    // never parsed.
    while (pos < line.size() && index < count) {
      const char c = line[pos];
      if (is_blank(c)) {
        ++pos;
      } else if (c == ',') {
        // With three variables, "1,,3" stores 1, the first comma only sets the flag, the second
        // skips the second variable, and 3 goes to the third. The flag outlives the line, so two
        // commas on separate lines also make a null value.
        if (after_comma) ++index;
        after_comma = true;
        ++pos;
      } else if (c == '/') {
        return {ReadStatus::kOk, "", index};
      } else {
        const std::size_t start = pos;
        while (pos < line.size() && !ends_token(line[pos])) ++pos;
        const std::string_view token(line.data() + start, pos - start);
        const ReadStatus status = parse_number(token, values[index]);
        // The token is copied because the view points into `line`, which ends with this function.
        if (status != ReadStatus::kOk) return {status, std::string(token), index};
        ++index;
        after_comma = false;
      }
    }
  }
  return {ReadStatus::kOk, "", index};
}

}  // namespace

ReadResult read_free_format(std::istream& in, std::span<double> values,
                            std::size_t max_line_bytes) {
  return read_values(in, values, max_line_bytes);
}

ReadResult read_free_format(std::istream& in, std::span<float> values,
                            std::size_t max_line_bytes) {
  return read_values(in, values, max_line_bytes);
}

std::string shown_token(std::string_view token) {
  constexpr int kMostContinuationBytes = 3;
  // UTF-8 continuation bytes have 10 as their top two bits.
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; };
  std::size_t end = 0;
  for (std::size_t chars = 0; chars < kShownTokenChars && end < token.size(); ++chars) {
    ++end;
    for (int k = 0; k < kMostContinuationBytes && end < token.size() && continuation(token[end]);
         ++k) {
      ++end;
    }
  }
  if (end == token.size()) return std::string(token);
  return std::string(token.substr(0, end)) + "...";
}

std::string text_field(std::string_view text) {
  const std::size_t width = kFieldWidth;
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string value_field(double value) {
  if (std::isnan(value)) return text_field("NaN");
  if (std::isinf(value)) return text_field(value > 0 ? "Infinity" : "-Infinity");
  char buffer[kFieldWidth + 1];
  const int length = std::snprintf(buffer, sizeof buffer, "%*.2f", kFieldWidth, value);
  // snprintf returns the length it needed, even when it had to cut: 999999999.99 takes 12 columns
  // and fits, 1000000000.00 takes 13 and becomes asterisks.
  if (length > kFieldWidth) return std::string(kFieldWidth, '*');
  return buffer;
}

}  // namespace brine
