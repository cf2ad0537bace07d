// The core's own elementary functions: the same bits on every IEEE-754
// platform with round-to-nearest (x86-64 with or without FMA, aarch64,
// WebAssembly), since they use nothing but double additions, multiplications,
// divisions and square roots in a fixed order (compiled with
// -ffp-contract=off), exact bit manipulation and constant tables.
//
// exp, log, log10, pow and cbrt are computed as double-double and rounded
// once: within 1 ULP everywhere and correctly rounded for all but a few
// arguments in a million. hypot, atan2, sin and cos serve the complex power;
// they are within about 1 ULP (sin and cos for |x| < 2^20, beyond which the
// reduction by pi/2 loses bits).
//
// Special values (zeros, infinities, NaN, overflow to inf, underflow through
// the subnormals to 0) follow C99 Annex F. Floating-point exception flags and
// the sign or payload of a NaN are not part of the results.
//
// The names are not the standard library's, so that the compiler gives them
// no built-in meaning: call them as elem::exp(x) and so on.
#pragma once

#include <complex>

namespace brine::elem {

double exp(double x) noexcept;
double log(double x) noexcept;
double log10(double x) noexcept;
namespace detail {
double pow(double x, double y) noexcept;
}

// The general real power x^y. y = 0, 1, 2, -1 and 0.5 take exact shortcuts
// (1, x, x*x, 1/x and the square root, each one correctly rounded operation;
// x*x inline, so that a square costs a product); some integer and
// half-integer y (3, 4, 5, 6, 8, ..., 1.5 to 4.5) go by double-double
// products, and a tie between two doubles (10^23) is exact.
inline double pow(double x, double y) noexcept {
  if (y == 2.0) return x * x;
  return detail::pow(x, y);
}

// A base for several powers: pow(pow_base(x), y) is pow(x, y) bit for bit,
// with the logarithm of x, which most powers take, taken once by pow_base.
struct PowBase {
  double x;
  double log_hi;  // log x as pow takes it, for a positive normal x
  double log_lo;
  bool has_log;
};
PowBase pow_base(double x) noexcept;

namespace detail {
double pow(const PowBase& b, double y) noexcept;
}

inline double pow(const PowBase& b, double y) noexcept {
  if (y == 2.0) return b.x * b.x;
  return detail::pow(b, y);
}

// pow(b, e) for the integers e = lowest, ..., highest into powers[e -
// lowest], bit for bit, the double-double products that several of them take
// shared (x^6 from x^3, x^12 from x^6). -1 <= lowest <= highest <= 16.
void pow_integers(const PowBase& b, int lowest, int highest, double* powers) noexcept;

// The base 10 of the equilibrium constants, pow_base(10.0) (a test holds the
// two equal).
inline constexpr PowBase kTen{10.0, 0x1.26bb1bbaaaap+1, 0x1.5562b05ba95b7p-32, true};
double cbrt(double x) noexcept;

double hypot(double x, double y) noexcept;
double atan2(double y, double x) noexcept;
double sin(double x) noexcept;
double cos(double x) noexcept;

// z^w on the principal branch, as C's cpow(z, w + 0i) = cexp((w + 0i) clog z)
// forms it: the polar formula exp(w log|z|) (cos(w arg z) + i sin(w arg z)),
// arg z in [-pi, pi] with the sign of a zero imaginary part (so a negative
// real z with imaginary part -0 lies below the cut). Within 2^-50 relative
// (in modulus) for moderate w; z = 0 gives 0 for w > 0, inf + i NaN for
// w < 0, and NaN for w = 0, as glibc's cpow does.
std::complex<double> cpow(std::complex<double> z, double w) noexcept;

}  // namespace brine::elem
