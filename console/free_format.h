// Free-format console input and the fixed-width fields of the results table,
// shared by the two dialogue programs.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace brine {

// Outcome of one free-format read.
enum class ReadStatus {
  kOk,          // every variable was read, left null or the read was ended by '/'
  kNotANumber,  // `token` is not a number
  kOutOfRange,  // `token` is a number too large for its variable
  kEndOfInput,  // input ended before variable `index` (0-based) was read
  kLineTooLong,  // a line of more than the bound, before variable `index`
};

// Longest input line read, without its line end: a longer one is refused
// after reading one byte past the bound, so that a line without end holds no
// more memory than this.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

struct ReadResult {
  ReadStatus status;
  std::string token;
  int index;
};

// Reads values.size() numbers in free format, starting on a fresh input line.
// Numbers are integers or decimals with an optional sign and an optional
// exponent introduced by e, E, d or D; they are separated by blanks, tabs,
// commas or line ends, and empty lines are skipped. A null value (nothing
// between two commas, or a comma first on the read) leaves its variable as it
// was; a slash ends the read and leaves the remaining variables as they were.
// Whatever follows on the last line read is discarded. Each number is rounded
// correctly straight to the variable's type. On an error the variables before
// the failing one have been assigned. A line longer than `max_line_bytes` is
// refused (kLineTooLong) whether or not the numbers needed come before its end.
ReadResult read_free_format(std::istream& in, std::span<double> values,
                            std::size_t max_line_bytes = kMaxLineBytes);
ReadResult read_free_format(std::istream& in, std::span<float> values,
                            std::size_t max_line_bytes = kMaxLineBytes);

// Characters of a token that an error report shows: a longer token is cut to
// its first kShownTokenChars characters and "...".
inline constexpr std::size_t kShownTokenChars = 64;

// `token` as an error report shows it. A character is a byte with the
// continuation bytes (up to three) of its UTF-8 sequence, so that a cut never
// splits one.
std::string shown_token(std::string_view token);

// Width of one field of the results table.
inline constexpr int kFieldWidth = 12;

// `text` right-justified in a field of kFieldWidth columns.
std::string text_field(std::string_view text);

// `value` in fixed-point notation with 2 decimals, right-justified in a field
// of kFieldWidth columns; NaN, Infinity or -Infinity for values that are not
// finite, and kFieldWidth asterisks for a value too wide for the field.
std::string value_field(double value);

}  // namespace brine
