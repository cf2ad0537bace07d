// Forward-mode derivatives: Dual<N> carries a value and its partial
// derivatives with respect to N chosen variables through the arithmetic of
// the core's templated routines, and the scalar functions of namespace
// brine::math serve both doubles and duals. For a double every function of
// math is the core's own (elementary.h; sqrt and abs, which are exact, the
// standard ones), so a routine templated on its scalar type gives for doubles
// the bits of its plain form; for a dual it is that function with its
// derivative by the chain rule.
//
// math::single(x) is the rounding of a quantity held in single precision:
// for a double the float rounding, for a dual the rounding of its value with
// the derivatives unchanged (the rounding taken as the identity).
#pragma once

#include <array>
#include <cmath>

#include "thermo/elementary.h"

namespace brine {

template <int N>
struct Dual {
  double v = 0;                // value
  std::array<double, N> d{};   // partial derivatives

  constexpr Dual() = default;
  constexpr Dual(double value) : v(value) {}  // a constant
  // The variable k (0-based) with the given value.
  static Dual variable(double value, int k) {
    Dual x(value);
    x.d[k] = 1;
    return x;
  }

  Dual& operator+=(const Dual& y) {
    v += y.v;
    for (int k = 0; k < N; ++k) d[k] += y.d[k];
    return *this;
  }
  Dual& operator-=(const Dual& y) {
    v -= y.v;
    for (int k = 0; k < N; ++k) d[k] -= y.d[k];
    return *this;
  }
  Dual& operator*=(const Dual& y) {
    for (int k = 0; k < N; ++k) d[k] = d[k] * y.v + v * y.d[k];
    v *= y.v;
    return *this;
  }
  Dual& operator/=(const Dual& y) {
    const double q = v / y.v;
    for (int k = 0; k < N; ++k) d[k] = (d[k] - q * y.d[k]) / y.v;
    v = q;
    return *this;
  }
};

// A function of the value: f(v) and its derivative f'(v) give the dual.
template <int N>
Dual<N> chain(const Dual<N>& x, double f, double df) {
  Dual<N> r(f);
  for (int k = 0; k < N; ++k) r.d[k] = df * x.d[k];
  return r;
}

template <int N>
Dual<N> operator-(const Dual<N>& x) {
  return chain(x, -x.v, -1.0);
}
template <int N>
Dual<N> operator+(Dual<N> x, const Dual<N>& y) {
  return x += y;
}
template <int N>
Dual<N> operator-(Dual<N> x, const Dual<N>& y) {
  return x -= y;
}
template <int N>
Dual<N> operator*(Dual<N> x, const Dual<N>& y) {
  return x *= y;
}
template <int N>
Dual<N> operator/(Dual<N> x, const Dual<N>& y) {
  return x /= y;
}
// With a constant (any arithmetic constant converts to double).
template <int N>
Dual<N> operator+(Dual<N> x, double c) {
  x.v += c;
  return x;
}
template <int N>
Dual<N> operator+(double c, Dual<N> x) {
  x.v = c + x.v;
  return x;
}
template <int N>
Dual<N> operator-(Dual<N> x, double c) {
  x.v -= c;
  return x;
}
template <int N>
Dual<N> operator-(double c, const Dual<N>& x) {
  return chain(x, c - x.v, -1.0);
}
template <int N>
Dual<N> operator*(const Dual<N>& x, double c) {
  return chain(x, x.v * c, c);
}
template <int N>
Dual<N> operator*(double c, const Dual<N>& x) {
  return chain(x, c * x.v, c);
}
template <int N>
Dual<N> operator/(const Dual<N>& x, double c) {
  Dual<N> r(x.v / c);
  for (int k = 0; k < N; ++k) r.d[k] = x.d[k] / c;
  return r;
}
template <int N>
Dual<N> operator/(double c, const Dual<N>& x) {
  const double q = c / x.v;
  return chain(x, q, -q / x.v);
}
// Comparisons compare values.
template <int N>
bool operator<(const Dual<N>& x, double c) {
  return x.v < c;
}
template <int N>
bool operator>(const Dual<N>& x, double c) {
  return x.v > c;
}
template <int N>
bool operator<=(const Dual<N>& x, double c) {
  return x.v <= c;
}

// Value of a double or a dual.
inline double value_of(double x) {
  return x;
}
template <int N>
double value_of(const Dual<N>& x) {
  return x.v;
}

// A dual of M variables as one of N >= M variables: derivative k of x goes to
// slot at[k] (at[k] < 0: dropped).
template <int N, int M>
Dual<N> widen(const Dual<M>& x, const std::array<int, M>& at) {
  Dual<N> r(x.v);
  for (int k = 0; k < M; ++k) {
    if (at[k] >= 0) r.d[at[k]] = x.d[k];
  }
  return r;
}

namespace math {

// ln 10, the double nearest to it.
inline constexpr double kLn10 = 2.302585092994046;

inline double exp(double x) {
  return elem::exp(x);
}
inline double log(double x) {
  return elem::log(x);
}
inline double log10(double x) {
  return elem::log10(x);
}
inline double sqrt(double x) {
  return std::sqrt(x);
}
inline double pow(double x, double y) {
  return elem::pow(x, y);
}
inline double pow(const elem::PowBase& x, double y) {
  return elem::pow(x, y);
}
inline double abs(double x) {
  return std::abs(x);
}
inline double single(double x) {
  return static_cast<float>(x);
}

template <int N>
Dual<N> exp(const Dual<N>& x) {
  const double e = exp(x.v);
  return chain(x, e, e);
}
template <int N>
Dual<N> log(const Dual<N>& x) {
  return chain(x, log(x.v), 1 / x.v);
}
template <int N>
Dual<N> log10(const Dual<N>& x) {
  return chain(x, log10(x.v), 1 / (x.v * kLn10));
}
template <int N>
Dual<N> sqrt(const Dual<N>& x) {
  const double s = sqrt(x.v);
  return chain(x, s, 0.5 / s);
}
// x^y for a constant exponent y.
template <int N>
Dual<N> pow(const Dual<N>& x, double y) {
  const double p = pow(x.v, y);
  return chain(x, p, x.v != 0 ? y * p / x.v : y * pow(x.v, y - 1));
}
// b^x for a constant base b > 0, and for the base elem::kTen.
template <int N>
Dual<N> pow(double b, const Dual<N>& x) {
  const double p = pow(b, x.v);
  return chain(x, p, p * log(b));
}
template <int N>
Dual<N> pow(const elem::PowBase& b, const Dual<N>& x) {
  const double p = elem::pow(b, x.v);
  return chain(x, p, p * (b.x == 10.0 ? kLn10 : elem::log(b.x)));
}
template <int N>
Dual<N> abs(const Dual<N>& x) {
  return x.v < 0 ? -x : x;
}
template <int N>
Dual<N> single(Dual<N> x) {
  x.v = single(x.v);
  return x;
}

}  // namespace math

// Derivatives with respect to temperature (slot 0) and pressure (slot 1).
using TPDual = Dual<2>;

}  // namespace brine
