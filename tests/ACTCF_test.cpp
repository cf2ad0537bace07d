#include "thermo/ACTCF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "thermo/EQBRM-g.h"
#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_params.h"
#include "thermo/chemical_system.h"

namespace brine {
namespace {

double capar(int k, int c, int a) {
  return PZDATA.CAPAR[capar_index(k, c, a)];
}
double theta(int i, int j) {
  return PZDATA.THETA_TAB[theta_index(i, j)];
}
double psi(int i, int j, int k) {
  return PZDATA.PSI_TAB[psi_index(i, j, k)];
}
double lamda_ion(int i, int n) {
  return PZDATA.LAMDA_ION[lamda_ion_index(i, n)];
}

// Solver molalities of a CO2-bearing brine with a little calcium.
std::array<double, MAXDIM> mixed_brine() {
  std::array<double, MAXDIM> conc{};
  conc[kSlotH] = 1e-4;
  conc[kSlotOH] = 1e-8;
  conc[kSlotHCO3] = 0.02;
  conc[kSlotCO3] = 1e-5;
  conc[kSlotCO2aq] = 0.5;
  conc[kSlotCa] = 0.01;
  conc[kSlotCaHCO3] = 2e-3;
  conc[kSlotCaCO3aq] = 1e-5;
  conc[kSlotCalcite] = 0.3;
  conc[kSlotCO2gas] = 0.2;
  conc[kSlotNa] = 1.0;
  conc[kSlotCl] = 1.0;
  return conc;
}

class ActcfTest : public testing::Test {
 protected:
  void call(double T, double P, const std::array<double, MAXDIM>& c) {
    TP_STATE = {T, P};
    conc = c;
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
  }
  std::array<double, MAXDIM> conc{};
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
};

TEST_F(ActcfTest, CalciumParametersAtTwoStates) {
  struct Case {
    double T, P;
    const char* row;
    double (*entry)();
    double expected, tol;
  };
  const auto row31 = [] { return capar(kParBeta0, kIonCa, kIonOH); };
  const auto row34 = [] { return capar(kParBeta0, kIonCa, kIonCl); };
  const auto row35 = [] { return capar(kParBeta1, kIonCa, kIonCl); };
  const auto row36 = [] { return capar(kParCphi, kIonCa, kIonCl); };
  const auto row37 = [] { return psi(kIonH, kIonCa, kIonCl); };
  const auto row38 = [] { return psi(kIonOH, kIonCl, kIonCa); };
  const auto row39 = [] { return lamda_ion(kIonCa, kNeutCO2); };
  const auto row40 = [] { return lamda_ion(kIonCaHCO3, kNeutCO2); };
  const Case cases[] = {
      {298.15, 1.0, "31", row31, -0.109826, 1e-6},
      {298.15, 1.0, "34", row34, 0.3053204, 1e-7},
      {298.15, 1.0, "35", row35, 1.7081322, 1e-7},
      {298.15, 1.0, "36", row36, 0.0023432, 1e-7},
      {298.15, 1.0, "37", row37, -0.0119099, 1e-7},
      {298.15, 1.0, "38", row38, -0.0378406, 1e-7},
      {298.15, 1.0, "39", row39, 0.7591504, 1e-7},
      {298.15, 1.0, "40", row40, -0.1738475, 1e-7},
      {373.15, 100.0, "31", row31, -0.3699005, 1e-7},
      {373.15, 100.0, "34", row34, 0.3032095, 1e-7},
      {373.15, 100.0, "35", row35, 2.1524546, 1e-7},
      {373.15, 100.0, "36", row36, -0.0074393, 1e-7},
      {373.15, 100.0, "39", row39, 0.9854815, 1e-7},
      {373.15, 100.0, "40", row40, 0.1352829, 1e-7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << k.row << " at " << k.T << " K, " << k.P << " bar");
    call(k.T, k.P, mixed_brine());
    EXPECT_NEAR(k.entry(), k.expected, k.tol);
  }
  EXPECT_EQ(capar(kParBeta1, kIonCa, kIonOH), -0.2303);
  EXPECT_EQ(theta(kIonCa, kIonH), 0.0968627332);
}

TEST_F(ActcfTest, SymmetricEntriesAndSinglePrecisionConstants) {
  call(373.15, 100.0, mixed_brine());
  constexpr std::array<std::pair<int, int>, 7> like_pairs = {{{kIonH, kIonNa},
                                                              {kIonOH, kIonCl},
                                                              {kIonOH, kIonCO3},
                                                              {kIonCl, kIonHCO3},
                                                              {kIonCl, kIonCO3},
                                                              {kIonHCO3, kIonCO3},
                                                              {kIonH, kIonCa}}};
  for (const auto& [i, j] : like_pairs) {
    SCOPED_TRACE(testing::Message() << i << "-" << j);
    EXPECT_NE(theta(i, j), 0.0);
    EXPECT_EQ(theta(j, i), theta(i, j));
  }
  struct Triple {
    int i, j, k;
  };
  constexpr Triple triples[] = {{kIonH, kIonNa, kIonCl},   {kIonOH, kIonCl, kIonNa},
                                {kIonOH, kIonCO3, kIonNa}, {kIonCl, kIonHCO3, kIonNa},
                                {kIonCl, kIonCO3, kIonNa}, {kIonHCO3, kIonCO3, kIonNa},
                                {kIonH, kIonCa, kIonCl},   {kIonOH, kIonCl, kIonCa}};
  for (const Triple& t : triples) {
    SCOPED_TRACE(testing::Message() << t.i << "-" << t.j << "-" << t.k);
    EXPECT_NE(psi(t.i, t.j, t.k), 0.0);
    EXPECT_EQ(psi(t.j, t.i, t.k), psi(t.i, t.j, t.k));
  }
  // Constants held as single-precision literals: 0.1f, -0.053f, 0.002f.
  EXPECT_EQ(theta(kIonOH, kIonCO3), 0x1.99999ap-4);
  EXPECT_EQ(theta(kIonCl, kIonCO3), -0x1.b22d0ep-5);
  EXPECT_EQ(psi(kIonHCO3, kIonCO3, kIonNa), 0x1.0624dep-9);
  // Pairs without parameters stay zero.
  EXPECT_EQ(capar(kParCphi, kIonNa, kIonHCO3), 0.0);
  EXPECT_EQ(capar(kParBeta0, kIonCa, kIonCO3), 0.0);
  EXPECT_EQ(capar(kParBeta0, kIonCaHCO3, kIonCl), 0.0);
  EXPECT_EQ(lamda_ion(kIonNa, kNeutCaCO3), 0.0);
}

TEST_F(ActcfTest, BicarbonateLambdaIsRoundedToSinglePrecision) {
  for (const auto& [T, P] : {std::pair{298.15, 1.0}, std::pair{373.15, 100.0}}) {
    SCOPED_TRACE(testing::Message() << T << " K, " << P << " bar");
    call(T, P, mixed_brine());
    const double nahco3 = CLAMDA_CO2_NAHCO3(T, P);
    const double nacl = CLAMDA_CO2_NACL(T, P);
    const double entry29 = lamda_ion(kIonHCO3, kNeutCO2);
    EXPECT_EQ(entry29, static_cast<double>(static_cast<float>(nahco3)) - nacl);
    EXPECT_LT(std::abs(entry29 - (nahco3 - nacl)), 1e-7 * std::abs(nahco3));
    EXPECT_EQ(lamda_ion(kIonCO3, kNeutCO2), 2.0 * entry29);
  }
}

TEST_F(ActcfTest, CoefficientsOfAbsentSpeciesAreFinite) {
  std::array<double, MAXDIM> c{};
  c[kSlotH] = 1e-7;
  c[kSlotOH] = 1e-7;
  c[kSlotNa] = 2.0;
  c[kSlotCl] = 2.0;
  gamma[kSlotCalcite] = 7.0;
  gamma[kSlotCO2gas] = -3.0;
  call(373.15, 100.0, c);
  for (int s : {kSlotH, kSlotOH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotCa, kSlotCaHCO3,
                kSlotCaCO3aq, kSlotNa, kSlotCl}) {
    SCOPED_TRACE(testing::Message() << "solver slot " << s + 1);
    EXPECT_TRUE(std::isfinite(gamma[s]));
    EXPECT_GT(gamma[s], 0.0);
  }
  EXPECT_EQ(gamma[kSlotCalcite], 7.0);
  EXPECT_EQ(gamma[kSlotCO2gas], -3.0);
  EXPECT_GT(aw, 0.0);
  EXPECT_LT(aw, 1.0);
}

TEST_F(ActcfTest, SodiumAndChlorideAreComputedSeparately) {
  std::array<double, MAXDIM> c{};
  c[kSlotNa] = 1.0;
  c[kSlotCl] = 1.0;
  call(298.15, 1.0, c);
  EXPECT_NEAR(gamma[kSlotNa], 0.65721, 5e-6);
  EXPECT_EQ(gamma[kSlotCl], gamma[kSlotNa]);
  EXPECT_NEAR(aw, 0.966826, 5e-7);

  call(298.15, 1.0, mixed_brine());
  EXPECT_NE(gamma[kSlotCl], gamma[kSlotNa]);
}

// Each solver species reads and returns its own Pitzer slot.
TEST_F(ActcfTest, SolverSlotsMapOntoPitzerSlots) {
  std::array<double, MAXDIM> c = mixed_brine();
  call(373.15, 100.0, c);
  struct Map {
    int solver, pitzer;
    bool neutral;
  };
  constexpr Map maps[] = {
      {kSlotH, kIonH, false},           {kSlotNa, kIonNa, false},   {kSlotCa, kIonCa, false},
      {kSlotCaHCO3, kIonCaHCO3, false}, {kSlotOH, kIonOH, false},   {kSlotCl, kIonCl, false},
      {kSlotHCO3, kIonHCO3, false},     {kSlotCO3, kIonCO3, false}, {kSlotCO2aq, kNeutCO2, true},
      {kSlotCaCO3aq, kNeutCaCO3, true},
  };
  for (const Map& m : maps) {
    SCOPED_TRACE(testing::Message() << "solver slot " << m.solver + 1);
    const double molality = m.neutral ? MNEUT[m.pitzer - 1] : MION[m.pitzer - 1];
    const double lng = m.neutral ? LNGNEUT[m.pitzer - 1] : LNGION[m.pitzer - 1];
    EXPECT_EQ(molality, c[m.solver]);
    EXPECT_EQ(gamma[m.solver], std::exp(lng));
  }
  EXPECT_EQ(PZDATA.NCAT, 4);
  EXPECT_EQ(PZDATA.NANLAST, 24);
  EXPECT_EQ(PZDATA.NNEUT, 2);
  // CO2 is salted out by the brine.
  EXPECT_GT(gamma[kSlotCO2aq], 1.0);
}

// The production solver with the Pitzer model: the coefficients it returns are
// finite, and the solve keeps the charge and mass balances and the water
// reaction with those coefficients.
TEST(EqbrmaWithActcf, BrineSolveKeepsBalances) {
  struct Case {
    double T, P, m_nacl, carbon;
  };
  constexpr Case cases[] = {
      {298.15, 1.0, 1.0, 0.0}, {373.15, 100.0, 3.0, 0.0}, {373.15, 100.0, 1.0, 0.5}};
  // log10 K of reactions 1-7, test constants.
  constexpr std::array<double, MAXDIM> logk = {-6.35, -10.33, -14.0, -1.1, -3.2, -8.48, -0.47};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.T << " K, " << k.P << " bar, " << k.m_nacl
                                    << " mol/kg NaCl, carbon " << k.carbon);
    TP_STATE = {k.T, k.P};
    std::array<double, MAXDIM> conc{};
    std::copy(kConcStart.begin(), kConcStart.end(), conc.begin());
    conc[kSlotNa] = k.m_nacl;
    conc[kSlotCl] = k.m_nacl;
    std::array<double, MAXDIM> total{};
    total[kBalCarbon] = k.carbon;
    std::array<double, MAXDIM> gamma{};
    double aw = 0.0;
    EQBRMA(NSPEC, NREAC, STOICH.data(), total.data(), MBAL.data(), logk.data(), CHARGE.data(),
           conc.data(), gamma.data(), aw);

    EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kConverged);
    for (int s : {kSlotH, kSlotOH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotCa, kSlotCaHCO3,
                  kSlotCaCO3aq, kSlotNa, kSlotCl}) {
      SCOPED_TRACE(testing::Message() << "solver slot " << s + 1);
      EXPECT_TRUE(std::isfinite(gamma[s]));
      EXPECT_GT(gamma[s], 0.0);
    }
    EXPECT_EQ(gamma[kSlotCalcite], 1.0);
    EXPECT_EQ(gamma[kSlotCO2gas], 1.0);
    EXPECT_GT(aw, 0.0);
    EXPECT_LT(aw, 1.0);

    double charge = 0.0;
    for (int s = 0; s < NSPEC; ++s) charge += CHARGE[s] * conc[s];
    EXPECT_NEAR(charge, 0.0, 1e-12);
    for (int b : {kBalCarbon, kBalCalcium}) {
      SCOPED_TRACE(testing::Message() << "balance " << b + 1);
      double sum = 0.0;
      for (int s = 0; s < NSPEC; ++s) sum += MBAL[colmajor(b, s)] * conc[s];
      EXPECT_NEAR(sum, total[b], 1e-12);
    }
    // Water dissociation with the brine's coefficients, to the solver's 0.1 %
    // convergence limit.
    const double log_q = std::log10(conc[kSlotH] * gamma[kSlotH]) +
                         std::log10(conc[kSlotOH] * gamma[kSlotOH]) - std::log10(aw);
    EXPECT_NEAR(log_q, logk[kReacWater], 1e-3);
    EXPECT_NE(gamma[kSlotH], 1.0);
  }
}

}  // namespace
}  // namespace brine
