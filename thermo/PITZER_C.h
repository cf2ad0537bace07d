// Pitzer ion-interaction model: the shared record of parameters and working
// values, the pair functions of the ionic strength (B, B', B^phi, C, E-theta,
// E-theta', Phi, Phi^phi and the J integral), the Pitzer equations and their
// parameter set-up. Molalities in mol/kg H2O throughout. The record and the
// pair functions are in PITZER_C.cpp, PITZER and the general form of the
// equations in PITZER_C_equations.cpp, their laid-out form for the model's slot
// counts in PITZER_C_model.cpp, PHRQPITZ in PITZER_C_setup.cpp.
#pragma once

#include <array>

#include "thermo/slots.h"

namespace brine {

// Temperature (K) and pressure (bar) of the current speciation call. Written
// by the speciation driver before it starts the solver, read by the Pitzer
// parameter set-up and A_phi.
struct TpState {
  double T;
  double P;
};
extern constinit thread_local TpState TP_STATE;

// Chebyshev series of J(x): terms k = 0..20 per range, two ranges; Clenshaw
// sums k = 0..22.
inline constexpr int kChebTerms = 21;
inline constexpr int kChebRanges = 2;
inline constexpr int kChebSums = 23;
// Molality (mol/kg) at or below which an ion slot counts as absent.
inline constexpr double kPresenceThreshold = 1e-40;

// A 1-based subscript of a Pitzer table: a slot number counted in a loop, or
// a named ion, neutral or pair-parameter slot (slots.h).
struct Subscript {
  int n;
  constexpr Subscript(int number) : n(number) {}
  constexpr Subscript(IonSlot s) : n(s.number) {}
  constexpr Subscript(NeutralSlot s) : n(s.number) {}
  constexpr Subscript(PairSlot s) : n(s.number) {}
};

// Storage positions of the 1-based table subscripts (column-major).
constexpr int capar_index(Subscript k, Subscript c, Subscript a) {
  return (k.n - 1) + kNumPairParams * ((c.n - 1) + kNumCationSlots * (a.n - kFirstAnionSlot));
}
constexpr int theta_index(Subscript i, Subscript j) {
  return (i.n - 1) + kNumIonSlots * (j.n - 1);
}
constexpr int psi_index(Subscript i, Subscript j, Subscript k) {
  return (i.n - 1) + kNumIonSlots * ((j.n - 1) + kNumIonSlots * (k.n - 1));
}
constexpr int lamda_ion_index(Subscript i, Subscript n) {
  return (i.n - 1) + kNumIonSlots * (n.n - 1);
}
constexpr int lamda_nn_index(Subscript n, Subscript n2) {
  return (n.n - 1) + kNumNeutralSlots * (n2.n - 1);
}
constexpr int zeta_index(Subscript c, Subscript a, Subscript n) {
  return (c.n - 1) + kNumCationSlots * ((a.n - kFirstAnionSlot) + kNumAnionSlots * (n.n - 1));
}
constexpr int cheb_a_index(int k, int L) {
  return k + kChebTerms * (L - 1);
}

// The shared Pitzer record: slot counts, constant data, parameter tables
// (zero unless the set-up fills an entry) and the working values of the last
// evaluation.
struct PzData {
  int NCAT;     // cations occupy ion slots 1..NCAT
  int NANLAST;  // anions occupy ion slots 21..NANLAST
  int NNEUT;    // neutrals occupy neutral slots 1..NNEUT

  static constexpr double BDH = 1.2;         // Debye-Hueckel b, (kg/mol)^1/2
  static constexpr double ALPHA = 2.0;       // alpha1 of every pair that is not 2-2
  static constexpr double ALPHA1_22 = 1.4;   // alpha1 of a 2-2 pair
  static constexpr double ALPHA2_22 = 12.0;  // alpha2 of a 2-2 pair

  // Ion charges: H+, Na+, Ca++, CaHCO3+ in slots 1-4; OH-, Cl-, HCO3-, CO3--
  // in slots 21-24.
  // clang-format off
  static constexpr auto ZION = std::to_array<double>({
      1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     -1, -1, -1, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // clang-format on

  // Chebyshev expansion of the electrostatic mixing integral J(x) (Harvie,
  // 1981): column L = 1 serves x <= 1, column L = 2 serves x > 1.
  // clang-format off
  static constexpr auto CHEB_A = std::to_array<double>({
      // x <= 1
      1.925154014814667, -0.060076477753119, -0.029779077456514,
     -0.007299499690937, 0.000388260636404, 0.000636874599598,
      3.6583601823e-05, -4.5036975204e-05, -4.53789571e-06,
      2.937706971e-06, 3.96566462e-07, -2.02099617e-07,
     -2.5267769e-08, 1.352261e-08, 1.229405e-09,
     -8.21969e-10, -5.0847e-11, 4.6333e-11,
      1.943e-12, -2.563e-12, -1.0991e-11,
      // x > 1
      0.628023320520852, 0.462762985338493, 0.150044637187895,
     -0.028796057604906, -0.036552745910311, -0.001668087945272,
      0.006519840398744, 0.001130378079086, -0.000887171310131,
     -0.000242107641309, 8.7294451594e-05, 3.4682122751e-05,
     -4.583768938e-06, -3.548684306e-06, -2.5045388e-07,
      2.16991779e-07, 8.077957e-08, 4.558555e-09,
     -6.944757e-09, -2.849257e-09, 2.37816e-10});
  // clang-format on

  // Parameter tables, indexed through the *_index functions above (entries by
  // subscript: capar, theta, psi, lamda_ion, lamda_nn and zeta below).
  std::array<double, kNumPairParams * kNumCationSlots * kNumAnionSlots> CAPAR;
  std::array<double, kNumIonSlots * kNumIonSlots> THETA_TAB;               // symmetric
  std::array<double, kNumIonSlots * kNumIonSlots * kNumIonSlots> PSI_TAB;  // symmetric in i, j
  std::array<double, kNumIonSlots * kNumNeutralSlots> LAMDA_ION;
  std::array<double, kNumNeutralSlots * kNumNeutralSlots> LAMDA_NN;
  std::array<double, kNumCationSlots * kNumAnionSlots * kNumNeutralSlots> ZETA_TAB;

  // Clenshaw sums and their derivative sums of the last J-series evaluation.
  std::array<double, kChebSums> CHEB_B;
  std::array<double, kChebSums> CHEB_D;

  double IONSTR;                           // ionic strength I, mol/kg
  double APHI_VALUE;                       // Debye-Hueckel slope A_phi of the current evaluation
  int IPAIR;                               // pair evaluated by the pair functions: the cation of a
  int JPAIR;                               // cation-anion pair first, or two slots of like sign
  std::array<bool, kNumIonSlots> IONPRES;  // ion slot present (molality > 1e-40)
  double OSMCOEF;                          // osmotic coefficient of the last evaluation
};
static_assert(PzData::ZION.size() == kNumIonSlots);
// The named ion slots hold the charges of their ions.
static_assert(at(PzData::ZION, kIonH) == 1 && at(PzData::ZION, kIonNa) == 1 &&
              at(PzData::ZION, kIonCa) == 2 && at(PzData::ZION, kIonCaHCO3) == 1 &&
              at(PzData::ZION, kIonOH) == -1 && at(PzData::ZION, kIonCl) == -1 &&
              at(PzData::ZION, kIonHCO3) == -1 && at(PzData::ZION, kIonCO3) == -2);
static_assert(PzData::CHEB_A.size() == kChebTerms * kChebRanges);

extern constinit thread_local PzData PZDATA;

// Entries of the parameter tables of a Pitzer record by their 1-based
// subscripts. Hot loops take the record once (`thread_record(PZDATA)`, see
// thermo/thread_record.h) and use the overloads on it: in a shared library
// each naming of PZDATA costs a call that finds this thread's copy.
inline double& capar(PzData& pz, Subscript k, Subscript c, Subscript a) {
  return pz.CAPAR[capar_index(k, c, a)];
}
inline double& theta(PzData& pz, Subscript i, Subscript j) {
  return pz.THETA_TAB[theta_index(i, j)];
}
inline double& psi(PzData& pz, Subscript i, Subscript j, Subscript k) {
  return pz.PSI_TAB[psi_index(i, j, k)];
}
inline double& lamda_ion(PzData& pz, Subscript i, Subscript n) {
  return pz.LAMDA_ION[lamda_ion_index(i, n)];
}
inline double& lamda_nn(PzData& pz, Subscript n, Subscript n2) {
  return pz.LAMDA_NN[lamda_nn_index(n, n2)];
}
inline double& zeta(PzData& pz, Subscript c, Subscript a, Subscript n) {
  return pz.ZETA_TAB[zeta_index(c, a, n)];
}

// The same entries of this thread's PZDATA.
inline double& capar(Subscript k, Subscript c, Subscript a) {
  return capar(PZDATA, k, c, a);
}
inline double& theta(Subscript i, Subscript j) {
  return theta(PZDATA, i, j);
}
inline double& psi(Subscript i, Subscript j, Subscript k) {
  return psi(PZDATA, i, j, k);
}
inline double& lamda_ion(Subscript i, Subscript n) {
  return lamda_ion(PZDATA, i, n);
}
inline double& lamda_nn(Subscript n, Subscript n2) {
  return lamda_nn(PZDATA, n, n2);
}
inline double& zeta(Subscript c, Subscript a, Subscript n) {
  return zeta(PZDATA, c, a, n);
}

// True when (IPAIR, JPAIR) is a 2-2 pair: | |z_c z_a| - 4 | < 1.
bool TWOTWO();

// Second virial coefficients of the cation-anion pair (IPAIR, JPAIR) at I =
// IONSTR: B^phi, B (kg/mol) and B' = dB/dI (kg^2/mol^2). I > 0.
double BMXPHI();
double B_MX();
double BPRIME_MX();

// Third virial coefficient C_MX = C^phi / (2 sqrt|z_c z_a|) of the pair.
double CMX();

// Unsymmetrical mixing term E-theta of the like-sign pair (IPAIR, JPAIR) and
// its derivative with respect to I; both zero for ions of equal charge. I > 0.
double ETHETA();
double ETHETA_PRIME();

// The electrostatic mixing integral J(x) and x dJ/dx, x > 0.
double JAY(double x);
double JAY_PRIME(double x);

// Clenshaw sums of the J series at x into CHEB_B(0..20) and CHEB_D(0..20).
void BDK(double x);

// Mixing terms of the like-sign pair: Phi = theta + E-theta and
// Phi^phi = theta + E-theta + I E-theta'.
double PHI();
double PHI_PHI();

// Pitzer equations at the temperature and pressure of TP_STATE for ion
// molalities MION (40 slots) and neutral molalities MNEUT (20 slots), with the
// parameter tables of PZDATA: ln gamma of the ion slots 1..NCAT and
// 21..NANLAST into LNGION, of the neutral slots 1..NNEUT into LNGNEUT, and the
// activity of water into AW. A_phi is evaluated once per state and kept
// (per thread) while T and P stay bit for bit the same.
void PITZER(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT, double& AW);

// Fills the parameter tables of PZDATA for the temperature (K) and pressure
// (bar) of TP_STATE and evaluates the Pitzer equations (arguments as PITZER).
// The parameters are evaluated once per state and kept (per thread) while T
// and P stay bit for bit the same; every call stores them into PZDATA.
void PHRQPITZ(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT, double& AW);

}  // namespace brine
