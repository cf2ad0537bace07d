#include "console/free_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace brine {
namespace {

struct ReadCase {
  const char* input;
  double expected[3];  // the variables start as 7, 8, 9
};

// Presets tell a skipped variable from one that was read: "1,,3" stores 1 and 3 and leaves the
// second at 8, still with kOk.
TEST(FreeFormatRead, AcceptsTheClassicForms) {
  const ReadCase cases[] = {
      {"1 2 3\n", {1, 2, 3}},
      {"1,2,3\n", {1, 2, 3}},
      {"\t1 ,\t2 , 3\n", {1, 2, 3}},
      {"\n\n1\n\n2\n3\n", {1, 2, 3}},
      {"1.5d3 -2E-1 +.5\n", {1500, -0.2, 0.5}},
      {"5. 1e2 1D-2\n", {5, 100, 0.01}},
      {"1 2 3", {1, 2, 3}},          // last line without a line end
      {"1 2 3\r\n", {1, 2, 3}},      // CRLF line ends
      {"1,,3\n", {1, 8, 3}},         // null value between two commas
      {",2,3\n", {7, 2, 3}},         // null value first on the read
      {"1 , , 3\n", {1, 8, 3}},      // blanks around the commas
      {"1,\n2,3\n", {1, 2, 3}},      // a line end after a comma is no null value
      {"1, 2, ,\n", {1, 2, 9}},      // the last variable left null
      {"1 /\n", {1, 8, 9}},          // a slash ends the read
      {"1 2/3\n", {1, 2, 9}},        // ... also right after a number
      {"1 2 3 4 abc\n", {1, 2, 3}},  // the rest of the last line is discarded
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    double values[3] = {7, 8, 9};
    const ReadResult result = read_free_format(in, values);
    EXPECT_EQ(result.status, ReadStatus::kOk);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.expected[i]) << "variable " << i;
  }
}

// The first read takes 1 and drops "500 200 1" with its line. The second takes three values from
// the next line and drops the 9, so the third finds 4.
TEST(FreeFormatRead, EachReadStartsOnAFreshLine) {
  std::istringstream in("1 500 200 1\n500 200 1 9\n4\n");
  float choice = 0;
  double values[3] = {};
  ASSERT_EQ(read_free_format(in, std::span<float>(&choice, 1)).status, ReadStatus::kOk);
  EXPECT_EQ(choice, 1.0f);
  ASSERT_EQ(read_free_format(in, values).status, ReadStatus::kOk);
  EXPECT_EQ(values[0], 500);
  EXPECT_EQ(values[2], 1);
  ASSERT_EQ(read_free_format(in, std::span<float>(&choice, 1)).status, ReadStatus::kOk);
  EXPECT_EQ(choice, 4.0f);
}

// The destination type decides the rounding, so float input must not pass through double. The long
// case lies just above the midpoint and must give the next float, 1 + 2^-23. A value too small for
// a float, 1e-50, becomes 0 without an error.
TEST(FreeFormatRead, RoundsStraightToSinglePrecision) {
  struct FloatCase {
    const char* input;
    float expected;
  };
  const FloatCase cases[] = {
      {"1.00000001", 1.0f},
      {"2.00000001", 2.0f},
      {"1.5", 1.5f},
      // Just above the midpoint 1 + 2^-24 between two floats: rounding through
      // double would land on the midpoint and then on 1.
      {"1.0000000596046447753906250001", 0x1.000002p0f},
      {"1e-50", 0.0f},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    float choice = -1;
    ASSERT_EQ(read_free_format(in, std::span<float>(&choice, 1)).status, ReadStatus::kOk);
    EXPECT_EQ(choice, c.expected);
  }
}

// The index counts from 0 and names the variable being read at the failure: "1 abc 3" gives 1, and
// "1 2" runs out at 2 with an empty token. A bad token is refused whole, so "1.2.3" is not read as
// 1.2.
TEST(FreeFormatRead, ReportsMalformedInputAndItsEnd) {
  struct ErrorCase {
    const char* input;
    ReadStatus status;
    const char* token;
    int index;
  };
  const ErrorCase cases[] = {
      {"1 abc 3\n", ReadStatus::kNotANumber, "abc", 1},
      {"1.2.3\n", ReadStatus::kNotANumber, "1.2.3", 0},
      {"e5\n", ReadStatus::kNotANumber, "e5", 0},
      {"1e\n", ReadStatus::kNotANumber, "1e", 0},
      {"--1\n", ReadStatus::kNotANumber, "--1", 0},
      {".\n", ReadStatus::kNotANumber, ".", 0},
      {"0x10\n", ReadStatus::kNotANumber, "0x10", 0},
      {"inf\n", ReadStatus::kNotANumber, "inf", 0},
      {"nan\n", ReadStatus::kNotANumber, "nan", 0},
      {"2*1\n", ReadStatus::kNotANumber, "2*1", 0},
      {"1 2 1e999\n", ReadStatus::kOutOfRange, "1e999", 2},
      {"1 2\n", ReadStatus::kEndOfInput, "", 2},
      {"\n\n", ReadStatus::kEndOfInput, "", 0},
      {"", ReadStatus::kEndOfInput, "", 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    double values[3] = {7, 8, 9};
    const ReadResult result = read_free_format(in, values);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.token, c.token);
    EXPECT_EQ(result.index, c.index);
  }
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the range check follows the
  // destination type.
  std::istringstream in("1e39\n");
  float choice = 0;
  EXPECT_EQ(read_free_format(in, std::span<float>(&choice, 1)).status, ReadStatus::kOutOfRange);
}

// A line of kMaxLineBytes bytes is read; one byte more is refused, having
// read no further than that byte, wherever the numbers needed stand.
TEST(FreeFormatRead, RefusesALineLongerThanTheBound) {
  const std::string longest = "1" + std::string(kMaxLineBytes - 1, ' ');
  struct LineCase {
    std::string input;
    ReadStatus status;
    int index;
  };
  const LineCase cases[] = {
      {longest + "\n", ReadStatus::kOk, 1},
      {longest, ReadStatus::kOk, 1},
      {longest + " \n", ReadStatus::kLineTooLong, 0},
      {longest + "2\n", ReadStatus::kLineTooLong, 0},
      {std::string(kMaxLineBytes + 1, 'x'), ReadStatus::kLineTooLong, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.input.size());
    std::istringstream in(c.input);
    float choice = 0;
    const ReadResult result = read_free_format(in, std::span<float>(&choice, 1));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.index, c.index);
    EXPECT_TRUE(result.token.empty());
  }
  // The second of three numbers on a line past the bound.
  std::istringstream in("1\n2 " + std::string(kMaxLineBytes, ' ') + "3 4\n5\n");
  double values[3] = {};
  const ReadResult result = read_free_format(in, values);
  EXPECT_EQ(result.status, ReadStatus::kLineTooLong);
  EXPECT_EQ(result.index, 1);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(in.tellg(), std::streampos(2 + kMaxLineBytes + 1));
  // A bound of the caller's.
  std::istringstream short_line("1 2 3\n");
  EXPECT_EQ(read_free_format(short_line, values, 4).status, ReadStatus::kLineTooLong);
}

TEST(FreeFormatRead, ErrorReportsShowTheFirst64CharactersOfAToken) {
  const std::string a64(64, 'a');
  const std::string e3 = "\xC3\xA9";  // e acute, two bytes
  struct TokenCase {
    std::string token;
    std::string shown;
  };
  const TokenCase cases[] = {
      {"abc", "abc"},
      {a64, a64},
      {a64 + "b", a64 + "..."},
      {a64 + std::string(100000, 'b'), a64 + "..."},
      {std::string(63, 'a') + e3 + "x", std::string(63, 'a') + e3 + "..."},
      // Stray continuation bytes: at most three follow a character.
      {std::string(300, '\xA9'), std::string(64 * 4, '\xA9') + "..."},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.token.substr(0, 80));
    EXPECT_EQ(shown_token(c.token), c.shown);
  }
}

// A number too wide for the field becomes twelve asterisks: 1.0e9 would need 13 characters with
// its two decimals, while 999999999.99 just fits. A minus sign takes a column and is kept even
// when the digits round to zero.
TEST(ResultsTable, FieldsAreTwelveColumnsWide) {
  struct FieldCase {
    double value;
    const char* expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const FieldCase cases[] = {
      {0, "        0.00"},
      {573.15, "      573.15"},
      {-0.001, "       -0.00"},
      {999999999.99, "999999999.99"},
      {1.0e9, "************"},
      {1.0e10, "************"},
      {-99999999.99, "-99999999.99"},
      {-999999999.99, "************"},
      {std::nan(""), "         NaN"},
      {inf, "    Infinity"},
      {-inf, "   -Infinity"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(value_field(c.value), c.expected);
  }
  EXPECT_EQ(text_field("mNaCl"), "       mNaCl");
}

}  // namespace
}  // namespace brine
