// phtable's number text against the standard library's %.17g-style
// formatting (std::to_chars, general, precision 17), which the table used
// before: byte for byte, on random bit patterns and on the cases nearest a
// change of digit count, exponent or rounding.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "phtable/number.h"

namespace brine::phtable {
namespace {

std::string reference(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char text[40];
  const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

std::string_view ours(double x, char (&text)[kNumberRoom]) {
  const auto n = static_cast<std::size_t>(write_number(text, x) - text);
  EXPECT_LE(n, kMaxNumberChars);
  return std::string_view(text, n);
}

// Checks x, its negative and `ulps` neighbours on either side; returns the
// number of mismatches (the first few reported).
int check_around(double x, int ulps = 0) {
  static int reported = 0;
  int bad = 0;
  for (const double s : {x, -x}) {
    double y = s;
    for (int i = 0; i < ulps; ++i) y = std::nextafter(y, -std::numeric_limits<double>::infinity());
    for (int i = -ulps; i <= ulps; ++i, y = std::nextafter(y, std::numeric_limits<double>::infinity())) {
      char text[kNumberRoom];
      const std::string want = reference(y);
      if (ours(y, text) != want) {
        ++bad;
        if (reported++ < 10) {
          ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(y) << ": wrote "
                        << ours(y, text) << ", want " << want;
        }
      }
    }
  }
  return bad;
}

TEST(PhtableNumber, SpecialValuesAndExtremes) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::signaling_NaN(), "nan"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
      {-std::numeric_limits<double>::denorm_min(), "-4.9406564584124654e-324"},
      {1e16, "10000000000000000"},
      {1e17, "1e+17"},
      {1e-4, "0.0001"},
      {1e-5, "1.0000000000000001e-05"},
      {0.1, "0.10000000000000001"},
      {373.15, "373.14999999999998"},
      {100.0, "100"},
      {1e100, "1e+100"},
      {std::ldexp(1.0, -25), "2.9802322387695312e-08"},  // ...3125 exactly: a tie, to even
  };
  for (const auto& c : cases) {
    char text[kNumberRoom];
    const std::string want = c.text;
    EXPECT_EQ(ours(c.x, text), want) << c.text;
    EXPECT_EQ(reference(c.x), want) << c.text;
  }
}

TEST(PhtableNumber, PowersOfTenAndTwoWithTheirNeighbours) {
  int bad = 0;
  for (int e = -324; e <= 308; ++e) {
    const double x = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    if (x != 0) bad += check_around(x, 4);
    // 9.99...e(e-1): the largest doubles whose 17 digits round up to 1e(e).
    bad += check_around(std::nextafter(x, 0.0), 2);
  }
  for (int e = -1074; e <= 1023; ++e) bad += check_around(std::ldexp(1.0, e), 2);
  EXPECT_EQ(bad, 0);
}

// Doubles whose exact value has 18 significant digits, the last a 5: exactly
// half way between two 17-digit texts (N 2^-e with N odd has a last digit 5
// after e decimals).
TEST(PhtableNumber, ExactTiesAndTheirNeighbours) {
  std::mt19937_64 rng(25);
  int bad = 0, ties = 0;
  for (int e = 1; e <= 25; ++e) {
    double five_e = std::pow(5.0, e);
    const double lo = std::ceil(1e17 / five_e), hi = std::floor(1e18 / five_e);
    if (lo > hi || lo >= 9007199254740992.0) continue;
    std::uniform_int_distribution<std::uint64_t> pick(static_cast<std::uint64_t>(lo),
                                                      static_cast<std::uint64_t>(std::min(hi, 9007199254740991.0)));
    for (int i = 0; i < 2000; ++i) {
      const std::uint64_t n = pick(rng) | 1;
      const double x = std::ldexp(static_cast<double>(n), -e);
      for (const int scale : {0, 10, -20, 100}) {
        bad += check_around(std::ldexp(x, scale), scale == 0 ? 1 : 0);
      }
      ++ties;
    }
  }
  EXPECT_GT(ties, 10000);
  EXPECT_EQ(bad, 0);
}

// Every exponent and sign, uniformly over the bit patterns; more with
// BRINE_NUMBER_SAMPLES=N in the environment (a long check).
TEST(PhtableNumber, RandomBitPatterns) {
#ifdef BRINE_NUMBER_SMALL_SAMPLE
  std::uint64_t n = 500'000;
#else
  std::uint64_t n = 10'000'000;
#endif
  if (const char* env = std::getenv("BRINE_NUMBER_SAMPLES")) n = std::strtoull(env, nullptr, 10);
  std::mt19937_64 rng(17);
  int bad = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto x = std::bit_cast<double>(rng());
    char text[kNumberRoom];
    if (ours(x, text) != reference(x)) {
      if (++bad <= 10) {
        ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(x) << ": wrote "
                      << ours(x, text) << ", want " << reference(x);
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

// Numbers as the table holds them: ordinary magnitudes, short decimals.
TEST(PhtableNumber, DecimalsOfFewDigits) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> digits(0, 999999), exponent(-12, 12);
  int bad = 0;
  for (int i = 0; i < 200'000; ++i) {
    const double x = std::strtod(
        (std::to_string(digits(rng)) + "e" + std::to_string(exponent(rng))).c_str(), nullptr);
    bad += check_around(x, 0);
  }
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace brine::phtable
