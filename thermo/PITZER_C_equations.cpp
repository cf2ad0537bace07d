// The Pitzer equations: PITZER, which takes the laid-out form of
// PITZER_C_model.cpp where it applies, and the general form for any slot
// counts, term by term with the pair functions.
#include <cmath>

#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_internal.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/elementary.h"
#include "thermo/thread_record.h"

namespace brine {

namespace pitzer_detail {

namespace {

struct AphiMemo {
  TpKey state;
  double aphi;
};
constinit thread_local AphiMemo aphi_memo{};

}  // namespace

double aphi_at(double T, double P) {
  AphiMemo& memo = aphi_memo;
  if (memo.state.update(T, P)) memo.aphi = APHI(T, P);
  return memo.aphi;
}

namespace {

// One evaluation of the general form: the record, the slot counts, the
// molalities and the presence flags by 1-based slot, and the values of the
// evaluation that every step takes.
struct General {
  PzData& pz;
  int ncat;
  int nanlast;
  int nneut;
  const double* MION;
  const double* MNEUT;
  double aphi = 0.0;
  double I = 0.0;
  double sqrt_i = 0.0;
  double zs = 0.0;     // sum of m |z| over the ions present
  double sum_m = 0.0;  // sum of all molalities

  double m(int i) const { return MION[i - 1]; }
  double m_neut(int n) const { return MNEUT[n - 1]; }
  bool present(int i) const { return pz.IONPRES[i - 1]; }
};

// A_phi, the presence flags and the ionic strength into the record, with the
// sums of the molalities.
void ionic_strength(General& g) {
  PzData& pz = g.pz;
  pz.APHI_VALUE = aphi_at(TP_STATE.T, TP_STATE.P);
  g.aphi = pz.APHI_VALUE;

  for (int i = 1; i <= g.nanlast; ++i) pz.IONPRES[i - 1] = g.m(i) > kPresenceThreshold;

  double s2 = 0.0;
  double zs = 0.0;
  double sum_m = 0.0;
  for (int i = 1; i <= g.nanlast; ++i) {
    if (!g.present(i)) continue;
    s2 += g.m(i) * charge(i) * charge(i);
    zs += g.m(i) * std::abs(charge(i));
    sum_m += g.m(i);
  }
  for (int n = 1; n <= g.nneut; ++n) sum_m += g.m_neut(n);

  g.I = s2 / 2.0;
  pz.IONSTR = g.I;
  g.sqrt_i = std::sqrt(g.I);
  g.zs = zs;
  g.sum_m = sum_m;
}

// Adds m_c m_a term() of each cation-anion pair (c, a) present to sum, in the
// order of the slots, the pair set in the record before each term.
template <class Term>
void add_cation_anion_terms(General& g, double& sum, Term term) {
  for (int c = 1; c <= g.ncat; ++c) {
    if (!g.present(c)) continue;
    for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
      if (!g.present(a)) continue;
      set_pair(g.pz, c, a);
      sum += g.m(c) * g.m(a) * term();
    }
  }
}

// Adds m_i m_j term() of each pair i < j of slots first..last present to sum,
// in the order of the slots, the pair set in the record before each term.
template <class Term>
void add_like_sign_terms(General& g, int first, int last, double& sum, Term term) {
  for (int i = first; i <= last - 1; ++i) {
    for (int j = i + 1; j <= last; ++j) {
      if (!g.present(i) || !g.present(j)) continue;
      set_pair(g.pz, i, j);
      sum += g.m(i) * g.m(j) * term();
    }
  }
}

// Debye-Hueckel function F with its B' and E-theta' terms.
double debye_hueckel_f(General& g) {
  const double b = PzData::BDH;
  double F =
      -g.aphi * (g.sqrt_i / (1.0 + b * g.sqrt_i) + (2.0 / b) * elem::log(1.0 + b * g.sqrt_i));
  add_cation_anion_terms(g, F, BPRIME_MX);
  add_like_sign_terms(g, 1, g.ncat, F, ETHETA_PRIME);
  add_like_sign_terms(g, kFirstAnionSlot, g.nanlast, F, ETHETA_PRIME);
  return F;
}

// The sum of m_c m_a C_ca over the cation-anion pairs present.
double cmx_sum(General& g) {
  double CS = 0.0;
  add_cation_anion_terms(g, CS, CMX);
  return CS;
}

// ln gamma of the cations, present or not.
void cation_lng(General& g, double F, double CS, double* LNGION) {
  PzData& pz = g.pz;
  for (int M = 1; M <= g.ncat; ++M) {
    const double zm = charge(M);
    double lng = zm * zm * F + std::abs(zm) * CS;
    for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
      if (!g.present(a)) continue;
      set_pair(pz, M, a);
      lng += g.m(a) * (2.0 * B_MX() + g.zs * CMX());
    }
    for (int c = 1; c <= g.ncat; ++c) {
      if (!g.present(c)) continue;
      set_pair(pz, M, c);
      lng += 2.0 * g.m(c) * PHI();
      for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
        if (g.present(a)) lng += g.m(c) * g.m(a) * psi(pz, M, c, a);
      }
    }
    for (int a = kFirstAnionSlot; a <= g.nanlast - 1; ++a) {
      for (int a2 = a + 1; a2 <= g.nanlast; ++a2) {
        if (g.present(a) && g.present(a2)) lng += g.m(a) * g.m(a2) * psi(pz, a, a2, M);
      }
    }
    for (int n = 1; n <= g.nneut; ++n) lng += 2.0 * g.m_neut(n) * lamda_ion(pz, M, n);
    for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
      if (!g.present(a)) continue;
      for (int n = 1; n <= g.nneut; ++n) lng += 6.0 * g.m(a) * g.m_neut(n) * zeta(pz, M, a, n);
    }
    LNGION[M - 1] = lng;
  }
}

// ln gamma of the anions, present or not.
void anion_lng(General& g, double F, double CS, double* LNGION) {
  PzData& pz = g.pz;
  for (int X = kFirstAnionSlot; X <= g.nanlast; ++X) {
    const double zx = charge(X);
    double lng = zx * zx * F + std::abs(zx) * CS;
    for (int c = 1; c <= g.ncat; ++c) {
      if (!g.present(c)) continue;
      set_pair(pz, c, X);
      lng += g.m(c) * (2.0 * B_MX() + g.zs * CMX());
    }
    for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
      if (!g.present(a)) continue;
      set_pair(pz, a, X);
      lng += 2.0 * g.m(a) * PHI();
      for (int c = 1; c <= g.ncat; ++c) {
        if (g.present(c)) lng += g.m(c) * g.m(a) * psi(pz, X, a, c);
      }
    }
    for (int c = 1; c <= g.ncat - 1; ++c) {
      for (int c2 = c + 1; c2 <= g.ncat; ++c2) {
        if (g.present(c) && g.present(c2)) lng += g.m(c) * g.m(c2) * psi(pz, c, c2, X);
      }
    }
    for (int n = 1; n <= g.nneut; ++n) lng += 2.0 * g.m_neut(n) * lamda_ion(pz, X, n);
    for (int c = 1; c <= g.ncat; ++c) {
      if (!g.present(c)) continue;
      for (int n = 1; n <= g.nneut; ++n) lng += 6.0 * g.m_neut(n) * g.m(c) * zeta(pz, c, X, n);
    }
    LNGION[X - 1] = lng;
  }
}

// ln gamma of the neutral species.
void neutral_lng(General& g, double* LNGNEUT) {
  PzData& pz = g.pz;
  for (int n = 1; n <= g.nneut; ++n) {
    double lng = 0.0;
    for (int n2 = 1; n2 <= g.nneut; ++n2) lng += 2.0 * g.m_neut(n2) * lamda_nn(pz, n2, n);
    for (int i = 1; i <= g.nanlast; ++i) {
      if (g.present(i)) lng += 2.0 * g.m(i) * lamda_ion(pz, i, n);
    }
    for (int c = 1; c <= g.ncat; ++c) {
      if (!g.present(c)) continue;
      for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
        if (g.present(a)) lng += g.m(c) * g.m(a) * zeta(pz, c, a, n);
      }
    }
    LNGNEUT[n - 1] = lng;
  }
}

// The osmotic sum: the Debye-Hueckel term, the cation-anion pairs, the
// like-sign pairs with their triples, then the lambda and zeta terms.
double osmotic_sum(General& g) {
  PzData& pz = g.pz;
  const double b = PzData::BDH;
  double S = -g.aphi * elem::pow(g.I, 1.5) / (1.0 + b * g.sqrt_i);
  add_cation_anion_terms(g, S, [&g] { return BMXPHI() + g.zs * CMX(); });
  for (int c = 1; c <= g.ncat - 1; ++c) {
    for (int c2 = c + 1; c2 <= g.ncat; ++c2) {
      if (!g.present(c) || !g.present(c2)) continue;
      set_pair(pz, c, c2);
      double mix = PHI_PHI();
      for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
        if (g.present(a)) mix += g.m(a) * psi(pz, c, c2, a);
      }
      S += g.m(c) * g.m(c2) * mix;
    }
  }
  for (int a = kFirstAnionSlot; a <= g.nanlast - 1; ++a) {
    for (int a2 = a + 1; a2 <= g.nanlast; ++a2) {
      if (!g.present(a) || !g.present(a2)) continue;
      set_pair(pz, a, a2);
      double mix = PHI_PHI();
      for (int c = 1; c <= g.ncat; ++c) {
        if (g.present(c)) mix += g.m(c) * psi(pz, a, a2, c);
      }
      S += g.m(a) * g.m(a2) * mix;
    }
  }
  for (int n = 1; n <= g.nneut; ++n) {
    for (int i = 1; i <= g.nanlast; ++i) {
      if (g.present(i)) S += g.m_neut(n) * g.m(i) * lamda_ion(pz, i, n);
    }
  }
  for (int n = 1; n <= g.nneut; ++n) {
    for (int c = 1; c <= g.ncat; ++c) {
      if (!g.present(c)) continue;
      for (int a = kFirstAnionSlot; a <= g.nanlast; ++a) {
        if (g.present(a)) S += g.m_neut(n) * g.m(c) * g.m(a) * zeta(pz, c, a, n);
      }
    }
  }
  return S;
}

}  // namespace

void pitzer_equations(int ncat, int nanlast, int nneut, const double* MION, const double* MNEUT,
                      double* LNGION, double* LNGNEUT, double& AW) {
  General g{thread_record(PZDATA), ncat, nanlast, nneut, MION, MNEUT};
  ionic_strength(g);
  const double F = debye_hueckel_f(g);
  const double CS = cmx_sum(g);
  cation_lng(g, F, CS, LNGION);
  anion_lng(g, F, CS, LNGION);
  neutral_lng(g, LNGNEUT);
  const double S = osmotic_sum(g);
  store_osmotic(g.pz, S, g.sum_m, AW);
}

}  // namespace pitzer_detail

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
    if (!between) return pitzer_detail::pitzer_model(pz, MION, MNEUT, LNGION, LNGNEUT, AW);
  }
  pitzer_detail::pitzer_equations(pz.NCAT, pz.NANLAST, pz.NNEUT, MION, MNEUT, LNGION, LNGNEUT, AW);
}

}  // namespace brine
