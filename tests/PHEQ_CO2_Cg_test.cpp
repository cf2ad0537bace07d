/*
 * Checks the saturation pressure, the CO2 equation of state and the CO2 solubility functions
 * against tabulated numbers and against each other. Temperatures are in K and pressures in bar,
 * except that the volume solver and PHI_CO2 take kPa, so those tests convert first. One table of
 * solubility cases serves several tests, which follow the calculation from chemical potentials and
 * activity terms to brine molalities. Other tests pin behaviour that rounded values cannot show:
 * exact bits, undefined temperatures, the choice of root and the precision of intermediate values.
 */
#include "thermo/PHEQ_CO2_Cg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tolerance.h"

namespace brine {
namespace {

// The tolerance is absolute and in bar, set row by row. The first row, 0.353658941e-2 MPa, becomes
// 0.0353658941 bar and allows half a unit of its last digit, 5e-11.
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

TEST(CPSAT, SquaresThetaBeforeTheCoefficientsMultiplyIt) {
  // b = n3*(theta*theta) + ..., c = n6*(theta*theta) + ...: rounding
  // (n3*theta)*theta instead moves these results by 4 to 36 units in the
  // last place, which the verification values cannot see.
  struct Exact {
    double T;
    double Psat;
  };
  // Hexadecimal literals give each expected double exactly, so the comparison below needs no
  // tolerance.
  constexpr Exact kCases[] = {
      {298.15, 0x1.03aa68d9287d4p-5}, {373.15, 0x1.03a14937fc1ap+0}, {600, 0x1.edc5c802228c9p+6}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.T);
    EXPECT_EQ(CPSAT(c.T), c.Psat);
  }
}

TEST(CPSAT, NaNWhereTheEquationIsUndefinedAndFiniteElsewhere) {
  // At T equal to n10 the IF97 term n9 / (T - n10) divides by zero; the neighbouring doubles
  // tested below must still give finite results.
  constexpr double n10 = 0.65017534844798e3;
  EXPECT_TRUE(std::isnan(CPSAT(n10)));
  // Together with the finite results at 700 and 810 K, these points place the edges of the
  // undefined band between 700 and 705 K and between 807 and 810 K.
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

struct PhiCase {
  double T;
  double P_bar;
  double V;
  double Z;
  double lnphi;
};

TEST(PHI_CO2, VolumeCompressibilityAndFugacityAfterFortySteps) {
  // clang-format off
  const PhiCase cases[] = {
      {298.15,    1, 0.0246611,   0.99481,  -0.00518201},
      {298.15,  100, 5.39263e-05, 0.217535, -0.740656},
      {280,      50, 4.95232e-05, 0.106361, -0.440157},
      {373.15,  100, 0.000232876, 0.750595, -0.24345},
      {523.15,  500, 8.7752e-05,  1.00871,  -0.141015},
      {523.15, 1000, 5.95184e-05, 1.36832,  -0.0299627},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P_bar << " bar");
    const double P = c.P_bar * kPaPerBar;
    const VirialRoot root = virial_volume_root(EOS_CO2, c.T, P, kCo2Bracket);
    // The count is pinned as well as the volume, since a changed bracket or stopping rule could
    // still agree to six digits.
    EXPECT_EQ(root.steps, 40);
    EXPECT_NEAR(root.V, c.V, six_digits(c.V));
    EXPECT_NEAR(P * root.V / (kCo2Eos.R * c.T), c.Z, six_digits(c.Z));
    double lnphi = 0;
    PHI_CO2(c.T, P, lnphi);
    EXPECT_NEAR(lnphi, c.lnphi, six_digits(c.lnphi));
  }
}

TEST(PHI_CO2, TakesTheLiquidLikeRootOfThreeAt280K50Bar) {
  const double T = 280;
  const double P = 50 * kPaPerBar;
  const double V = virial_volume_root(EOS_CO2, T, P, kCo2Bracket).V;
  // Residual signs along the volume axis: a gas-like root lies above the
  // liquid-like one found.
  EXPECT_GT(EOS_CO2(T, P, 0.5 * V), 0);
  EXPECT_LT(EOS_CO2(T, P, 2 * V), 0);
  // The signs +, -, +, - at 0.5 V, 2 V, 4 V and the upper bound give three sign changes, hence at
  // least three roots, and V belongs to the lowest of these intervals.
  EXPECT_GT(EOS_CO2(T, P, 4 * V), 0);
  EXPECT_LT(EOS_CO2(T, P, kCo2Bracket.b), 0);
}

TEST(PHI_CO2, BelowTheBracketPressureEndsNextToTheUpperVolume) {
  // At 0.01 bar the residual is positive at both ends of the bracket.
  const double T = 273.15;
  const double P = 0.01 * kPaPerBar;
  const VirialRoot root = virial_volume_root(EOS_CO2, T, P, kCo2Bracket);
  // With no sign change to close on, the search ends within two width tolerances of the upper
  // volume, so the result is an end point and not a root.
  EXPECT_GT(root.V, kCo2Bracket.b - 2 * kCo2Bracket.width_tol);
  double lnphi = 0;
  PHI_CO2(T, P, lnphi);
  EXPECT_NEAR(lnphi, 0.260425, six_digits(0.260425));
}

// P is in bar here. Both gamma values are for a salt molality of 1, and cksco2 is for pure water.
struct SolubilityCase {
  double T;
  double P;
  double U;
  double A_new;
  double V_new;
  double U_new;
  double gamma_nacl;
  double gamma_ca;
  double cksco2;
  double S[4];  // (mNa, mCa) = (0, 0), (1, 0), (1, 0.1), (3, 0)
};

// clang-format off
const SolubilityCase kSolubilityCases[] = {
    {298.15,   1, 3.38876, 3.39347, 34.5672, 3.39482, 0.188215, 0.585303, 0.0323152,
     {0.0325119, 0.026934, 0.0254028, 0.0191149}},
    {373.15, 100, 4.59733, 4.48865, 36.011,  4.60354, 0.194088, 1.04076,  0.777234,
     {0.782078,  0.644108, 0.580442,  0.459858}},
    {523.15, 500, 4.63005, 4.40793, 60.188,  5.04477, 0.359524, 2.45395,  2.57529,
     {3.89887,   2.72144,  2.12924,   1.6121}},
};
// clang-format on

TEST(CO2Solubility, ChemicalPotentialsActivityTermsAndPureWaterMolality) {
  for (const auto& c : kSolubilityCases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar");
    double U = 0;
    U_CO2(c.T, c.P, U);
    EXPECT_NEAR(U, c.U, six_digits(c.U));
    double A = 0;
    double V = 0;
    double U_new = 0;
    UNEW_CO2(c.T, c.P, A, V, U_new);
    EXPECT_NEAR(A, c.A_new, six_digits(c.A_new));
    EXPECT_NEAR(V, c.V_new, six_digits(c.V_new));
    EXPECT_NEAR(U_new, c.U_new, six_digits(c.U_new));
    double G = 0;
    GAMMA_CO2(c.T, c.P, 1, G);
    EXPECT_NEAR(G, c.gamma_nacl, six_digits(c.gamma_nacl));
    GAMMA_CO2_C(c.T, c.P, 1, G);
    EXPECT_NEAR(G, c.gamma_ca, six_digits(c.gamma_ca));
    EXPECT_NEAR(CKSCO2(c.T, c.P), c.cksco2, six_digits(c.cksco2));
  }
}

// At 298.15 K and 1 bar, 1 mNa lowers the molality by the factor exp(-0.188215), from 0.0325119 to
// 0.026934; adding 0.1 mCa lowers it by a further exp(-0.0585303), to 0.0254028.
TEST(SOLU_CO2, BrineMolalities) {
  // The order must match that of S in SolubilityCase, because k indexes both.
  const double compositions[4][2] = {{0, 0}, {1, 0}, {1, 0.1}, {3, 0}};
  for (const auto& c : kSolubilityCases) {
    for (int k = 0; k < 4; ++k) {
      const double mNa = compositions[k][0];
      const double mCa = compositions[k][1];
      SCOPED_TRACE(testing::Message()
                   << c.T << " K, " << c.P << " bar, mNa " << mNa << ", mCa " << mCa);
      double S = 0;
      SOLU_CO2(c.T, c.P, mNa, mCa, S);
      EXPECT_NEAR(S, c.S[k], six_digits(c.S[k]));
    }
  }
}

TEST(SOLU_CO2, InPureWaterDiffersFromCKSCO2OnlyByTheChemicalPotential) {
  for (const auto& c : kSolubilityCases) {
    SCOPED_TRACE(testing::Message() << c.T << " K, " << c.P << " bar");
    // Starting from -1 makes the check fail if the function leaves its output unwritten at zero
    // molality.
    double G = -1;
    GAMMA_CO2(c.T, c.P, 0, G);
    EXPECT_EQ(G, 0);
    G = -1;
    GAMMA_CO2_C(c.T, c.P, 0, G);
    EXPECT_EQ(G, 0);
    double U = 0;
    U_CO2(c.T, c.P, U);
    double A = 0;
    double V = 0;
    double U_new = 0;
    UNEW_CO2(c.T, c.P, A, V, U_new);
    double S = 0;
    SOLU_CO2(c.T, c.P, 0, 0, S);
    // In the first case 0.0325119 * exp(3.38876 - 3.39482) gives about 0.03232, the tabulated
    // cksco2. The tolerance scales with S, so it is a relative one.
    EXPECT_NEAR(S * std::exp(U - U_new), CKSCO2(c.T, c.P), 1e-13 * S);
  }
}

TEST(CO2Solubility, AtTheSaturationPressureTheNumeratorUsesSinglePrecisionPsat) {
  for (double T : {298.15, 373.15, 523.15}) {
    SCOPED_TRACE(T);
    const double Psat = CPSAT(T);
    // What remains of P - Psat when P is the double and Psat has been rounded to float: a tiny
    // number of either sign.
    const double numerator = Psat - static_cast<float>(Psat);
    // If Psat were exactly representable as a float, the sign checks below would have nothing to
    // compare, so the test stops here.
    ASSERT_NE(numerator, 0);
    double S = 0;
    SOLU_CO2(T, Psat, 0, 0, S);
    const double cks = CKSCO2(T, Psat);
    EXPECT_NE(S, 0);
    EXPECT_NE(cks, 0);
    // The residue carries its sign into the result, so a molality just at saturation can be
    // slightly negative.
    EXPECT_EQ(std::signbit(S), std::signbit(numerator));
    EXPECT_EQ(std::signbit(cks), std::signbit(numerator));
    EXPECT_LT(std::abs(S), 1e-6);
    EXPECT_LT(std::abs(cks), 1e-6);
    // The pressure correction of UNEW_CO2 takes Psat in double: none is left.
    double A = 0;
    double V = 0;
    double U = 0;
    UNEW_CO2(T, Psat, A, V, U);
    EXPECT_EQ(U, A);
  }
}

}  // namespace
}  // namespace brine
