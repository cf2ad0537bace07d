#include "thermo/PITZER_C.h"

#include <cmath>
#include <cstdint>

#include "thermo/PITZER_C_params.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/bits.h"

namespace brine {

constinit thread_local TpState TP_STATE{};
constinit thread_local PzData PZDATA{};

namespace {

// Molality of water, mol/kg.
constexpr double kWaterMolality = 55.50837;

// The temperature-pressure state that values kept from one call to the next
// belong to, by the bit patterns of T and P: they are reused only for
// identical bits, so -0.0 and +0.0, or two NaNs of different payload, count as
// different states.
struct TpKey {
  bool valid;
  std::uint64_t T;
  std::uint64_t P;

  // True when (T, P) differs from the state kept, which it then becomes.
  bool update(double T_new, double P_new) {
    const auto t = bits_of(T_new);
    const auto p = bits_of(P_new);
    if (valid && t == T && p == P) return false;
    valid = true;
    T = t;
    P = p;
    return true;
  }
};

// A_phi depends on T and P only, and one speciation call evaluates the Pitzer
// equations hundreds of times at one state: the last value is kept with the
// state it belongs to and recomputed as soon as T or P differ.
struct AphiMemo {
  TpKey state;
  double aphi;
};
constinit thread_local AphiMemo aphi_memo{};

double aphi_at(double T, double P) {
  AphiMemo& memo = aphi_memo;
  if (memo.state.update(T, P)) memo.aphi = APHI(T, P);
  return memo.aphi;
}

double charge(int slot) {
  return PzData::ZION[slot - 1];
}

// Debye-Hueckel integral functions g(x) and g'(x), x > 0.
double g(double x) {
  return 2.0 * (1.0 - (1.0 + x) * std::exp(-x)) / (x * x);
}
double g_prime(double x) {
  return -2.0 * (1.0 - (1.0 + x + x * x / 2.0) * std::exp(-x)) / (x * x);
}

enum class BForm { kOsmotic, kValue, kDerivative };

// B^phi, B or B' of the cation-anion pair (IPAIR, JPAIR): the one routine
// behind BMXPHI, B_MX and BPRIME_MX.
double b_mx(BForm form) {
  const int c = PZDATA.IPAIR;
  const int a = PZDATA.JPAIR;
  const double I = PZDATA.IONSTR;
  const double sqrt_i = std::sqrt(I);
  const double beta0 = capar(kParBeta0, c, a);
  const double beta1 = capar(kParBeta1, c, a);
  if (TWOTWO()) {
    const double beta2 = capar(kParBeta2, c, a);
    const double x1 = PzData::ALPHA1_22 * sqrt_i;
    const double x2 = PzData::ALPHA2_22 * sqrt_i;
    if (form == BForm::kOsmotic) return beta0 + beta1 * std::exp(-x1) + beta2 * std::exp(-x2);
    if (form == BForm::kValue) return beta0 + beta1 * g(x1) + beta2 * g(x2);
    return (beta1 * g_prime(x1) + beta2 * g_prime(x2)) / I;
  }
  const double x = PzData::ALPHA * sqrt_i;
  if (form == BForm::kOsmotic) return beta0 + beta1 * std::exp(-x);
  if (form == BForm::kValue) return beta0 + beta1 * g(x);
  return beta1 * g_prime(x) / I;
}

// J(x), or x dJ/dx when `prime`: the one routine behind JAY and JAY_PRIME.
double jay(double x, bool prime) {
  BDK(x);
  const auto& b = PZDATA.CHEB_B;
  const auto& d = PZDATA.CHEB_D;
  if (!prime) return x / 4.0 - 1.0 + (b[0] - b[2]) / 2.0;
  const double dz = x <= 1.0 ? 0.8 * std::pow(x, -0.8) : -4.0 * std::pow(x, -1.1) / 9.0;
  return x * (0.25 + dz * (d[0] - d[2]) / 2.0);
}

// E-theta of the like-sign pair (IPAIR, JPAIR) and, when `with_prime`, its
// derivative E-theta': the one routine behind ETHETA, ETHETA_PRIME, PHI and
// PHI_PHI. Both are zero for ions of equal charge.
void etheta(bool with_prime, double& etheta_value, double& etheta_prime) {
  etheta_value = 0.0;
  etheta_prime = 0.0;
  const double I = PZDATA.IONSTR;
  const double xcon = 6.0 * PZDATA.APHI_VALUE * std::sqrt(I);
  const double zi = charge(PZDATA.IPAIR);
  const double zj = charge(PZDATA.JPAIR);
  if (std::abs(zi - zj) <= 1e-40) return;
  const double xij = xcon * zi * zj;
  const double xii = xcon * zi * zi;
  const double xjj = xcon * zj * zj;
  etheta_value =
      (zi * zj / (4.0 * I)) * (jay(xij, false) - jay(xii, false) / 2.0 - jay(xjj, false) / 2.0);
  if (!with_prime) return;
  etheta_prime =
      (zi * zj / (8.0 * (I * I))) * (jay(xij, true) - jay(xii, true) / 2.0 - jay(xjj, true) / 2.0) -
      etheta_value / I;
}

void set_pair(int i, int j) {
  PZDATA.IPAIR = i;
  PZDATA.JPAIR = j;
}

}  // namespace

bool TWOTWO() {
  const double zz = charge(PZDATA.IPAIR) * charge(PZDATA.JPAIR);
  return std::abs(std::abs(zz) - 4.0) < 1.0;
}

double BMXPHI() {
  return b_mx(BForm::kOsmotic);
}
double B_MX() {
  return b_mx(BForm::kValue);
}
double BPRIME_MX() {
  return b_mx(BForm::kDerivative);
}

double CMX() {
  const int c = PZDATA.IPAIR;
  const int a = PZDATA.JPAIR;
  return capar(kParCphi, c, a) / (2.0 * std::sqrt(std::abs(charge(c) * charge(a))));
}

void BDK(double x) {
  int L = 1;
  double z = 0.0;
  if (x <= 1.0) {
    z = 4.0 * std::pow(x, 0.2) - 2.0;
  } else {
    L = 2;
    z = 40.0 * std::pow(x, -0.1) / 9.0 - 22.0 / 9.0;
  }
  auto& b = PZDATA.CHEB_B;
  auto& d = PZDATA.CHEB_D;
  b[kChebSums - 1] = 0.0;
  b[kChebSums - 2] = 0.0;
  d[kChebSums - 1] = 0.0;
  d[kChebSums - 2] = 0.0;
  for (int k = kChebTerms - 1; k >= 0; --k) {
    b[k] = z * b[k + 1] - b[k + 2] + PzData::CHEB_A[cheb_a_index(k, L)];
    d[k] = b[k + 1] + z * d[k + 1] - d[k + 2];
  }
}

double JAY(double x) {
  return jay(x, false);
}
double JAY_PRIME(double x) {
  return jay(x, true);
}

double ETHETA() {
  double etheta_value = 0.0;
  double etheta_prime = 0.0;
  etheta(false, etheta_value, etheta_prime);
  return etheta_value;
}

double ETHETA_PRIME() {
  double etheta_value = 0.0;
  double etheta_prime = 0.0;
  etheta(true, etheta_value, etheta_prime);
  return etheta_prime;
}

double PHI() {
  double etheta_value = 0.0;
  double etheta_prime = 0.0;
  etheta(false, etheta_value, etheta_prime);
  return theta(PZDATA.IPAIR, PZDATA.JPAIR) + etheta_value;
}

double PHI_PHI() {
  double etheta_value = 0.0;
  double etheta_prime = 0.0;
  etheta(true, etheta_value, etheta_prime);
  return theta(PZDATA.IPAIR, PZDATA.JPAIR) + etheta_value + PZDATA.IONSTR * etheta_prime;
}

void PITZER(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT, double& AW) {
  PzData& pz = PZDATA;
  const int ncat = pz.NCAT;
  const int nanlast = pz.NANLAST;
  const int nneut = pz.NNEUT;
  const double b = PzData::BDH;
  const auto m = [MION](int i) { return MION[i - 1]; };
  const auto m_neut = [MNEUT](int n) { return MNEUT[n - 1]; };
  const auto present = [&pz](int i) { return pz.IONPRES[i - 1]; };

  pz.APHI_VALUE = aphi_at(TP_STATE.T, TP_STATE.P);
  const double aphi = pz.APHI_VALUE;

  for (int i = 1; i <= nanlast; ++i) pz.IONPRES[i - 1] = m(i) > kPresenceThreshold;

  double s2 = 0.0;
  double zs = 0.0;
  double sum_m = 0.0;
  for (int i = 1; i <= nanlast; ++i) {
    if (!present(i)) continue;
    s2 += m(i) * charge(i) * charge(i);
    zs += m(i) * std::abs(charge(i));
    sum_m += m(i);
  }
  for (int n = 1; n <= nneut; ++n) sum_m += m_neut(n);

  const double I = s2 / 2.0;
  pz.IONSTR = I;
  const double sqrt_i = std::sqrt(I);

  // Debye-Hueckel function F with its B' and E-theta' terms.
  double F = -aphi * (sqrt_i / (1.0 + b * sqrt_i) + (2.0 / b) * std::log(1.0 + b * sqrt_i));
  for (int c = 1; c <= ncat; ++c) {
    if (!present(c)) continue;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(c, a);
      F += m(c) * m(a) * BPRIME_MX();
    }
  }
  for (int c = 1; c <= ncat - 1; ++c) {
    for (int c2 = c + 1; c2 <= ncat; ++c2) {
      if (!present(c) || !present(c2)) continue;
      set_pair(c, c2);
      F += m(c) * m(c2) * ETHETA_PRIME();
    }
  }
  for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
    for (int a2 = a + 1; a2 <= nanlast; ++a2) {
      if (!present(a) || !present(a2)) continue;
      set_pair(a, a2);
      F += m(a) * m(a2) * ETHETA_PRIME();
    }
  }

  double CS = 0.0;
  for (int c = 1; c <= ncat; ++c) {
    if (!present(c)) continue;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(c, a);
      CS += m(c) * m(a) * CMX();
    }
  }

  // Cations, present or not.
  for (int M = 1; M <= ncat; ++M) {
    const double zm = charge(M);
    double lng = zm * zm * F + std::abs(zm) * CS;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(M, a);
      lng += m(a) * (2.0 * B_MX() + zs * CMX());
    }
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      set_pair(M, c);
      lng += 2.0 * m(c) * PHI();
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) lng += m(c) * m(a) * psi(M, c, a);
      }
    }
    for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
      for (int a2 = a + 1; a2 <= nanlast; ++a2) {
        if (present(a) && present(a2)) lng += m(a) * m(a2) * psi(a, a2, M);
      }
    }
    for (int n = 1; n <= nneut; ++n) lng += 2.0 * m_neut(n) * lamda_ion(M, n);
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      for (int n = 1; n <= nneut; ++n) lng += 6.0 * m(a) * m_neut(n) * zeta(M, a, n);
    }
    LNGION[M - 1] = lng;
  }

  // Anions, present or not.
  for (int X = kFirstAnionSlot; X <= nanlast; ++X) {
    const double zx = charge(X);
    double lng = zx * zx * F + std::abs(zx) * CS;
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      set_pair(c, X);
      lng += m(c) * (2.0 * B_MX() + zs * CMX());
    }
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(a, X);
      lng += 2.0 * m(a) * PHI();
      for (int c = 1; c <= ncat; ++c) {
        if (present(c)) lng += m(c) * m(a) * psi(X, a, c);
      }
    }
    for (int c = 1; c <= ncat - 1; ++c) {
      for (int c2 = c + 1; c2 <= ncat; ++c2) {
        if (present(c) && present(c2)) lng += m(c) * m(c2) * psi(c, c2, X);
      }
    }
    for (int n = 1; n <= nneut; ++n) lng += 2.0 * m_neut(n) * lamda_ion(X, n);
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int n = 1; n <= nneut; ++n) lng += 6.0 * m_neut(n) * m(c) * zeta(c, X, n);
    }
    LNGION[X - 1] = lng;
  }

  // Neutral species.
  for (int n = 1; n <= nneut; ++n) {
    double lng = 0.0;
    for (int n2 = 1; n2 <= nneut; ++n2) lng += 2.0 * m_neut(n2) * lamda_nn(n2, n);
    for (int i = 1; i <= nanlast; ++i) {
      if (present(i)) lng += 2.0 * m(i) * lamda_ion(i, n);
    }
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) lng += m(c) * m(a) * zeta(c, a, n);
      }
    }
    LNGNEUT[n - 1] = lng;
  }

  // Osmotic sum.
  double S = -aphi * std::pow(I, 1.5) / (1.0 + b * sqrt_i);
  for (int c = 1; c <= ncat; ++c) {
    if (!present(c)) continue;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(c, a);
      S += m(c) * m(a) * (BMXPHI() + zs * CMX());
    }
  }
  for (int c = 1; c <= ncat - 1; ++c) {
    for (int c2 = c + 1; c2 <= ncat; ++c2) {
      if (!present(c) || !present(c2)) continue;
      set_pair(c, c2);
      double mix = PHI_PHI();
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) mix += m(a) * psi(c, c2, a);
      }
      S += m(c) * m(c2) * mix;
    }
  }
  for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
    for (int a2 = a + 1; a2 <= nanlast; ++a2) {
      if (!present(a) || !present(a2)) continue;
      set_pair(a, a2);
      double mix = PHI_PHI();
      for (int c = 1; c <= ncat; ++c) {
        if (present(c)) mix += m(c) * psi(a, a2, c);
      }
      S += m(a) * m(a2) * mix;
    }
  }
  for (int n = 1; n <= nneut; ++n) {
    for (int i = 1; i <= nanlast; ++i) {
      if (present(i)) S += m_neut(n) * m(i) * lamda_ion(i, n);
    }
  }
  for (int n = 1; n <= nneut; ++n) {
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) S += m_neut(n) * m(c) * m(a) * zeta(c, a, n);
      }
    }
  }

  const double phi = 1.0 + 2.0 * S / sum_m;
  pz.OSMCOEF = phi;
  AW = std::exp(-sum_m * phi / kWaterMolality);
}

namespace {

// The parameter tables the set-up fills.
enum class Table { kCapar, kTheta, kPsi, kLamdaIon, kLamdaNn };

// One entry the set-up writes: its table, its storage position and its value.
struct TableEntry {
  Table table;
  int position;
  double value;
};

// Entries the set-up writes: 19 cation-anion parameters, 7 theta and 8 psi
// entries with their mirrors, 1 neutral-neutral and 5 ion-neutral lambdas.
constexpr int kNumSetupEntries = 19 + 2 * 7 + 2 * 8 + 1 + 5;

// Every set-up entry depends on T and P only, and ACTCF runs the set-up
// before each of the hundreds of activity updates of one speciation call.
// The entries of the last state are kept here, with the state, and only
// recomputed when T or P differ. They are kept apart from PZDATA and stored
// into it on every call, so an entry someone changed in PZDATA between two
// calls is set again exactly as a fresh set-up would set it.
struct SetupMemo {
  TpKey state;
  int count;
  std::array<TableEntry, kNumSetupEntries> entries;
};
constinit thread_local SetupMemo setup_memo{};

// Appends an entry to the memo; the bound is the exact count above.
void record(Table table, int position, double value) {
  SetupMemo& memo = setup_memo;
  if (memo.count < kNumSetupEntries) memo.entries[memo.count++] = {table, position, value};
}

// Records a like-sign entry and its mirror.
void set_theta(int i, int j, double value) {
  record(Table::kTheta, theta_index(i, j), value);
  record(Table::kTheta, theta_index(j, i), value);
}

// Records a triple entry for both orders of its first two slots.
void set_psi(int i, int j, int k, double value) {
  record(Table::kPsi, psi_index(i, j, k), value);
  record(Table::kPsi, psi_index(j, i, k), value);
}

void set_capar(int k, int c, int a, double value) {
  record(Table::kCapar, capar_index(k, c, a), value);
}

void set_lamda_ion(int i, int n, double value) {
  record(Table::kLamdaIon, lamda_ion_index(i, n), value);
}

void set_lamda_nn(int n, int n2, double value) {
  record(Table::kLamdaNn, lamda_nn_index(n, n2), value);
}

double* table_data(Table table) {
  switch (table) {
    case Table::kCapar:
      return PZDATA.CAPAR.data();
    case Table::kTheta:
      return PZDATA.THETA_TAB.data();
    case Table::kPsi:
      return PZDATA.PSI_TAB.data();
    case Table::kLamdaIon:
      return PZDATA.LAMDA_ION.data();
    case Table::kLamdaNn:
      return PZDATA.LAMDA_NN.data();
  }
  return PZDATA.CAPAR.data();
}

// Evaluates every parameter of the model at T (K), P (bar) into the memo.
void evaluate_setup(double T, double P) {
  setup_memo.count = 0;
  set_capar(kParBeta0, kIonH, kIonCl, H_BETA0_HCL(T, P));
  set_capar(kParBeta1, kIonH, kIonCl, H_BETA1_HCL(T, P));
  set_capar(kParCphi, kIonH, kIonCl, H_C_HCL(T, P));
  set_capar(kParBeta0, kIonNa, kIonOH, P_BETA0_NAOH(T, P));
  set_capar(kParBeta1, kIonNa, kIonOH, P_BETA1_NAOH(T, P));
  set_capar(kParCphi, kIonNa, kIonOH, P_C_NAOH(T, P));
  set_capar(kParBeta0, kIonNa, kIonCl, P_BETA0_NACL(T, P));
  set_capar(kParBeta1, kIonNa, kIonCl, P_BETA1_NACL(T, P));
  set_capar(kParCphi, kIonNa, kIonCl, P_C_NACL(T, P));
  set_capar(kParBeta0, kIonNa, kIonHCO3, D7_BETA0_NAHCO3(T));
  set_capar(kParBeta1, kIonNa, kIonHCO3, D7_BETA1_NAHCO3(T, P));
  set_capar(kParBeta0, kIonNa, kIonCO3, D7_BETA0_NA2CO3(T, P));
  set_capar(kParBeta1, kIonNa, kIonCO3, D7_BETA1_NA2CO3(T));
  set_capar(kParCphi, kIonNa, kIonCO3, D7_C_NA2CO3(T, P));

  // Constant mixing parameters are single-precision literals: keep their f.
  set_theta(kIonH, kIonNa, CTHETA_H_NA(T));
  set_theta(kIonOH, kIonCl, CTHETA_OH_CL(T));
  set_theta(kIonOH, kIonCO3, 0.1f);
  set_theta(kIonCl, kIonHCO3, 0.0359f);
  set_theta(kIonCl, kIonCO3, -0.053f);
  set_theta(kIonHCO3, kIonCO3, -0.04f);
  set_psi(kIonH, kIonNa, kIonCl, CPSI_H_NA_CL(T));
  set_psi(kIonOH, kIonCl, kIonNa, CPSI_OH_CL_NA(T));
  set_psi(kIonOH, kIonCO3, kIonNa, -0.017f);
  set_psi(kIonCl, kIonHCO3, kIonNa, -0.0143f);
  set_psi(kIonCl, kIonCO3, kIonNa, 0.016f);
  set_psi(kIonHCO3, kIonCO3, kIonNa, 0.002f);

  set_lamda_nn(kNeutCO2, kNeutCO2, CLAMDA_CO2_CO2(T, P));
  set_lamda_ion(kIonNa, kNeutCO2, CLAMDA_CO2_NACL(T, P));
  // The CO2-NaHCO3 parameter is held in single precision before the CO2-Na+
  // part is taken off.
  const float lamda_co2_nahco3 = static_cast<float>(CLAMDA_CO2_NAHCO3(T, P));
  const double lamda_co2_hco3 = lamda_co2_nahco3 - CLAMDA_CO2_NACL(T, P);
  set_lamda_ion(kIonHCO3, kNeutCO2, lamda_co2_hco3);
  set_lamda_ion(kIonCO3, kNeutCO2, 2.0 * lamda_co2_hco3);

  // Calcium parameters; literals with f are single precision, the others
  // double.
  const double T2 = T * T;
  const double ln_t = std::log(T);
  const double ln_p = std::log(P);
  set_capar(kParBeta0, kIonCa, kIonOH, 415.172956 / T + 0.000264073944 * T - 1.58105653);
  set_capar(kParBeta1, kIonCa, kIonOH, -0.2303);
  set_theta(kIonH, kIonCa, 0.0968627332);
  set_capar(kParBeta0, kIonCa, kIonCl,
            -94.1895832 - 0.0404750026 * T + 1.51488122e-05 * T2 + 2345.50368 / T +
                17.09123 * ln_t - 0.922885841 / (T - 263.0) - 1.39082 / (680.0 - T));
  set_capar(kParBeta1, kIonCa, kIonCl, 3.4787 - 0.015417 * T + 3.1791e-05 * T2);
  set_capar(kParCphi, kIonCa, kIonCl,
            32.6893481 + 0.0162582998 * T - 7.54729427e-06 * T2 - 743.005497 / T -
                6.0394576 * ln_t + 0.167495317 / (T - 263.0) + 13.0474876 / (680.0 - T));
  set_psi(kIonH, kIonCa, kIonCl,
          19.8167378 / T + 0.00010808488 * T - 0.208407649 + 0.017166292 * ln_t);
  set_psi(kIonOH, kIonCl, kIonCa, 98.1979279 / T + 0.00151968273 * T - 0.820291449);
  set_lamda_ion(kIonCa, kNeutCO2,
                0.008479439 * T - 6.8137317f - 6.716511f / (T - 210.0) + 517.21408 / (P + 100.0) +
                    0.001169219 * T * ln_p + (P - 75.0) * 0.0010811 * 0.001744 * T * ln_p);
  set_lamda_ion(kIonCaHCO3, kNeutCO2,
                1.3230021f - 0.001169756 * T - 10.5650328 / (T - 210.0) - 103.85163 / (P + 100.0) -
                    9.67235e-05 * T * ln_p - (P - 75.0) * 0.0010811 * 2.15e-05 * T * ln_p);
}

}  // namespace

void PHRQPITZ(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT,
              double& AW) {
  const double T = TP_STATE.T;
  const double P = TP_STATE.P;
  SetupMemo& memo = setup_memo;
  if (memo.state.update(T, P)) evaluate_setup(T, P);
  for (int e = 0; e < memo.count; ++e) {
    const TableEntry& entry = memo.entries[e];
    table_data(entry.table)[entry.position] = entry.value;
  }

  PITZER(MION, MNEUT, LNGION, LNGNEUT, AW);
}

}  // namespace brine
