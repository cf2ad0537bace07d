#include "thermo/PHEQ_CO2_Cg.h"

#include <array>
#include <cmath>
#include <limits>

namespace brine {

namespace {

// IAPWS-IF97 (revised release 2007), region 4, saturation-pressure equation,
// Table 34: n1 ... n10.
// clang-format off
constexpr std::array<double, 10> kIf97SatN = {
     0.11670521452767e4,
    -0.72421316703206e6,
    -0.17073846940092e2,
     0.12020824702470e5,
    -0.32325550322333e7,
     0.14915108613530e2,
    -0.48232657361591e4,
     0.40511340542057e6,
    -0.23855557567849,
     0.65017534844798e3,
};
// clang-format on
static_assert(kIf97SatN.size() == 10);

constexpr double kMPaToBar = 10.0;

}  // namespace

double CPSAT(double T) {
  const auto& n = kIf97SatN;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (T == n[9]) return nan;
  const double theta = T + n[8] / (T - n[9]);
  const double a = n[0] * theta + theta * theta + n[1];
  const double b = n[2] * theta * theta + n[3] * theta + n[4];
  const double c = n[5] * theta * theta + n[6] * theta + n[7];
  const double discriminant = b * b - 4.0 * a * c;
  if (discriminant < 0.0) return nan;
  const double x = 2.0 * c / (-b + std::sqrt(discriminant));
  return kMPaToBar * (x * x * x * x);
}

}  // namespace brine
