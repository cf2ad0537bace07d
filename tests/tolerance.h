// Tolerances of published check values, shared by the unit tests.
#pragma once

#include <cmath>

namespace brine {

// Half a unit in the sixth significant digit of a value quoted to six digits.
inline double six_digits(double expected) {
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(expected))) - 5);
}

}  // namespace brine
