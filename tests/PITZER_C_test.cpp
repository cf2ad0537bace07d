#include "thermo/PITZER_C.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "thermo/ACTCF.h"
#include "thermo/PITZER_C_params.h"
#include "tests/pitzer_record.h"

namespace brine {
namespace {

// Empties every parameter table and sets the slot counts of the speciation
// model, so that a test fills only the entries it needs.
void clear_record() {
  clear_parameter_tables();
  PZDATA.NCAT = kModelNcat;
  PZDATA.NANLAST = kModelNanlast;
  PZDATA.NNEUT = kModelNneut;
}

void set_pair(Subscript i, Subscript j) {
  PZDATA.IPAIR = i.n;
  PZDATA.JPAIR = j.n;
}

// Central difference of f with respect to the ionic strength held in PZDATA.
template <typename F>
double d_dI(F f, double I) {
  const double h = 1e-5 * I;
  PZDATA.IONSTR = I + h;
  const double up = f();
  PZDATA.IONSTR = I - h;
  const double down = f();
  PZDATA.IONSTR = I;
  return (up - down) / (2.0 * h);
}

TEST(PitzerPairs, TwoTwoPairs) {
  struct Case {
    IonSlot c, a;
    bool twotwo;
  };
  constexpr Case cases[] = {{kIonCa, kIonCO3, true},
                            {kIonNa, kIonCO3, false},
                            {kIonCa, kIonCl, false},
                            {kIonNa, kIonCl, false},
                            {kIonCaHCO3, kIonCO3, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c.number << "-" << k.a.number);
    set_pair(k.c, k.a);
    EXPECT_EQ(TWOTWO(), k.twotwo);
  }
}

TEST(PitzerPairs, VirialCoefficientsOfOneOnePairIgnoreBeta2) {
  clear_record();
  PZDATA.IONSTR = 0.7;
  set_pair(kIonNa, kIonCl);
  capar(kParBeta0, kIonNa, kIonCl) = 0.0754;
  capar(kParBeta1, kIonNa, kIonCl) = 0.277;
  const double bphi = BMXPHI();
  const double b = B_MX();
  const double bprime = BPRIME_MX();
  capar(kParBeta2, kIonNa, kIonCl) = -5.0;
  EXPECT_EQ(BMXPHI(), bphi);
  EXPECT_EQ(B_MX(), b);
  EXPECT_EQ(BPRIME_MX(), bprime);
  // Closed forms at x = 2 sqrt(I).
  const double x = 2.0 * std::sqrt(0.7);
  EXPECT_NEAR(bphi, 0.0754 + 0.277 * std::exp(-x), 1e-15);
  EXPECT_NEAR(b, 0.0754 + 0.277 * 2.0 * (1.0 - (1.0 + x) * std::exp(-x)) / (x * x), 1e-15);
}

TEST(PitzerPairs, BPrimeIsDerivativeOfB) {
  clear_record();
  capar(kParBeta0, kIonNa, kIonCl) = 0.0754;
  capar(kParBeta1, kIonNa, kIonCl) = 0.277;
  capar(kParBeta0, kIonCa, kIonCO3) = 0.2;
  capar(kParBeta1, kIonCa, kIonCO3) = 3.2;
  capar(kParBeta2, kIonCa, kIonCO3) = -50.0;
  for (const auto& [c, a] : {std::pair{kIonNa, kIonCl}, std::pair{kIonCa, kIonCO3}}) {
    for (double I : {0.01, 0.5, 4.0}) {
      SCOPED_TRACE(testing::Message() << c.number << "-" << a.number << " I=" << I);
      set_pair(c, a);
      PZDATA.IONSTR = I;
      const double bprime = BPRIME_MX();
      EXPECT_NEAR(bprime, d_dI(B_MX, I), 1e-7 * std::max(1.0, std::abs(bprime)));
      // The osmotic form is B + I B'.
      EXPECT_NEAR(BMXPHI(), B_MX() + I * bprime, 1e-12);
    }
  }
}

TEST(PitzerPairs, ThirdVirialCoefficient) {
  clear_record();
  capar(kParCphi, kIonNa, kIonCl) = 0.0014;
  capar(kParCphi, kIonNa, kIonCO3) = 0.0052;
  set_pair(kIonNa, kIonCl);
  EXPECT_DOUBLE_EQ(CMX(), 0.0007);
  set_pair(kIonNa, kIonCO3);
  EXPECT_DOUBLE_EQ(CMX(), 0.0052 / (2.0 * std::sqrt(2.0)));
}

// Values of the series computed here and kept, to the digits kept; the
// defining integral below checks the series itself.
TEST(PitzerJ, KeptValues) {
  struct Case {
    double x, J, tol;
  };
  constexpr Case cases[] = {
      {0.1, 0.00360273, 5e-9}, {1.0, 0.1164372, 5e-8}, {10.0, 2.063284, 5e-7},
      {100.0, 24.23862, 5e-6}, {1e-8, 2.3e-10, 5e-11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "x=" << k.x);
    EXPECT_NEAR(JAY(k.x), k.J, k.tol);
  }
  EXPECT_NEAR(JAY_PRIME(1.0), 0.1605270, 5e-8);
  EXPECT_NEAR(JAY_PRIME(10.0), 2.342068, 5e-7);
}

// The electrostatic mixing integral by its definition,
//   J(x) = (1/x) int_0^inf [1 + q + q^2/2 - exp(q)] y^2 dy, q = -(x/y) exp(-y),
// by Simpson's rule in ln y (the integrand tends to x^2/2 as y tends to 0;
// below y = 1e-12 it is left out), settled to well below 1e-10. The series of
// both ranges keeps to it within 1e-9 (7e-10 at most here) over six decades
// of x.
TEST(PitzerJ, SeriesFollowsTheDefiningIntegral) {
  const auto integral = [](double x) {
    constexpr int n = 2000;
    const double u0 = std::log(1e-12);
    const double h = (std::log(60.0) - u0) / n;
    const auto f = [x](double u) {
      const double y = std::exp(u);
      const double q = -(x / y) * std::exp(-y);
      return (1.0 + q + q * q / 2.0 - std::exp(q)) * y * y * y;  // dy = y du
    };
    double sum = f(u0) + f(u0 + n * h);
    for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * f(u0 + i * h);
    return sum * h / 3.0 / x;
  };
  for (double x : {0.001, 0.1, 0.5, 1.0, 2.0, 10.0, 100.0, 300.0}) {
    SCOPED_TRACE(testing::Message() << "x=" << x);
    EXPECT_NEAR(JAY(x), integral(x), 1e-9);
  }
}

// BDK leaves the Clenshaw sums of the series at x in CHEB_B and CHEB_D, every
// entry written (21 and 22 zero). With z = 2t and t = cos(theta) they are the
// Chebyshev sum, (b0 - b2)/2 = a0/2 + sum a_k T_k(t), and its derivative in
// z, (d0 - d2)/2 = sum k a_k sin(k theta)/sin(theta)/2.
TEST(PitzerJ, BdkLeavesTheClenshawSums) {
  for (double x : {0.01, 0.3, 0.9, 1.5, 10.0, 100.0}) {
    SCOPED_TRACE(testing::Message() << "x=" << x);
    PZDATA.CHEB_B.fill(7.0);
    PZDATA.CHEB_D.fill(-7.0);
    BDK(x);
    const auto& b = PZDATA.CHEB_B;
    const auto& d = PZDATA.CHEB_D;
    for (int k : {kChebSums - 2, kChebSums - 1}) {
      EXPECT_EQ(b[k], 0.0) << k;
      EXPECT_EQ(d[k], 0.0) << k;
    }
    const int L = x <= 1.0 ? 1 : 2;
    const double z =
        L == 1 ? 4.0 * std::pow(x, 0.2) - 2.0 : 40.0 * std::pow(x, -0.1) / 9.0 - 22.0 / 9.0;
    const double theta = std::acos(z / 2.0);
    double series = PzData::CHEB_A[cheb_a_index(0, L)] / 2.0;
    double derivative = 0.0;
    for (int k = 1; k < kChebTerms; ++k) {
      const double a = PzData::CHEB_A[cheb_a_index(k, L)];
      series += a * std::cos(k * theta);
      derivative += k * a * std::sin(k * theta) / std::sin(theta) / 2.0;
    }
    EXPECT_NEAR((b[0] - b[2]) / 2.0, series, 1e-14);
    EXPECT_NEAR((d[0] - d[2]) / 2.0, derivative, 1e-13);
  }
}

TEST(PitzerJ, SeriesAgreeAtTheirSeam) {
  const double above = std::nextafter(1.0, 2.0);
  EXPECT_NEAR(JAY(1.0), JAY(above), 1e-7);
  EXPECT_NEAR(JAY_PRIME(1.0), JAY_PRIME(above), 1e-7);
}

TEST(PitzerJ, JayPrimeIsXTimesDerivative) {
  for (double x : {0.01, 0.3, 0.9, 1.5, 10.0, 100.0}) {
    SCOPED_TRACE(testing::Message() << "x=" << x);
    const double h = 1e-5 * x;
    const double dJ = (JAY(x + h) - JAY(x - h)) / (2.0 * h);
    EXPECT_NEAR(JAY_PRIME(x), x * dJ, 1e-8 * std::max(1.0, JAY_PRIME(x)));
  }
}

TEST(PitzerMixing, EthetaVanishesForEqualCharges) {
  clear_record();
  PZDATA.IONSTR = 1.3;
  PZDATA.APHI_VALUE = 0.39;
  struct Case {
    IonSlot i, j;
    bool zero;
  };
  constexpr Case cases[] = {
      {kIonH, kIonNa, true},    {kIonOH, kIonCl, true},   {kIonNa, kIonCaHCO3, true},
      {kIonCa, kIonNa, false},  {kIonCa, kIonH, false},   {kIonCa, kIonCaHCO3, false},
      {kIonCO3, kIonOH, false}, {kIonCO3, kIonCl, false}, {kIonCO3, kIonHCO3, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.i.number << "-" << k.j.number);
    set_pair(k.i, k.j);
    if (k.zero) {
      EXPECT_EQ(ETHETA(), 0.0);
      EXPECT_EQ(ETHETA_PRIME(), 0.0);
    } else {
      EXPECT_NE(ETHETA(), 0.0);
      EXPECT_NE(ETHETA_PRIME(), 0.0);
    }
  }
}

TEST(PitzerMixing, EthetaPrimeIsDerivativeOfEtheta) {
  clear_record();
  PZDATA.APHI_VALUE = 0.46;
  for (const auto& [i, j] : {std::pair{kIonCa, kIonNa}, std::pair{kIonCO3, kIonCl}}) {
    for (double I : {0.001, 0.2, 3.0}) {
      SCOPED_TRACE(testing::Message() << i.number << "-" << j.number << " I=" << I);
      set_pair(i, j);
      PZDATA.IONSTR = I;
      const double etheta_prime = ETHETA_PRIME();
      EXPECT_NEAR(etheta_prime, d_dI(ETHETA, I), 1e-6 * std::abs(etheta_prime));
    }
  }
}

TEST(PitzerMixing, PhiAddsThetaToEtheta) {
  clear_record();
  PZDATA.IONSTR = 0.8;
  PZDATA.APHI_VALUE = 0.39;
  theta(kIonH, kIonNa) = 0.0345;
  theta(kIonH, kIonCa) = 0.0969;
  set_pair(kIonH, kIonNa);
  EXPECT_EQ(PHI(), 0.0345);
  EXPECT_EQ(PHI_PHI(), 0.0345);
  set_pair(kIonH, kIonCa);
  const double etheta = ETHETA();
  EXPECT_NE(etheta, 0.0);
  EXPECT_DOUBLE_EQ(PHI(), 0.0969 + etheta);
  // The osmotic form carries the same E-theta, to the last bit.
  EXPECT_EQ(PHI_PHI(), 0.0969 + etheta + PZDATA.IONSTR * ETHETA_PRIME());
}

// NaCl-only brine at 298.15 K, 1 bar with the NaCl parameters.
class PitzerNaCl : public testing::Test {
 protected:
  void SetUp() override {
    clear_record();
    TP_STATE = {298.15, 1.0};
    capar(kParBeta0, kIonNa, kIonCl) = P_BETA0_NACL(298.15, 1.0);
    capar(kParBeta1, kIonNa, kIonCl) = P_BETA1_NACL(298.15, 1.0);
    capar(kParCphi, kIonNa, kIonCl) = P_C_NACL(298.15, 1.0);
    mion.fill(0.0);
    mneut.fill(0.0);
  }
  void run(double m) {
    at(mion, kIonNa) = m;
    at(mion, kIonCl) = m;
    PITZER(mion.data(), mneut.data(), lngion.data(), lngneut.data(), aw);
  }
  std::array<double, kNumIonSlots> mion{};
  std::array<double, kNumNeutralSlots> mneut{};
  std::array<double, kNumIonSlots> lngion{};
  std::array<double, kNumNeutralSlots> lngneut{};
  double aw = 0.0;
};

// Values of these equations with the NaCl parameters, computed here and kept
// to the digits kept.
TEST_F(PitzerNaCl, KeptActivityAndOsmoticCoefficients) {
  struct Case {
    double m, lng, phi;
  };
  constexpr Case cases[] = {
      {0.1, -0.25147, 0.93252}, {1.0, -0.41975, 0.93634}, {3.0, -0.33766, 1.04441}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "m=" << k.m);
    run(k.m);
    EXPECT_NEAR(at(lngion, kIonNa), k.lng, 5e-6);
    EXPECT_EQ(at(lngion, kIonCl), at(lngion, kIonNa));
    EXPECT_NEAR(PZDATA.OSMCOEF, k.phi, 5e-6);
    EXPECT_DOUBLE_EQ(PZDATA.IONSTR, k.m);
  }
  run(1.0);
  EXPECT_NEAR(aw, 0.966826, 5e-7);
}

// The mean activity coefficient of NaCl(aq) at 25 C from the table of Hamer
// and Wu (1972, J. Phys. Chem. Ref. Data 1, 1047-1099), three decimals, and
// the osmotic coefficient from their fitted equation. The model keeps to both
// within 0.002 from 0.001 to 6 mol/kg.
TEST_F(PitzerNaCl, MeanActivityAndOsmoticCoefficientsOfHamerAndWu) {
  struct Case {
    double m, gamma_pm, phi;
  };
  constexpr Case cases[] = {
      {0.001, 0.965, 0.9884}, {0.01, 0.903, 0.9683}, {0.1, 0.779, 0.9328}, {0.5, 0.681, 0.9212},
      {1.0, 0.657, 0.9356},   {2.0, 0.668, 0.9837},  {3.0, 0.714, 1.0452}, {4.0, 0.783, 1.1156},
      {5.0, 0.874, 1.1915},   {6.0, 0.986, 1.27},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "m=" << k.m);
    run(k.m);
    EXPECT_NEAR(std::exp(at(lngion, kIonNa)), k.gamma_pm, 0.002);
    EXPECT_NEAR(PZDATA.OSMCOEF, k.phi, 0.002);
  }
}

TEST_F(PitzerNaCl, PresenceThresholdIsStrict) {
  at(mion, kIonCa) = 1e-40;
  at(mion, kIonCO3) = 1.0000001e-40;
  run(1.0);
  EXPECT_FALSE(at(PZDATA.IONPRES, kIonCa));
  EXPECT_TRUE(at(PZDATA.IONPRES, kIonCO3));
  EXPECT_FALSE(at(PZDATA.IONPRES, kIonH));
  EXPECT_TRUE(at(PZDATA.IONPRES, kIonNa));
}

TEST_F(PitzerNaCl, AbsentIonsGetTheirTraceLimit) {
  run(1.0);
  const std::array<double, kNumIonSlots> absent = lngion;
  for (IonSlot i : {kIonH, kIonCa, kIonCaHCO3, kIonOH, kIonHCO3, kIonCO3}) at(mion, i) = 1e-20;
  run(1.0);
  for (IonSlot i : {kIonH, kIonCa, kIonCaHCO3, kIonOH, kIonHCO3, kIonCO3}) {
    SCOPED_TRACE(testing::Message() << "slot " << i.number);
    EXPECT_TRUE(std::isfinite(at(absent, i)));
    EXPECT_NEAR(at(absent, i), at(lngion, i), 1e-12);
  }
  // Unequal charges bring the unsymmetrical mixing terms in.
  EXPECT_NE(at(absent, kIonCa), 4.0 * at(absent, kIonH));
}

TEST_F(PitzerNaCl, NeutralsEnterTheSumOfMolalities) {
  run(1.0);
  const double ln_aw = std::log(aw);
  const double phi_sum = PZDATA.OSMCOEF * 2.0;
  at(mneut, kNeutCO2) = 0.5;
  run(1.0);
  // Without lambda the neutral only adds its molality to sum(m) phi.
  EXPECT_NEAR(PZDATA.OSMCOEF * 2.5, phi_sum + 0.5, 1e-13);
  EXPECT_NEAR(std::log(aw), ln_aw - 0.5 / 55.50837, 1e-13);
  EXPECT_EQ(at(lngneut, kNeutCO2), 0.0);

  // The neutral-neutral lambda acts on the neutral's own molality; the ion
  // lambda on each present ion.
  lamda_nn(kNeutCO2, kNeutCO2) = 0.01;
  lamda_ion(kIonNa, kNeutCO2) = 0.1;
  lamda_ion(kIonCa, kNeutCO2) = 0.7;
  run(1.0);
  EXPECT_NEAR(at(lngneut, kNeutCO2), 2.0 * 0.5 * 0.01 + 2.0 * 1.0 * 0.1, 1e-15);
  EXPECT_EQ(at(lngneut, kNeutCaCO3), 0.0);
}

// The parameter set-up, run for the same brine.
class PitzerSetup : public PitzerNaCl {};

// The set-up's constants written as single-precision literals are the widened
// floats, by their bits: one whose f is dropped becomes the double nearest its
// decimal and fails here. Those inside the calcium-CO2 lambdas are pinned by
// the two entries, values computed here and kept to the last bit.
TEST_F(PitzerSetup, SinglePrecisionConstantsKeepTheirBits) {
  TP_STATE = {373.15, 100.0};
  at(mion, kIonNa) = 1.0;
  at(mion, kIonCl) = 1.0;
  PHRQPITZ(mion.data(), mneut.data(), lngion.data(), lngneut.data(), aw);
  struct Entry {
    const char* name;
    double actual, expected;
  };
  const Entry entries[] = {
      {"theta OH-CO3 0.1f", theta(kIonOH, kIonCO3), 0x1.99999ap-4},
      {"theta Cl-HCO3 0.0359f", theta(kIonCl, kIonHCO3), 0x1.2617c2p-5},
      {"theta Cl-CO3 -0.053f", theta(kIonCl, kIonCO3), -0x1.b22d0ep-5},
      {"theta HCO3-CO3 -0.04f", theta(kIonHCO3, kIonCO3), -0x1.47ae14p-5},
      {"psi OH-CO3-Na -0.017f", psi(kIonOH, kIonCO3, kIonNa), -0x1.16872cp-6},
      {"psi Cl-HCO3-Na -0.0143f", psi(kIonCl, kIonHCO3, kIonNa), -0x1.d49518p-7},
      {"psi Cl-CO3-Na 0.016f", psi(kIonCl, kIonCO3, kIonNa), 0x1.0624dep-6},
      {"psi HCO3-CO3-Na 0.002f", psi(kIonHCO3, kIonCO3, kIonNa), 0x1.0624dep-9},
      {"lambda Ca-CO2 (6.8137317f, 6.716511f)", lamda_ion(kIonCa, kNeutCO2), 0x1.f8910715c1a3bp-1},
      {"lambda CaHCO3-CO2 (1.3230021f)", lamda_ion(kIonCaHCO3, kNeutCO2), 0x1.150f2d7584df7p-3},
  };
  for (const Entry& e : entries) EXPECT_EQ(e.actual, e.expected) << e.name;
}

// Brine with every ion and neutral of the model present, parameters from the
// full set-up at 373.15 K, 100 bar. The Pitzer equations derive from one
// excess Gibbs energy, so sum_i m_i d(ln gamma_i)/dm_k equals
// d[sum(m) (phi - 1)]/dm_k for every species k (Gibbs-Duhem); this ties the
// unsymmetrical mixing terms of Ca++ and CO3-- in F, ln gamma and Phi^phi
// together.
TEST(PitzerMixedBrine, GibbsDuhemHoldsWithCalciumAndCarbonate) {
  TP_STATE = {373.15, 100.0};
  std::array<double, kNumIonSlots> mion{};
  std::array<double, kNumNeutralSlots> mneut{};
  std::array<double, kNumIonSlots> lngion{};
  std::array<double, kNumNeutralSlots> lngneut{};
  double aw = 0.0;
  at(mion, kIonH) = 1e-3;
  at(mion, kIonNa) = 1.5;
  at(mion, kIonCa) = 0.05;
  at(mion, kIonCaHCO3) = 0.02;
  at(mion, kIonOH) = 2e-3;
  at(mion, kIonCl) = 1.4;
  at(mion, kIonHCO3) = 0.1;
  at(mion, kIonCO3) = 0.07;
  at(mneut, kNeutCO2) = 0.3;
  at(mneut, kNeutCaCO3) = 0.01;
  clear_record();
  PHRQPITZ(mion.data(), mneut.data(), lngion.data(), lngneut.data(), aw);
  // The osmotic sum carries no neutral-neutral term, so the identity holds
  // only without it.
  PZDATA.LAMDA_NN.fill(0.0);

  constexpr std::array<IonSlot, 8> ions = {kIonH,  kIonNa, kIonCa,   kIonCaHCO3,
                                           kIonOH, kIonCl, kIonHCO3, kIonCO3};
  constexpr std::array<NeutralSlot, 2> neutrals = {kNeutCO2, kNeutCaCO3};
  struct Eval {
    double weighted_lng;  // sum_i m_i ln gamma_i at the base molalities
    double excess;        // sum(m) (phi - 1)
  };
  const std::array<double, kNumIonSlots> mion0 = mion;
  const std::array<double, kNumNeutralSlots> mneut0 = mneut;
  const auto evaluate = [&]() {
    PITZER(mion.data(), mneut.data(), lngion.data(), lngneut.data(), aw);
    Eval e{0.0, 0.0};
    double sum_m = 0.0;
    for (IonSlot i : ions) {
      e.weighted_lng += at(mion0, i) * at(lngion, i);
      sum_m += at(mion, i);
    }
    for (NeutralSlot n : neutrals) {
      e.weighted_lng += at(mneut0, n) * at(lngneut, n);
      sum_m += at(mneut, n);
    }
    e.excess = sum_m * (PZDATA.OSMCOEF - 1.0);
    return e;
  };
  const auto check = [&](double& m, const char* kind, int slot) {
    SCOPED_TRACE(testing::Message() << kind << " slot " << slot);
    const double m0 = m;
    const double h = 1e-5 * m0;
    m = m0 + h;
    const Eval up = evaluate();
    m = m0 - h;
    const Eval down = evaluate();
    m = m0;
    const double lhs = (up.weighted_lng - down.weighted_lng) / (2.0 * h);
    const double rhs = (up.excess - down.excess) / (2.0 * h);
    EXPECT_NEAR(lhs, rhs, 1e-7 * std::max(1.0, std::abs(rhs)));
  };
  for (IonSlot i : ions) check(at(mion, i), "ion", i.number);
  for (NeutralSlot n : neutrals) check(at(mneut, n), "neutral", n.number);
}

}  // namespace
}  // namespace brine

namespace brine {
namespace {

// The slot counts of the speciation model take a laid-out form of the equations
// (where no slot between its cations and anions is present); any other counts
// take the general loops. With a fifth cation slot that holds nothing (and no
// parameters), both give the same bits for every slot the model uses, also with
// parameters the set-up never fills (zeta, a beta2 of the 2-2 pair) and
// without zeta (whose terms the laid-out form then takes as one +0.0), with the
// Clenshaw sums, the pair and the presence flags left in the record, and for
// compositions with absent ions, a single salt, a single ion, no ion at all, a
// molality beyond 1e100 and a neutral of -0.0. A NaN (no ion at all) is
// compared as a NaN: which of two NaN operands an operation hands on follows
// the operand order the compiler picks.
TEST(PitzerMixedBrine, ModelSlotCountsMatchTheGeneralLoopsBitForBit) {
  TP_STATE = {348.15, 250.0};
  const IonSlot ions[] = {kIonH, kIonNa, kIonCa, kIonCaHCO3, kIonOH, kIonCl, kIonHCO3, kIonCO3};
  struct Composition {
    const char* name;
    double ion[8];
    double co2, caco3;
  };
  const Composition compositions[] = {
      {"every species", {2e-4, 2.5, 0.03, 1e-3, 1e-6, 2.4, 0.2, 0.05}, 0.8, 1e-3},
      {"no calcium, no carbonate", {2e-4, 2.5, 0, 0, 1e-6, 2.4, 0.2, 0}, 0.8, 0},
      {"a single salt", {0, 1.5, 0, 0, 0, 1.5, 0, 0}, 0, 0},
      {"no ion", {0, 0, 0, 0, 0, 0, 0, 0}, 0.5, 0},
      {"a single cation", {0, 0.1, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"a single anion", {0, 0, 0, 0, 0, 0.1, 0, 0}, 0, 0},
      {"beyond 1e100", {2e-4, 1e120, 0.03, 1e-3, 1e-6, 2.4, 0.2, 0.05}, 0.8, 1e-3},
      {"a neutral of -0.0", {2e-4, 2.5, 0.03, 1e-3, 1e-6, 2.4, 0.2, 0.05}, 0.8, -0.0},
  };
  struct Out {
    std::array<double, kNumIonSlots> lngion{};
    std::array<double, kNumNeutralSlots> lngneut{};
    double aw = 0.0;
    PzData pz;
  };
  const auto bits = [](double x) {
    return std::isnan(x) ? std::uint64_t{0x7ff8000000000000} : std::bit_cast<std::uint64_t>(x);
  };
  for (const bool with_zeta : {true, false}) {
    for (const Composition& k : compositions) {
      SCOPED_TRACE(testing::Message() << k.name << (with_zeta ? ", with zeta" : ""));
      std::array<double, kNumIonSlots> mion{};
      std::array<double, kNumNeutralSlots> mneut{};
      for (int i = 0; i < 8; ++i) at(mion, ions[i]) = k.ion[i];
      at(mneut, kNeutCO2) = k.co2;
      at(mneut, kNeutCaCO3) = k.caco3;
      const auto run = [&](int ncat) {
        Out o;
        clear_record();
        std::array<double, kNumIonSlots> lng{};
        std::array<double, kNumNeutralSlots> lngn{};
        double aw = 0.0;
        PHRQPITZ(mion.data(), mneut.data(), lng.data(), lngn.data(), aw);  // fills the tables
        if (with_zeta) {
          zeta(kIonNa, kIonCl, kNeutCO2) = -0.0029;
          zeta(kIonCa, kIonHCO3, kNeutCaCO3) = 0.004;
        }
        capar(kParBeta2, kIonCa, kIonCO3) = -1.5;
        PZDATA.NCAT = ncat;
        set_pair(7, 9);
        PITZER(mion.data(), mneut.data(), o.lngion.data(), o.lngneut.data(), o.aw);
        o.pz = PZDATA;
        return o;
      };
      const Out model = run(kModelNcat);
      const Out general = run(kModelNcat + 1);
      for (IonSlot i : ions)
        EXPECT_EQ(bits(at(model.lngion, i)), bits(at(general.lngion, i))) << i.number;
      for (NeutralSlot n : {kNeutCO2, kNeutCaCO3})
        EXPECT_EQ(bits(at(model.lngneut, n)), bits(at(general.lngneut, n))) << n.number;
      EXPECT_EQ(bits(model.aw), bits(general.aw));
      EXPECT_EQ(bits(model.pz.OSMCOEF), bits(general.pz.OSMCOEF));
      EXPECT_EQ(bits(model.pz.IONSTR), bits(general.pz.IONSTR));
      EXPECT_EQ(bits(model.pz.APHI_VALUE), bits(general.pz.APHI_VALUE));
      EXPECT_EQ(model.pz.IPAIR, general.pz.IPAIR);
      EXPECT_EQ(model.pz.JPAIR, general.pz.JPAIR);
      for (int i = 0; i < kModelNanlast; ++i) EXPECT_EQ(model.pz.IONPRES[i], general.pz.IONPRES[i]);
      for (int c = 0; c < kChebSums; ++c) {
        EXPECT_EQ(bits(model.pz.CHEB_B[c]), bits(general.pz.CHEB_B[c])) << c;
        EXPECT_EQ(bits(model.pz.CHEB_D[c]), bits(general.pz.CHEB_D[c])) << c;
      }
    }
  }
}

}  // namespace
}  // namespace brine

namespace brine {
namespace {

// Terms of +0.0 entries are left out of the sums where every molality is a
// number of [+0, 1e100]. A neutral molality of -0.0 keeps every term in (each
// of its own terms is -0.0 and adds nothing): the two evaluations agree bit for
// bit, for a brine with every species and for one with a single salt.
TEST(PitzerMixedBrine, ZeroEntriesLeftOutGiveTheBitsOfEveryTermTaken) {
  TP_STATE = {423.15, 150.0};
  const IonSlot ions[] = {kIonH, kIonNa, kIonCa, kIonCaHCO3, kIonOH, kIonCl, kIonHCO3, kIonCO3};
  const double mixed[] = {1e-5, 4.0, 1e-3, 2e-4, 1e-7, 3.9, 0.05, 1e-3};
  const double salt[] = {1e-7, 0.5, 0, 0, 1e-7, 0.5, 0, 0};
  for (const double* molalities : {mixed, salt}) {
    std::array<double, kNumIonSlots> mion{};
    std::array<double, kNumNeutralSlots> mneut{};
    for (int k = 0; k < 8; ++k) at(mion, ions[k]) = molalities[k];
    at(mneut, kNeutCO2) = molalities == mixed ? 1.2 : 0.0;
    struct Out {
      std::array<double, kNumIonSlots> lngion{};
      std::array<double, kNumNeutralSlots> lngneut{};
      double aw = 0.0;
      double osm = 0.0;
    };
    clear_record();
    Out left_out;
    PHRQPITZ(mion.data(), mneut.data(), left_out.lngion.data(), left_out.lngneut.data(),
             left_out.aw);
    left_out.osm = PZDATA.OSMCOEF;
    at(mneut, kNeutCaCO3) = -0.0;
    Out taken;
    PITZER(mion.data(), mneut.data(), taken.lngion.data(), taken.lngneut.data(), taken.aw);
    taken.osm = PZDATA.OSMCOEF;
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (IonSlot i : ions)
      EXPECT_EQ(bits(at(left_out.lngion, i)), bits(at(taken.lngion, i))) << i.number;
    for (NeutralSlot n : {kNeutCO2, kNeutCaCO3})
      EXPECT_EQ(bits(at(left_out.lngneut, n)), bits(at(taken.lngneut, n))) << n.number;
    EXPECT_EQ(bits(left_out.aw), bits(taken.aw));
    EXPECT_EQ(bits(left_out.osm), bits(taken.osm));
  }
}

}  // namespace
}  // namespace brine
