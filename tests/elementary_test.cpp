// The core's elementary functions: special values (C99 Annex F), exact cases,
// and accuracy against MPFR on the ranges the models use and over the whole
// double range (correctly rounded share and largest error in ULP).
#include "thermo/elementary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if BRINE_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

namespace elem = brine::elem;
using Complex = std::complex<double>;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands for "the result must be NaN" when used as an expected value: same() then accepts a NaN of
// any sign or payload.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// Copying the bytes is the defined way to read a double's representation. Comparing
// representations tells -0 from +0, which == treats as equal.
std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Equal as results: the same bits, or both NaN.
::testing::AssertionResult same(double expected, double actual) {
  // The test on expected picks the rule. With an expected NaN any NaN passes; otherwise the 64
  // bits must agree, so an unexpected NaN fails, and so does +0 (all bits clear) where -0 (sign
  // bit set) is due.
  if (std::isnan(expected) ? std::isnan(actual) : bits(expected) == bits(actual)) {
    return ::testing::AssertionSuccess();
  }
  // Hexadecimal output shows each bit of the significand, so two values one unit in the last place
  // apart print differently. The stream is set back to its default format afterwards.
  return ::testing::AssertionFailure() << "expected " << std::hexfloat << expected << ", got "
                                       << actual << std::defaultfloat;
}

// ---------------------------------------------------------------------------
// Special values, as C99 Annex F (and glibc) give them.

enum class F { kExp, kLog, kLog10, kCbrt, kSin, kCos, kPow, kHypot, kAtan2 };

// Gives functions of one and two arguments a single signature, so that one table can hold rows for
// all of them. One-argument functions ignore y. For kAtan2 the first argument is the ordinate: the
// row {1.0, -kInf} means atan2(1, -inf) and gives pi.
double call(F f, double x, double y) {
  switch (f) {
    case F::kExp: return elem::exp(x);
    case F::kLog: return elem::log(x);
    case F::kLog10: return elem::log10(x);
    case F::kCbrt: return elem::cbrt(x);
    case F::kSin: return elem::sin(x);
    case F::kCos: return elem::cos(x);
    case F::kPow: return elem::pow(x, y);
    case F::kHypot: return elem::hypot(x, y);
    case F::kAtan2: return elem::atan2(x, y);
  }
  // Every enumerator has returned by now; this covers a value of F outside the list.
  return kNaN;
}

// One row of the table below. y is 0 and unused for functions of one argument; expected is
// compared bit for bit through same(), so the sign of a zero matters in each row.
struct SpecialCase {
  F f;
  double x, y;
  double expected;
  const char* what;
};

// Pi rounded to double. The next two constants have the same significand with a smaller exponent,
// since halving is exact; 3 pi / 4 needs a rounding of its own and so has different digits.
const double kPi = 0x1.921fb54442d18p+1;
const double kPio2 = 0x1.921fb54442d18p+0;
const double kPio4 = 0x1.921fb54442d18p-1;
const double k3Pio4 = 0x1.2d97c7f3321d2p+1;

// clang-format off
const SpecialCase kSpecialCases[] = {
    {F::kExp, 0.0, 0, 1.0, "exp(+0)"},
    {F::kExp, -0.0, 0, 1.0, "exp(-0)"},
    {F::kExp, kInf, 0, kInf, "exp(+inf)"},
    {F::kExp, -kInf, 0, 0.0, "exp(-inf)"},
    {F::kExp, kNaN, 0, kNaN, "exp(NaN)"},
    {F::kExp, kMinSub, 0, 1.0, "exp(subnormal)"},
    {F::kExp, -0x1p-54, 0, 1.0, "exp(-2^-54), a tie broken by the tail"},
    {F::kExp, 0x1.62e42fefa39efp+9, 0, 0x1.fffffffffff2ap+1023, "exp at the overflow threshold"},
    {F::kExp, 0x1.62e42fefa39f0p+9, 0, kInf, "exp just above it"},
    {F::kExp, 1000.0, 0, kInf, "exp overflow"},
    {F::kExp, -0x1.6232bdd7abcd2p+9, 0, 0x1.000000000007cp-1022, "exp near the smallest normal"},
    {F::kExp, -0x1.74385446d71c3p+9, 0, kMinSub, "exp to the smallest subnormal"},
    {F::kExp, -0x1.74910d52d3052p+9, 0, 0.0, "exp just below 2^-1075"},
    {F::kExp, -1000.0, 0, 0.0, "exp underflow"},
    {F::kLog, 1.0, 0, 0.0, "log(1) = +0"},
    {F::kLog, 0.0, 0, -kInf, "log(+0)"},
    {F::kLog, -0.0, 0, -kInf, "log(-0)"},
    {F::kLog, -1.0, 0, kNaN, "log(-1)"},
    {F::kLog, -kInf, 0, kNaN, "log(-inf)"},
    {F::kLog, kInf, 0, kInf, "log(+inf)"},
    {F::kLog, kNaN, 0, kNaN, "log(NaN)"},
    {F::kLog, kMinSub, 0, -0x1.74385446d71c3p+9, "log(smallest subnormal)"},
    {F::kLog, kMax, 0, 0x1.62e42fefa39efp+9, "log(largest double)"},
    {F::kLog10, 1.0, 0, 0.0, "log10(1) = +0"},
    {F::kLog10, 0.0, 0, -kInf, "log10(+0)"},
    {F::kLog10, -0.0, 0, -kInf, "log10(-0)"},
    {F::kLog10, -1e-30, 0, kNaN, "log10(negative)"},
    {F::kLog10, kInf, 0, kInf, "log10(+inf)"},
    {F::kLog10, kMinSub, 0, -0x1.434e6420f4374p+8, "log10(smallest subnormal)"},
    {F::kCbrt, 0.0, 0, 0.0, "cbrt(+0)"},
    {F::kCbrt, -0.0, 0, -0.0, "cbrt(-0)"},
    {F::kCbrt, kInf, 0, kInf, "cbrt(+inf)"},
    {F::kCbrt, -kInf, 0, -kInf, "cbrt(-inf)"},
    {F::kCbrt, kNaN, 0, kNaN, "cbrt(NaN)"},
    {F::kCbrt, -27.0, 0, -3.0, "cbrt(-27)"},
    {F::kCbrt, kMinSub, 0, 0x1p-358, "cbrt(2^-1074)"},
    {F::kSin, -0.0, 0, -0.0, "sin(-0)"},
    {F::kSin, kInf, 0, kNaN, "sin(inf)"},
    {F::kCos, -0.0, 0, 1.0, "cos(-0)"},
    {F::kCos, kNaN, 0, kNaN, "cos(NaN)"},
    // pow: every clause of Annex F.
    {F::kPow, kNaN, 0.0, 1.0, "pow(NaN, 0)"},
    {F::kPow, kNaN, -0.0, 1.0, "pow(NaN, -0)"},
    {F::kPow, 1.0, kNaN, 1.0, "pow(1, NaN)"},
    {F::kPow, 1.0, -kInf, 1.0, "pow(1, -inf)"},
    {F::kPow, -1.0, kInf, 1.0, "pow(-1, inf)"},
    {F::kPow, -1.0, -kInf, 1.0, "pow(-1, -inf)"},
    {F::kPow, kNaN, 3.0, kNaN, "pow(NaN, 3)"},
    {F::kPow, 2.0, kNaN, kNaN, "pow(2, NaN)"},
    {F::kPow, 0.0, -3.0, kInf, "pow(+0, odd < 0)"},
    {F::kPow, -0.0, -3.0, -kInf, "pow(-0, odd < 0)"},
    {F::kPow, -0.0, -1.0, -kInf, "pow(-0, -1)"},
    {F::kPow, -0.0, -2.0, kInf, "pow(-0, even < 0)"},
    {F::kPow, -0.0, -0.5, kInf, "pow(-0, -0.5)"},
    {F::kPow, -0.0, -kInf, kInf, "pow(-0, -inf)"},
    {F::kPow, 0.0, 3.0, 0.0, "pow(+0, odd > 0)"},
    {F::kPow, -0.0, 3.0, -0.0, "pow(-0, odd > 0)"},
    {F::kPow, -0.0, 1.0, -0.0, "pow(-0, 1)"},
    {F::kPow, -0.0, 2.0, 0.0, "pow(-0, 2)"},
    {F::kPow, -0.0, 0.5, 0.0, "pow(-0, 0.5) = +0, unlike sqrt(-0)"},
    {F::kPow, -0.0, kInf, 0.0, "pow(-0, inf)"},
    {F::kPow, 0.5, -kInf, kInf, "pow(|x| < 1, -inf)"},
    {F::kPow, -0.5, kInf, 0.0, "pow(|x| < 1, inf)"},
    {F::kPow, -2.0, -kInf, 0.0, "pow(|x| > 1, -inf)"},
    {F::kPow, 2.0, kInf, kInf, "pow(|x| > 1, inf)"},
    {F::kPow, -kInf, -3.0, -0.0, "pow(-inf, odd < 0)"},
    {F::kPow, -kInf, -2.0, 0.0, "pow(-inf, even < 0)"},
    {F::kPow, -kInf, 3.0, -kInf, "pow(-inf, odd > 0)"},
    {F::kPow, -kInf, 0.5, kInf, "pow(-inf, 0.5) = +inf, unlike sqrt"},
    {F::kPow, -kInf, 2.5, kInf, "pow(-inf, non-odd > 0)"},
    {F::kPow, kInf, -0.1, 0.0, "pow(+inf, < 0)"},
    {F::kPow, kInf, 0.1, kInf, "pow(+inf, > 0)"},
    {F::kPow, -8.0, 1.0 / 3, kNaN, "pow(negative, non-integer)"},
    {F::kPow, -2.0, 3.0, -8.0, "pow(negative, odd)"},
    {F::kPow, -2.0, 4.0, 16.0, "pow(negative, even)"},
    {F::kPow, -2.0, 0x1p53, kInf, "pow(negative, huge even)"},
    {F::kPow, -0.5, 0x1p53 + 1, 0.0, "pow(negative, huge odd) underflows to +0"},
    {F::kPow, -0.5, 0x1p52 + 1, -0.0, "pow(negative, odd) underflows to -0"},
    {F::kPow, 2.0, 1024.0, kInf, "pow overflow"},
    {F::kPow, 2.0, -1074.0, kMinSub, "pow to the smallest subnormal"},
    {F::kPow, 2.0, -1075.0, 0.0, "pow below it"},
    {F::kPow, 1.0 + 0x1p-52, 0x1p70, kInf, "pow(1 + ulp, 2^70)"},
    {F::kPow, 1.0 - 0x1p-53, 0x1p70, 0.0, "pow(1 - ulp, 2^70)"},
    {F::kPow, kMinSub, 0.5, 0x1p-537, "pow(subnormal, 0.5)"},
    {F::kPow, kMinSub, 1.0 / 1074, 0.5, "pow(subnormal, 1/1074)"},
    {F::kPow, 10.0, 22.0, 1e22, "pow(10, 22), exact"},
    {F::kHypot, kInf, kNaN, kInf, "hypot(inf, NaN)"},
    {F::kHypot, kNaN, -kInf, kInf, "hypot(NaN, -inf)"},
    {F::kHypot, kNaN, 1.0, kNaN, "hypot(NaN, 1)"},
    {F::kHypot, -3.0, 4.0, 5.0, "hypot(-3, 4)"},
    {F::kHypot, -0.0, -0.0, 0.0, "hypot(-0, -0)"},
    {F::kHypot, kMax, kMax, kInf, "hypot overflow"},
    {F::kHypot, 3 * kMinSub, 4 * kMinSub, 5 * kMinSub, "hypot of subnormals"},
    {F::kAtan2, 0.0, 0.0, 0.0, "atan2(+0, +0)"},
    {F::kAtan2, -0.0, 0.0, -0.0, "atan2(-0, +0)"},
    {F::kAtan2, 0.0, -0.0, kPi, "atan2(+0, -0)"},
    {F::kAtan2, -0.0, -0.0, -kPi, "atan2(-0, -0)"},
    {F::kAtan2, 0.0, -1.0, kPi, "atan2(+0, -1)"},
    {F::kAtan2, -0.0, -1.0, -kPi, "atan2(-0, -1)"},
    {F::kAtan2, -0.0, 1.0, -0.0, "atan2(-0, 1)"},
    {F::kAtan2, 1.0, 0.0, kPio2, "atan2(1, +0)"},
    {F::kAtan2, -1.0, -0.0, -kPio2, "atan2(-1, -0)"},
    {F::kAtan2, 1.0, -kInf, kPi, "atan2(1, -inf)"},
    {F::kAtan2, -1.0, kInf, -0.0, "atan2(-1, inf)"},
    {F::kAtan2, kInf, 5.0, kPio2, "atan2(inf, 5)"},
    {F::kAtan2, -kInf, -kInf, -k3Pio4, "atan2(-inf, -inf)"},
    {F::kAtan2, kInf, kInf, kPio4, "atan2(inf, inf)"},
    {F::kAtan2, kNaN, 1.0, kNaN, "atan2(NaN, 1)"},
    {F::kAtan2, 1.0, 1.0, kPio4, "atan2(1, 1)"},
    {F::kAtan2, -1.0, -1.0, -k3Pio4, "atan2(-1, -1)"},
};
// clang-format on

TEST(Elementary, SpecialValuesFollowAnnexF) {
  for (const SpecialCase& c : kSpecialCases) {
    // The rows share one EXPECT line, so the label is what tells which of them failed. EXPECT lets
    // the loop go on to the remaining rows.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(same(c.expected, call(c.f, c.x, c.y)));
  }
}

// The shortcuts for y = 2, 1, -1 and 0.5 are the one correctly rounded
// operation each, infinities and NaN included.
TEST(Elementary, PowShortcutsAreTheExactOperations) {
  // Chosen so that the single operations also leave the normal range: 1e200 squared overflows,
  // 1e-200 and -1e-170 squared underflow to +0, the reciprocals of kMinSub and 7.5e-310 overflow,
  // and the reciprocal of kMax is subnormal.
  const double xs[] = {3.0,  -3.0, 0.1, 1e-200, 1e200, -1e-170, kMinSub, 7.5e-310,
                       -0.0, kInf, -kInf, kNaN, 1.0 + 0x1p-52, kMax};
  for (double x : xs) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(same(x * x, elem::pow(x, 2.0)));
    EXPECT_TRUE(same(x, elem::pow(x, 1.0)));
    EXPECT_TRUE(same(1.0 / x, elem::pow(x, -1.0)));
    // Holds for NaN and the infinities as well: a zero exponent gives 1 whatever the base.
    EXPECT_TRUE(same(1.0, elem::pow(x, 0.0)));
    // sqrt and pow differ by definition at two points: sqrt(-0) is -0 where pow gives +0, and
    // sqrt(-inf) is NaN where pow gives +inf. The comparison x != 0 is false for -0 too, and true
    // for NaN, which is therefore still checked.
    if (x != 0 && x != -kInf) {
      EXPECT_TRUE(same(std::sqrt(x), elem::pow(x, 0.5)));
    }
  }
}

// A shared base gives pow's bits for every x and y: special values, the
// shortcuts, the integer and half-integer paths, exact ties and random
// arguments over the whole range, and so do the integral powers of a base
// taken at once; the constant base 10 is pow_base(10).
TEST(Elementary, SharedBaseIsPowBitForBit) {
  const double xs[] = {0.0,  -0.0,   1.0,     -1.0,   kInf,   -kInf,  kNaN,   kMinSub, 7.5e-310,
                       -3.0, 0.1,    10.0,    2.0,    3.0,    1e23,   1e-300, 1e300,   kMax,
                       0.37, 1.0 + 0x1p-52, 1.0 - 0x1p-53, 0x1p-1022, 4097.0, 6.25};
  const double ys[] = {0.0,   -0.0,  1.0,   -1.0,   2.0,   0.5,   -0.5,   3.0,    7.0,    14.0,
                       15.0,  16.5,  1.5,   3.5,    4.5,   -2.0,  0.2,    -0.8,   -1.1,   1 / 0.6,
                       -0.15, 0.85,  0x1p-70, 0x1p70, 1e300, -1e300, kInf,  -kInf,  kNaN,   64.5};
  for (double x : xs) {
    // Built once per x and then used for every y, so this also checks that a base can be reused
    // after calls with special exponents.
    const elem::PowBase b = elem::pow_base(x);
    for (double y : ys) {
      SCOPED_TRACE(::testing::Message() << std::hexfloat << x << " ^ " << y);
      EXPECT_TRUE(same(elem::pow(x, y), elem::pow(b, y)));
    }
  }
  std::mt19937_64 g(23);
  std::uniform_real_distribution<double> e(-60, 60);
  for (int i = 0; i < 100000; ++i) {
    // e(g) * 17 lies within -1020 to 1020, so x is a normal double spread evenly over the binary
    // exponents.
    const double x = std::exp2(e(g) * 17);
    // Every third exponent is a multiple of one half from 0 to 99.5 (a draw of 33 gives 16.5), to
    // reach the integer and half-integer paths that a continuous draw would almost never hit. The
    // others lie between -7.5 and 7.5.
    const double y = i % 3 == 0 ? std::ldexp(static_cast<double>(g() % 200), -1) : e(g) / 8;
    // ASSERT ends the test at the first mismatch, where EXPECT could print up to 100000 of them.
    ASSERT_TRUE(same(elem::pow(x, y), elem::pow(elem::pow_base(x), y)))
        << std::hexfloat << x << " ^ " << y;
  }
  // The integral powers of a base at once, as pow gives each.
  for (double x : xs) {
    for (int highest : {2, 7, 12, 16}) {
      // Room for the exponents -1 to 16, the widest span asked for below.
      double powers[18];
      elem::pow_integers(elem::pow_base(x), -1, highest, powers);
      for (int e = -1; e <= highest; ++e) {
        // The results start at the lowest exponent, so exponent e sits at index e + 1: x^-1 at 0,
        // x^0 at 1 and x^16 at 17. The loop's integer e hides the random distribution of the same
        // name.
        EXPECT_TRUE(same(elem::pow(x, e), powers[e + 1]))
            << std::hexfloat << x << " ^ " << e << " of -1.." << highest;
      }
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const double x = std::exp2(e(g) * 17);
    double powers[16];
    // Here the lowest exponent is 1, which shifts the index to k - 1.
    elem::pow_integers(elem::pow_base(x), 1, 16, powers);
    for (int k = 1; k <= 16; ++k) {
      ASSERT_TRUE(same(elem::pow(x, k), powers[k - 1])) << std::hexfloat << x << " ^ " << k;
    }
  }
  const elem::PowBase ten = elem::pow_base(10.0);
  // The fields are compared one by one, by bits, so the constant must hold what pow_base computes
  // at run time and not merely lead to the same powers.
  EXPECT_TRUE(same(ten.x, elem::kTen.x));
  EXPECT_TRUE(same(ten.log_hi, elem::kTen.log_hi));
  EXPECT_TRUE(same(ten.log_lo, elem::kTen.log_lo));
  EXPECT_EQ(ten.has_log, elem::kTen.has_log);
}

// Exact results: powers of 10 and 2, their logarithms, cubes.
TEST(Elementary, ExactPowersAndTheirLogarithms) {
  for (int k = -323; k <= 308; ++k) {  // 10^k normal from k = -307
    SCOPED_TRACE(k);
    // Most of these powers have no exact double, so the decimal string is converted to get the
    // nearest one; building it by repeated multiplication would add up rounding errors.
    const double p10 = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    EXPECT_TRUE(same(p10, elem::pow(10.0, k)));
    // Subnormal powers carry too few bits for their logarithm to round to k. For example, 1e-323
    // is stored as 2 * 2^-1074, about 9.88e-324, whose log10 is about -323.005.
    if (k >= -307) {
      // The whole number is due even where p10 is itself rounded. At k = 23, a relative error of
      // at most 2^-53 in p10 moves the logarithm by less than 2^-54, while doubles near 23 are
      // 2^-48 apart.
      EXPECT_TRUE(same(k, elem::log10(p10)));
    }
  }
  // Covers every power of two a double can hold, the subnormal ones below 2^-1022 included; ldexp
  // gives each exactly.
  for (int k = -1074; k <= 1023; ++k) {
    SCOPED_TRACE(k);
    const double p2 = std::ldexp(1.0, k);
    EXPECT_TRUE(same(p2, elem::pow(2.0, k)));
    // The remainder is 0 for negative multiples of 3 as well: k = -1074 checks that cbrt gives
    // 2^-358.
    if (k % 3 == 0) {
      EXPECT_TRUE(same(std::ldexp(1.0, k / 3), elem::cbrt(p2)));
    }
  }
  // n runs 1, 2, 4, 7, 11, 17 and so on, growing by about half each time. Staying below 2^17 keeps
  // n * n * n below 2^51, so the products computed here are exact and can serve as the reference.
  for (double n = 1; n < 0x1p17; n = std::floor(n * 1.5) + 1) {  // exact cubes
    SCOPED_TRACE(n);
    EXPECT_TRUE(same(n, elem::cbrt(n * n * n)));
    EXPECT_TRUE(same(-n, elem::cbrt(-n * n * n)));
    EXPECT_TRUE(same(n * n * n, elem::pow(n, 3.0)));
  }
  // Exact ties: x^n, x odd, of 54 bits lies halfway between two doubles and
  // rounds to the even one (the conversion of the exact integer does that).
  for (int n : {3, 5, 7, 11, 13, 14, 19, 34}) {
    // The smallest whole x whose n-th power reaches 2^53. From there to 2^54 doubles are 2 apart,
    // so an odd power lies exactly between two of them.
    const double lo = std::ceil(std::pow(2.0, 53.0 / n));
    // The comparison adds 1 if lo is even, and steps of 2 then keep x odd. For n = 3, lo is 208064
    // and the loop starts at 208065.
    for (double x = lo + (std::fmod(lo, 2.0) == 0); x < lo + 60; x += 2) {
      std::uint64_t p = 1;
      // Integer arithmetic keeps the low bit that decides the tie; a product in double would
      // already have rounded it away.
      for (int i = 0; i < n; ++i) p *= static_cast<std::uint64_t>(x);
      // With a bit above the 54th, an odd power drops more than one bit and is no longer halfway
      // between two doubles.
      if (p >> 54) break;
      SCOPED_TRACE(::testing::Message() << x << "^" << n);
      // For 3^34 = 16677181699666569 the neighbours are ...568 and ...570. Divided by their
      // spacing of 2 they end in 284 and 285, so the conversion picks the even one, ...568, and
      // pow must do the same.
      EXPECT_TRUE(same(static_cast<double>(p), elem::pow(x, n)));
    }
  }
}

// A few results on the models' ranges, pinned to their bits (each the
// correctly rounded value, checked with mpmath), for the builds that have no
// MPFR.
struct Pinned {
  F f;
  double x, y;
  double expected;
};
// clang-format off
const Pinned kPinned[] = {
    {F::kExp, 0x1.ca4b295e9e1b1p+5, 0, 0x1.90f0510742376p+82},
    {F::kExp, -0x1.cp+1, 0, 0x1.eec1018e4ff66p-6},
    {F::kExp, 0x1.0624dd2f1a9fcp-10, 0, 0x1.0041919b7ee34p+0},
    {F::kExp, 0x1.6666666666666p-1, 0, 0x1.01c2a61268987p+1},
    {F::kLog, 0x1.8377692423236p-16, 0, -0x1.55a0ff7bc3621p+3},
    {F::kLog, 0x1.a726666666666p+8, 0, 0x1.830df465f4165p+2},
    {F::kLog, 0x1.f6736cf834983p-1, 0, -0x1.3475102ad679cp-6},
    {F::kLog, 0x1.000001ad7f29bp+0, 0, 0x1.ad7f2847b6492p-24},
    {F::kLog10, 0x1.185857b22baa2p-97, 0, -0x1.d2913aeed10a8p+4},
    {F::kLog10, 0x1.7a5d446p+33, 0, 0x1.43512eed878d1p+3},
    {F::kLog10, 0x1.ea86d71f36263p-2, 0, -0x1.474eff3f43739p-2},
    {F::kLog10, 0x1.76522c487a63fp-105, 0, -0x1.f7171f8f15752p+4},
    {F::kPow, 0x1.4p+3, -0x1.dp+2, 0x1.e30c2a484368dp-25},
    {F::kPow, 0x1.8ab36f3d36123p+70, 0x1.cp-1, 0x1.bca7666b4e10ap+61},
    {F::kPow, 0x1.199999999999ap+0, -0x1.999999999999ap-4, 0x1.fb24af5281927p-1},
    {F::kPow, 0x1.1726666666666p+9, 0x1.ee8f5300b688ap+1, 0x1.31c57cf55f197p+35},
    {F::kPow, 0x1.dc28f5c28f5c3p-1, 0x1.ap+3, 0x1.8ea33b7563e2bp-2},
    {F::kPow, 0x1p+1, 0x1.5555555555555p-2, 0x1.428a2f98d728bp+0},
    {F::kCbrt, 0x1.2f1a9fbe76c8bp-5, 0, 0x1.5538324e55998p-2},
    {F::kCbrt, -0x1.0c6f7a0b5ed8dp-22, 0, -0x1.9cd9d686321f9p-8},
    {F::kCbrt, 0x1.7e43c8800759cp+996, 0, 0x1.249ad2594c37dp+332},
};
// clang-format on

TEST(Elementary, PinnedResults) {
  for (const Pinned& p : kPinned) {
    // The rows carry no label, so the arguments are traced in hexadecimal, the form the table
    // uses.
    SCOPED_TRACE(::testing::Message() << std::hexfloat << p.x << ", " << p.y);
    EXPECT_TRUE(same(p.expected, call(p.f, p.x, p.y)));
  }
  // The exponent is a float constant, widened to about 0.33333334327, which is not the double
  // nearest 1/3. The pinned bits belong to that value, so writing 1.0 / 3 here would change the
  // expected result.
  const Complex z = elem::cpow({0.1, -0.15}, 0.33333334f);
  EXPECT_TRUE(same(0x1.11da4a11fdbaap-1, z.real()));
  EXPECT_TRUE(same(-0x1.744492c5b9085p-3, z.imag()));
}

// The complex power: the principal branch and the special cases of C's cpow
// (the model's cubic takes z^(1/3) of z = -q +- i sqrt(-D)).
TEST(Elementary, ComplexPowerBranchAndSpecialCases) {
  const double w = 0.33333334f;
  struct Case {
    Complex z;
    double w;
    Complex expected;
    double tolerance;  // relative, in modulus; 0 for the exact bits
    const char* what;
  };
  // e^(i pi w), the direction of z^w for a negative real z whose imaginary part is +0 and whose
  // angle is therefore +pi. With an imaginary part of -0 the angle is -pi, hence the conjugate in
  // the second case.
  const Complex cis_pi_w{std::cos(kPi * w), std::sin(kPi * w)};
  const double two_w = std::pow(2.0, w);
  const Case cases[] = {
      {{-2.0, 0.0}, w, two_w * cis_pi_w, 0x1p-50, "negative real, +0: above the cut"},
      {{-2.0, -0.0}, w, two_w * std::conj(cis_pi_w), 0x1p-50, "negative real, -0: below it"},
      {{2.0, 0.0}, w, {two_w, 0.0}, 0x1p-50, "positive real"},
      {{0.0, -1.0}, w, {std::cos(kPio2 * w), -std::sin(kPio2 * w)}, 0x1p-50, "-i"},
      {{0.0, 0.0}, w, {0.0, 0.0}, 0, "0^w, w > 0"},
      {{-2.0, 0.0}, 0.0, {1.0, 0.0}, 0, "z^0"},
      // glibc gives 0x1.1f9ae93827d02p+341 + 0x1.3441167d6e9c4p+339 i, 2^-46 off: its
      // w log|z| is rounded to a double.
      {{1e308, 1e308}, w, {0x1.1f9ae93827d2ep+341, 0x1.3441167d6e9f4p+339}, 0x1p-52, "huge z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Complex r = elem::cpow(c.z, c.w);
    // A tolerance of 0 asks for identical bits, which includes the signs of zeros; the modulus
    // test in the other branch would let a -0 pass for +0.
    if (c.tolerance == 0) {
      EXPECT_TRUE(same(c.expected.real(), r.real()));
      EXPECT_TRUE(same(c.expected.imag(), r.imag()));
    } else {
      // The error is measured on the complex number as a whole. A part that should be 0, such as
      // the imaginary part for a positive real z, may thus be off by a tiny amount relative to the
      // modulus.
      EXPECT_LE(std::abs(r - c.expected), c.tolerance * std::abs(c.expected)) << r;
    }
  }
  // NaN and infinite results as glibc's cpow gives them.
  const Complex zero_neg = elem::cpow({0.0, 0.0}, -0.5);
  // Only the kinds of the two parts are checked, not the sign of the infinity.
  EXPECT_TRUE(std::isinf(zero_neg.real()) && std::isnan(zero_neg.imag()));
  const Complex zero_zero = elem::cpow({0.0, 0.0}, 0.0);
  // Unlike the real pow, where a zero exponent gives 1 for any base, 0^0 is NaN in both parts
  // here. The table above has z^0 = 1 for a nonzero z.
  EXPECT_TRUE(std::isnan(zero_zero.real()) && std::isnan(zero_zero.imag()));
  const Complex inf_pos = elem::cpow({kInf, 0.0}, w);
  EXPECT_TRUE(std::isinf(inf_pos.real()) && std::isnan(inf_pos.imag()));
  const Complex nan_z = elem::cpow({kNaN, 0.0}, w);
  EXPECT_TRUE(std::isnan(nan_z.real()) && std::isnan(nan_z.imag()));
}

// ---------------------------------------------------------------------------
// Accuracy against MPFR.

#if BRINE_HAVE_MPFR

#ifdef BRINE_ELEMENTARY_SMALL_SAMPLE
constexpr long kSamples = 10'000;  // the sanitizer build
#else
// The number of samples per function, which its ranges share equally; the complex power takes a
// tenth of it.
constexpr long kSamples = 1'000'000;
#endif
// Part of the reproducible setup and not just a speed setting: the split of the samples and the
// seeds depend on it, so another value draws other arguments.
constexpr int kThreads = 6;
// 107 bits more than a double's 53. The reference's own error is then negligible in ULP, and
// rounding it again to double can go wrong only for results extremely close to a tie.
constexpr mpfr_prec_t kPrec = 160;

using Rng = std::mt19937_64;

// The distribution is made anew for each call, so a draw depends on nothing but the state of rng.
double uniform(Rng& rng, double a, double b) {
  return a + (b - a) * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// Random bits between two binary exponents: every double of the binades
// from 2^e0 to 2^e1 (subnormals for e0 < -1022) equally likely per binade.
double log_uniform(Rng& rng, int e0, int e1) {
  // Both ends are included, and the binade of e reaches up to 2^(e + 1): e1 = -1 draws values just
  // below 1.
  const int e = std::uniform_int_distribution<int>(e0, e1)(rng);
  const std::uint64_t mantissa = rng() & 0x000fffffffffffff;
  // An exponent field of zero marks a subnormal, and the shift limits its size to below 2^e. At e
  // = -1023 one bit is shifted out; at e = -1074 all 52 are, which leaves zero.
  if (e < -1022) return from_bits(mantissa >> (-1022 - e));
  // The exponent is stored with a bias of 1023 above the 52 significand bits: e = 0 with a zero
  // mantissa is 1.0.
  return from_bits((static_cast<std::uint64_t>(e + 1023) << 52) | mantissa);
}

// One sampling range of one function: what the models pass it, or a sweep
// of the double range.
struct Range {
  const char* what;
  // A plain function pointer, so the lambdas below capture nothing and all randomness comes from
  // the Rng passed in. Those for one-argument functions leave y as the caller set it.
  void (*draw)(Rng&, double& x, double& y);
};

// Exponents the models pass to pow: the fixed ones of the speciation model's
// activity and parameter terms, the empirical model's series exponents, and
// the ranges their computed exponents span.
constexpr double kModelExponents[] = {-0.1, -1.1, 1.5,  0.2,  -0.8, 3.5, 5.0 / 3, 2.0 / 3,
                                      -1.0 / 3, 2.5, 0.875, 0.75, 0.375, -0.5, 3.0, 4.0,
                                      7.0, 13.0, 14.0, 16.0, 22.0, 50.0, -0.15, -1.15};

// Ties the function under test to its MPFR reference. Both take two operands whatever the function
// needs, so that measure() can treat all of them alike.
struct Function {
  const char* name;
  double (*ours)(double, double);
  int (*reference)(mpfr_t, const mpfr_t, const mpfr_t, mpfr_rnd_t);
  std::vector<Range> ranges;
};

// The wrappers up to ref_cos drop the unused second operand to fit the common signature.
int ref_exp(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_exp(r, x, m); }
int ref_log(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_log(r, x, m); }
int ref_log10(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_log10(r, x, m); }
int ref_cbrt(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_cbrt(r, x, m); }
int ref_sin(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_sin(r, x, m); }
int ref_cos(mpfr_t r, const mpfr_t x, const mpfr_t, mpfr_rnd_t m) { return mpfr_cos(r, x, m); }
int ref_pow(mpfr_t r, const mpfr_t x, const mpfr_t y, mpfr_rnd_t m) { return mpfr_pow(r, x, y, m); }
int ref_hypot(mpfr_t r, const mpfr_t x, const mpfr_t y, mpfr_rnd_t m) {
  return mpfr_hypot(r, x, y, m);
}
// The first operand is the ordinate, as in elem::atan2, so both sides read a drawn pair the same
// way round.
int ref_atan2(mpfr_t r, const mpfr_t x, const mpfr_t y, mpfr_rnd_t m) {
  return mpfr_atan2(r, x, y, m);
}

// Built on the first call and kept for the whole run, so pointers and references into the list
// stay valid for the tests and their threads.
const std::vector<Function>& functions() {
  static const std::vector<Function> list = {
      {"exp", [](double x, double) { return elem::exp(x); }, ref_exp,
       {{"models' arguments -750..60",
         [](Rng& g, double& x, double&) { x = uniform(g, -750.0, 60.0); }},
        {"small |x| 2^-60..2^0",
         [](Rng& g, double& x, double&) { x = (g() & 1 ? -1 : 1) * log_uniform(g, -60, -1); }},
        {"whole range -746..710",
         [](Rng& g, double& x, double&) { x = uniform(g, -746.0, 710.0); }}}},
      {"log", [](double x, double) { return elem::log(x); }, ref_log,
       {{"models' arguments 2^-25..2^10", [](Rng& g, double& x, double&) { x = log_uniform(g, -25, 10); }},
        {"near 1", [](Rng& g, double& x, double&) { x = uniform(g, 0.98, 1.02); }},
        {"every double > 0",
         [](Rng& g, double& x, double&) { x = log_uniform(g, -1074, 1023); }}}},
      {"log10", [](double x, double) { return elem::log10(x); }, ref_log10,
       {{"molalities 1e-30..1e2", [](Rng& g, double& x, double&) { x = std::pow(10.0, uniform(g, -30, 2)); }},
        {"models' arguments 2^-300..2^84",
         [](Rng& g, double& x, double&) { x = log_uniform(g, -300, 84); }},
        {"near 1", [](Rng& g, double& x, double&) { x = uniform(g, 0.98, 1.02); }},
        {"every double > 0",
         [](Rng& g, double& x, double&) { x = log_uniform(g, -1074, 1023); }}}},
      {"pow", [](double x, double y) { return elem::pow(x, y); }, ref_pow,
       {{"models' bases 2^-32..2^91, fixed exponents",
         [](Rng& g, double& x, double& y) {
           x = log_uniform(g, -32, 91);
           y = kModelExponents[g() % std::size(kModelExponents)];
         }},
        {"10^y, y in -90..25 (equilibrium constants)",
         [](Rng& g, double& x, double& y) {
           x = 10.0;
           y = uniform(g, -90.0, 25.0);
         }},
        {"models' bases, exponents -55..50",
         [](Rng& g, double& x, double& y) {
           x = log_uniform(g, -32, 91);
           y = uniform(g, -55.0, 50.0);
         }},
        {"bases near 1, large exponents",
         [](Rng& g, double& x, double& y) {
           x = uniform(g, 0.99, 1.01);
           y = uniform(g, -2000.0, 2000.0);
         }},
        {"any base, |y log x| < 750",
         [](Rng& g, double& x, double& y) {
           x = log_uniform(g, -1074, 1023);
           // Dividing by |log x| bounds the result rather than the exponent: it lies between about
           // e^-700 and e^700, inside the normal range. For x = 2^1000, whose logarithm is about
           // 693, |y| is at most about 1.01.
           y = uniform(g, -700.0, 700.0) / std::fabs(std::log(x));
         }}}},
      {"cbrt", [](double x, double) { return elem::cbrt(x); }, ref_cbrt,
       {{"models' discriminant terms 2^-40..2^40",
         [](Rng& g, double& x, double&) { x = log_uniform(g, -40, 40); }},
        {"every double, both signs",
         [](Rng& g, double& x, double&) { x = (g() & 1 ? -1 : 1) * log_uniform(g, -1074, 1023); }}}},
      {"hypot", [](double x, double y) { return elem::hypot(x, y); }, ref_hypot,
       {{"cubic's roots, |z| ~ 0.19",
         [](Rng& g, double& x, double& y) {
           x = uniform(g, 0.0, 0.2);
           y = uniform(g, -0.2, 0.2);
         }},
        {"any pair within 2^100",
         [](Rng& g, double& x, double& y) {
           // The arguments stay below 2^1000, yet the square of one near 2^900 would overflow and
           // that of one near 2^-900 would underflow, so this range exercises the scaling in
           // hypot.
           const int e = std::uniform_int_distribution<int>(-900, 900)(g);
           x = std::ldexp(uniform(g, -1, 1), e);
           y = std::ldexp(uniform(g, -1, 1), e + std::uniform_int_distribution<int>(-100, 100)(g));
         }}}},
      {"atan2", [](double y, double x) { return elem::atan2(y, x); }, ref_atan2,
       {{"cubic's roots",
         [](Rng& g, double& y, double& x) {
           // The ordinate goes into the first slot, hence the swapped parameter names.
           y = uniform(g, -0.2, 0.2);
           x = uniform(g, 0.0, 0.2);
         }},
        {"any quadrant",
         [](Rng& g, double& y, double& x) {
           y = std::ldexp(uniform(g, -1, 1), std::uniform_int_distribution<int>(-60, 60)(g));
           x = std::ldexp(uniform(g, -1, 1), std::uniform_int_distribution<int>(-60, 60)(g));
         }}}},
      {"sin", [](double x, double) { return elem::sin(x); }, ref_sin,
       {{"angles -4..4", [](Rng& g, double& x, double&) { x = uniform(g, -4.0, 4.0); }},
        {"up to 2^20", [](Rng& g, double& x, double&) { x = uniform(g, -0x1p20, 0x1p20); }}}},
      {"cos", [](double x, double) { return elem::cos(x); }, ref_cos,
       {{"angles -4..4", [](Rng& g, double& x, double&) { x = uniform(g, -4.0, 4.0); }},
        {"up to 2^20", [](Rng& g, double& x, double&) { x = uniform(g, -0x1p20, 0x1p20); }}}},
  };
  return list;
}

// Counts for a set of samples, with the largest error and the arguments that gave it. A fresh
// Tally is the neutral element for merge().
struct Tally {
  long samples = 0;
  long correct = 0;
  double max_ulp = 0;
  double worst_x = 0, worst_y = 0;

  void merge(const Tally& o) {
    samples += o.samples;
    correct += o.correct;
    // The strict comparison keeps the earlier of two equal maxima, so merging in a fixed order
    // reports the same worst point each time.
    if (o.max_ulp > max_ulp) {
      max_ulp = o.max_ulp;
      worst_x = o.worst_x;
      worst_y = o.worst_y;
    }
  }
};

// Error of `ours` against the exact value in `exact`, in units of the last
// place of the exact value's binade (2^-1074 below the normals); inf if an
// infinity or NaN disagrees.
double ulp_error(double ours, const mpfr_t exact, double rounded, mpfr_t scratch) {
  // There is no distance in ULP to an infinity or NaN, so agreement counts as 0 and anything else
  // as infinite, which fails the limit of 1 ULP. If the reference overflows and ours is the
  // largest double, the error is infinite.
  if (std::isnan(rounded) || std::isinf(rounded)) return same(rounded, ours) ? 0 : kInf;
  if (!std::isfinite(ours)) return kInf;
  // Has to come before the exponent is read, because MPFR defines none for zero. The sign of the
  // zero is left to the count of correct results, which compares bits.
  if (mpfr_zero_p(exact)) return ours == 0 ? 0 : kInf;
  // MPFR keeps significands in [1/2, 1), so 1.0 has exponent 1 and e becomes 1 - 53 = -52, the
  // spacing of doubles in [1, 2). The lower bound is the fixed spacing of the subnormals.
  const long e = std::max<long>(mpfr_get_exp(exact) - 53, -1074);
  mpfr_set_d(scratch, ours, MPFR_RNDN);
  mpfr_sub(scratch, scratch, exact, MPFR_RNDN);
  // Scaling by 2^-e turns the difference into ULP: for an exact value in [1, 2), a difference of
  // 2^-53 becomes 0.5.
  mpfr_mul_2si(scratch, scratch, -e, MPFR_RNDN);
  return std::fabs(mpfr_get_d(scratch, MPFR_RNDN));
}

// Runs entirely on one thread, with its own generator and MPFR variables, so nothing needs a lock.
// The same seed and n give the same Tally.
Tally measure(const Function& f, const Range& range, long n, unsigned seed) {
  Tally tally;
  mpfr_t mx, my, exact, scratch;
  // The list of variables ends with a null pointer, and the cast is needed because a variadic call
  // does not convert a bare null constant to a pointer type.
  mpfr_inits2(kPrec, mx, my, exact, scratch, static_cast<mpfr_ptr>(nullptr));
  Rng rng(seed);
  for (long i = 0; i < n; ++i) {
    // The zeros matter: a draw for a one-argument function leaves y alone, and y is still
    // converted and recorded below.
    double x = 0, y = 0;
    range.draw(rng, x, y);
    mpfr_set_d(mx, x, MPFR_RNDN);
    mpfr_set_d(my, y, MPFR_RNDN);
    f.reference(exact, mx, my, MPFR_RNDN);
    // MPFR's exponent range is far wider than a double's, so overflow and the shorter subnormal
    // significands first come into play in this conversion, which rounds them once.
    const double rounded = mpfr_get_d(exact, MPFR_RNDN);
    const double ours = f.ours(x, y);
    ++tally.samples;
    // Counted apart from the error in ULP: a result 0.51 ULP off is not the correctly rounded one,
    // yet lies well within the limit of 1.
    if (same(rounded, ours)) ++tally.correct;
    const double err = ulp_error(ours, exact, rounded, scratch);
    if (err > tally.max_ulp) {
      tally.max_ulp = err;
      tally.worst_x = x;
      tally.worst_y = y;
    }
  }
  mpfr_clears(mx, my, exact, scratch, static_cast<mpfr_ptr>(nullptr));
  // MPFR can cache constants such as pi per thread, so each worker releases its own before it
  // ends; caches shared with other threads are left alone.
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return tally;
}

// Each range gets an equal share of the samples, on kThreads threads with
// seeds fixed per thread, so a run's figures do not depend on scheduling.
Tally measure_range(const Function& f, const Range& range, long n, unsigned seed) {
  // One slot per thread. Each thread writes only its own, and the slots are read only after the
  // joins, so no lock is needed.
  std::array<Tally, kThreads> parts;
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    // k is captured by value because the loop changes it while the threads run; the rest outlives
    // them thanks to the joins below.
    threads.emplace_back([&, k] {
      // The first n % kThreads threads take one sample more: n = 10 splits into 2, 2, 2, 2, 1, 1.
      // Multiplying the seed by 977 keeps the thread seeds of different ranges apart: 977 to 982
      // for seed 1, 1954 to 1959 for seed 2.
      parts[k] = measure(f, range, n / kThreads + (k < n % kThreads), seed * 977 + k);
    });
  }
  for (auto& t : threads) t.join();
  Tally total;
  for (const Tally& p : parts) total.merge(p);
  return total;
}

class ElementaryAccuracy : public ::testing::TestWithParam<const char*> {};

// At most 1 ULP everywhere; at least 99.5 % correctly rounded (exp, log,
// log10, pow and cbrt). The helpers of the complex power are held to 1 ULP.
TEST_P(ElementaryAccuracy, AgainstMpfr) {
  const Function* f = nullptr;
  for (const Function& g : functions()) {
    if (std::string(g.name) == GetParam()) f = &g;
  }
  // ASSERT, because f is dereferenced from here on. It fails if a name in the instantiation below
  // has no entry in functions().
  ASSERT_NE(f, nullptr);
  const bool rounded_once =
      std::string(f->name) != "hypot" && std::string(f->name) != "atan2" &&
      std::string(f->name) != "sin" && std::string(f->name) != "cos";
  Tally all;
  unsigned seed = 1;
  for (const Range& range : f->ranges) {
    SCOPED_TRACE(range.what);
    // The division drops a remainder: three ranges of a million samples get 333333 each. Each
    // range takes the next seed, so inserting one changes the draws of those after it.
    const Tally t = measure_range(*f, range, kSamples / static_cast<long>(f->ranges.size()), seed++);
    // %a prints the worst arguments exactly, so they can be pasted back into a test.
    std::printf("%-6s %-46s %8ld samples  %9.5f %% correctly rounded  max %.3f ULP (at %a, %a)\n",
                f->name, range.what, t.samples, 100.0 * t.correct / t.samples, t.max_ulp,
                t.worst_x, t.worst_y);
    all.merge(t);
  }
  std::printf("%-6s %-46s %8ld samples  %9.5f %% correctly rounded  max %.3f ULP\n", f->name,
              "all", all.samples, 100.0 * all.correct / all.samples, all.max_ulp);
  // Checked on the merged figures once every range has been printed, so a failure still leaves the
  // full table in the output.
  EXPECT_LE(all.max_ulp, 1.0) << "at " << std::hexfloat << all.worst_x << ", " << all.worst_y;
  if (rounded_once) {
    EXPECT_GE(static_cast<double>(all.correct), 0.995 * all.samples);
  }
  mpfr_free_cache();
}

// The strings must match the names in functions(), and they also become the last part of the test
// names, where googletest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Functions, ElementaryAccuracy,
                         ::testing::Values("exp", "log", "log10", "pow", "cbrt", "hypot",
                                           "atan2", "sin", "cos"),
                         [](const auto& info) { return std::string(info.param); });

// The complex power on the cubic's arguments z = -q +- i sqrt(-D) (q in
// [-1/sqrt 27, 0], the imaginary part in single precision, as the model
// stores it) and on any z, against the polar formula in MPFR: within 2^-50
// relative in modulus.
TEST(ElementaryAccuracy, ComplexPowerAgainstMpfr) {
  mpfr_t re, im, w, modulus, angle, s, c, scratch;
  mpfr_inits2(kPrec, re, im, w, modulus, angle, s, c, scratch, static_cast<mpfr_ptr>(nullptr));
  Rng rng(29);
  double worst = 0;
  const long n = kSamples / 10;
  for (long i = 0; i < n; ++i) {
    double zr, zi, wd;
    if (i % 2 == 0) {
      const double q = -uniform(rng, 0.0, 1.0 / std::sqrt(27.0));
      // q^2 is at most 1/27, so -D is not negative apart from rounding. As q^2 - D = 1/27, |z| is
      // about 0.192 for every q.
      const double D = q * q - 1.0 / 27;
      zr = -q;
      // Rounded to float and widened again, so the reference below is computed from the same zi
      // that cpow receives.
      zi = (rng() & 1 ? 1 : -1) * static_cast<float>(std::sqrt(-D));
      wd = 0.33333334f;
    } else {
      zr = std::ldexp(uniform(rng, -1, 1), std::uniform_int_distribution<int>(-30, 30)(rng));
      zi = std::ldexp(uniform(rng, -1, 1), std::uniform_int_distribution<int>(-30, 30)(rng));
      wd = uniform(rng, -3.0, 3.0);
    }
    const Complex ours = elem::cpow({zr, zi}, wd);
    mpfr_set_d(re, zr, MPFR_RNDN);
    mpfr_set_d(im, zi, MPFR_RNDN);
    mpfr_set_d(w, wd, MPFR_RNDN);
    mpfr_atan2(angle, im, re, MPFR_RNDN);
    mpfr_mul(angle, angle, w, MPFR_RNDN);
    mpfr_hypot(modulus, re, im, MPFR_RNDN);
    // Replaces |z| by |z|^w, which is both the factor for the two parts and the divisor of the
    // relative error further down.
    mpfr_pow(modulus, modulus, w, MPFR_RNDN);
    mpfr_sin_cos(s, c, angle, MPFR_RNDN);
    mpfr_mul(c, c, modulus, MPFR_RNDN);
    mpfr_mul(s, s, modulus, MPFR_RNDN);
    // |ours - exact| / |exact|
    mpfr_set_d(scratch, ours.real(), MPFR_RNDN);
    // From here c and s hold the differences from the exact parts, no longer the parts themselves.
    mpfr_sub(c, scratch, c, MPFR_RNDN);
    mpfr_set_d(scratch, ours.imag(), MPFR_RNDN);
    mpfr_sub(s, scratch, s, MPFR_RNDN);
    mpfr_hypot(scratch, c, s, MPFR_RNDN);
    mpfr_div(scratch, scratch, modulus, MPFR_RNDN);
    worst = std::max(worst, mpfr_get_d(scratch, MPFR_RNDN));
  }
  mpfr_clears(re, im, w, modulus, angle, s, c, scratch, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();
  std::printf("cpow   %8ld samples  largest relative error 2^%.2f\n", n, std::log2(worst));
  // The limit applies to the worst sample of both kinds of argument together.
  EXPECT_LE(worst, 0x1p-50);
}

#else

// Keeps the accuracy check visible in the report as skipped, so a build without MPFR does not look
// as if it had measured anything.
TEST(ElementaryAccuracy, AgainstMpfr) {
  GTEST_SKIP() << "MPFR not found (Debian: libmpfr-dev): accuracy against MPFR not measured";
}

#endif

}  // namespace
