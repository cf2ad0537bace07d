#include "thermo/PHEQ_CO2_Cg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brine {
namespace {

struct PointCase {
  double T;
  double expected;
  double tolerance;
  const char* source;
};

TEST(CPSAT, MatchesIf97VerificationValuesInBar) {
  // clang-format off
  const PointCase cases[] = {
      {300.0,   0.0353658941, 5e-11, "IF97 Table 35, 0.353658941e-2 MPa"},
      {500.0,  26.3889776,    5e-7,  "IF97 Table 35, 0.263889776e1 MPa"},
      {600.0, 123.443146,     5e-6,  "IF97 Table 35, 0.123443146e2 MPa"},
      {373.15,  1.01418,      5e-6,  "normal boiling point"},
      {647.096, 220.64,       5e-3,  "critical point"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_NEAR(CPSAT(c.T), c.expected, c.tolerance);
  }
}

TEST(CPSAT, NaNWhereTheEquationIsUndefinedAndFiniteElsewhere) {
  constexpr double n10 = 0.65017534844798e3;
  EXPECT_TRUE(std::isnan(CPSAT(n10)));
  for (double T : {705.0, 750.0, 807.0}) {
    SCOPED_TRACE(T);
    EXPECT_TRUE(std::isnan(CPSAT(T)));
  }
  // Outside the range of validity, but defined: evaluated as written.
  for (double T : {200.0, 650.0, std::nextafter(n10, 0.0), std::nextafter(n10, 1000.0), 700.0,
                   810.0, 1000.0}) {
    SCOPED_TRACE(T);
    EXPECT_TRUE(std::isfinite(CPSAT(T)));
  }
}

}  // namespace
}  // namespace brine
