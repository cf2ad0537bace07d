/*
 * Checks the water density and dielectric routines against tabulated low-pressure densities, then
 * against the activity model's own routines, which must give exactly equal doubles.
 */
#include "thermo/dens_water.h"

#include <gtest/gtest.h>

#include "thermo/PITZER_C_water.h"
#include "thermo/diel_water.h"

namespace brine {
namespace {

TEST(DensWater, LowPressureDensityWhateverBarValueIsPassed) {
  struct Case {
    double T, rho;  // K, g/cm^3
  };
  constexpr Case kCases[] = {
      {273.15, 0.99884}, {298.15, 0.99741}, {373.15, 0.95759}, {523.15, 0.79568}};
  for (const Case& c : kCases) {
    // DENS_WATER takes pascals, as the factor 1e5 in the next test shows, so these values mean at
    // most 0.01 bar and leave the density at its low-pressure figure.
    for (double P : {1.0, 100.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << P);
      EXPECT_NEAR(DENS_WATER(c.T, P), c.rho, 0.5e-5);
    }
  }
}

TEST(DensWater, CopiesAgreeWithTheActivityModelRoutines) {
  for (double T : {273.15, 373.15, 523.15}) {
    for (double P : {1.0, 100.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << "T=" << T << " P=" << P);
      EXPECT_EQ(EOSW2(T, P * 1e5, 2.0e-5), EOSW(T, P * 1e5, 2.0e-5));
      EXPECT_EQ(VM2(T, P * 1e5), VM(T, P * 1e5));
      EXPECT_EQ(DENS_WATER(T, P * 1e5), ROUW(T, P) / 1e6);
      EXPECT_EQ(DIEL_WATER(T, P), D(T, P));
    }
  }
}

}  // namespace
}  // namespace brine
