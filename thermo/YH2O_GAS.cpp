#include "thermo/YH2O_GAS.h"

#include <cmath>

#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/bits_memo.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// Bounds in x = ln P of the quadratic branch (x <= 4) and the linear branch (x >= 5).
constexpr double kQuadraticEnd = 4;
constexpr double kLinearStart = 5;

// The fugacity coefficient of a speciation state's gas phase is taken at the
// saturation pressure of its T: the last values are kept per thread by the
// bits of T and P.
constinit thread_local BitsMemo<2> lnphi_memo{};

}  // namespace

double EOSWS(double T, double P, double V) {
  return virial_residual(kWaterGasEos, T, P, V);
}

void FUGACITY_H2O(double T, double P, double& LNPHI) {
  LNPHI = lnphi_memo.get({T, P}, [&] {
    const VirialRoot root = virial_volume_root(EOSWS, T, P, kWaterGasBracket);
    return virial_ln_phi(kWaterGasEos, T, P, root.V);
  });
}

void PF(double T, double P, double& X) {
  // Single-precision literals keep their f.
  const double T2 = T * T;
  const double A0 = 0.08978033f * T - 20.760075f - 9.546807e-05f * T2;
  const double A1 = 3.08284f - 0.00956f * T + 9.2069e-06f * T2;
  const double A2 = 0.00228f * T - 0.38986f - 2.6679e-06f * T2;
  const double B0 = 6.662333f - 0.05751708f * T + 6.435039e-05f * T2;
  const double B1 = 0.013048654f * T - 0.44527274f - 1.5177905e-05f * T2;
  // Blend between x = 4 and x = 5: values S1, S2 and slopes S3, S4 of the
  // two branches at its ends; 0.0025f and 0.0225f stand for 1/400 and 9/400.
  const double S1 = A0 + 4 * A1 + 16 * A2;
  const double S2 = B0 + 5 * B1;
  const double S3 = A1 + 8 * A2;
  const double S4 = B1;
  const double Q3 = -(2 * S1 - 2 * S2 + S3 + S4) / 0.0025f;
  const double Q2 = ((S4 - S3) - 0.0225f * Q3) / 2;
  const double Q1 = Q3 / 16 + (S3 - 8 * Q2);
  const double Q0 = (S1 - 4 * Q1 - 16 * Q2) - Q3 / 4;
  const double x = elem::log(P);
  if (x >= kLinearStart) {
    X = B0 + B1 * x;
  } else if (x <= kQuadraticEnd) {
    X = A0 + A1 * x + A2 * (x * x);
  } else {
    X = Q0 + Q1 * x + Q2 * (x * x) + Q3 / x;
  }
}

void FRACTION_H2O(double T, double P, double AW, double& y) {
  const double Psat = CPSAT(T);
  double lnphi_sat = 0;
  FUGACITY_H2O(T, Psat * kPaPerBar, lnphi_sat);
  double X = 0;
  PF(T, P, X);
  y = elem::exp(lnphi_sat) * elem::exp(X) * AW * Psat / P / P;
}

}  // namespace brine
