/*
 * Checks the Pitzer activity update against reference numbers, against the parameter functions
 * called directly, and inside the equilibrium solver. A test assigns TP_STATE, runs ACTCF or
 * EQBRMA on an array of solver molalities, then reads the returned coefficients and water activity
 * along with the tables and logarithms the call leaves behind. Those records outlive a test, so
 * the accessors show what the latest update on the same thread stored, and order matters: state
 * first, then the call, then the reads. The last part compares whole updates bit by bit with the
 * same update on a new thread.
 */
#include "thermo/ACTCF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "thermo/EQBRM-g.h"
#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_params.h"
#include "thermo/chemical_system.h"
#include "tests/pitzer_record.h"

namespace brine {
namespace {

// Solver slots of the aqueous species, the ones ACTCF gives a coefficient.
constexpr SpeciesSlot kAqueousSlots[] = {kSlotH,  kSlotOH,     kSlotHCO3,    kSlotCO3, kSlotCO2aq,
                                         kSlotCa, kSlotCaHCO3, kSlotCaCO3aq, kSlotNa,  kSlotCl};

// Solver molalities of a CO2-bearing brine with a little calcium.
std::array<double, MAXDIM> mixed_brine() {
  // Zero-filled first, so a solver slot not assigned below counts as absent.
  std::array<double, MAXDIM> conc{};
  at(conc, kSlotH) = 1e-4;
  at(conc, kSlotOH) = 1e-8;
  at(conc, kSlotHCO3) = 0.02;
  at(conc, kSlotCO3) = 1e-5;
  at(conc, kSlotCO2aq) = 0.5;
  at(conc, kSlotCa) = 0.01;
  at(conc, kSlotCaHCO3) = 2e-3;
  at(conc, kSlotCaCO3aq) = 1e-5;
  // Calcite and gas get amounts too, although they are not among the slots that receive a
  // coefficient.
  at(conc, kSlotCalcite) = 0.3;
  at(conc, kSlotCO2gas) = 0.2;
  // Na and Cl have equal molalities, so a difference between their coefficients in this brine
  // comes from the other species.
  at(conc, kSlotNa) = 1.0;
  at(conc, kSlotCl) = 1.0;
  return conc;
}

// googletest builds a new fixture object for each test, so these arrays start at zero every time.
// TP_STATE and the parameter tables are not members and carry over from one test to the next.
class ActcfTest : public testing::Test {
 protected:
  // ACTCF takes no temperature or pressure argument, so TP_STATE (K, bar) must be set before it
  // runs. gamma is not cleared here: a test can preset entries and see afterwards whether the
  // update left them alone.
  void call(double T, double P, const std::array<double, MAXDIM>& c) {
    TP_STATE = {T, P};
    conc = c;
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
  }
  std::array<double, MAXDIM> conc{};
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
};

// Compares calcium entries, read back through the table accessors, with reference numbers at two
// states.
TEST_F(ActcfTest, CalciumParametersAtTwoStates) {
  struct Case {
    double T, P;
    const char* name;
    // A function rather than a value, because the entry may only be read after call() has filled
    // the tables for this case's state. The lambdas below capture nothing and so convert to this
    // plain pointer type.
    double (*entry)();
    // The tolerance is half a unit in the last decimal given: -0.109826 has six decimals and gets
    // 5e-7, 0.3053204 has seven and gets 5e-8.
    double expected, tol;
  };
  const auto b0_ca_oh = [] { return capar(kParBeta0, kIonCa, kIonOH); };
  const auto b0_ca_cl = [] { return capar(kParBeta0, kIonCa, kIonCl); };
  const auto b1_ca_cl = [] { return capar(kParBeta1, kIonCa, kIonCl); };
  const auto cphi_ca_cl = [] { return capar(kParCphi, kIonCa, kIonCl); };
  const auto psi_h_ca_cl = [] { return psi(kIonH, kIonCa, kIonCl); };
  const auto psi_oh_cl_ca = [] { return psi(kIonOH, kIonCl, kIonCa); };
  const auto lamda_ca_co2 = [] { return lamda_ion(kIonCa, kNeutCO2); };
  const auto lamda_cahco3_co2 = [] { return lamda_ion(kIonCaHCO3, kNeutCO2); };
  const Case cases[] = {
      {298.15, 1.0, "beta0 Ca-OH", b0_ca_oh, -0.109826, 5e-7},
      {298.15, 1.0, "beta0 Ca-Cl", b0_ca_cl, 0.3053204, 5e-8},
      {298.15, 1.0, "beta1 Ca-Cl", b1_ca_cl, 1.7081322, 5e-8},
      {298.15, 1.0, "Cphi Ca-Cl", cphi_ca_cl, 0.0023432, 5e-8},
      {298.15, 1.0, "psi H-Ca-Cl", psi_h_ca_cl, -0.0119099, 5e-8},
      {298.15, 1.0, "psi OH-Cl-Ca", psi_oh_cl_ca, -0.0378406, 5e-8},
      {298.15, 1.0, "lambda Ca-CO2", lamda_ca_co2, 0.7591504, 5e-8},
      {298.15, 1.0, "lambda CaHCO3-CO2", lamda_cahco3_co2, -0.1738475, 5e-8},
      {373.15, 100.0, "beta0 Ca-OH", b0_ca_oh, -0.3699005, 5e-8},
      {373.15, 100.0, "beta0 Ca-Cl", b0_ca_cl, 0.3032095, 5e-8},
      {373.15, 100.0, "beta1 Ca-Cl", b1_ca_cl, 2.1524546, 5e-8},
      {373.15, 100.0, "Cphi Ca-Cl", cphi_ca_cl, -0.0074393, 5e-8},
      {373.15, 100.0, "lambda Ca-CO2", lamda_ca_co2, 0.9854815, 5e-8},
      {373.15, 100.0, "lambda CaHCO3-CO2", lamda_cahco3_co2, 0.1352829, 5e-8},
  };
  // The composition stays the same throughout, so only T and P can move an entry between cases.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << " at " << k.T << " K, " << k.P << " bar");
    call(k.T, k.P, mixed_brine());
    EXPECT_NEAR(k.entry(), k.expected, k.tol);
  }
  // Read after the loop, so these two are seen at the state of the last case, 373.15 K and 100
  // bar. They must match the literals exactly, without a tolerance.
  EXPECT_EQ(capar(kParBeta1, kIonCa, kIonOH), -0.2303);
  EXPECT_EQ(theta(kIonCa, kIonH), 0.0968627332);
}

// Entries for two ions of like charge must not depend on the order in which the ions are given.
TEST_F(ActcfTest, SymmetricEntriesAndSinglePrecisionConstants) {
  call(373.15, 100.0, mixed_brine());
  constexpr std::array<std::pair<IonSlot, IonSlot>, 7> like_pairs = {{{kIonH, kIonNa},
                                                                      {kIonOH, kIonCl},
                                                                      {kIonOH, kIonCO3},
                                                                      {kIonCl, kIonHCO3},
                                                                      {kIonCl, kIonCO3},
                                                                      {kIonHCO3, kIonCO3},
                                                                      {kIonH, kIonCa}}};
  for (const auto& [i, j] : like_pairs) {
    SCOPED_TRACE(testing::Message() << i.number << "-" << j.number);
    // Needed besides the symmetry check: two entries that were never filled would both be zero and
    // pass as equal.
    EXPECT_NE(theta(i, j), 0.0);
    EXPECT_EQ(theta(j, i), theta(i, j));
  }
  struct Triple {
    IonSlot i, j, k;
  };
  constexpr Triple triples[] = {{kIonH, kIonNa, kIonCl},   {kIonOH, kIonCl, kIonNa},
                                {kIonOH, kIonCO3, kIonNa}, {kIonCl, kIonHCO3, kIonNa},
                                {kIonCl, kIonCO3, kIonNa}, {kIonHCO3, kIonCO3, kIonNa},
                                {kIonH, kIonCa, kIonCl},   {kIonOH, kIonCl, kIonCa}};
  for (const Triple& t : triples) {
    SCOPED_TRACE(testing::Message() << t.i.number << "-" << t.j.number << "-" << t.k.number);
    EXPECT_NE(psi(t.i, t.j, t.k), 0.0);
    // Only the first two subscripts are exchanged. They hold the ions of like charge, while the
    // third holds the one of opposite charge, as in H-Na-Cl.
    EXPECT_EQ(psi(t.j, t.i, t.k), psi(t.i, t.j, t.k));
  }
  // Constants held as single-precision literals: 0.1f, -0.053f, 0.002f.
  EXPECT_EQ(theta(kIonOH, kIonCO3), 0x1.99999ap-4);
  // The hexadecimal literals give the widened float exactly. 0.1f, for example, becomes about
  // 0.1000000015 as a double, so an exact comparison with the double 0.1 would fail.
  EXPECT_EQ(theta(kIonCl, kIonCO3), -0x1.b22d0ep-5);
  EXPECT_EQ(psi(kIonHCO3, kIonCO3, kIonNa), 0x1.0624dep-9);
  // Pairs without parameters stay zero.
  EXPECT_EQ(capar(kParCphi, kIonNa, kIonHCO3), 0.0);
  EXPECT_EQ(capar(kParBeta0, kIonCa, kIonCO3), 0.0);
  EXPECT_EQ(capar(kParBeta0, kIonCaHCO3, kIonCl), 0.0);
  EXPECT_EQ(lamda_ion(kIonNa, kNeutCaCO3), 0.0);
}

// Each parameter function lands in its own slot, and the set-up writes no
// entry besides the listed ones and the mirrors of the symmetric ones.
TEST_F(ActcfTest, ParametersFillTheirSlotsAndNoOthers) {
  constexpr double T = 373.15;
  constexpr double P = 100.0;
  // Entries left by an earlier test on this thread would otherwise hide a slot that this update
  // fails to write. Clearing has to come before the call, and the call has to refill everything.
  clear_parameter_tables();
  call(T, P, mixed_brine());
  struct Entry {
    const char* name;
    double actual, expected;
  };
  // The initializers run after the call above, so `actual` holds the fresh table entries. Expected
  // values come from the same functions at the same T and P, which is why the comparison below can
  // be exact.
  const Entry entries[] = {
      {"beta0 H-Cl", capar(kParBeta0, kIonH, kIonCl), H_BETA0_HCL(T, P)},
      {"beta1 H-Cl", capar(kParBeta1, kIonH, kIonCl), H_BETA1_HCL(T, P)},
      {"Cphi H-Cl", capar(kParCphi, kIonH, kIonCl), H_C_HCL(T, P)},
      {"beta0 Na-OH", capar(kParBeta0, kIonNa, kIonOH), P_BETA0_NAOH(T, P)},
      {"beta1 Na-OH", capar(kParBeta1, kIonNa, kIonOH), P_BETA1_NAOH(T, P)},
      {"Cphi Na-OH", capar(kParCphi, kIonNa, kIonOH), P_C_NAOH(T, P)},
      {"beta0 Na-Cl", capar(kParBeta0, kIonNa, kIonCl), P_BETA0_NACL(T, P)},
      {"beta1 Na-Cl", capar(kParBeta1, kIonNa, kIonCl), P_BETA1_NACL(T, P)},
      {"Cphi Na-Cl", capar(kParCphi, kIonNa, kIonCl), P_C_NACL(T, P)},
      {"beta0 Na-HCO3", capar(kParBeta0, kIonNa, kIonHCO3), D7_BETA0_NAHCO3(T)},
      {"beta1 Na-HCO3", capar(kParBeta1, kIonNa, kIonHCO3), D7_BETA1_NAHCO3(T, P)},
      {"beta0 Na-CO3", capar(kParBeta0, kIonNa, kIonCO3), D7_BETA0_NA2CO3(T, P)},
      {"beta1 Na-CO3", capar(kParBeta1, kIonNa, kIonCO3), D7_BETA1_NA2CO3(T)},
      {"Cphi Na-CO3", capar(kParCphi, kIonNa, kIonCO3), D7_C_NA2CO3(T, P)},
      {"theta H-Na", theta(kIonH, kIonNa), CTHETA_H_NA(T)},
      {"theta OH-Cl", theta(kIonOH, kIonCl), CTHETA_OH_CL(T)},
      {"psi H-Na-Cl", psi(kIonH, kIonNa, kIonCl), CPSI_H_NA_CL(T)},
      {"psi OH-Cl-Na", psi(kIonOH, kIonCl, kIonNa), CPSI_OH_CL_NA(T)},
      {"lambda CO2-CO2", lamda_nn(kNeutCO2, kNeutCO2), CLAMDA_CO2_CO2(T, P)},
      {"lambda Na-CO2", lamda_ion(kIonNa, kNeutCO2), CLAMDA_CO2_NACL(T, P)},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.actual, e.expected);
  }

  // Subscript members let one struct take a parameter selector, an ion slot or a neutral slot, so
  // the same two types describe positions in differently indexed tables.
  struct Pair {
    Subscript i, j;
  };
  struct Triple {
    Subscript i, j, k;
  };
  // A parameter added to or dropped from the set-up needs the same change in these lists, since
  // the check further down covers every position of each table.
  constexpr Triple capar_set[] = {
      {kParBeta0, kIonH, kIonCl},    {kParBeta1, kIonH, kIonCl},    {kParCphi, kIonH, kIonCl},
      {kParBeta0, kIonNa, kIonOH},   {kParBeta1, kIonNa, kIonOH},   {kParCphi, kIonNa, kIonOH},
      {kParBeta0, kIonNa, kIonCl},   {kParBeta1, kIonNa, kIonCl},   {kParCphi, kIonNa, kIonCl},
      {kParBeta0, kIonNa, kIonHCO3}, {kParBeta1, kIonNa, kIonHCO3}, {kParBeta0, kIonNa, kIonCO3},
      {kParBeta1, kIonNa, kIonCO3},  {kParCphi, kIonNa, kIonCO3},   {kParBeta0, kIonCa, kIonOH},
      {kParBeta1, kIonCa, kIonOH},   {kParBeta0, kIonCa, kIonCl},   {kParBeta1, kIonCa, kIonCl},
      {kParCphi, kIonCa, kIonCl}};
  constexpr Pair theta_set[] = {{kIonH, kIonNa},    {kIonOH, kIonCl},  {kIonOH, kIonCO3},
                                {kIonCl, kIonHCO3}, {kIonCl, kIonCO3}, {kIonHCO3, kIonCO3},
                                {kIonH, kIonCa}};
  constexpr Triple psi_set[] = {{kIonH, kIonNa, kIonCl},   {kIonOH, kIonCl, kIonNa},
                                {kIonOH, kIonCO3, kIonNa}, {kIonCl, kIonHCO3, kIonNa},
                                {kIonCl, kIonCO3, kIonNa}, {kIonHCO3, kIonCO3, kIonNa},
                                {kIonH, kIonCa, kIonCl},   {kIonOH, kIonCl, kIonCa}};
  constexpr Pair lamda_ion_set[] = {{kIonNa, kNeutCO2},
                                    {kIonHCO3, kNeutCO2},
                                    {kIonCO3, kNeutCO2},
                                    {kIonCa, kNeutCO2},
                                    {kIonCaHCO3, kNeutCO2}};

  // Marks the listed positions of one table and compares them with its
  // non-zero entries.
  const auto expect_filled = [](const char* table, const auto& values, const auto& listed) {
    std::vector<bool> filled(values.size(), false);
    for (int i : listed) filled[i] = true;
    // Works in both directions: a listed position that is still zero fails, and so does an
    // unlisted one that holds a value. A position listed twice does no harm.
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i] != 0.0, filled[i]) << table << " position " << i;
    }
  };
  std::vector<int> capar_pos, theta_pos, psi_pos, lamda_ion_pos;
  for (const Triple& t : capar_set) capar_pos.push_back(capar_index(t.i, t.j, t.k));
  for (const Pair& p : theta_set) {
    // Both orders are listed because the set-up stores theta for (i, j) and (j, i) at positions of
    // their own.
    theta_pos.push_back(theta_index(p.i, p.j));
    theta_pos.push_back(theta_index(p.j, p.i));
  }
  for (const Triple& t : psi_set) {
    psi_pos.push_back(psi_index(t.i, t.j, t.k));
    // The mirror of a psi entry swaps the two like-charged ions and keeps the third subscript.
    psi_pos.push_back(psi_index(t.j, t.i, t.k));
  }
  for (const Pair& p : lamda_ion_set) lamda_ion_pos.push_back(lamda_ion_index(p.i, p.j));
  expect_filled("CAPAR", PZDATA.CAPAR, capar_pos);
  expect_filled("THETA_TAB", PZDATA.THETA_TAB, theta_pos);
  expect_filled("PSI_TAB", PZDATA.PSI_TAB, psi_pos);
  expect_filled("LAMDA_ION", PZDATA.LAMDA_ION, lamda_ion_pos);
  expect_filled("LAMDA_NN", PZDATA.LAMDA_NN, std::vector<int>{lamda_nn_index(kNeutCO2, kNeutCO2)});
  // The empty list demands that the whole table stays zero.
  expect_filled("ZETA_TAB", PZDATA.ZETA_TAB, std::vector<int>{});
}

// The HCO3-CO2 entry is the NaHCO3 function's value minus the NaCl one, with single-precision
// rounding applied to the first term only.
TEST_F(ActcfTest, BicarbonateLambdaIsRoundedToSinglePrecision) {
  for (const auto& [T, P] : {std::pair{298.15, 1.0}, std::pair{373.15, 100.0}}) {
    SCOPED_TRACE(testing::Message() << T << " K, " << P << " bar");
    call(T, P, mixed_brine());
    const double nahco3 = CLAMDA_CO2_NAHCO3(T, P);
    const double nacl = CLAMDA_CO2_NACL(T, P);
    const double entry29 = lamda_ion(kIonHCO3, kNeutCO2);
    // The order matters: the value passes through float before the subtraction. Rounding the
    // difference instead, or not at all, would generally give another double and fail this exact
    // check.
    EXPECT_EQ(entry29, static_cast<double>(static_cast<float>(nahco3)) - nacl);
    // Rounding to float moves a value by at most about 6e-8 of its size, so the entry stays within
    // 1e-7 of the unrounded difference, measured relative to nahco3.
    EXPECT_LT(std::abs(entry29 - (nahco3 - nacl)), 1e-7 * std::abs(nahco3));
    // Doubling is exact in binary floating point, so the carbonate entry can be compared without a
    // tolerance.
    EXPECT_EQ(lamda_ion(kIonCO3, kNeutCO2), 2.0 * entry29);
  }
}

// With calcium and carbon species at zero molality, their coefficients must still come out finite
// and positive, as they would at infinite dilution.
TEST_F(ActcfTest, CoefficientsOfAbsentSpeciesAreFinite) {
  std::array<double, MAXDIM> c{};
  at(c, kSlotH) = 1e-7;
  at(c, kSlotOH) = 1e-7;
  at(c, kSlotNa) = 2.0;
  at(c, kSlotCl) = 2.0;
  // Marker values no update would produce by chance. Finding them unchanged after the call shows
  // that ACTCF does not write the slots of the solid and the gas.
  at(gamma, kSlotCalcite) = 7.0;
  at(gamma, kSlotCO2gas) = -3.0;
  call(373.15, 100.0, c);
  for (SpeciesSlot s : kAqueousSlots) {
    SCOPED_TRACE(testing::Message() << "solver slot " << s.number);
    EXPECT_TRUE(std::isfinite(at(gamma, s)));
    EXPECT_GT(at(gamma, s), 0.0);
  }
  EXPECT_EQ(at(gamma, kSlotCalcite), 7.0);
  EXPECT_EQ(at(gamma, kSlotCO2gas), -3.0);
  EXPECT_GT(aw, 0.0);
  EXPECT_LT(aw, 1.0);
}

// In a pure NaCl solution the two coefficients must be the same double, while in the mixed brine
// they must differ. The second half rules out a result simply copied from one ion to the other.
TEST_F(ActcfTest, SodiumAndChlorideAreComputedSeparately) {
  std::array<double, MAXDIM> c{};
  at(c, kSlotNa) = 1.0;
  at(c, kSlotCl) = 1.0;
  call(298.15, 1.0, c);
  // As above, the tolerances are half a unit in the last decimal given: 5e-6 for five decimals,
  // 5e-7 for the six of the water activity.
  EXPECT_NEAR(at(gamma, kSlotNa), 0.65721, 5e-6);
  EXPECT_EQ(at(gamma, kSlotCl), at(gamma, kSlotNa));
  EXPECT_NEAR(aw, 0.966826, 5e-7);

  call(298.15, 1.0, mixed_brine());
  EXPECT_NE(at(gamma, kSlotCl), at(gamma, kSlotNa));
}

// Each solver species reads and returns its own Pitzer slot.
TEST_F(ActcfTest, SolverSlotsMapOntoPitzerSlots) {
  std::array<double, MAXDIM> c = mixed_brine();
  call(373.15, 100.0, c);
  struct Map {
    SpeciesSlot solver;
    // Stored as a bare number because ions and neutrals have different slot types. The flag below
    // decides which type it is turned back into and which pair of arrays is read.
    int pitzer;  // ion or neutral slot number
    bool neutral;
  };
  constexpr Map maps[] = {
      {kSlotH, kIonH.number, false},       {kSlotNa, kIonNa.number, false},
      {kSlotCa, kIonCa.number, false},     {kSlotCaHCO3, kIonCaHCO3.number, false},
      {kSlotOH, kIonOH.number, false},     {kSlotCl, kIonCl.number, false},
      {kSlotHCO3, kIonHCO3.number, false}, {kSlotCO3, kIonCO3.number, false},
      {kSlotCO2aq, kNeutCO2.number, true}, {kSlotCaCO3aq, kNeutCaCO3.number, true},
  };
  for (const Map& m : maps) {
    SCOPED_TRACE(testing::Message() << "solver slot " << m.solver.number);
    const double molality =
        m.neutral ? at(MNEUT, NeutralSlot{m.pitzer}) : at(MION, IonSlot{m.pitzer});
    const double lng =
        m.neutral ? at(LNGNEUT, NeutralSlot{m.pitzer}) : at(LNGION, IonSlot{m.pitzer});
    // The molality must arrive in the Pitzer slot unchanged, and the coefficient returned must be
    // exactly the exponential of the logarithm stored there.
    EXPECT_EQ(molality, at(c, m.solver));
    EXPECT_EQ(at(gamma, m.solver), std::exp(lng));
  }
  // The 4 and the 2 agree with the map above, which lists four positive ions and two neutral
  // species.
  EXPECT_EQ(PZDATA.NCAT, 4);
  EXPECT_EQ(PZDATA.NANLAST, 24);
  EXPECT_EQ(PZDATA.NNEUT, 2);
  // CO2 is salted out by the brine.
  EXPECT_GT(at(gamma, kSlotCO2aq), 1.0);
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
    // EQBRMA has no state argument either, so T and P reach the activity model through TP_STATE.
    TP_STATE = {k.T, k.P};
    std::array<double, MAXDIM> conc{};
    // Copies the starting guess to the front of the array and leaves the rest zero. Na and Cl must
    // be set afterwards, or the guess would overwrite the case's salt content.
    std::copy(kConcStart.begin(), kConcStart.end(), conc.begin());
    at(conc, kSlotNa) = k.m_nacl;
    at(conc, kSlotCl) = k.m_nacl;
    // Only carbon gets a total. The calcium total stays zero, so the calcium balance checked below
    // must sum to zero.
    std::array<double, MAXDIM> total{};
    at(total, kBalCarbon) = k.carbon;
    std::array<double, MAXDIM> gamma{};
    double aw = 0.0;
    EQBRMA(NSPEC, NREAC, STOICH.data(), total.data(), MBAL.data(), logk.data(), CHARGE.data(),
           conc.data(), gamma.data(), aw);

    EXPECT_EQ(EQBRMA_STATS.end, EqbrmEnd::kConverged);
    for (SpeciesSlot s : kAqueousSlots) {
      SCOPED_TRACE(testing::Message() << "solver slot " << s.number);
      EXPECT_TRUE(std::isfinite(at(gamma, s)));
      EXPECT_GT(at(gamma, s), 0.0);
    }
    // gamma went in as zeros and ACTCF leaves these two slots alone, so the exact 1.0 has to come
    // from the solver.
    EXPECT_EQ(at(gamma, kSlotCalcite), 1.0);
    EXPECT_EQ(at(gamma, kSlotCO2gas), 1.0);
    EXPECT_GT(aw, 0.0);
    EXPECT_LT(aw, 1.0);

    double charge = 0.0;
    for (int s = 0; s < NSPEC; ++s) charge += CHARGE[s] * conc[s];
    EXPECT_NEAR(charge, 0.0, 1e-12);
    for (BalanceSlot b : {kBalCarbon, kBalCalcium}) {
      SCOPED_TRACE(testing::Message() << "balance " << b.number);
      double sum = 0.0;
      // MBAL is stored by columns: the balance selects the row, the species the column.
      for (int s = 0; s < NSPEC; ++s) sum += MBAL[colmajor(b.index(), s)] * conc[s];
      EXPECT_NEAR(sum, at(total, b), 1e-12);
    }
    // Water dissociation with the brine's coefficients, to the solver's 0.1 %
    // convergence limit.
    const double log_q = std::log10(at(conc, kSlotH) * at(gamma, kSlotH)) +
                         std::log10(at(conc, kSlotOH) * at(gamma, kSlotOH)) - std::log10(aw);
    // A relative error of 0.1 % is about 4.3e-4 in log10, so 1e-3 leaves some room around the
    // solver's limit.
    EXPECT_NEAR(log_q, at(logk, kReacWater), 1e-3);
    // An exact 1.0 here would mean the solve had run with ideal coefficients instead of the Pitzer
    // ones.
    EXPECT_NE(at(gamma, kSlotH), 1.0);
  }
}

// Everything one activity update leaves behind: the coefficients, the
// activity of water, the logarithms by Pitzer slot and the Pitzer record.
struct Update {
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
  std::array<double, kNumIonSlots> lngion{};
  std::array<double, kNumNeutralSlots> lngneut{};
  PzData pz{};
};

// Runs one update on the current thread and copies its records at once, before the next update
// overwrites them. The new Update starts with zero coefficients, so slots that ACTCF does not
// write compare equal between runs.
std::unique_ptr<Update> update_at(TpState state, const std::array<double, MAXDIM>& conc) {
  auto u = std::make_unique<Update>();
  TP_STATE = state;
  ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, u->gamma.data(), u->aw);
  u->lngion = LNGION;
  u->lngneut = LNGNEUT;
  u->pz = PZDATA;
  return u;
}

// The same update on a new thread, whose records start out as at program
// start: zero tables and nothing kept from an earlier call.
std::unique_ptr<Update> fresh_update_at(TpState state, const std::array<double, MAXDIM>& conc) {
  std::unique_ptr<Update> u;
  // The copying happens inside the thread, because its records are its own and cannot be read from
  // here. Joining before the return keeps the captured references valid and makes sure u is
  // complete.
  std::thread([&] { u = update_at(state, conc); }).join();
  return u;
}

// Returns views into u, not copies, so u must outlive the result. Single doubles are wrapped as
// spans of length one. The order is fixed, so the same index names the same array for any two
// updates.
std::vector<std::pair<const char*, std::span<const double>>> doubles_of(const Update& u) {
  return {{"GAMMA", u.gamma},
          {"AW", std::span<const double>(&u.aw, 1)},
          {"LNGION", u.lngion},
          {"LNGNEUT", u.lngneut},
          {"CAPAR", u.pz.CAPAR},
          {"THETA_TAB", u.pz.THETA_TAB},
          {"PSI_TAB", u.pz.PSI_TAB},
          {"LAMDA_ION", u.pz.LAMDA_ION},
          {"LAMDA_NN", u.pz.LAMDA_NN},
          {"ZETA_TAB", u.pz.ZETA_TAB},
          {"CHEB_B", u.pz.CHEB_B},
          {"CHEB_D", u.pz.CHEB_D},
          {"IONSTR", std::span<const double>(&u.pz.IONSTR, 1)},
          {"APHI_VALUE", std::span<const double>(&u.pz.APHI_VALUE, 1)},
          {"OSMCOEF", std::span<const double>(&u.pz.OSMCOEF, 1)}};
}

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, and a NaN equals
// another with the same bits.
std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Number of doubles whose bit patterns differ between two updates.
int differing_doubles(const Update& a, const Update& b) {
  const auto da = doubles_of(a);
  const auto db = doubles_of(b);
  int n = 0;
  for (std::size_t t = 0; t < da.size(); ++t) {
    for (std::size_t i = 0; i < da[t].second.size(); ++i) {
      if (bits(da[t].second[i]) != bits(db[t].second[i])) ++n;
    }
  }
  return n;
}

void expect_same_bits(const Update& actual, const Update& expected) {
  const auto da = doubles_of(actual);
  const auto de = doubles_of(expected);
  for (std::size_t t = 0; t < da.size(); ++t) {
    for (std::size_t i = 0; i < da[t].second.size(); ++i) {
      EXPECT_EQ(bits(da[t].second[i]), bits(de[t].second[i]))
          << da[t].first << "[" << i << "]: " << da[t].second[i] << " vs " << de[t].second[i];
    }
  }
  // IONPRES is not in the list of doubles, so it is compared separately.
  EXPECT_EQ(actual.pz.IONPRES, expected.pz.IONPRES);
}

// Values that depend on T and P only are kept from one update to the next
// while the state stays the same. Whatever this thread computed before, an
// update leaves every double bit for bit as the same update on a new thread.
TEST(ActcfStateMemo, UpdatesMatchAFreshThreadBitForBit) {
  constexpr TpState A = {373.15, 100.0};
  constexpr TpState B = {423.15, 300.0};
  // The smallest possible steps, about 5.7e-14 K at 373.15 and 1.4e-14 bar at 100. Even these
  // count as a new state, so a comparison of states within a tolerance would be caught.
  const TpState A_T_ulp = {std::nextafter(A.T, 1e9), A.P};
  const TpState A_P_ulp = {A.T, std::nextafter(A.P, 1e9)};
  // NaN is unequal to everything, itself included. An update at such a state must leave nothing
  // behind that a later one at A would pick up.
  const TpState nan_T = {std::numeric_limits<double>::quiet_NaN(), A.P};
  std::array<double, MAXDIM> X = mixed_brine();
  std::array<double, MAXDIM> Y = mixed_brine();
  // Y differs from X, so anything that depends on composition and was wrongly kept from the
  // earlier updates shows up as a difference.
  at(Y, kSlotNa) = 2.5;
  at(Y, kSlotCl) = 2.5;
  at(Y, kSlotCO2aq) = 0.3;
  at(Y, kSlotCa) = 0.05;

  struct Case {
    const char* name;
    std::vector<TpState> before;  // states of the earlier updates, composition X
    TpState target;               // state of the checked update, composition Y
    bool clear_before_target;     // tables zeroed between the last two updates
  };
  const Case cases[] = {
      {"back to A after B", {A, B}, A, false},
      {"A again, new composition", {B, A}, A, false},
      {"A again, tables cleared in between", {A}, A, true},
      {"T one ulp up", {A}, A_T_ulp, false},
      {"P one ulp up", {A}, A_P_ulp, false},
      {"after T not a number", {A, nan_T}, A, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Starts each case with zero tables, as a new thread has, so that entries from the previous
    // case cannot decide the outcome.
    clear_parameter_tables();
    // The results are dropped; these runs matter only for what they leave on this thread.
    for (const TpState& s : k.before) update_at(s, X);
    // The state is still A in this case, so an update that looked at T and P alone would take the
    // zeroed tables for filled ones.
    if (k.clear_before_target) clear_parameter_tables();
    const std::unique_ptr<Update> actual = update_at(k.target, Y);
    const std::unique_ptr<Update> expected = fresh_update_at(k.target, Y);
    expect_same_bits(*actual, *expected);
    // The update at the state before must differ in some value, and in
    // A_phi when T changed, or reuse of that state's values would go
    // unnoticed here.
    const TpState last = k.before.back();
    const bool same_T = bits(last.T) == bits(k.target.T);
    // Skipped when the last state equals the target, as in the two cases named \"A again\", where
    // reuse is allowed and no difference is expected. Comparing bits lets the NaN state count as
    // changed.
    if (!same_T || bits(last.P) != bits(k.target.P)) {
      // Uses the target's composition Y, so a difference from `expected` can only come from the
      // state.
      const std::unique_ptr<Update> stale = fresh_update_at(last, Y);
      EXPECT_GT(differing_doubles(*stale, *expected), 0);
      if (!same_T) {
        // Not asked for when only P moved; that case relies on the count of differing doubles
        // alone.
        EXPECT_NE(bits(stale->pz.APHI_VALUE), bits(expected->pz.APHI_VALUE));
      }
    }
  }
}

}  // namespace
}  // namespace brine
