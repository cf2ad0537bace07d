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

TEST(HkfCarbonate, IonSumIsRoundedToSinglePrecisionTwice) {
  // The anion's energy is rounded to single precision, Ca++ added in double
  // and the sum rounded again. At these states rounding only the sum, or both
  // summands, moves s by 1/64 or 1/32 cal/mol, about 1e-5 in pK.
  struct State {
    double T, P;
  };
  constexpr State kStates[] = {{323.15, 1}, {323.15, 500}, {423.15, 1}};
  for (const State& st : kStates) {
    const double T = st.T, P = st.P;
    SCOPED_TRACE(testing::Message() << "T=" << T << " P=" << P);
    const double G_Ca = DG_CA(T, P);
    const auto pk = [&](double G_anion, double G_X) {
      const float s = static_cast<float>(static_cast<float>(G_anion) + G_Ca);
      return (s - G_X) * 4.18 / T / 8.314 / 2.303;
    };
    const double expected[4] = {
        pk(DG_HCO3(T, P), DG_CAHCO3(T, P)), pk(DG_CO3(T, P), DG_CACO3_AQ(T, P)),
        pk(DG_CO3(T, P), DG_CALCITE(T, P)), pk(DG_CO3(T, P), DG_ARAGONITE(T, P))};
    double K[4];
    DISS_CARBONATE(T, P, K[0], K[1], K[2], K[3]);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(testing::Message() << "K" << n + 1);
      EXPECT_NEAR(std::log10(K[n]), expected[n], 1e-12);
    }
  }
}

TEST(HkfCarbonate, SinglePrecisionConstantsOfTheEntropyAndVolumeTerms) {
  // Entropy term alone: -S0 (T - 298.15f), nonzero at T = 298.15.
  EXPECT_EQ(HKF_DFG(298.15, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 298.15f - 298.15);
  // At 298.15 K only the volume term is left: (P - 1) V0 / 41.8f.
  EXPECT_DOUBLE_EQ(DG_CALCITE(298.15, 1001), -269880 + 1000 * 36.934 / 41.8f);
  EXPECT_DOUBLE_EQ(DG_ARAGONITE(298.15, 1001), -269683 + 1000 * 34.15 / 41.8f);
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
