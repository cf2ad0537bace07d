// What the sources of the Pitzer module share and the rest of the core does
// not use: the key of the values kept from one call to the next, the terms the
// pair functions and both forms of the equations take (charges, g and g', the
// Clenshaw sums of the J integral, A_phi, the osmotic coefficient and the
// water activity), and the two forms of the equations.
#pragma once

#include <cmath>
#include <cstdint>

#include "thermo/PITZER_C.h"
#include "thermo/bits.h"
#include "thermo/dual.h"
#include "thermo/elementary.h"

namespace brine::pitzer_detail {

// Molality of water, mol/kg.
inline constexpr double kWaterMolality = 55.50837;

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

inline double charge(int slot) {
  return PzData::ZION[slot - 1];
}

inline void set_pair(PzData& pz, int i, int j) {
  pz.IPAIR = i;
  pz.JPAIR = j;
}

// exp(-x) and the Debye-Hueckel integral functions g(x) and g'(x), x > 0,
// for doubles and duals.
template <class S>
inline void exp_g_gprime(const S& x, S& e, S& gx, S& gpx) {
  e = math::exp(-x);
  gx = 2.0 * (1.0 - (1.0 + x) * e) / (x * x);
  gpx = -2.0 * (1.0 - (1.0 + x + x * x / 2.0) * e) / (x * x);
}

// The Clenshaw sums b(0..22) and d(0..22) of the J series at x (BDK), for
// doubles or duals; the powers of x are taken of xb: for doubles x's
// elem::PowBase, which the powers of jay_from_sums share, for duals x itself.
template <class S, class Base, class Sums>
inline void clenshaw_sums(const S& x, const Base& xb, Sums& b, Sums& d) {
  int L = 1;
  S z = 0.0;
  if (x <= 1.0) {
    z = 4.0 * math::pow(xb, 0.2) - 2.0;
  } else {
    L = 2;
    z = 40.0 * math::pow(xb, -0.1) / 9.0 - 22.0 / 9.0;
  }
  b[kChebSums - 1] = 0.0;
  b[kChebSums - 2] = 0.0;
  d[kChebSums - 1] = 0.0;
  d[kChebSums - 2] = 0.0;
  // The recurrence with b[k + 1], b[k + 2], d[k + 1] and d[k + 2] at hand.
  const double* coef = &PzData::CHEB_A[cheb_a_index(0, L)];
  S b1 = 0.0, b2 = 0.0, d1 = 0.0, d2 = 0.0;
#pragma GCC unroll 21
  for (int k = kChebTerms - 1; k >= 0; --k) {
    const S bk = z * b1 - b2 + coef[k];
    const S dk = b1 + z * d1 - d2;
    b[k] = bk;
    d[k] = dk;
    b2 = b1;
    b1 = bk;
    d2 = d1;
    d1 = dk;
  }
}

// BDK into the Clenshaw sums of the record pz, at x = xb.x. The powers of x
// here and in jay_of_sums share the base xb.
inline void bdk(PzData& pz, const elem::PowBase& xb) {
  clenshaw_sums(xb.x, xb, pz.CHEB_B, pz.CHEB_D);
}

// J(x), or x dJ/dx when `prime`, from the Clenshaw sums b and d at x, the
// powers taken of xb as in clenshaw_sums.
template <class S, class Base, class Sums>
inline S jay_from_sums(const S& x, const Base& xb, const Sums& b, const Sums& d, bool prime) {
  if (!prime) return x / 4.0 - 1.0 + (b[0] - b[2]) / 2.0;
  const S dz = x <= 1.0 ? 0.8 * math::pow(xb, -0.8) : -4.0 * math::pow(xb, -1.1) / 9.0;
  return x * (0.25 + dz * (d[0] - d[2]) / 2.0);
}

// J(x), or x dJ/dx when `prime`, from the Clenshaw sums of the record pz: the
// one routine behind JAY and JAY_PRIME.
inline double jay_of_sums(const PzData& pz, const elem::PowBase& xb, bool prime) {
  return jay_from_sums(xb.x, xb, pz.CHEB_B, pz.CHEB_D, prime);
}

// A_phi at T (K), P (bar). It depends on T and P only, and one speciation call
// evaluates the Pitzer equations hundreds of times at one state: the last
// value is kept (per thread) with the state it belongs to and recomputed as
// soon as T or P differ.
double aphi_at(double T, double P);

// The osmotic coefficient into pz and the water activity from the sum S of
// the osmotic terms and the sum of all molalities.
inline void store_osmotic(PzData& pz, double S, double sum_m, double& AW) {
  const double phi = 1.0 + 2.0 * S / sum_m;
  pz.OSMCOEF = phi;
  AW = elem::exp(-sum_m * phi / kWaterMolality);
}

// The parameters of the speciation model's Pitzer slots with their
// derivatives in T and P, by lane: lane l is the cation of ion slot 1 + l or
// the anion of slot 21 + l, neutral n the neutral slot 1 + n. Entries the
// set-up does not fill are 0; the model has no beta(2) and no zeta.
struct ModelParameters {
  TPDual capar[kNumPairParams][4][4];  // [parameter][cation][anion]
  TPDual theta_c[4][4];                // cation pairs
  TPDual theta_a[4][4];                // anion pairs
  TPDual psi_c[4][4][4];               // [cation][cation][anion]
  TPDual psi_a[4][4][4];               // [anion][anion][cation]
  TPDual lamda_c[4][2];                // [cation][neutral]
  TPDual lamda_a[4][2];                // [anion][neutral]
  TPDual lamda_nn[2][2];
};
// The set-up's parameters at T (K) and P (bar), as PHRQPITZ computes them, the
// single-precision rounding of its CO2-NaHCO3 parameter taken as the identity.
void model_parameters(const TPDual& T, const TPDual& P, ModelParameters& params);

// The Pitzer equations for any slot counts, step by step with the pair
// functions, every term taken: the reference the laid-out form keeps bit for
// bit. Arguments as PITZER.
void pitzer_equations(int ncat, int nanlast, int nneut, const double* MION, const double* MNEUT,
                      double* LNGION, double* LNGNEUT, double& AW);

// The Pitzer equations at the slot counts of the speciation model where no ion
// slot between its cations and its anions (5..20) is present, laid out for
// those slots; IONPRES is set by the caller. Arguments as PITZER.
void pitzer_model(PzData& pz, const double* MION, const double* MNEUT, double* LNGION,
                  double* LNGNEUT, double& AW);

}  // namespace brine::pitzer_detail
