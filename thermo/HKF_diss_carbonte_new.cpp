/*
 * Computes equilibrium constants linking Ca++ and the carbonate ions to CaHCO3+, CaCO3(aq),
 * calcite and aragonite, from Gibbs energies in cal/mol. DISS_CARBONATE answers from a per-thread
 * memo while T and P repeat; otherwise it takes the energy of each species, turns each difference
 * into a pK and raises ten to it. Each energy is G0 plus corrections for the distance from 298.15
 * K and 1 bar: HKF terms for aqueous species, heat-capacity integrals and a volume term for
 * minerals.
 */
#include "thermo/HKF_diss_carbonte_new.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "thermo/bits.h"
#include "thermo/dens_water.h"
#include "thermo/diel_water.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// Reference state and solvent constants of the HKF equations.
constexpr double kTr = 298.15;        // K
constexpr double kPr = 1;             // bar
// T must stay above this value: below it the logarithm in F2_T gets a negative argument, and at it
// F1_TP and F2_TP divide by zero.
constexpr double kTheta = 228;        // K
constexpr double kPsi = 2600;         // bar
constexpr double kYr = -5.802e-05;    // Born function Y at Tr, Pr, 1/K
constexpr double kEta = 166027;       // A cal/mol
constexpr double kRadius = 3.08;      // A
constexpr double kBornX = -3.09e-07;  // Born function X at Tr, Pr, 1/K^2

struct AqueousIon {
  double G0, S0, a1, a2, a3, a4, c1, c2, omega;
  int Z;
};

// Has no a1 to a4, so pressure acts on a pair only through the water properties in F3_TP and
// F4_TP.
struct IonPair {
  double G0, S0, Cp, omega;
  int Z;
};

struct Mineral {
  double G0, S0, V0, a, b, c;  // Cp = a + b T + c/T^2
};

// HKF parameters of the aqueous ions.
// clang-format off
constexpr AqueousIon kCa  {-132120, -13.5,  -0.01947, -725.2,  5.2966, -24792,   9.0,    -25220,  123660,  2};
constexpr AqueousIon kCO3 {-126191, -11.95,  0.28524, -398.44, 6.4142, -26143,  -3.3206, -171917, 339140, -2};
constexpr AqueousIon kHCO3{-140282,  23.53,  0.75621,  115.05, 1.2346, -28266,  12.9395, -47579,  127330, -1};

// Ion pairs: c1 and c2 follow from the heat capacity Cp.
constexpr IonPair kCaHCO3 {-273841, 28.624, -25.4118, 11026,   1};
constexpr IonPair kCaCO3aq{-262695, 2.7188,  5.2175,  1782600, 0};

// Minerals.
constexpr Mineral kCalcite  {-269880, 22.15, 36.934, 24.98, 0.00524, -620000};
constexpr Mineral kAragonite{-269683, 21.56, 34.15,  20.13, 0.01024, -334000};
// clang-format on

constexpr int kVariableOmega = 1;
constexpr int kConstantOmega = 0;
constexpr double kCmBarPerCal = 41.8f;  // single precision, not 41.84

double ion_gibbs(const AqueousIon& s, double T, double P) {
  return HKF_DFG(T, P, s.G0, s.S0, s.c1, s.c2, s.a1, s.a2, s.a3, s.a4, s.omega, s.Z,
                 kVariableOmega);
}

double pair_gibbs(const IonPair& s, double T, double P, int flag) {
  // For CaCO3(aq) c1 = 3.18 + 164.23 + 5.85 = 173.25, nearly all from the Born part, and c2 =
  // 10628 - 30460 = -19832.
  const double c1 = (s.Cp * 0.6087 - s.omega * kTr * kBornX) + 5.85;
  const double c2 = s.Cp * 2037 - 30460;
  double G = s.G0 - (T - kTr) * s.S0 - c1 * F1_T(T) - c2 * F2_T(T) + s.omega * F3_TP(T, P);
  if (flag == kVariableOmega) G = G + F4_TP(T, P, s.omega, s.Z);
  return G;
}

double mineral_gibbs(const Mineral& s, double T, double P) {
  const double dH = s.a * (T - kTr) + s.b * 0.5 * (T * T - kTr * kTr) - s.c * (1 / T - 1 / kTr);
  const double dS =
      s.a * elem::log(T / kTr) + s.b * (T - kTr) - (s.c * 0.5) * (1 / (T * T) - 1 / (kTr * kTr));
  // dH and dS integrate Cp and Cp/T from kTr. The volume is held constant: for calcite, 100 bar
  // above kPr adds 36.934 * 100 / 41.8 = 88.4 cal/mol.
  return dH - dS * T + s.G0 - (T - kTr) * s.S0 + (P - kPr) * s.V0 / kCmBarPerCal;
}

// pK of X = Ca++ + anion. The anion's energy and the sum s are held in single
// precision.
double dissociation_pk(double G_anion, double G_Ca, double G_X, double T) {
  // Near -258311 a float resolves 1/64 cal/mol. For calcite at the reference state, s - G_X =
  // -258311 + 269880 = 11569 cal/mol, which gives a pK of 8.47.
  const float s = static_cast<float>(static_cast<float>(G_anion) + G_Ca);
  return (s - G_X) * 4.18 / T / 8.314 / 2.303;
}

// The constants at the T and P they were last taken at: a speciation call
// takes them once, and a run of states often shares T and P.
struct DissociationMemo {
  // False until the first fill, so the zeroed keys cannot pass for a stored state.
  bool valid;
  std::uint64_t T_bits;
  std::uint64_t P_bits;
  double K1, K2, K3, K4;
};
constinit thread_local DissociationMemo dissociation_memo{};

void dissociation_constants(double T, double P, double& K1, double& K2, double& K3, double& K4) {
  const double G_Ca = DG_CA(T, P);
  const double G_CO3 = DG_CO3(T, P);
  const double pk1 = dissociation_pk(DG_HCO3(T, P), G_Ca, DG_CAHCO3(T, P), T);
  const double pk2 = dissociation_pk(G_CO3, G_Ca, DG_CACO3_AQ(T, P), T);
  const double pk3 = dissociation_pk(G_CO3, G_Ca, DG_CALCITE(T, P), T);
  const double pk4 = dissociation_pk(G_CO3, G_Ca, DG_ARAGONITE(T, P), T);

  // The exponent is +pK, so these are reciprocals of the dissociation constants and grow with the
  // stability of the compound: calcite's 8.47 gives about 3e8.
  K1 = elem::pow(elem::kTen, pk1);
  K2 = elem::pow(elem::kTen, pk2);
  K3 = elem::pow(elem::kTen, pk3);
  K4 = elem::pow(elem::kTen, pk4);
}

}  // namespace

void DISS_CARBONATE(double T, double P, double& K1, double& K2, double& K3, double& K4) {
  DissociationMemo& m = dissociation_memo;
  // Comparing bits means a hit needs exactly the same T and P; the smallest change in either
  // recomputes all four constants.
  if (!m.valid || m.T_bits != bits_of(T) || m.P_bits != bits_of(P)) {
    dissociation_constants(T, P, m.K1, m.K2, m.K3, m.K4);
    m.valid = true;
    m.T_bits = bits_of(T);
    m.P_bits = bits_of(P);
  }
  K1 = m.K1;
  K2 = m.K2;
  K3 = m.K3;
  K4 = m.K4;
}

double DG_CA(double T, double P) {
  return ion_gibbs(kCa, T, P);
}
double DG_CO3(double T, double P) {
  return ion_gibbs(kCO3, T, P);
}
double DG_HCO3(double T, double P) {
  return ion_gibbs(kHCO3, T, P);
}
double DG_CAHCO3(double T, double P) {
  return pair_gibbs(kCaHCO3, T, P, kVariableOmega);
}
// The flag must stay constant here: with Z = 0, F4_TP would evaluate 0/0 and turn the energy into
// NaN.
double DG_CACO3_AQ(double T, double P) {
  return pair_gibbs(kCaCO3aq, T, P, kConstantOmega);
}
double DG_CALCITE(double T, double P) {
  return mineral_gibbs(kCalcite, T, P);
}
double DG_ARAGONITE(double T, double P) {
  return mineral_gibbs(kAragonite, T, P);
}

double HKF_DFG(double T, double P, double G0, double S0, double c1, double c2, double a1, double a2,
               double a3, double a4, double omega, int Z, int flag) {
  // The float literal lies about 6e-6 K below kTr, so the entropy term is not exactly zero at kTr.
  double G = G0 - S0 * (T - 298.15f) - c1 * F1_T(T) - c2 * F2_T(T) + a1 * F1_P(P) + a2 * F2_P(P) +
             a3 * F1_TP(T, P) + a4 * F2_TP(T, P) + omega * F3_TP(T, P);
  if (flag == kVariableOmega) G = G + F4_TP(T, P, omega, Z);
  return G;
}

double F1_P(double P) {
  return P - kPr;
}

double F2_P(double P) {
  return elem::log((P + kPsi) / (kPsi + kPr));
}

double F1_T(double T) {
  return T * elem::log(T / kTr) - T + kTr;
}

double F2_T(double T) {
  return (1 / (T - kTheta) - 1 / (kTr - kTheta)) * (kTheta - T) / kTheta -
         (T / (kTheta * kTheta)) * elem::log((T - kTheta) * kTr / (T * (kTr - kTheta)));
}

double F1_TP(double T, double P) {
  return (P - kPr) / (T - kTheta);
}

double F2_TP(double T, double P) {
  return elem::log((kPsi + P) / (kPsi + kPr)) / (T - kTheta);
}

double F3_TP(double T, double P) {
  return 1 / DIEL_WATER(T, P) - 1 / DIEL_WATER(kTr, kPr) + kYr * (T - kTr);
}

double F4_TP(double T, double P, double omega, int Z) {
  const double ag = (0.005747 * T - 2.037662) - 6.557892e-06 * (T * T);
  const double bg = (6.107361 - 0.01074377 * T) + 1.268348e-05 * (T * T);
  const double rho = DENS_WATER(T, P);
  const double g = ag * elem::pow(1 - rho, bg);
  // The radius is derived from the reference omega so that g = 0 gives omega_TP = omega and no
  // correction. Z keeps its sign: for CO3-- the divisor is 2.043 - 0.649 = 1.393 and re = 4 /
  // 1.393 = 2.87.
  const double re = (Z * Z) / (omega / kEta + Z / kRadius);
  const double omega_TP = kEta * Z * (Z / (re + std::abs(Z) * g) - 1 / (g + kRadius));
  return (omega_TP - omega) * (1 / DIEL_WATER(T, P) - 1);
}

}  // namespace brine
