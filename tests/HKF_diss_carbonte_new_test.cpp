#include "thermo/HKF_diss_carbonte_new.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brine {
namespace {

TEST(HkfCarbonate, DissociationExponents) {
  struct Case {
    double T, P;   // K, bar
    double pk[4];  // CaHCO3+, CaCO3(aq), calcite, aragonite
  };
  constexpr Case kCases[] = {
      {298.15, 1, {1.05365, 3.21002, 8.47097, 8.32673}},
      {298.15, 500, {1.13136, 3.40475, 7.97233, 7.85242}},
      {373.15, 100, {1.63319, 4.12987, 9.21342, 9.07378}},
      {473.15, 500, {2.11134, 5.16298, 10.50463, 10.36744}},
      {523.15, 1000, {2.19021, 5.92228, 10.82147, 10.68945}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.T << " P=" << c.P);
    double K[4];
    DISS_CARBONATE(c.T, c.P, K[0], K[1], K[2], K[3]);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(testing::Message() << "K" << n + 1);
      EXPECT_NEAR(std::log10(K[n]), c.pk[n], 0.5e-5);
    }
  }
}

struct Species {
  const char* name;
  double (*dg)(double T, double P);
  double G0;         // cal/mol
  double G_373_100;  // at 373.15 K and 100 bar, cal/mol
};

constexpr Species kSpecies[] = {
    {"Ca++", DG_CA, -132120, -131090.86},
    {"CO3--", DG_CO3, -126191, -124794.89},
    {"HCO3-", DG_HCO3, -140282, -141932.55},
    {"CaHCO3+", DG_CAHCO3, -273841, -275814.97},
    {"CaCO3(aq)", DG_CACO3_AQ, -262695, -262944.82},
    {"calcite", DG_CALCITE, -269880, -271633.99},
    {"aragonite", DG_ARAGONITE, -269683, -271395.31},
};

TEST(HkfCarbonate, GibbsEnergiesAt373KAnd100Bar) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    EXPECT_NEAR(s.dg(373.15, 100), s.G_373_100, 0.005);
  }
}

TEST(HkfCarbonate, GibbsEnergiesAtTheReferenceStateAreTheirG0) {
  // Only the single-precision 298.15f of the entropy term and the g function
  // (about 1e-11 A) leave a trace.
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    EXPECT_NEAR(s.dg(298.15, 1), s.G0, 1e-3);
  }
}

TEST(HkfCarbonate, FunctionsVanishAtTheReferenceState) {
  EXPECT_EQ(F1_P(1), 0);
  EXPECT_EQ(F2_P(1), 0);
  EXPECT_EQ(F1_T(298.15), 0);
  EXPECT_EQ(F2_T(298.15), 0);
  EXPECT_EQ(F1_TP(298.15, 1), 0);
  EXPECT_EQ(F2_TP(298.15, 1), 0);
  EXPECT_EQ(F3_TP(298.15, 1), 0);
  EXPECT_NEAR(F4_TP(298.15, 1, 123660, 2), 0, 1e-3);
}

}  // namespace
}  // namespace brine
