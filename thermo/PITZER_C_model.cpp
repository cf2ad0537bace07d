// The laid-out form of the Pitzer equations for the slot counts of the
// speciation model: the operations of the general form, each sum in its
// order, with the values that depend on the ionic strength only taken once per
// evaluation and the ln gamma sums of the four cations (and of the four
// anions) taken side by side, term by term.
#include <array>
#include <cmath>
#include <cstdint>

#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_internal.h"
#include "thermo/bits.h"
#include "thermo/elementary.h"

namespace brine::pitzer_detail {

namespace {

// Largest molality of a composition whose +0.0-parameter terms are left out:
// a product of three such molalities and a factor of 6 stays finite.
constexpr double kPlainMolality = 1e100;

// True when a term of parameter p may be left out of a plain composition.
inline bool zero_term(bool plain, double p) {
  return plain && bits_of(p) == 0;
}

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
  const elem::PowBase xb = elem::pow_base(x);
  bdk(v.pz, xb);
  v.j_value[s] = jay_of_sums(v.pz, xb, false);
  v.j_prime[s] = jay_of_sums(v.pz, xb, true);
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
  v.etheta_prime[k] =
      (zi * zj / (8.0 * (I * I))) * (v.j_prime[sij] - v.j_prime[sii] / 2.0 - v.j_prime[sjj] / 2.0) -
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

// The end of the laid-out form: the Clenshaw sums left in PZDATA are those of
// the last J argument in the order of pitzer_equations (usually the last one
// evaluated already), then the osmotic coefficient and the water activity.
void finish_pass(PzData& pz, const PassValues& v, double S, double sum_m, double& AW) {
  if (v.any_jay) {
    const double x = v.xcon * v.last_zj * v.last_zj;
    if (v.j_latest < 0 || v.j_key[v.j_latest] != bits_of(x)) bdk(pz, elem::pow_base(x));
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

// The model's ions by lane: lane l is the cation of slot 1 + l and the anion of
// slot 21 + l.
constexpr int L = kModelIons;
constexpr int A0 = kFirstAnionSlot;
constexpr double zc[L] = {PzData::ZION[0], PzData::ZION[1], PzData::ZION[2], PzData::ZION[3]};
constexpr double za[L] = {PzData::ZION[A0 - 1], PzData::ZION[A0], PzData::ZION[A0 + 1],
                          PzData::ZION[A0 + 2]};

// The composition of one evaluation: molalities and presence of the cations
// and anions by lane, the neutral molalities, and the sums over them.
struct Composition {
  double mc[L], ma[L];
  bool pc[L], pa[L];
  double mn[kModelNneut];
  double zs;     // sum of m |z| over the ions present
  double sum_m;  // sum of all molalities
  double I;
  double sqrt_i;
  bool any_cation;
  bool any_anion;
};

// Which +0.0 terms a sum may leave out (see plain_terms).
struct ZeroTerms {
  bool plain;      // every +0.0 lambda or zeta term may be left out
  bool zeta_zero;  // every zeta term is +0.0: the sums take one +0.0 for them
};

// The pair functions of the cation-anion pairs and the mixing terms of the
// like-sign pairs, by lane: B, B', B^phi and C of cation c and anion a by
// [c][a], B and C also by [a][c]; E-theta and E-theta' of the cations (i, j)
// and of the anions (21 + i, 21 + j) by [i][j]; Phi of the cations (M, c) by
// [c][M] and of the anions (a, X) by [a][X]. The tables are twelve arrays of
// pitzer_model and this record refers to them: each array on its own the
// compiler holds in registers once the loops are laid out, one record of all
// twelve it keeps in memory (over a hundred instructions more per evaluation).
using LaneTable = double[L][L];
struct PairTerms {
  LaneTable &pb, &pbp, &pbphi, &pcc, &pb_t, &pc_t;
  LaneTable &ev_c, &ep_c, &ev_a, &ep_a;
  LaneTable &phi_ct, &phi_a;
};

// The molalities, presence flags and ionic strength of the model's slots; the
// ionic strength goes into the record too.
[[gnu::always_inline]] inline Composition composition(PzData& pz, const double* MION,
                                                      const double* MNEUT) {
  Composition s;
  for (int l = 0; l < L; ++l) {
    s.mc[l] = MION[l];
    s.ma[l] = MION[A0 - 1 + l];
    s.pc[l] = pz.IONPRES[l];
    s.pa[l] = pz.IONPRES[A0 - 1 + l];
  }
  s.mn[0] = MNEUT[0];
  s.mn[1] = MNEUT[1];
  static_assert(kModelNneut == 2);

  double s2 = 0.0;
  double zs = 0.0;
  double sum_m = 0.0;
  for (int l = 0; l < L; ++l) {
    if (!s.pc[l]) continue;
    s2 += s.mc[l] * zc[l] * zc[l];
    zs += s.mc[l] * std::abs(zc[l]);
    sum_m += s.mc[l];
  }
  for (int l = 0; l < L; ++l) {
    if (!s.pa[l]) continue;
    s2 += s.ma[l] * za[l] * za[l];
    zs += s.ma[l] * std::abs(za[l]);
    sum_m += s.ma[l];
  }
  for (int n = 0; n < kModelNneut; ++n) sum_m += s.mn[n];
  s.zs = zs;
  s.sum_m = sum_m;

  s.I = s2 / 2.0;
  pz.IONSTR = s.I;
  s.sqrt_i = std::sqrt(s.I);
  s.any_cation = false;
  s.any_anion = false;
  for (int l = 0; l < L; ++l) {
    s.any_cation = s.any_cation || s.pc[l];
    s.any_anion = s.any_anion || s.pa[l];
  }
  return s;
}

// B, B', B^phi and C of every cation-anion pair. This loop and those of the
// E-theta and Phi tables are laid out in full, so that the charges of each
// pair (and with them the form of its functions and its place in the pass
// memo) are constants.
[[gnu::always_inline]] inline void cation_anion_terms(PassValues& v, PairTerms& t) {
#pragma GCC unroll 4
  for (int c = 0; c < L; ++c) {
#pragma GCC unroll 4
    for (int a = 0; a < L; ++a) {
      const PairB pair = pair_b(v, 1 + c, A0 + a);
      t.pb[c][a] = pair.value;
      t.pbp[c][a] = pair.prime;
      t.pbphi[c][a] = pair.osmotic;
      t.pcc[c][a] = c_mx(v.pz, 1 + c, A0 + a);
      t.pb_t[a][c] = t.pb[c][a];
      t.pc_t[a][c] = t.pcc[c][a];
    }
  }
}

// Most lambda and zeta entries of the model are +0.0. Where every present ion
// molality and every neutral molality is a number in [+0, 1e100] (no -0.0, no
// NaN), the term of such an entry is exactly +0.0 and is left out of the
// osmotic sum. In round-to-nearest a sum is -0.0 only if all its terms are
// -0.0, so leaving out +0.0 terms can change a sum only from +0.0 to -0.0; one
// +0.0 added at the end of a sum that left any out restores that bit.
// Every zeta term of a plain composition is +0.0 where every zeta entry of the
// model slots is; the zeta terms come last in each of their sums, which then
// take a single +0.0 for them.
[[gnu::always_inline]] inline ZeroTerms plain_terms(PzData& pz, const Composition& s) {
  bool plain = true;
  for (int l = 0; l < L; ++l) {
    if (s.pc[l] && !(s.mc[l] <= kPlainMolality)) plain = false;
  }
  for (int l = 0; l < L; ++l) {
    if (s.pa[l] && !(s.ma[l] <= kPlainMolality)) plain = false;
  }
  for (int n = 0; n < kModelNneut; ++n) {
    if (!(s.mn[n] >= 0.0 && s.mn[n] <= kPlainMolality) || std::signbit(s.mn[n])) plain = false;
  }
  std::uint64_t zeta_bits = 0;
  for (int n = 0; n < kModelNneut; ++n) {
    for (int a = 0; a < L; ++a) {
      for (int c = 0; c < L; ++c) zeta_bits |= bits_of(zeta(pz, 1 + c, A0 + a, 1 + n));
    }
  }
  return {plain, plain && zeta_bits == 0};
}

// E-theta and E-theta' of the like-sign pairs.
[[gnu::always_inline]] inline void etheta_terms(PassValues& v, PairTerms& t) {
#pragma GCC unroll 4
  for (int i = 0; i < L; ++i) {
#pragma GCC unroll 4
    for (int j = 0; j < L; ++j) {
      keyed_etheta(v, 1 + i, 1 + j, t.ev_c[i][j], t.ep_c[i][j]);
      keyed_etheta(v, A0 + i, A0 + j, t.ev_a[i][j], t.ep_a[i][j]);
    }
  }
}

// Phi of the like-sign pairs.
[[gnu::always_inline]] inline void phi_terms(PzData& pz, PairTerms& t) {
#pragma GCC unroll 4
  for (int i = 0; i < L; ++i) {
#pragma GCC unroll 4
    for (int j = 0; j < L; ++j) {
      t.phi_ct[j][i] = theta(pz, 1 + i, 1 + j) + t.ev_c[i][j];
      t.phi_a[i][j] = theta(pz, A0 + i, A0 + j) + t.ev_a[i][j];
    }
  }
}

// Debye-Hueckel function F with its B' and E-theta' terms.
[[gnu::always_inline]] inline double debye_hueckel_f(const Composition& s, const PairTerms& t,
                                                     double aphi) {
  const double b = PzData::BDH;
  double F = -aphi * (s.sqrt_i / (1.0 + b * s.sqrt_i) + (2.0 / b) * elem::log(1.0 + b * s.sqrt_i));
  for (int c = 0; c < L; ++c) {
    if (!s.pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!s.pa[a]) continue;
      F += s.mc[c] * s.ma[a] * t.pbp[c][a];
    }
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) {
      if (!s.pc[c] || !s.pc[c2]) continue;
      F += s.mc[c] * s.mc[c2] * t.ep_c[c][c2];
    }
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2) {
      if (!s.pa[a] || !s.pa[a2]) continue;
      F += s.ma[a] * s.ma[a2] * t.ep_a[a][a2];
    }
  }
  return F;
}

// The sum of m_c m_a C_ca over the cation-anion pairs present.
[[gnu::always_inline]] inline double cmx_sum(const Composition& s, const PairTerms& t) {
  double CS = 0.0;
  for (int c = 0; c < L; ++c) {
    if (!s.pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!s.pa[a]) continue;
      CS += s.mc[c] * s.ma[a] * t.pcc[c][a];
    }
  }
  return CS;
}

// ln gamma of the cations, present or not: lane l is the cation of slot 1 + l.
[[gnu::always_inline]] inline void cation_lng(PzData& pz, const Composition& s, const PairTerms& t,
                                              ZeroTerms zero, double F, double CS, double* LNGION) {
  Lanes lng =
      Lanes::of(zc[0] * zc[0] * F + std::abs(zc[0]) * CS, zc[1] * zc[1] * F + std::abs(zc[1]) * CS,
                zc[2] * zc[2] * F + std::abs(zc[2]) * CS, zc[3] * zc[3] * F + std::abs(zc[3]) * CS);
  const Lanes two = Lanes::all(2.0);
  const Lanes zs_lanes = Lanes::all(s.zs);
  for (int a = 0; a < L; ++a) {
    if (!s.pa[a]) continue;
    lng = lng +
          Lanes::all(s.ma[a]) * (two * Lanes::load(t.pb_t[a]) + zs_lanes * Lanes::load(t.pc_t[a]));
  }
  for (int c = 0; c < L; ++c) {
    if (!s.pc[c]) continue;
    lng = lng + Lanes::all(2.0 * s.mc[c]) * Lanes::load(t.phi_ct[c]);
    for (int a = 0; a < L; ++a) {
      if (!s.pa[a]) continue;
      lng = lng +
            Lanes::all(s.mc[c] * s.ma[a]) * Lanes::load(&pz.PSI_TAB[psi_index(1, 1 + c, A0 + a)]);
    }
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2) {
      if (!s.pa[a] || !s.pa[a2]) continue;
      lng = lng + Lanes::all(s.ma[a] * s.ma[a2]) *
                      Lanes::of(psi(pz, A0 + a, A0 + a2, 1), psi(pz, A0 + a, A0 + a2, 2),
                                psi(pz, A0 + a, A0 + a2, 3), psi(pz, A0 + a, A0 + a2, 4));
    }
  }
  for (int n = 0; n < kModelNneut; ++n) {
    lng = lng + Lanes::all(2.0 * s.mn[n]) * Lanes::load(&pz.LAMDA_ION[lamda_ion_index(1, 1 + n)]);
  }
  if (zero.zeta_zero) {
    if (s.any_anion) lng = lng + Lanes::all(0.0);
  } else {
    for (int a = 0; a < L; ++a) {
      if (!s.pa[a]) continue;
      for (int n = 0; n < kModelNneut; ++n) {
        lng = lng + Lanes::all(6.0 * s.ma[a] * s.mn[n]) *
                        Lanes::load(&pz.ZETA_TAB[zeta_index(1, A0 + a, 1 + n)]);
      }
    }
  }
  lng.store(LNGION);
}

// ln gamma of the anions, present or not: lane l is the anion of slot 21 + l.
[[gnu::always_inline]] inline void anion_lng(PzData& pz, const Composition& s, const PairTerms& t,
                                             ZeroTerms zero, double F, double CS, double* LNGION) {
  Lanes lng =
      Lanes::of(za[0] * za[0] * F + std::abs(za[0]) * CS, za[1] * za[1] * F + std::abs(za[1]) * CS,
                za[2] * za[2] * F + std::abs(za[2]) * CS, za[3] * za[3] * F + std::abs(za[3]) * CS);
  const Lanes two = Lanes::all(2.0);
  const Lanes zs_lanes = Lanes::all(s.zs);
  for (int c = 0; c < L; ++c) {
    if (!s.pc[c]) continue;
    lng =
        lng + Lanes::all(s.mc[c]) * (two * Lanes::load(t.pb[c]) + zs_lanes * Lanes::load(t.pcc[c]));
  }
  for (int a = 0; a < L; ++a) {
    if (!s.pa[a]) continue;
    lng = lng + Lanes::all(2.0 * s.ma[a]) * Lanes::load(t.phi_a[a]);
    for (int c = 0; c < L; ++c) {
      if (!s.pc[c]) continue;
      lng = lng +
            Lanes::all(s.mc[c] * s.ma[a]) * Lanes::load(&pz.PSI_TAB[psi_index(A0, A0 + a, 1 + c)]);
    }
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) {
      if (!s.pc[c] || !s.pc[c2]) continue;
      lng = lng + Lanes::all(s.mc[c] * s.mc[c2]) *
                      Lanes::of(psi(pz, 1 + c, 1 + c2, A0), psi(pz, 1 + c, 1 + c2, A0 + 1),
                                psi(pz, 1 + c, 1 + c2, A0 + 2), psi(pz, 1 + c, 1 + c2, A0 + 3));
    }
  }
  for (int n = 0; n < kModelNneut; ++n) {
    lng = lng + Lanes::all(2.0 * s.mn[n]) * Lanes::load(&pz.LAMDA_ION[lamda_ion_index(A0, 1 + n)]);
  }
  if (zero.zeta_zero) {
    if (s.any_cation) lng = lng + Lanes::all(0.0);
  } else {
    for (int c = 0; c < L; ++c) {
      if (!s.pc[c]) continue;
      for (int n = 0; n < kModelNneut; ++n) {
        lng = lng + Lanes::all(6.0 * s.mn[n] * s.mc[c]) *
                        Lanes::of(zeta(pz, 1 + c, A0, 1 + n), zeta(pz, 1 + c, A0 + 1, 1 + n),
                                  zeta(pz, 1 + c, A0 + 2, 1 + n), zeta(pz, 1 + c, A0 + 3, 1 + n));
      }
    }
  }
  lng.store(LNGION + A0 - 1);
}

// ln gamma of the neutral species, side by side: element n is the neutral of
// slot 1 + n.
[[gnu::always_inline]] inline void neutral_lng(PzData& pz, const Composition& s, ZeroTerms zero,
                                               double* LNGNEUT) {
  static_assert(kModelNneut == 2);
  const auto pair_of = [](double x) { return DoublePair{x, x}; };
  DoublePair lng = {0.0, 0.0};
  for (int n2 = 0; n2 < kModelNneut; ++n2) {
    lng = lng +
          pair_of(2.0 * s.mn[n2]) * DoublePair{lamda_nn(pz, 1 + n2, 1), lamda_nn(pz, 1 + n2, 2)};
  }
  const auto ion_term = [&](bool present, double m, int slot) {
    if (!present) return;
    lng = lng + pair_of(2.0 * m) * DoublePair{lamda_ion(pz, slot, 1), lamda_ion(pz, slot, 2)};
  };
  for (int l = 0; l < L; ++l) ion_term(s.pc[l], s.mc[l], 1 + l);
  for (int l = 0; l < L; ++l) ion_term(s.pa[l], s.ma[l], A0 + l);
  if (zero.zeta_zero) {
    if (s.any_cation && s.any_anion) lng = lng + pair_of(0.0);
  } else {
    for (int c = 0; c < L; ++c) {
      if (!s.pc[c]) continue;
      for (int a = 0; a < L; ++a) {
        if (!s.pa[a]) continue;
        lng = lng + pair_of(s.mc[c] * s.ma[a]) *
                        DoublePair{zeta(pz, 1 + c, A0 + a, 1), zeta(pz, 1 + c, A0 + a, 2)};
      }
    }
  }
  LNGNEUT[0] = lng[0];
  LNGNEUT[1] = lng[1];
}

// The lambda and zeta terms of the osmotic sum, added to S, the +0.0 terms
// left out where plain_terms allows it.
[[gnu::always_inline]] inline double osmotic_neutral_terms(PzData& pz, const Composition& s,
                                                           ZeroTerms zero, double S) {
  bool s_skipped = false;
  for (int n = 0; n < kModelNneut; ++n) {
    const auto ion_term = [&](bool present, double m, int slot) {
      if (!present) return;
      const double p = lamda_ion(pz, slot, 1 + n);
      if (zero_term(zero.plain, p)) {
        s_skipped = true;
      } else {
        S += s.mn[n] * m * p;
      }
    };
    for (int l = 0; l < L; ++l) ion_term(s.pc[l], s.mc[l], 1 + l);
    for (int l = 0; l < L; ++l) ion_term(s.pa[l], s.ma[l], A0 + l);
  }
  if (zero.zeta_zero) {
    if (s.any_cation && s.any_anion) s_skipped = true;
  } else {
    for (int n = 0; n < kModelNneut; ++n) {
      for (int c = 0; c < L; ++c) {
        if (!s.pc[c]) continue;
        for (int a = 0; a < L; ++a) {
          if (!s.pa[a]) continue;
          const double p = zeta(pz, 1 + c, A0 + a, 1 + n);
          if (zero_term(zero.plain, p)) {
            s_skipped = true;
          } else {
            S += s.mn[n] * s.mc[c] * s.ma[a] * p;
          }
        }
      }
    }
  }
  if (s_skipped) S += 0.0;
  return S;
}

// The osmotic sum: the Debye-Hueckel term, the cation-anion pairs, the
// like-sign pairs with their triples, then the lambda and zeta terms.
[[gnu::always_inline]] inline double osmotic_sum(PzData& pz, const Composition& s,
                                                 const PairTerms& t, ZeroTerms zero, double aphi) {
  const double b = PzData::BDH;
  const double I = s.I;
  double S = -aphi * elem::pow(I, 1.5) / (1.0 + b * s.sqrt_i);
  for (int c = 0; c < L; ++c) {
    if (!s.pc[c]) continue;
    for (int a = 0; a < L; ++a) {
      if (!s.pa[a]) continue;
      S += s.mc[c] * s.ma[a] * (t.pbphi[c][a] + s.zs * t.pcc[c][a]);
    }
  }
  for (int c = 0; c < L - 1; ++c) {
    for (int c2 = c + 1; c2 < L; ++c2) {
      if (!s.pc[c] || !s.pc[c2]) continue;
      double mix = theta(pz, 1 + c, 1 + c2) + t.ev_c[c][c2] + I * t.ep_c[c][c2];
      for (int a = 0; a < L; ++a) {
        if (s.pa[a]) mix += s.ma[a] * psi(pz, 1 + c, 1 + c2, A0 + a);
      }
      S += s.mc[c] * s.mc[c2] * mix;
    }
  }
  for (int a = 0; a < L - 1; ++a) {
    for (int a2 = a + 1; a2 < L; ++a2) {
      if (!s.pa[a] || !s.pa[a2]) continue;
      double mix = theta(pz, A0 + a, A0 + a2) + t.ev_a[a][a2] + I * t.ep_a[a][a2];
      for (int c = 0; c < L; ++c) {
        if (s.pc[c]) mix += s.mc[c] * psi(pz, A0 + a, A0 + a2, 1 + c);
      }
      S += s.ma[a] * s.ma[a2] * mix;
    }
  }
  return osmotic_neutral_terms(pz, s, zero, S);
}

// The pair and the E-theta of unequal charges that pitzer_equations takes
// last, in the order of its blocks: its function F (whose pairs the osmotic
// sum takes again), the cations, the anions and the osmotic sum. Each block
// takes a pair where any ion is present, so the pair is that of the anion
// block or the osmotic sum. The pair goes into the record, the E-theta into
// the pass memo.
[[gnu::always_inline]] inline void last_pair(PzData& pz, PassValues& v, const Composition& s) {
  int last_c = -1, prev_c = -1, last_a = -1, prev_a = -1;
  for (int l = 0; l < L; ++l) {
    if (s.pc[l]) {
      prev_c = last_c;
      last_c = l;
    }
    if (s.pa[l]) {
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
  const bool* pc = s.pc;
  const bool* pa = s.pa;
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
}

}  // namespace

void pitzer_model(PzData& pz, const double* MION, const double* MNEUT, double* LNGION,
                  double* LNGNEUT, double& AW) {
  pz.APHI_VALUE = aphi_at(TP_STATE.T, TP_STATE.P);
  const double aphi = pz.APHI_VALUE;
  const Composition s = composition(pz, MION, MNEUT);
  PassValues v(pz);
  set_ionic_strength(v, s.I, aphi);

  double pb[L][L], pbp[L][L], pbphi[L][L], pcc[L][L], pb_t[L][L], pc_t[L][L];
  double ev_c[L][L], ep_c[L][L], ev_a[L][L], ep_a[L][L];
  double phi_ct[L][L], phi_a[L][L];
  PairTerms t{pb, pbp, pbphi, pcc, pb_t, pc_t, ev_c, ep_c, ev_a, ep_a, phi_ct, phi_a};
  cation_anion_terms(v, t);
  const ZeroTerms zero = plain_terms(pz, s);
  // Where no ion is present no mixing term is used, and no J is evaluated.
  const bool any_ion = s.any_cation || s.any_anion;
  if (any_ion) etheta_terms(v, t);
  const double F = debye_hueckel_f(s, t, aphi);
  const double CS = cmx_sum(s, t);
  if (any_ion) phi_terms(pz, t);

  cation_lng(pz, s, t, zero, F, CS, LNGION);
  anion_lng(pz, s, t, zero, F, CS, LNGION);
  neutral_lng(pz, s, zero, LNGNEUT);
  const double S = osmotic_sum(pz, s, t, zero, aphi);

  last_pair(pz, v, s);
  finish_pass(pz, v, S, s.sum_m, AW);
}

}  // namespace brine::pitzer_detail
