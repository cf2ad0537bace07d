// The Pitzer record and the pair functions of the ionic strength.
#include "thermo/PITZER_C.h"

#include <cmath>

#include "thermo/PITZER_C_internal.h"
#include "thermo/elementary.h"

namespace brine {

constinit thread_local TpState TP_STATE{};
// Each thread has its own zero-initialised record, so the slot pair, IONSTR and A_phi must be set
// on the calling thread before a pair function runs.
constinit thread_local PzData PZDATA{};

namespace {

using pitzer_detail::charge;

enum class BForm { kOsmotic, kValue, kDerivative };

// B^phi, B or B' of the cation-anion pair (IPAIR, JPAIR): the one routine
// behind BMXPHI, B_MX and BPRIME_MX.
double b_mx(BForm form) {
  // The cation must be in IPAIR: capar subtracts the first anion slot, 21, from its last
  // subscript, so a swapped pair would index a wrong position.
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
    pitzer_detail::exp_g_gprime(PzData::ALPHA1_22 * sqrt_i, e1, g1, gp1);
    pitzer_detail::exp_g_gprime(PzData::ALPHA2_22 * sqrt_i, e2, g2, gp2);
    if (form == BForm::kOsmotic) return beta0 + beta1 * e1 + beta2 * e2;
    if (form == BForm::kValue) return beta0 + beta1 * g1 + beta2 * g2;
    return (beta1 * gp1 + beta2 * gp2) / I;
  }
  pitzer_detail::exp_g_gprime(PzData::ALPHA * sqrt_i, e1, g1, gp1);
  if (form == BForm::kOsmotic) return beta0 + beta1 * e1;
  if (form == BForm::kValue) return beta0 + beta1 * g1;
  return beta1 * gp1 / I;
}

double jay(double x, bool prime) {
  PzData& pz = PZDATA;
  const elem::PowBase xb = elem::pow_base(x);
  // The sums go into the thread's record before the series is read from it, so each call
  // overwrites those of the previous one.
  pitzer_detail::bdk(pz, xb);
  return pitzer_detail::jay_of_sums(pz, xb, prime);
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
  // With equal charges the three arguments coincide and J - J/2 - J/2 cancels, so the series need
  // not be evaluated.
  if (std::abs(zi - zj) <= 1e-40) return;
  // Like signs keep x positive. For Na+ and Ca++, xij, xii and xjj are 2, 1 and 4 times xcon.
  const double xij = xcon * zi * zj;
  const double xii = xcon * zi * zi;
  const double xjj = xcon * zj * zj;
  etheta_value =
      (zi * zj / (4.0 * I)) * (jay(xij, false) - jay(xii, false) / 2.0 - jay(xjj, false) / 2.0);
  if (!with_prime) return;
  // Product rule at fixed A_phi: x grows as sqrt(I), so dJ/dI = (x dJ/dx)/(2I), which turns 1/(4I)
  // into 1/(8I^2). The 1/I prefactor contributes -E-theta/I.
  etheta_prime =
      (zi * zj / (8.0 * (I * I))) * (jay(xij, true) - jay(xii, true) / 2.0 - jay(xjj, true) / 2.0) -
      etheta_value / I;
}

}  // namespace

bool TWOTWO() {
  const double zz = charge(PZDATA.IPAIR) * charge(PZDATA.JPAIR);
  // Charges 2 and -2 give |4 - 4| = 0, true; 2 and -1 give |2 - 4| = 2, false.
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
  // The charge product is negative here, hence the inner abs. The divisor is 2 for Na+ with Cl-
  // and 4 for Ca++ with CO3--.
  return capar(kParCphi, c, a) / (2.0 * std::sqrt(std::abs(charge(c) * charge(a))));
}

void BDK(double x) {
  pitzer_detail::bdk(PZDATA, elem::pow_base(x));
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

}  // namespace brine
