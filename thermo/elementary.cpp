#include "thermo/elementary.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "thermo/bits.h"
#include "thermo/elementary_tables.h"

namespace brine::elem {

namespace {

namespace t = tables;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double kRoundShift = 0x1.8p52;

double from_bits(std::uint64_t b) noexcept {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// 2^e for a normal exponent, e in [-1022, 1023].
double two_to(int e) noexcept { return from_bits(static_cast<std::uint64_t>(e + 1023) << 52); }

// x with its last `drop` mantissa bits cleared.
double high_bits(double x, int drop) noexcept {
  return from_bits(bits_of(x) & ~((std::uint64_t{1} << drop) - 1));
}

// A double-double: the value hi + lo with |lo| <= ulp(hi)/2 or so.
struct DD {
  double hi;
  double lo;
};

// a + b exactly, for |a| >= |b| (or a = 0).
DD fast_two_sum(double a, double b) noexcept {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, any order of magnitude.
DD two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp's split: a = hi + lo, each of at most 26 significant bits.
// |a| < 2^995.
void split(double a, double& hi, double& lo) noexcept {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// Dekker's product: a * b exactly, without a fused multiply-add.
DD two_prod(double a, double b) noexcept {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// a^2 exactly.
DD two_square(double a) noexcept {
  const double p = a * a;
  double ah, al;
  split(a, ah, al);
  return {p, ((ah * ah - p) + 2.0 * (ah * al)) + al * al};
}

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Estrin's scheme (pairs, then
// pairs of pairs with x^2, x^4): a shorter chain of dependent operations than
// Horner's, so that the next call overlaps sooner.
template <std::size_t N>
double poly(const std::array<double, N>& c, double x) noexcept {
  static_assert(N >= 5 && N <= 8);
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double p03 = (c[0] + c[1] * x) + x2 * (c[2] + c[3] * x);
  if constexpr (N == 5) {
    return p03 + x4 * c[4];
  } else if constexpr (N == 6) {
    return p03 + x4 * (c[4] + c[5] * x);
  } else if constexpr (N == 7) {
    return p03 + x4 * ((c[4] + c[5] * x) + x2 * c[6]);
  } else {
    return p03 + x4 * ((c[4] + c[5] * x) + x2 * (c[6] + c[7] * x));
  }
}

// ---------------------------------------------------------------------------
// exp(xh + xl) for |xh| < 746 and |xl| < 2^-40: x = k ln2/128 + r,
// exp(x) = 2^(k/128) e^r with |r| <= ln2/256, the table entry and the first
// product with r exact, rounded once at the end (through the subnormals too).
inline double exp_reduced(double xh, double xl) noexcept {
  const double kd = (xh * t::kInvLn2N + kRoundShift) - kRoundShift;
  const auto k = static_cast<std::int64_t>(kd);
  // r = rh + rl = xh + xl - kd ln2/128, rh exact; the low part of ln2/128
  // times kd reaches 2^-26, so e^rl = 1 + rl + rl^2/2.
  const double rh = xh - kd * t::kLn2NHi;
  const double rl = xl - kd * t::kLn2NLo;
  const int e = static_cast<int>(k >> t::kExpBits);
  const double* T = &t::kExp2j[4 * static_cast<std::size_t>(k & ((1 << t::kExpBits) - 1))];
  const double Th = T[0];
  const double Th1 = T[1];
  const double Th2 = T[2];
  const double Tl = T[3];
  // e^r = (1 + rh + p2)(1 + q), p2 = rh^2 P(rh), q = rl + rl^2/2, to 2^-70.
  const double p2 = rh * rh * poly(t::kExpPoly, rh);
  const double q = rl + 0.5 * (rl * rl);
  // Th rh = Th1 rh1 (exact: 26 by 27 bits) + Th1 rh2 + Th2 rh (below 2^-34).
  const double rh1 = high_bits(rh, 26);
  const double p_hi = Th1 * rh1;
  const double p_lo = Th1 * (rh - rh1) + Th2 * rh;
  const DD s = fast_two_sum(Th, p_hi);
  // (the terms that wait for p2 last)
  const double tail =
      ((s.lo + p_lo) + ((Tl + Tl * rh) + Th * (q * (1.0 + rh)))) + Th * (p2 * (1.0 + q));
  if (e > -1022 || (e == -1022 && s.hi >= 1.0)) {
    if (e <= 1023) return (s.hi + tail) * two_to(e);
    return (s.hi + tail) * two_to(e - 1) * 2.0;  // overflows to inf where it must
  }
  // A subnormal result: round 1 + y, y = value * 2^1022 < 1, at 2^-52, which
  // is the subnormal spacing 2^-1074 scaled by 2^1022, so it rounds once.
  const double scale = two_to(e + 1022);
  const double yh = s.hi * scale;
  const double yl = tail * scale;
  const double hi = 1.0 + yh;
  const double lo = (yh - (hi - 1.0)) + yl;
  return ((hi + lo) - 1.0) * 0x1p-1022;
}

// Largest argument whose exp is finite, and the argument below which exp
// rounds to 0 (the reduction handles everything between).
constexpr double kExpMax = 0x1.62e42fefa39efp+9;  // 709.78
constexpr double kExpMin = -746.0;

// ---------------------------------------------------------------------------
// log(x) as a double-double, x positive and finite (ix its bits, subnormals
// scaled by 2^52 with k_adjust = -52): x = 2^k z, log x = k ln2 - log(invc)
// + log1p(r), r = z invc - 1, |r| < 2^-7.7.

// The interval around 1 (invc = 1): r = z - 1 exactly, and r^2 exact, so
// that log x keeps its relative accuracy as x approaches 1.
[[gnu::noinline]] DD log_near_one(double z, int k) noexcept {
  const double r = z - 1.0;
  const DD r2 = two_square(r);
  const DD q = fast_two_sum(r, -0.5 * r2.hi);
  const double kd = k;
  const DD h = fast_two_sum(kd * t::kLn2Hi, q.hi);
  const double r3p = r * r2.hi * poly(t::kLogPoly, r);
  const double lo = (kd * t::kLn2Lo + r3p) - 0.5 * r2.lo + q.lo + h.lo;
  return fast_two_sum(h.hi, lo);
}

// x = 2^k z: the interval index i, k and z.
struct LogArgument {
  std::size_t i;
  double kd;
  double z;
};

inline LogArgument log_reduce(std::uint64_t ix, int k_adjust) noexcept {
  const std::uint64_t tmp = ix - t::kLogOff;
  const std::size_t i = (tmp >> (52 - t::kLogBits)) & ((1u << t::kLogBits) - 1);
  const auto k = static_cast<int>(static_cast<std::int64_t>(tmp) >> 52) + k_adjust;
  return {i, static_cast<double>(k), from_bits(ix - (tmp & (std::uint64_t{0xfff} << 52)))};
}

// r = z invc - 1 = ra + rb: z = zh + zl, zh of 25 bits; with the 9-bit invc,
// ra = zh invc - 1 and rb = zl invc (< 2^-23) are exact, and ra, a multiple
// of 2^-33 below 2^-7.7, has at most 26 bits, so ra^2 is exact too.
inline void log_r(double z, double invc, double& ra, double& rb) noexcept {
  const double zh = high_bits(z, 28);
  ra = zh * invc - 1.0;
  rb = (z - zh) * invc;
}

// log1p(ra + rb) - ra + ra^2/2 - c = rb (1 - ra) - rb^2/2 + c + r^3 P(r),
// below 2^-22 (c is added before the polynomial, which comes last).
inline double log1p_tail(double ra, double rb, double c) noexcept {
  const double r = ra + rb;
  return (rb * (1.0 - ra) - 0.5 * (rb * rb) + c) + r * (r * r) * poly(t::kLogPoly, r);
}

// ra - ra^2/2 = v - sl/2: ra^2 = sh + sl with sh a multiple of 2^-42, so
// that v = ra - sh/2 is a multiple of 2^-43 below 2^-7.6 (36 bits at most).
struct LogHead {
  double v;
  double sl;
};

inline LogHead log_head(double ra) noexcept {
  const double s2 = ra * ra;  // exact
  const double sh = (s2 + 0x1.8p10) - 0x1.8p10;
  return {ra - 0.5 * sh, s2 - sh};
}

// log(x) = hi + lo, |lo| < 2^-22, hi = k ln2_hi - log(invc)_hi + v exactly
// (all three multiples of 2^-43 below 2^10). kNearOne: keep the relative
// accuracy near 1 (log); pow needs the absolute accuracy only.
template <bool kNearOne>
DD log_parts(std::uint64_t ix, int k_adjust) noexcept {
  const LogArgument a = log_reduce(ix, k_adjust);
  if (kNearOne && a.i == t::kLogOne) return log_near_one(a.z, static_cast<int>(a.kd));
  double ra, rb;
  const double* c = &t::kLog[3 * a.i];
  log_r(a.z, c[0], ra, rb);
  const LogHead head = log_head(ra);
  const double hi = (a.kd * t::kLn2Hi + c[1]) + head.v;
  const double lo = log1p_tail(ra, rb, (a.kd * t::kLn2Lo + c[2]) - 0.5 * head.sl);
  return {hi, lo};
}

// Bits of a positive normal or subnormal x ready for log_parts, or false
// with the result of log for every other x (0, negative, inf, NaN).
bool log_argument(double x, std::uint64_t& ix, int& k_adjust, double& special) noexcept {
  ix = bits_of(x);
  k_adjust = 0;
  constexpr std::uint64_t kMinNormal = 0x0010000000000000;
  constexpr std::uint64_t kInfBits = 0x7ff0000000000000;
  if (ix - kMinNormal < kInfBits - kMinNormal) return true;
  if ((ix << 1) == 0) {
    special = -kInf;  // log(+-0)
  } else if (ix == kInfBits) {
    special = kInf;
  } else if (std::isnan(x)) {
    special = x + x;
  } else if (ix >> 63) {
    special = kNaN;  // negative
  } else {
    ix = bits_of(x * 0x1p52);  // subnormal
    k_adjust = -52;
    return true;
  }
  return false;
}

// (a.hi + a.lo)(b.hi + b.lo) as a double-double, to about 2^-104.
DD dd_mul(DD a, DD b) noexcept {
  const DD p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// x^n, 3 <= n <= 129, by binary powering in double-double (relative error
// below 2^-98), rounded once; exact when every power on the way has at most
// 53 bits and x^n at most 106, which covers the exact ties (10^23).
double power_int(double x, int n) noexcept {
  DD p{x, 0.0};
  int top = 0;
  while ((n >> (top + 1)) != 0) ++top;
  for (int b = top - 1; b >= 0; --b) {
    p = dd_mul(p, p);
    if ((n >> b) & 1) {
      const DD px = two_prod(p.hi, x);
      p = fast_two_sum(px.hi, px.lo + p.lo * x);
    }
  }
  return p.hi + p.lo;
}

// x and its Veltkamp halves, for the products of x^n.
struct Split {
  double x, hi, lo;
};

DD dd_square(DD p) noexcept {
  const DD s = two_square(p.hi);
  return fast_two_sum(s.hi, s.lo + 2.0 * (p.hi * p.lo));
}

DD dd_times(DD p, const Split& x) noexcept {
  double ph, pl;
  split(p.hi, ph, pl);
  const double q = p.hi * x.x;
  const double e = ((ph * x.hi - q) + ph * x.lo + pl * x.hi) + pl * x.lo;
  return fast_two_sum(q, e + p.lo * x.x);
}

// x^N in double-double by binary powering unrolled at compile time.
template <int N>
DD dd_power(const Split& x) noexcept {
  if constexpr (N == 1) {
    return {x.x, 0.0};
  } else if constexpr (N % 2 == 0) {
    return dd_square(dd_power<N / 2>(x));
  } else {
    return dd_times(dd_power<N - 1>(x), x);
  }
}

template <int... N>
DD dd_power_of(int n, const Split& x, std::integer_sequence<int, N...>) noexcept {
  DD p{x.x, 0.0};
  static_cast<void>(((n == N + 1 ? (p = dd_power<N + 1>(x), true) : false) || ...));
  return p;
}

// x^(m/2) for 3 <= m <= 32 and x^(m/2) within 2^+-960: x^n and, for an odd
// m, times sqrt(x) = s + (x - s^2)/(2s), in double-double (relative error
// below 2^-100), rounded once. Exact when the powers on the way have at most
// 53 bits, which covers the exact ties.
double power_small(double x, int m) noexcept {
  Split xs{x, 0.0, 0.0};
  split(x, xs.hi, xs.lo);
  DD p = dd_power_of(m >> 1, xs, std::make_integer_sequence<int, 16>{});
  if (m & 1) {
    const double s = std::sqrt(x);
    const DD s2 = two_square(s);
    p = dd_mul(p, DD{s, ((x - s2.hi) - s2.lo) / (s + s)});
  }
  return p.hi + p.lo;
}

// Significant bits of a positive normal x.
int significant_bits(double x) noexcept {
  const std::uint64_t m = (bits_of(x) & 0x000fffffffffffff) | 0x0010000000000000;
  // The lowest set bit, a power of two, converts exactly.
  const int low = static_cast<int>((bits_of(static_cast<double>(m & (~m + 1))) >> 52) & 0x7ff) - 1023;
  return 53 - low;
}

// x^y for a positive finite x and |y| < 2^64, ix and k_adjust as for
// log_parts, where y is an integer or half-integer that goes by products:
// true with the result in `result`, false where x^y takes the logarithm and
// exponential. In double-double where that takes at most four steps (an
// integer up to 16 with at most two bits set, 1.5 to 4.5), faster than the
// logarithm and exponential; and with a short x (or, for a half-integer,
// x = s^2 with a short s), where x^y can be exact or an exact tie between two
// doubles, which only exact arithmetic rounds right.
constexpr bool integer_by_products(int n) noexcept {
  const int rest = n & (n - 1);  // n without its lowest bit
  return n >= 2 && n <= 16 && (rest & (rest - 1)) == 0;
}

// x^(m/2) stays within 2^+-960 on the way, for the bits ix of a positive normal x.
bool products_in_range(std::uint64_t ix, int m) noexcept {
  const int ex = static_cast<int>((ix >> 52) & 0x7ff) - 1023;
  return (std::abs(ex) + 1) * m <= 1920;
}

bool power_by_products(double x, double y, std::uint64_t ix, int k_adjust,
                       double& result) noexcept {
  if (!(y > 1.0 && y <= 64.5 && k_adjust == 0)) return false;
  const double twice = y + y;
  const int m = static_cast<int>(twice);
  if (m != twice || !products_in_range(ix, m)) return false;
  const int n = m >> 1;
  if ((m & 1) == 0 ? integer_by_products(n) : n <= 4) {
    result = power_small(x, m);
    return true;
  }
  // A short x has its last 17 mantissa bits clear (at most 106/7 bits, or
  // the square of at most 106/11).
  if ((ix & 0x1ffff) != 0) return false;
  if ((m & 1) == 0 && significant_bits(x) * n <= 106) {
    result = power_int(x, n);
    return true;
  }
  if ((m & 1) == 1) {
    const double s = std::sqrt(x);
    const DD s2 = two_square(s);
    if (s2.hi == x && s2.lo == 0 && significant_bits(s) * m <= 106) {
      result = power_int(s, m);
      return true;
    }
  }
  return false;
}

// e^(y l), l = log x as log_parts gives it, for |y| < 2^64.
double exp_of_product(double y, DD l) noexcept {
  // y log x: the product of the 26-bit high parts is exact, the rest is
  // below 2^-21 |y|.
  const double yh = high_bits(y, 27);
  const double lh = high_bits(l.hi, 27);
  const DD z = two_sum(yh * lh, ((y - yh) * lh + y * (l.hi - lh)) + y * l.lo);
  if (z.hi > kExpMax + 1.0) return kInf;
  if (z.hi < kExpMin) return 0.0;
  return exp_reduced(z.hi, z.lo);
}

double pow_positive(double x, double y, std::uint64_t ix, int k_adjust) noexcept {
  double result;
  if (power_by_products(x, y, ix, k_adjust, result)) return result;
  return exp_of_product(y, log_parts<false>(ix, k_adjust));
}

bool positive_normal(std::uint64_t ix) noexcept {
  return ix - 0x0010000000000000 < 0x7fe0000000000000;
}

// The common case of pow: x positive and normal, 2^-64 <= |y| < 2^64.
bool common_case(std::uint64_t ix, double y) noexcept {
  const std::uint64_t ey = (bits_of(y) >> 52) & 0x7ff;
  return positive_normal(ix) && ey - 0x3bf < 0x43f - 0x3bf;
}

// The exact shortcuts of the common case: y = 1, -1 and 0.5 (y = 2 is taken
// inline, in elementary.h), each one correctly rounded operation.
bool common_shortcut(double x, double y, double& result) noexcept {
  if (y == 2.0) {
    result = x * x;
  } else if (y == 1.0) {
    result = x;
  } else if (y == -1.0) {
    result = 1.0 / x;
  } else if (y == 0.5) {
    result = std::sqrt(x);  // sqrt(DBL_MAX) is within 2^-109 of a tie
  } else {
    return false;
  }
  return true;
}

// 0 for a y that is not an integer, 1 for an odd, 2 for an even integer.
int integer_kind(double y) noexcept {
  const std::uint64_t iy = bits_of(y);
  const int e = static_cast<int>((iy >> 52) & 0x7ff);
  if (e < 0x3ff) return y == 0 ? 2 : 0;
  if (e > 0x3ff + 52) return 2;
  const std::uint64_t unit = std::uint64_t{1} << (0x3ff + 52 - e);
  if (iy & (unit - 1)) return 0;
  return (iy & unit) ? 1 : 2;
}

// ---------------------------------------------------------------------------
// sin and cos of x + xl = k pi/2 + r, |r| <= pi/4 (Cody and Waite's
// reduction, exact for |k| < 2^20), |xl| <= ulp(x).
void sincos(double x, double xl, double& s, double& c) noexcept {
  if (!std::isfinite(x)) {
    s = c = kNaN;
    return;
  }
  if (std::fabs(x) < 0x1p-27) {  // x^3/6 and x^2/2 below half an ULP
    s = xl == 0 ? x : x + xl;  // keeps sin(-0) = -0
    c = 1.0;
    return;
  }
  const double kd = (x * t::kTwoOverPi + kRoundShift) - kRoundShift;
  // r = x + xl - kd pi/2 as a double-double: the first difference and the
  // products with the 33-bit parts are exact.
  const DD b = two_sum(x - kd * t::kPio2P1, -(kd * t::kPio2P2));
  const DD r = two_sum(b.hi, (b.lo - kd * t::kPio2P3) + xl);
  const double rh = r.hi;
  const double rl = r.lo;
  const double r2 = rh * rh;
  // sin(rh + rl) = rh + rh^3 S + rl cos(rh); cos(rh + rl) = 1 - rh^2/2 +
  // rh^4 C - rl rh, with the rounding error of 1 - rh^2/2 carried.
  const double sr = rh + (rh * r2 * poly(t::kSinPoly, r2) + rl * (1.0 - 0.5 * r2));
  const double hr = 0.5 * r2;
  const double w = 1.0 - hr;
  const double cr = w + (((1.0 - w) - hr) + (r2 * r2 * poly(t::kCosPoly, r2) - rh * rl));
  // The quadrant: kd mod 4, exactly (fmod is exact), for any kd.
  switch ((static_cast<int>(std::fmod(kd, 4.0)) + 4) & 3) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
  }
}

// (bh + bl) - a as a double-double.
DD minus(double bh, double bl, DD a) noexcept {
  const DD s = two_sum(bh, -a.hi);
  return fast_two_sum(s.hi, s.lo + (bl - a.lo));
}

// atan2(y, x) as a double-double.
DD atan2_parts(double y, double x) noexcept {
  if (std::isnan(x) || std::isnan(y)) return {x + y, 0.0};
  const bool neg_y = std::signbit(y);
  const bool neg_x = std::signbit(x);
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  double hi, lo;  // the angle in [0, pi] as a double-double
  if (ay == 0) {
    hi = neg_x ? t::kPiHi : 0.0;
    lo = neg_x ? t::kPiLo : 0.0;
  } else if (ax == 0 || (std::isinf(ay) && !std::isinf(ax))) {
    hi = t::kPio2Hi;
    lo = t::kPio2Lo;
  } else if (std::isinf(ax)) {
    if (std::isinf(ay)) {
      hi = neg_x ? 3 * t::kPio4Hi : t::kPio4Hi;
      lo = neg_x ? 3 * t::kPio4Lo : t::kPio4Lo;
    } else {
      hi = neg_x ? t::kPiHi : 0.0;
      lo = neg_x ? t::kPiLo : 0.0;
    }
  } else {
    // atan(num/den), num <= den, as atan(c) + atan(u), c = j/16 nearest the
    // ratio, u = (num - c den) / (den + c num), |u| <= 1/32, with the
    // numerator and denominator as double-doubles and u corrected once.
    const bool swap = ay > ax;
    double num = swap ? ax : ay;
    double den = swap ? ay : ax;
    if (den > 0x1p990) {  // Veltkamp's split needs |den| < 2^995
      num *= 0x1p-60;
      den *= 0x1p-60;
    } else if (den < 0x1p-900) {  // and no underflow in the products
      num *= 0x1p200;
      den *= 0x1p200;
    }
    const int j = static_cast<int>(num / den * 16 + 0.5);
    const double c = j * 0.0625;
    const DD cd = two_prod(c, den);
    const DD n = two_sum(num - cd.hi, -cd.lo);  // num - cd.hi exact (Sterbenz)
    const DD cn = two_prod(c, num);
    const DD d = two_sum(den, cn.hi);
    const double d_lo = d.lo + cn.lo;
    const double u = n.hi / d.hi;
    const DD ud = two_prod(u, d.hi);
    const double u_lo = ((((n.hi - ud.hi) - ud.lo) + n.lo) - u * d_lo) / d.hi;
    const double u2 = u * u;
    const DD s = two_sum(t::kAtan[2 * j], u);
    DD a = fast_two_sum(s.hi, s.lo + (t::kAtan[2 * j + 1] + (u_lo + u * u2 * poly(t::kAtanPoly, u2))));
    if (swap) a = minus(t::kPio2Hi, t::kPio2Lo, a);
    if (neg_x) a = minus(t::kPiHi, t::kPiLo, a);
    hi = a.hi;
    lo = a.lo;
  }
  return neg_y ? DD{-hi, -lo} : DD{hi, lo};
}

// C's cexp(a + ib), with glibc's special cases and its scaling of a large a.
std::complex<double> cexp_parts(double a, double b) noexcept {
  double s, c;
  if (std::isfinite(a)) {
    if (!std::isfinite(b)) return {kNaN, kNaN};
    if (std::fabs(b) > std::numeric_limits<double>::min()) {
      sincos(b, 0.0, s, c);
    } else {
      s = b;
      c = 1.0;
    }
    constexpr double kT = 709.0;  // (int)(1023 ln2)
    if (a > kT) {
      const double e_t = exp(kT);
      for (int n = 0; n < 2 && a > kT; ++n) {
        a -= kT;
        s *= e_t;
        c *= e_t;
      }
      if (a > kT) return {std::numeric_limits<double>::max() * c, std::numeric_limits<double>::max() * s};
    }
    const double ea = exp(a);
    return {ea * c, ea * s};
  }
  if (std::isinf(a)) {
    if (std::isfinite(b)) {
      const double v = a < 0 ? 0.0 : kInf;
      if (b == 0) return {v, b};
      sincos(b, 0.0, s, c);
      return {std::copysign(v, c), std::copysign(v, s)};
    }
    if (a > 0) return {kInf, kNaN};
    return {0.0, std::isnan(b) ? 0.0 : std::copysign(0.0, b)};
  }
  if (b == 0) return {kNaN, b};
  return {kNaN, kNaN};
}

}  // namespace

// ---------------------------------------------------------------------------

double exp(double x) noexcept {
  const std::uint64_t top = (bits_of(x) >> 52) & 0x7ff;
  if (top < 0x3c9) return 1.0 + x;  // |x| < 2^-54: e^x rounds to 1
  if (top >= 0x408) {               // |x| >= 512, inf, NaN
    if (std::isnan(x)) return x + x;
    if (x > kExpMax) return kInf;
    if (x < kExpMin) return 0.0;
  }
  return exp_reduced(x, 0.0);
}

double log(double x) noexcept {
  std::uint64_t ix;
  int k_adjust;
  double special;
  if (!log_argument(x, ix, k_adjust, special)) return special;
  const DD l = log_parts<true>(ix, k_adjust);
  return l.hi + l.lo;
}

double log10(double x) noexcept {
  std::uint64_t ix;
  int k_adjust;
  double special;
  if (!log_argument(x, ix, k_adjust, special)) return special;
  const LogArgument a = log_reduce(ix, k_adjust);
  if (a.i == t::kLogOne) {
    const DD l = log_near_one(a.z, static_cast<int>(a.kd));
    const DD p = two_prod(l.hi, t::kInvLn10Hi);
    return p.hi + (p.lo + (l.hi * t::kInvLn10Lo + l.lo * t::kInvLn10Hi));
  }
  // log10 x = k log10(2) - log10(invc) + log1p(r)/ln10, log1p(r) = v - sl/2
  // + tail, and v (36 bits) times the 17-bit high part of 1/ln10 is exact.
  double ra, rb;
  const double* c = &t::kLog10[2 * a.i];
  log_r(a.z, t::kLog[3 * a.i], ra, rb);
  const double T = a.kd * t::kLog10_2Hi + c[0];  // exact: multiples of 2^-42
  const LogHead head = log_head(ra);
  const DD h = two_sum(T, head.v * t::kInvLn10Hi17);
  const double small = log1p_tail(ra, rb, -0.5 * head.sl);
  const double lo = ((a.kd * t::kLog10_2Lo + c[1]) + head.v * t::kInvLn10Lo17) +
                    (small * t::kInvLn10Hi + h.lo);
  return h.hi + lo;
}

namespace detail {

double pow(double x, double y) noexcept {
  const std::uint64_t ix = bits_of(x);
  // The common case first.
  if (common_case(ix, y)) {
    double result;
    if (common_shortcut(x, y, result)) return result;
    return pow_positive(x, y, ix, 0);
  }
  // Exact shortcuts: each is one correctly rounded operation.
  if (y == 2.0) return x * x;
  if (y == 1.0) return x;
  if (y == 0.0) return 1.0;
  if (y == -1.0) return 1.0 / x;
  if (y == 0.5 && x != 0 && x != -kInf) return std::sqrt(x);

  // Annex F's special cases.
  if (x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const int kind = integer_kind(y);
  const double ax = std::fabs(x);
  if (std::isinf(y)) {
    if (ax == 1.0) return 1.0;  // (-1)^+-inf
    return (ax < 1.0) == (y < 0) ? kInf : 0.0;
  }
  if (ax == 0 || std::isinf(ax)) {
    // 0^y and inf^y: 0 or inf, negative only for a negative x and odd y.
    const bool big = (ax == 0) == (y < 0);
    const double v = big ? kInf : 0.0;
    return (kind == 1 && std::signbit(x)) ? -v : v;
  }
  double sign = 1.0;
  if (x < 0) {
    if (kind == 0) return kNaN;
    if (kind == 1) sign = -1.0;
  }
  // |y| >= 2^64: |y log|x|| >= 2^11, since |log|x|| >= 2^-53 for |x| != 1.
  if (std::fabs(y) >= 0x1p64) return sign * ((ax < 1.0) == (y < 0) ? kInf : 0.0);
  if (ax == 1.0) return sign;
  if (ax < 0x1p-1022) return sign * pow_positive(ax, y, bits_of(ax * 0x1p52), -52);
  return sign * pow_positive(ax, y, bits_of(ax), 0);
}

double pow(const PowBase& b, double y) noexcept {
  // pow(b.x, y)'s common case with the logarithm taken, everything else by it.
  if (b.has_log && common_case(bits_of(b.x), y)) {
    double result;
    if (common_shortcut(b.x, y, result)) return result;
    if (power_by_products(b.x, y, bits_of(b.x), 0, result)) return result;
    return exp_of_product(y, {b.log_hi, b.log_lo});
  }
  return pow(b.x, y);
}

}  // namespace detail

void pow_integers(const PowBase& b, int lowest, int highest, double* powers) noexcept {
  const double x = b.x;
  if (!b.has_log || !products_in_range(bits_of(x), 2 * highest)) {
    for (int e = lowest; e <= highest; ++e) powers[e - lowest] = pow(b, e);
    return;
  }
  // The double-double x^n of every n that goes by products, each from the
  // one dd_power takes it from (x^(n-1) or x^(n/2), itself such an n): the
  // very doubles of dd_power<n>.
  Split xs{x, 0.0, 0.0};
  split(x, xs.hi, xs.lo);
  std::array<DD, 17> p;
  p[1] = {x, 0.0};
  p[2] = dd_square(p[1]);
  p[3] = dd_times(p[2], xs);
  p[4] = dd_square(p[2]);
  if (highest >= 5) p[5] = dd_times(p[4], xs);
  if (highest >= 6) p[6] = dd_square(p[3]);
  if (highest >= 8) p[8] = dd_square(p[4]);
  if (highest >= 9) p[9] = dd_times(p[8], xs);
  if (highest >= 10) p[10] = dd_square(p[5]);
  if (highest >= 12) p[12] = dd_square(p[6]);
  if (highest >= 16) p[16] = dd_square(p[8]);
  for (int e = lowest; e <= highest; ++e) {
    double& out = powers[e - lowest];
    // The shortcuts of pow's common case, the products, and pow itself for
    // the rest.
    if (e == -1) {
      out = 1.0 / x;
    } else if (e == 0) {
      out = 1.0;
    } else if (e == 1) {
      out = x;
    } else if (e == 2) {
      out = x * x;
    } else if (integer_by_products(e)) {
      out = p[e].hi + p[e].lo;
    } else {
      out = pow(b, e);
    }
  }
}

PowBase pow_base(double x) noexcept {
  const std::uint64_t ix = bits_of(x);
  if (!positive_normal(ix)) return {x, 0.0, 0.0, false};
  const DD l = log_parts<false>(ix, 0);
  return {x, l.hi, l.lo, true};
}

double cbrt(double x) noexcept {
  const std::uint64_t ix = bits_of(x);
  const std::uint64_t sign = ix & (std::uint64_t{1} << 63);
  std::uint64_t ax = ix ^ sign;
  if (ax >= 0x7ff0000000000000) return x + x;  // inf, NaN
  if (ax == 0) return x;
  int adjust = 0;
  if (ax < 0x0010000000000000) {  // subnormal: scale by 2^54 = (2^18)^3
    ax = bits_of(from_bits(ax) * 0x1p54);
    adjust = -18;
  }
  // |x| = 2^(3q + m) t, t in [1, 2), m in {0, 1, 2}; a = 2^m t.
  const int E = static_cast<int>(ax >> 52) - 1023;
  const int q = (E >= 0) ? E / 3 : -((2 - E) / 3);
  const int m = E - 3 * q;
  const double tt = from_bits((ax & 0x000fffffffffffff) | 0x3ff0000000000000);
  const double a = tt * static_cast<double>(1 << m);
  // First guess to 2^-21, one Newton step in double to 2^-42, then one
  // with the residual a - y^3 as a double-double: y + d rounds once.
  double y = poly(t::kCbrtPoly, tt) * t::kCbrtScale[m];
  y = y - (y - a / (y * y)) / 3.0;
  const DD y2 = two_prod(y, y);
  const DD y3 = two_prod(y2.hi, y);
  const double residual = ((a - y3.hi) - y3.lo) - y2.lo * y;
  y = y + residual / (3.0 * y2.hi);
  return from_bits(bits_of(y * two_to(q + adjust)) | sign);
}

double hypot(double x, double y) noexcept {
  double a = std::fabs(x);
  double b = std::fabs(y);
  if (std::isinf(a) || std::isinf(b)) return kInf;
  if (std::isnan(a) || std::isnan(b)) return x + y;
  if (a < b) {
    const double s = a;
    a = b;
    b = s;
  }
  // b below 2^-60 a changes a by less than a quarter of its last bit.
  if (b * 0x1p60 < a || b == 0) return a;
  double scale = 1.0;
  if (a > 0x1p500) {
    a *= 0x1p-600;
    b *= 0x1p-600;
    scale = 0x1p600;
  } else if (a < 0x1p-500) {
    a *= 0x1p600;
    b *= 0x1p600;
    scale = 0x1p-600;
  }
  const DD a2 = two_prod(a, a);
  const DD b2 = two_prod(b, b);
  const DD s = fast_two_sum(a2.hi, b2.hi);
  const double s_lo = s.lo + a2.lo + b2.lo;
  double r = std::sqrt(s.hi);
  const DD r2 = two_prod(r, r);
  r += (((s.hi - r2.hi) - r2.lo) + s_lo) / (2.0 * r);
  return r * scale;
}

double atan2(double y, double x) noexcept {
  const DD a = atan2_parts(y, x);
  return a.hi + a.lo;
}

double sin(double x) noexcept {
  double s, c;
  sincos(x, 0.0, s, c);
  return s;
}

double cos(double x) noexcept {
  double s, c;
  sincos(x, 0.0, s, c);
  return c;
}

std::complex<double> cpow(std::complex<double> z, double w) noexcept {
  const double modulus = hypot(z.real(), z.imag());
  const DD theta = atan2_parts(z.imag(), z.real());
  if (modulus > 0 && std::isfinite(modulus) && std::isfinite(w) && w != 0) {
    // |z|^w with the core's pow, and the angle w arg z as a double-double:
    // within 2^-50 for |w| up to 4.
    const double rho = elem::pow(modulus, w);
    if (std::isfinite(rho)) {
      DD phi = two_prod(w, theta.hi);
      phi.lo += w * theta.lo;
      phi = fast_two_sum(phi.hi, phi.lo);
      double s, c;
      sincos(phi.hi, phi.lo, s, c);
      return {rho * c, rho * s};
    }
  }
  const double L = log(modulus);
  const double th = theta.hi + theta.lo;
  // (w + 0i)(L + i theta) as C's complex multiplication forms it, zeros and
  // infinities included.
  const double a = w * L - 0.0 * th;
  const double b = w * th + 0.0 * L;
  return cexp_parts(a, b);
}

}  // namespace brine::elem
