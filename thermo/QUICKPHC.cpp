#include "thermo/QUICKPHC.h"

#include <cmath>
#include <complex>
#include <limits>

#include "thermo/elementary.h"

namespace brine {

// Single-precision literals keep their f: the model was fitted with them.

double carbonic_pK1(double T) {
  return carbonic_pK1<double>(T);
}

double carbonic_pK2(double T) {
  return carbonic_pK2<double>(T);
}

CarbonateBalance quickphc_balance(double T, float Lrho, double mCO2, double mNaCl) {
  CarbonateBalance B{};
  B.K1 = elem::pow(elem::kTen, -carbonic_pK1(T));
  B.K2 = elem::pow(elem::kTen, -carbonic_pK2(T));
  B.K = quickph_constants(T, Lrho);
  B.P1 = mCO2 * B.K1 + B.K.Kw;
  B.P2 = (2 * mCO2) * B.K1 * B.K2;
  B.P3 = quickph_hydrogen_term(B.K, mNaCl);
  B.P4 = B.P2 + B.P3;
  return B;
}

double charge_balance_roots(double a, double b, double& x1, double& x2, double& x3) {
  const double k = std::sqrt(a);
  // k^3 by repeated division: k*k*k underflows for a below about 1e-216.
  const double c = b / k / k / k;
  const double p = -1.0 / 3;
  const double q = -c / 2;
  const double D = p * p * p + q * q;

  std::complex<double> u;
  std::complex<double> v;
  if (D <= 0) {
    // Three real roots: conjugate complex cube roots, exponent and storage in
    // single precision.
    const double w = 0.33333334f;
    const std::complex<double> Z(0, static_cast<float>(-std::sqrt(-D)));
    const std::complex<float> u_stored(elem::cpow(-q + Z, w));
    const std::complex<float> v_stored(elem::cpow(-q - Z, w));
    u = u_stored;
    v = v_stored;
  } else {
    // One real root: the real cube root u of -q + sqrt(D), with sqrt(D) taken
    // with the sign of -q so that nothing cancels, and v = -p/u from u*v = -p;
    // the cube root of the other sum would lose v to cancellation for large c.
    const double u_real = elem::cbrt(-q + std::copysign(std::sqrt(D), -q));
    u = u_real;
    v = -p / u_real;
  }
  const std::complex<double> omega(-0.5, std::sqrt(3.0) / 2);
  x1 = k * (u.real() + v.real());
  x2 = k * (omega * u + omega * omega * v).real();
  x3 = k * (omega * omega * u + omega * v).real();
  return D;
}

QuickphcResult quickphc_solve(double T, double P, double mCO2, double mNaCl) {
  return quickphc_solve(T, quickph_water(T, P), mCO2, mNaCl);
}

QuickphcResult quickphc_solve(double T, const QuickphWater& water, double mCO2, double mNaCl) {
  QuickphcResult r{};
  r.water = water;
  r.B = quickphc_balance(T, r.water.Lrho, mCO2, mNaCl);
  // A negative CO2 molality has no root, just as a negative NaCl molality has
  // no square root in P3: it gives NaN throughout.
  const double a = mCO2 < 0 ? std::numeric_limits<double>::quiet_NaN() : mCO2 * r.B.K1 + r.B.P3;
  r.D = charge_balance_roots(a, r.B.P2, r.x1, r.x2, r.x3);
  r.pH = -elem::log10(r.x1);
  return r;
}

void QUICKPHC(double T, double P, double mCO2, double mNaCl, double& x1, double& x2, double& x3,
              double& pH) {
  const QuickphcResult r = quickphc_solve(T, P, mCO2, mNaCl);
  x1 = r.x1;
  x2 = r.x2;
  x3 = r.x3;
  pH = r.pH;
}

}  // namespace brine
