// Free-format console input and the fixed-width fields of the results table,
// shared by the two dialogue programs.
#pragma once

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
};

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
// the failing one have been assigned.
ReadResult read_free_format(std::istream& in, std::span<double> values);
ReadResult read_free_format(std::istream& in, std::span<float> values);

// Width of one field of the results table.
inline constexpr int kFieldWidth = 12;

// `text` right-justified in a field of kFieldWidth columns.
std::string text_field(std::string_view text);

// `value` in fixed-point notation with 2 decimals, right-justified in a field
// of kFieldWidth columns; NaN, Infinity or -Infinity for values that are not
// finite, and kFieldWidth asterisks for a value too wide for the field.
std::string value_field(double value);

}  // namespace brine
