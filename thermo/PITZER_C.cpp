#include "thermo/PITZER_C.h"

#include <cmath>
#include <cstdint>

#include "thermo/PITZER_C_params.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/bits.h"
#include "thermo/thread_record.h"

namespace brine {

constinit thread_local TpState TP_STATE{};
constinit thread_local PzData PZDATA{};

namespace {

// Molality of water, mol/kg.
constexpr double kWaterMolality = 55.50837;
// Largest molality of a composition whose +0.0-parameter terms are left out:
// a product of three such molalities and a factor of 6 stays finite.
constexpr double kPlainMolality = 1e100;

// True when a term of parameter p may be left out of a plain composition.
inline bool zero_term(bool plain, double p) {
  return plain && bits_of(p) == 0;
}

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

// exp(-x) and the Debye-Hueckel integral functions g(x) and g'(x), x > 0.
void exp_g_gprime(double x, double& e, double& gx, double& gpx) {
  e = std::exp(-x);
  gx = 2.0 * (1.0 - (1.0 + x) * e) / (x * x);
  gpx = -2.0 * (1.0 - (1.0 + x + x * x / 2.0) * e) / (x * x);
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
  double e1, g1, gp1;
  if (TWOTWO()) {
    const double beta2 = capar(kParBeta2, c, a);
    double e2, g2, gp2;
    exp_g_gprime(PzData::ALPHA1_22 * sqrt_i, e1, g1, gp1);
    exp_g_gprime(PzData::ALPHA2_22 * sqrt_i, e2, g2, gp2);
    if (form == BForm::kOsmotic) return beta0 + beta1 * e1 + beta2 * e2;
    if (form == BForm::kValue) return beta0 + beta1 * g1 + beta2 * g2;
    return (beta1 * gp1 + beta2 * gp2) / I;
  }
  exp_g_gprime(PzData::ALPHA * sqrt_i, e1, g1, gp1);
  if (form == BForm::kOsmotic) return beta0 + beta1 * e1;
  if (form == BForm::kValue) return beta0 + beta1 * g1;
  return beta1 * gp1 / I;
}

// BDK into the Clenshaw sums of the record pz.
void bdk(PzData& pz, double x) {
  int L = 1;
  double z = 0.0;
  if (x <= 1.0) {
    z = 4.0 * std::pow(x, 0.2) - 2.0;
  } else {
    L = 2;
    z = 40.0 * std::pow(x, -0.1) / 9.0 - 22.0 / 9.0;
  }
  auto& b = pz.CHEB_B;
  auto& d = pz.CHEB_D;
  b[kChebSums - 1] = 0.0;
  b[kChebSums - 2] = 0.0;
  d[kChebSums - 1] = 0.0;
  d[kChebSums - 2] = 0.0;
  // The recurrence with b[k + 1], b[k + 2], d[k + 1] and d[k + 2] at hand.
  const double* coef = &PzData::CHEB_A[cheb_a_index(0, L)];
  double b1 = 0.0, b2 = 0.0, d1 = 0.0, d2 = 0.0;
#pragma GCC unroll 21
  for (int k = kChebTerms - 1; k >= 0; --k) {
    const double bk = z * b1 - b2 + coef[k];
    const double dk = b1 + z * d1 - d2;
    b[k] = bk;
    d[k] = dk;
    b2 = b1;
    b1 = bk;
    d2 = d1;
    d1 = dk;
  }
}

// J(x), or x dJ/dx when `prime`, from the Clenshaw sums of the record pz: the
// one routine behind JAY and JAY_PRIME.
double jay_of_sums(const PzData& pz, double x, bool prime) {
  const auto& b = pz.CHEB_B;
  const auto& d = pz.CHEB_D;
  if (!prime) return x / 4.0 - 1.0 + (b[0] - b[2]) / 2.0;
  const double dz = x <= 1.0 ? 0.8 * std::pow(x, -0.8) : -4.0 * std::pow(x, -1.1) / 9.0;
  return x * (0.25 + dz * (d[0] - d[2]) / 2.0);
}

double jay(double x, bool prime) {
  PzData& pz = PZDATA;
  bdk(pz, x);
  return jay_of_sums(pz, x, prime);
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

void set_pair(PzData& pz, int i, int j) {
  pz.IPAIR = i;
  pz.JPAIR = j;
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
  bdk(PZDATA, x);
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

namespace {

// Values that depend on the ionic strength and A_phi only, taken once per
// evaluation of the Pitzer equations instead of once per pair. Each is
// computed by the same expression as the pair function it stands for, so
// every result keeps its bits. It also holds this thread's Pitzer record,
// taken once per evaluation.
struct PassValues {
  explicit PassValues(PzData& record) : pz(record) {}

  PzData& pz;
  double I;
  double sqrt_i;
  double xcon;  // 6 A_phi sqrt(I), the argument scale of the J integral

  // exp(-x), g(x) and g'(x) at x = 2 sqrt(I) (pairs that are not 2-2) and at
  // x1 = 1.4 sqrt(I), x2 = 12 sqrt(I) (2-2 pairs; the model has one).
  double e1, g1, gp1;
  double e_x1, g_x1, gp_x1, e_x2, g_x2, gp_x2;

  // J(x) and x dJ/dx by the bit pattern of x. One evaluation needs three
  // distinct arguments.
  static constexpr int kJSlots = 4;
  int j_count = 0;
  int j_latest = -1;  // slot whose sums PZDATA.CHEB_B and CHEB_D hold
  std::uint64_t j_key[kJSlots];
  double j_value[kJSlots];
  double j_prime[kJSlots];

  // E-theta and E-theta' by the ordered charges of the pair: zi, zj in
  // {-2, -1, 1, 2} make the index 5 (zi + 2) + (zj + 2) below 25.
  bool have_etheta[25] = {};
  double etheta_value[25];
  double etheta_prime[25];
  // Whether an E-theta of unequal charges has been asked for, and the charge
  // of the second ion of the last such pair: J of the last call of a pass is
  // at xcon zj zj.
  bool any_jay = false;
  double last_zj = 0.0;
};

void set_ionic_strength(PassValues& v, double I, double aphi) {
  v.I = I;
  v.sqrt_i = std::sqrt(I);
  v.xcon = 6.0 * aphi * v.sqrt_i;
  exp_g_gprime(PzData::ALPHA * v.sqrt_i, v.e1, v.g1, v.gp1);
  exp_g_gprime(PzData::ALPHA1_22 * v.sqrt_i, v.e_x1, v.g_x1, v.gp_x1);
  exp_g_gprime(PzData::ALPHA2_22 * v.sqrt_i, v.e_x2, v.g_x2, v.gp_x2);
}

bool two_two(int c, int a) {
  const double zz = charge(c) * charge(a);
  return std::abs(std::abs(zz) - 4.0) < 1.0;
}

// B, B' and B^phi of the cation-anion pair (c, a), as b_mx gives them.
struct PairB {
  double value, prime, osmotic;
};
inline PairB pair_b(PassValues& v, int c, int a) {
  const double beta0 = capar(v.pz, kParBeta0, c, a);
  const double beta1 = capar(v.pz, kParBeta1, c, a);
  if (two_two(c, a)) {
    const double beta2 = capar(v.pz, kParBeta2, c, a);
    return {beta0 + beta1 * v.g_x1 + beta2 * v.g_x2, (beta1 * v.gp_x1 + beta2 * v.gp_x2) / v.I,
            beta0 + beta1 * v.e_x1 + beta2 * v.e_x2};
  }
  return {beta0 + beta1 * v.g1, beta1 * v.gp1 / v.I, beta0 + beta1 * v.e1};
}

inline double c_mx(PzData& pz, int c, int a) {
  return capar(pz, kParCphi, c, a) / (2.0 * std::sqrt(std::abs(charge(c) * charge(a))));
}

// Slot of J at x in the pass memo, evaluated there on first use.
int jay_slot(PassValues& v, double x) {
  const auto key = bits_of(x);
  for (int s = 0; s < v.j_count; ++s) {
    if (v.j_key[s] == key) return s;
  }
  const int s = v.j_count < PassValues::kJSlots ? v.j_count++ : PassValues::kJSlots - 1;
  v.j_key[s] = key;
  bdk(v.pz, x);
  v.j_value[s] = jay_of_sums(v.pz, x, false);
  v.j_prime[s] = jay_of_sums(v.pz, x, true);
  v.j_latest = s;
  return s;
}

// E-theta and E-theta' of a like-sign pair of unequal charges zi, zj, as
// etheta gives them, into slot k of the pass memo.
[[gnu::noinline]] void etheta_pass(PassValues& v, double zi, double zj, int k) {
  const double I = v.I;
  const double xij = v.xcon * zi * zj;
  const double xii = v.xcon * zi * zi;
  const double xjj = v.xcon * zj * zj;
  const int sij = jay_slot(v, xij);
  const int sii = jay_slot(v, xii);
  const int sjj = jay_slot(v, xjj);
  const double ev =
      (zi * zj / (4.0 * I)) * (v.j_value[sij] - v.j_value[sii] / 2.0 - v.j_value[sjj] / 2.0);
  v.etheta_value[k] = ev;
  v.etheta_prime[k] = (zi * zj / (8.0 * (I * I))) *
                          (v.j_prime[sij] - v.j_prime[sii] / 2.0 - v.j_prime[sjj] / 2.0) -
                      ev / I;
  v.have_etheta[k] = true;
}

// Charge of each ion slot as an index 0..4 (charge + 2) where the charge is
// -2, -1, 1 or 2, the charges the pass memo keys; -1 for any other charge.
constexpr std::array<int, kNumIonSlots> kChargeKey = [] {
  std::array<int, kNumIonSlots> key{};
  for (int i = 0; i < kNumIonSlots; ++i) {
    const double z = PzData::ZION[i];
    key[i] = z == -2.0 ? 0 : z == -1.0 ? 1 : z == 1.0 ? 3 : z == 2.0 ? 4 : -1;
  }
  return key;
}();

// The osmotic coefficient and the water activity from the sum S of the
// osmotic terms and the sum of all molalities.
void store_osmotic(PzData& pz, double S, double sum_m, double& AW) {
  const double phi = 1.0 + 2.0 * S / sum_m;
  pz.OSMCOEF = phi;
  AW = std::exp(-sum_m * phi / kWaterMolality);
}

// The end of the laid-out form: the Clenshaw sums left in PZDATA are those of
// the last J argument in the order of pitzer_equations (usually the last one
// evaluated already), then the osmotic coefficient and the water activity.
void finish_pass(PzData& pz, const PassValues& v, double S, double sum_m, double& AW) {
  if (v.any_jay) {
    const double x = v.xcon * v.last_zj * v.last_zj;
    if (v.j_latest < 0 || v.j_key[v.j_latest] != bits_of(x)) bdk(pz, x);
  }
  store_osmotic(pz, S, sum_m, AW);
}

// The Pitzer equations for any slot counts, step by step with the pair
// functions, every term taken: the reference the laid-out form below keeps
// bit for bit.
void pitzer_equations(int ncat, int nanlast, int nneut, const double* MION, const double* MNEUT,
                      double* LNGION, double* LNGNEUT, double& AW) {
  PzData& pz = thread_record(PZDATA);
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
      set_pair(pz, c, a);
      F += m(c) * m(a) * BPRIME_MX();
    }
  }
  for (int c = 1; c <= ncat - 1; ++c) {
    for (int c2 = c + 1; c2 <= ncat; ++c2) {
      if (!present(c) || !present(c2)) continue;
      set_pair(pz, c, c2);
      F += m(c) * m(c2) * ETHETA_PRIME();
    }
  }
  for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
    for (int a2 = a + 1; a2 <= nanlast; ++a2) {
      if (!present(a) || !present(a2)) continue;
      set_pair(pz, a, a2);
      F += m(a) * m(a2) * ETHETA_PRIME();
    }
  }

  double CS = 0.0;
  for (int c = 1; c <= ncat; ++c) {
    if (!present(c)) continue;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(pz, c, a);
      CS += m(c) * m(a) * CMX();
    }
  }

  // Cations, present or not.
  for (int M = 1; M <= ncat; ++M) {
    const double zm = charge(M);
    double lng = zm * zm * F + std::abs(zm) * CS;
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(pz, M, a);
      lng += m(a) * (2.0 * B_MX() + zs * CMX());
    }
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      set_pair(pz, M, c);
      lng += 2.0 * m(c) * PHI();
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) lng += m(c) * m(a) * psi(pz, M, c, a);
      }
    }
    for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
      for (int a2 = a + 1; a2 <= nanlast; ++a2) {
        if (present(a) && present(a2)) lng += m(a) * m(a2) * psi(pz, a, a2, M);
      }
    }
    for (int n = 1; n <= nneut; ++n) lng += 2.0 * m_neut(n) * lamda_ion(pz, M, n);
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      for (int n = 1; n <= nneut; ++n) lng += 6.0 * m(a) * m_neut(n) * zeta(pz, M, a, n);
    }
    LNGION[M - 1] = lng;
  }

  // Anions, present or not.
  for (int X = kFirstAnionSlot; X <= nanlast; ++X) {
    const double zx = charge(X);
    double lng = zx * zx * F + std::abs(zx) * CS;
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      set_pair(pz, c, X);
      lng += m(c) * (2.0 * B_MX() + zs * CMX());
    }
    for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
      if (!present(a)) continue;
      set_pair(pz, a, X);
      lng += 2.0 * m(a) * PHI();
      for (int c = 1; c <= ncat; ++c) {
        if (present(c)) lng += m(c) * m(a) * psi(pz, X, a, c);
      }
    }
    for (int c = 1; c <= ncat - 1; ++c) {
      for (int c2 = c + 1; c2 <= ncat; ++c2) {
        if (present(c) && present(c2)) lng += m(c) * m(c2) * psi(pz, c, c2, X);
      }
    }
    for (int n = 1; n <= nneut; ++n) lng += 2.0 * m_neut(n) * lamda_ion(pz, X, n);
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int n = 1; n <= nneut; ++n) lng += 6.0 * m_neut(n) * m(c) * zeta(pz, c, X, n);
    }
    LNGION[X - 1] = lng;
  }

  // Neutral species.
  for (int n = 1; n <= nneut; ++n) {
    double lng = 0.0;
    for (int n2 = 1; n2 <= nneut; ++n2) lng += 2.0 * m_neut(n2) * lamda_nn(pz, n2, n);
    for (int i = 1; i <= nanlast; ++i) {
      if (present(i)) lng += 2.0 * m(i) * lamda_ion(pz, i, n);
    }
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) lng += m(c) * m(a) * zeta(pz, c, a, n);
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
      set_pair(pz, c, a);
      S += m(c) * m(a) * (BMXPHI() + zs * CMX());
    }
  }
  for (int c = 1; c <= ncat - 1; ++c) {
    for (int c2 = c + 1; c2 <= ncat; ++c2) {
      if (!present(c) || !present(c2)) continue;
      set_pair(pz, c, c2);
      double mix = PHI_PHI();
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) mix += m(a) * psi(pz, c, c2, a);
      }
      S += m(c) * m(c2) * mix;
    }
  }
  for (int a = kFirstAnionSlot; a <= nanlast - 1; ++a) {
    for (int a2 = a + 1; a2 <= nanlast; ++a2) {
      if (!present(a) || !present(a2)) continue;
      set_pair(pz, a, a2);
      double mix = PHI_PHI();
      for (int c = 1; c <= ncat; ++c) {
        if (present(c)) mix += m(c) * psi(pz, a, a2, c);
      }
      S += m(a) * m(a2) * mix;
    }
  }
  for (int n = 1; n <= nneut; ++n) {
    for (int i = 1; i <= nanlast; ++i) {
      if (present(i)) S += m_neut(n) * m(i) * lamda_ion(pz, i, n);
    }
  }
  for (int n = 1; n <= nneut; ++n) {
    for (int c = 1; c <= ncat; ++c) {
      if (!present(c)) continue;
      for (int a = kFirstAnionSlot; a <= nanlast; ++a) {
        if (present(a)) S += m_neut(n) * m(c) * m(a) * zeta(pz, c, a, n);
      }
    }
  }

  store_osmotic(pz, S, sum_m, AW);
}

// E-theta and E-theta' of a like-sign pair (i, j) whose charges the pass memo
// keys, as ETHETA_PRIME gives them, without noting the call in the pass memo
// (the caller notes the last call of its sums itself).
// A pair of anions takes the entry of the cations of the opposite charges:
// its J arguments xcon zi zj are those bits too, and so is zi zj, so every
// operation of its E-theta gives the same bits.
inline void keyed_etheta(PassValues& v, int i, int j, double& value, double& prime) {
  int ki = kChargeKey[i - 1];
  int kj = kChargeKey[j - 1];
  if (ki == kj) {
    value = 0.0;
    prime = 0.0;
    return;
  }
  double zi = charge(i);
  double zj = charge(j);
  if (zi < 0.0) {
    ki = 4 - ki;
    kj = 4 - kj;
    zi = -zi;
    zj = -zj;
  }
  const int k = 5 * ki + kj;
  if (!v.have_etheta[k]) etheta_pass(v, zi, zj, k);
  value = v.etheta_value[k];
  prime = v.etheta_prime[k];
}

// The four cation slots and the four anion slots of the speciation model.
constexpr int kModelIons = 4;
static_assert(kModelNcat == kModelIons && kModelNanlast == kFirstAnionSlot + kModelIons - 1);

// Every model charge is one the pass memo keys.
static_assert([] {
  for (int l = 0; l < kModelIons; ++l) {
    if (kChargeKey[l] < 0 || kChargeKey[kFirstAnionSlot - 1 + l] < 0) return false;
  }
  return true;
}());

// Two doubles operated on element by element: each operation is that of
// double arithmetic on each element (the compiler may take one vector
// instruction for both).
typedef double DoublePair __attribute__((vector_size(2 * sizeof(double))));

// Four lanes of doubles, as two pairs.
struct Lanes {
  DoublePair lo, hi;

  static Lanes of(double a, double b, double c, double d) {
    return {DoublePair{a, b}, DoublePair{c, d}};
  }
  static Lanes all(double x) { return of(x, x, x, x); }
  static Lanes load(const double* p) { return of(p[0], p[1], p[2], p[3]); }
  void store(double* p) const {
    p[0] = lo[0];
    p[1] = lo[1];
    p[2] = hi[0];
    p[3] = hi[1];
  }
};
inline Lanes operator+(const Lanes& x, const Lanes& y) {
  return {x.lo + y.lo, x.hi + y.hi};
}
inline Lanes operator*(const Lanes& x, const Lanes& y) {
  return {x.lo * y.lo, x.hi * y.hi};
}

// The Pitzer equations at the slot counts of the speciation model where no ion
// slot between its cations and its anions (5..20) is present: the operations
// of pitzer_equations, each sum in its order, with the ln gamma sums of the four
// cations (and of the four anions) taken side by side, term by term. IONPRES
// is set by the caller.
void pitzer_model(PzData& pz, const double* MION, const double* MNEUT, double* LNGION,
                  double* LNGNEUT, double& AW) {
  constexpr int L = kModelIons;
  constexpr int A0 = kFirstAnionSlot;
  const double b = PzData::BDH;

  pz.APHI_VALUE = aphi_at(TP_STATE.T, TP_STATE.P);
  const double aphi = pz.APHI_VALUE;

  // Molalities, presence and charges of the cations (slot 1 + l) and anions
  // (slot 21 + l).
  double mc[L], ma[L];
  bool pc[L], pa[L];
  for (int l = 0; l < L; ++l) {
    mc[l] = MION[l];
    ma[l] = MION[A0 - 1 + l];
    pc[l] = pz.IONPRES[l];
    pa[l] = pz.IONPRES[A0 - 1 + l];
  }
  const double mn[kModelNneut] = {MNEUT[0], MNEUT[1]};
  constexpr double zc[L] = {PzData::ZION[0], PzData::ZION[1], PzData::ZION[2], PzData::ZION[3]};
  constexpr double za[L] = {PzData::ZION[A0 - 1], PzData::ZION[A0], PzData::ZION[A0 + 1],
                            PzData::ZION[A0 + 2]};

  double s2 = 0.0;
  double zs = 0.0;
  double sum_m = 0.0;
  for (int l = 0; l < L; ++l) {
    if (!pc[l]) continue;
    s2 += mc[l] * zc[l] * zc[l];
    zs += mc[l] * std::abs(zc[l]);
    sum_m += mc[l];
  }
  for (int l = 0; l < L; ++l) {
    if (!pa[l]) continue;
    s2 += ma[l] * za[l] * za[l];
    zs += ma[l] * std::abs(za[l]);
    sum_m += ma[l];
  }
  for (int n = 0; n < kModelNneut; ++n) sum_m += mn[n];

  const double I = s2 / 2.0;
  pz.IONSTR = I;
  const double sqrt_i = std::sqrt(I);
  PassValues v(pz);
  set_ionic_strength(v, I, aphi);

  // Pair functions of cation c and anion a: B, B', B^phi and C by [c][a], B
  // and C also by [a][c]. This loop and those of the E-theta and Phi tables
  // are laid out in full, so that the charges of each pair (and with them the
  // form of its functions and its place in the pass memo) are constants.
  double pb[L][L], pbp[L][L], pbphi[L][L], pcc[L][L], pb_t[L][L], pc_t[L][L];
#pragma GCC unroll 4
  for (int c = 0; c < L; ++c) {
#pragma GCC unroll 4
    for (int a = 0; a < L; ++a) {
      const PairB pair = pair_b(v, 1 + c, A0 + a);
      pb[c][a] = pair.value;
      pbp[c][a] = pair.prime;
      pbphi[c][a] = pair.osmotic;
      pcc[c][a] = c_mx(pz, 1 + c, A0 + a);
      pb_t[a][c] = pb[c][a];
      pc_t[a][c] = pcc[c][a];
    }
  }

  // Most lambda and zeta entries of the model are +0.0. Where every present
  // ion molality and every neutral molality is a number in [+0, 1e100] (no
  // -0.0, no NaN), the term of such an entry is exactly +0.0 and is left out
  // of the osmotic sum. In round-to-nearest a sum is -0.0 only if all its
  // terms are -0.0, so leaving out +0.0 terms can change a sum only from +0.0
  // to -0.0; one +0.0 added at the end of a sum that left any out restores
  // that bit.
  bool plain = true;
  for (int l = 0; l < L; ++l) {
    if (pc[l] && !(mc[l] <= kPlainMolality)) plain = false;
  }
  for (int l = 0; l < L; ++l) {
    if (pa[l] && !(ma[l] <= kPlainMolality)) plain = false;
  }
  for (int n = 0; n < kModelNneut; ++n) {
    if (!(mn[n] >= 0.0 && mn[n] <= kPlainMolality) || std::signbit(mn[n])) plain = false;
  }
  // Every zeta term of a plain composition is +0.0 where every zeta entry of
  // the model slots is; the zeta terms come last in each of their sums, which
  // then take a single +0.0 for them.
  std::uint64_t zeta_bits = 0;
  for (int n = 0; n < kModelNneut; ++n) {
    for (int a = 0; a < L; ++a) {
      for (int c = 0; c < L; ++c) zeta_bits |= bits_of(zeta(pz, 1 + c, A0 + a, 1 + n));
    }
  }
  const bool zeta_zero = plain && zeta_bits == 0;
  bool any_cation = false;
  bool any_anion = false;
  for (int l = 0; l < L; ++l) {
    any_cation = any_cation || pc[l];
    any_anion = any_anion || pa[l];
  }

  // E-theta and E-theta' of the like-sign pairs, cations (i, j) and anions
  // (21 + i, 21 + j) by [i][j], where any ion is present (else none is used,
  // and no J is evaluated).
  bool any_ion = false;
  for (int l = 0; l < L; ++l) any_ion = any_ion || pc[l] || pa[l];
  double ev_c[L][L], ep_c[L][L], ev_a[L][L], ep_a[L][L];
  if (any_ion) {
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) {
#pragma GCC unroll 4
      for (int j = 0; j < L; ++j) {
        keyed_etheta(v, 1 + i, 1 + j, ev_c[i][j], ep_c[i][j]);
        keyed_etheta(v, A0 + i, A0 + j, ev_a[i][j], ep_a[i][j]);
      }
    }
  }

  // Debye-Hueckel function F with its B' and E-theta' terms.
  double F = -aphi * (sqrt_i / (1.0 + b * sqrt_i) + (2.0 / b) * std::log(1.0 + b * sqrt_i));
  for (int c = 0; c < L; ++c) {
    if (!pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!pa[a]) continue;
      F += mc[c] * ma[a] * pbp[c][a];
    }
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) {
      if (!pc[c] || !pc[c2]) continue;
      F += mc[c] * mc[c2] * ep_c[c][c2];
    }
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2) {
      if (!pa[a] || !pa[a2]) continue;
      F += ma[a] * ma[a2] * ep_a[a][a2];
    }
  }

  double CS = 0.0;
  for (int c = 0; c < L; ++c) {
    if (!pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!pa[a]) continue;
      CS += mc[c] * ma[a] * pcc[c][a];
    }
  }

  // Phi of the like-sign pairs: cations (M, c) by [c][M], anions (a, X) by
  // [a][X].
  double phi_ct[L][L], phi_a[L][L];
  if (any_ion) {
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) {
#pragma GCC unroll 4
      for (int j = 0; j < L; ++j) {
        phi_ct[j][i] = theta(pz, 1 + i, 1 + j) + ev_c[i][j];
        phi_a[i][j] = theta(pz, A0 + i, A0 + j) + ev_a[i][j];
      }
    }
  }

  // Cations, present or not: lane l is the cation of slot 1 + l.
  {
    Lanes lng = Lanes::of(
        zc[0] * zc[0] * F + std::abs(zc[0]) * CS, zc[1] * zc[1] * F + std::abs(zc[1]) * CS,
        zc[2] * zc[2] * F + std::abs(zc[2]) * CS, zc[3] * zc[3] * F + std::abs(zc[3]) * CS);
    const Lanes two = Lanes::all(2.0);
    const Lanes zs_lanes = Lanes::all(zs);
    for (int a = 0; a < L; ++a) {
      if (!pa[a]) continue;
      lng =
          lng + Lanes::all(ma[a]) * (two * Lanes::load(pb_t[a]) + zs_lanes * Lanes::load(pc_t[a]));
    }
    for (int c = 0; c < L; ++c) {
      if (!pc[c]) continue;
      lng = lng + Lanes::all(2.0 * mc[c]) * Lanes::load(phi_ct[c]);
      for (int a = 0; a < L; ++a) {
        if (!pa[a]) continue;
        lng =
            lng + Lanes::all(mc[c] * ma[a]) * Lanes::load(&pz.PSI_TAB[psi_index(1, 1 + c, A0 + a)]);
      }
    }
    for (int a = 0; a < L - 1; ++a) {
      for (int a2 = a + 1; a2 < L; ++a2) {
        if (!pa[a] || !pa[a2]) continue;
        lng = lng + Lanes::all(ma[a] * ma[a2]) *
                        Lanes::of(psi(pz, A0 + a, A0 + a2, 1), psi(pz, A0 + a, A0 + a2, 2),
                                  psi(pz, A0 + a, A0 + a2, 3), psi(pz, A0 + a, A0 + a2, 4));
      }
    }
    for (int n = 0; n < kModelNneut; ++n) {
      lng = lng + Lanes::all(2.0 * mn[n]) * Lanes::load(&pz.LAMDA_ION[lamda_ion_index(1, 1 + n)]);
    }
    if (zeta_zero) {
      if (any_anion) lng = lng + Lanes::all(0.0);
    } else {
      for (int a = 0; a < L; ++a) {
        if (!pa[a]) continue;
        for (int n = 0; n < kModelNneut; ++n) {
          lng = lng + Lanes::all(6.0 * ma[a] * mn[n]) *
                          Lanes::load(&pz.ZETA_TAB[zeta_index(1, A0 + a, 1 + n)]);
        }
      }
    }
    lng.store(LNGION);
  }

  // Anions, present or not: lane l is the anion of slot 21 + l.
  {
    Lanes lng = Lanes::of(
        za[0] * za[0] * F + std::abs(za[0]) * CS, za[1] * za[1] * F + std::abs(za[1]) * CS,
        za[2] * za[2] * F + std::abs(za[2]) * CS, za[3] * za[3] * F + std::abs(za[3]) * CS);
    const Lanes two = Lanes::all(2.0);
    const Lanes zs_lanes = Lanes::all(zs);
    for (int c = 0; c < L; ++c) {
      if (!pc[c]) continue;
      lng = lng + Lanes::all(mc[c]) * (two * Lanes::load(pb[c]) + zs_lanes * Lanes::load(pcc[c]));
    }
    for (int a = 0; a < L; ++a) {
      if (!pa[a]) continue;
      lng = lng + Lanes::all(2.0 * ma[a]) * Lanes::load(phi_a[a]);
      for (int c = 0; c < L; ++c) {
        if (!pc[c]) continue;
        lng = lng +
              Lanes::all(mc[c] * ma[a]) * Lanes::load(&pz.PSI_TAB[psi_index(A0, A0 + a, 1 + c)]);
      }
    }
    for (int c = 0; c < L - 1; ++c) {
      for (int c2 = c + 1; c2 < L; ++c2) {
        if (!pc[c] || !pc[c2]) continue;
        lng = lng + Lanes::all(mc[c] * mc[c2]) *
                        Lanes::of(psi(pz, 1 + c, 1 + c2, A0), psi(pz, 1 + c, 1 + c2, A0 + 1),
                                  psi(pz, 1 + c, 1 + c2, A0 + 2), psi(pz, 1 + c, 1 + c2, A0 + 3));
      }
    }
    for (int n = 0; n < kModelNneut; ++n) {
      lng = lng + Lanes::all(2.0 * mn[n]) * Lanes::load(&pz.LAMDA_ION[lamda_ion_index(A0, 1 + n)]);
    }
    if (zeta_zero) {
      if (any_cation) lng = lng + Lanes::all(0.0);
    } else {
      for (int c = 0; c < L; ++c) {
        if (!pc[c]) continue;
        for (int n = 0; n < kModelNneut; ++n) {
          lng = lng + Lanes::all(6.0 * mn[n] * mc[c]) *
                          Lanes::of(zeta(pz, 1 + c, A0, 1 + n), zeta(pz, 1 + c, A0 + 1, 1 + n),
                                    zeta(pz, 1 + c, A0 + 2, 1 + n), zeta(pz, 1 + c, A0 + 3, 1 + n));
        }
      }
    }
    lng.store(LNGION + A0 - 1);
  }

  // Neutral species, side by side: element n is the neutral of slot 1 + n.
  {
    static_assert(kModelNneut == 2);
    const auto pair_of = [](double x) { return DoublePair{x, x}; };
    DoublePair lng = {0.0, 0.0};
    for (int n2 = 0; n2 < kModelNneut; ++n2) {
      lng = lng +
            pair_of(2.0 * mn[n2]) * DoublePair{lamda_nn(pz, 1 + n2, 1), lamda_nn(pz, 1 + n2, 2)};
    }
    const auto ion_term = [&](bool present, double m, int slot) {
      if (!present) return;
      lng = lng + pair_of(2.0 * m) * DoublePair{lamda_ion(pz, slot, 1), lamda_ion(pz, slot, 2)};
    };
    for (int l = 0; l < L; ++l) ion_term(pc[l], mc[l], 1 + l);
    for (int l = 0; l < L; ++l) ion_term(pa[l], ma[l], A0 + l);
    if (zeta_zero) {
      if (any_cation && any_anion) lng = lng + pair_of(0.0);
    } else {
      for (int c = 0; c < L; ++c) {
        if (!pc[c]) continue;
        for (int a = 0; a < L; ++a) {
          if (!pa[a]) continue;
          lng = lng + pair_of(mc[c] * ma[a]) *
                          DoublePair{zeta(pz, 1 + c, A0 + a, 1), zeta(pz, 1 + c, A0 + a, 2)};
        }
      }
    }
    LNGNEUT[0] = lng[0];
    LNGNEUT[1] = lng[1];
  }

  // Osmotic sum.
  double S = -aphi * std::pow(I, 1.5) / (1.0 + b * sqrt_i);
  bool s_skipped = false;
  for (int c = 0; c < L; ++c) {
    if (!pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!pa[a]) continue;
      S += mc[c] * ma[a] * (pbphi[c][a] + zs * pcc[c][a]);
    }
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) {
      if (!pc[c] || !pc[c2]) continue;
      double mix = theta(pz, 1 + c, 1 + c2) + ev_c[c][c2] + I * ep_c[c][c2];
      for (int a = 0; a < L; ++a) {
        if (pa[a]) mix += ma[a] * psi(pz, 1 + c, 1 + c2, A0 + a);
      }
      S += mc[c] * mc[c2] * mix;
    }
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2) {
      if (!pa[a] || !pa[a2]) continue;
      double mix = theta(pz, A0 + a, A0 + a2) + ev_a[a][a2] + I * ep_a[a][a2];
      for (int c = 0; c < L; ++c) {
        if (pc[c]) mix += mc[c] * psi(pz, A0 + a, A0 + a2, 1 + c);
      }
      S += ma[a] * ma[a2] * mix;
    }
  }
  for (int n = 0; n < kModelNneut; ++n) {
    const auto ion_term = [&](bool present, double m, int slot) {
      if (!present) return;
      const double p = lamda_ion(pz, slot, 1 + n);
      if (zero_term(plain, p)) {
        s_skipped = true;
      } else {
        S += mn[n] * m * p;
      }
    };
    for (int l = 0; l < L; ++l) ion_term(pc[l], mc[l], 1 + l);
    for (int l = 0; l < L; ++l) ion_term(pa[l], ma[l], A0 + l);
  }
  if (zeta_zero) {
    if (any_cation && any_anion) s_skipped = true;
  } else {
    for (int n = 0; n < kModelNneut; ++n) {
      for (int c = 0; c < L; ++c) {
        if (!pc[c]) continue;
        for (int a = 0; a < L; ++a) {
          if (!pa[a]) continue;
          const double p = zeta(pz, 1 + c, A0 + a, 1 + n);
          if (zero_term(plain, p)) {
            s_skipped = true;
          } else {
            S += mn[n] * mc[c] * ma[a] * p;
          }
        }
      }
    }
  }
  if (s_skipped) S += 0.0;

  // The pair and the E-theta of unequal charges that pitzer_equations takes
  // last, in the order of its blocks: its function F (whose pairs the osmotic
  // sum takes again), the cations, the anions and the osmotic sum. Each block
  // takes a pair where any ion is present, so the pair is that of the anion
  // block or the osmotic sum.
  int last_c = -1, prev_c = -1, last_a = -1, prev_a = -1;
  for (int l = 0; l < L; ++l) {
    if (pc[l]) {
      prev_c = last_c;
      last_c = l;
    }
    if (pa[l]) {
      prev_a = last_a;
      last_a = l;
    }
  }
  if (prev_a >= 0) {
    set_pair(pz, A0 + prev_a, A0 + last_a);
  } else if (prev_c >= 0) {
    set_pair(pz, 1 + prev_c, 1 + last_c);
  } else if (last_c >= 0 && last_a >= 0) {
    set_pair(pz, 1 + last_c, A0 + last_a);
  } else if (last_a >= 0) {
    set_pair(pz, A0 + last_a, A0 + L - 1);
  } else if (last_c >= 0) {
    set_pair(pz, 1 + last_c, A0 + L - 1);
  }
  const auto note = [&v](bool taken, int ki, int kj, double zj) {
    if (taken && ki != kj) {
      v.any_jay = true;
      v.last_zj = zj;
    }
  };
  for (int M = 0; M < L; ++M) {
    for (int c = 0; c < L; ++c) note(pc[c], kChargeKey[M], kChargeKey[c], zc[c]);
  }
  for (int X = 0; X < L; ++X) {
    for (int a = 0; a < L; ++a) note(pa[a], kChargeKey[A0 - 1 + a], kChargeKey[A0 - 1 + X], za[X]);
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) note(pc[c] && pc[c2], kChargeKey[c], kChargeKey[c2], zc[c2]);
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2)
      note(pa[a] && pa[a2], kChargeKey[A0 - 1 + a], kChargeKey[A0 - 1 + a2], za[a2]);
  }

  finish_pass(pz, v, S, sum_m, AW);
}

}  // namespace

void PITZER(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT, double& AW) {
  PzData& pz = thread_record(PZDATA);
  if (pz.NCAT == kModelNcat && pz.NANLAST == kModelNanlast && pz.NNEUT == kModelNneut) {
    // Where no slot between the model's cations and anions is present, the
    // laid-out form of the model's slots.
    bool between = false;
    for (int i = 0; i < kModelNcat; ++i) pz.IONPRES[i] = MION[i] > kPresenceThreshold;
    for (int i = kModelNcat; i < kFirstAnionSlot - 1; ++i) {
      const bool present = MION[i] > kPresenceThreshold;
      pz.IONPRES[i] = present;
      between = between | present;
    }
    for (int i = kFirstAnionSlot - 1; i < kModelNanlast; ++i)
      pz.IONPRES[i] = MION[i] > kPresenceThreshold;
    if (!between) return pitzer_model(pz, MION, MNEUT, LNGION, LNGNEUT, AW);
  }
  pitzer_equations(pz.NCAT, pz.NANLAST, pz.NNEUT, MION, MNEUT, LNGION, LNGNEUT, AW);
}

namespace {

// The parameter tables the set-up fills.
enum class Table { kCapar, kTheta, kPsi, kLamdaIon, kLamdaNn };

// One entry the set-up writes: its table, its storage position, its value,
// and where it lives in this thread's PZDATA (the memo is per thread too).
struct TableEntry {
  Table table;
  int position;
  double value;
  double* target;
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
  if (memo.count < kNumSetupEntries) memo.entries[memo.count++] = {table, position, value, nullptr};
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
  SetupMemo& memo = thread_record(setup_memo);
  if (memo.state.update(T, P)) {
    evaluate_setup(T, P);
    for (int e = 0; e < memo.count; ++e) {
      TableEntry& entry = memo.entries[e];
      entry.target = table_data(entry.table) + entry.position;
    }
  }
  if (memo.count == kNumSetupEntries) {
    // The full set, in a loop of fixed length that the compiler lays out.
#pragma GCC unroll 64
    for (int e = 0; e < kNumSetupEntries; ++e) *memo.entries[e].target = memo.entries[e].value;
  } else {
    for (int e = 0; e < memo.count; ++e) *memo.entries[e].target = memo.entries[e].value;
  }

  PITZER(MION, MNEUT, LNGION, LNGNEUT, AW);
}

}  // namespace brine
