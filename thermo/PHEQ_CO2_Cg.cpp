#include "thermo/PHEQ_CO2_Cg.h"

#include <array>
#include <cmath>
#include <limits>

#include "thermo/PITZER_C_params.h"
#include "thermo/bits_memo.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// IAPWS-IF97 (revised release 2007), region 4, saturation-pressure equation,
// Table 34: n1 ... n10.
// clang-format off
constexpr auto kIf97SatN = std::to_array<double>({
     0.11670521452767e4,
    -0.72421316703206e6,
    -0.17073846940092e2,
     0.12020824702470e5,
    -0.32325550322333e7,
     0.14915108613530e2,
    -0.48232657361591e4,
     0.40511340542057e6,
    -0.23855557567849,
     0.65017534844798e3,
});
// clang-format on
static_assert(kIf97SatN.size() == 10);

constexpr double kMPaToBar = 10.0;

// Eleven-term coefficients c1-c11 of the standard chemical potential of
// dissolved CO2 over RT and of its interaction with Na+ (lambda) and Na+-Cl-
// (zeta). Single-precision literals keep their f.
// clang-format off
constexpr auto kMuCo2 = std::to_array<double>({
    28.94477f, -0.035458177f, -4770.671f, 1.0278277e-05f, 33.81261f, 0.0090403715f,
    -0.0011493403f, -0.30740574f, -0.090730146f, 0.0009327134f, 0});
constexpr auto kLambdaCo2Na = std::to_array<double>({
    -0.41137058f, 0.000607632f, 97.53477f, 0, 0, 0,
    0, -0.023762247f, 0.017065624f, 0, 1.4133583e-05f});
constexpr auto kZetaCo2NaCl = std::to_array<double>({
    0.00033638973f, -1.9829899e-05f, 0, 0, 0, 0,
    0, 0.0021222082f, -0.005248733f, 0, 0});
// clang-format on
static_assert(kMuCo2.size() == kCal11Terms && kLambdaCo2Na.size() == kCal11Terms &&
              kZetaCo2NaCl.size() == kCal11Terms);

// Every quantity below that depends on T and P only is asked for at the same
// state once per CO2 iteration of a speciation call: the last values are kept
// per thread by the bits of their arguments.
constinit thread_local BitsMemo<2, 1> psat_memo{};
constinit thread_local BitsMemo<2> lnphi_memo{};
constinit thread_local BitsMemo<2> co2_volume_memo{};
constinit thread_local BitsMemo<2> u_memo{};
constinit thread_local BitsMemo<2> lambda_memo{};
constinit thread_local BitsMemo<2> zeta_memo{};
constinit thread_local BitsMemo<2> gamma_c_memo{};

template <class S>
S saturation_pressure(const S& T) {
  const auto& n = kIf97SatN;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (value_of(T) == n[9]) return nan;
  const S theta = T + n[8] / (T - n[9]);
  const S a = n[0] * theta + theta * theta + n[1];
  const S b = n[2] * (theta * theta) + n[3] * theta + n[4];
  const S c = n[5] * (theta * theta) + n[6] * theta + n[7];
  const S discriminant = b * b - 4.0 * a * c;
  if (discriminant < 0.0) return nan;
  const S x = 2.0 * c / (-b + math::sqrt(discriminant));
  return kMPaToBar * (x * x * x * x);
}

// The volume root of pure CO2 at T (K) and P (Pa), kept per thread.
double co2_volume(double T, double P) {
  return co2_volume_memo.get(
      {T, P}, [&] { return virial_volume_root(EOS_CO2, T, P, kCo2Bracket).V; });
}

// (P - Psat)/exp(U - ln phi): the numerator and exponent of both solubility
// expressions, Psat held in single precision.
template <class S>
S unew_co2(const S& T, const S& P) {
  // Single-precision literals keep their f.
  const S A = 13.999521f - 0.013340507f * T - 558.9782f / T - 422577.3f / (T * T);
  const S t = T - 273.15f;
  const S V = 35.663f - 0.0596f * t + 0.0006308f * (t * t);
  // 83.14471f: gas constant in cm^3 bar/(mol K).
  return A + V * (P - saturation_pressure(T)) / (83.14471f * T);
}

}  // namespace

double CPSAT(double T) {
  return psat_memo.get({T}, [&] { return saturation_pressure(T); });
}

double EOS_CO2(double T, double P, double V) {
  return virial_residual(kCo2Eos, T, P, V);
}

TPDual CPSAT(const TPDual& T) {
  return saturation_pressure(T);
}

void PHI_CO2(double T, double P, double& LNPHI) {
  LNPHI = lnphi_memo.get({T, P}, [&] { return virial_ln_phi(kCo2Eos, T, P, co2_volume(T, P)); });
}

TPDual PHI_CO2(const TPDual& T, const TPDual& P) {
  return virial_ln_phi(kCo2Eos, T, P, virial_root_tp(kCo2Eos, T, P, co2_volume(T.v, P.v)));
}

void U_CO2(double T, double P, double& U) {
  U = u_memo.get({T, P}, [&] { return CAL11(T, P, kMuCo2.data()); });
}

void UNEW_CO2(double T, double P, double& A, double& V, double& U) {
  // Single-precision literals keep their f.
  A = 13.999521f - 0.013340507f * T - 558.9782f / T - 422577.3f / (T * T);
  const double t = T - 273.15f;
  V = 35.663f - 0.0596f * t + 0.0006308f * (t * t);
  // 83.14471f: gas constant in cm^3 bar/(mol K).
  U = A + V * (P - CPSAT(T)) / (83.14471f * T);
}

TPDual CKSCO2(const TPDual& T, const TPDual& P) {
  const TPDual U = unew_co2(T, P);
  const TPDual lnphi = PHI_CO2(T, P * kPaPerBar);
  return (P - math::single(CPSAT(T))) / math::exp(U - lnphi);
}

SolubilityTerms solubility_terms(const TPDual& T, const TPDual& P) {
  SolubilityTerms s;
  s.numerator = P - math::single(CPSAT(T));
  s.exponent = CAL11(T, P, kMuCo2.data()) - PHI_CO2(T, P * kPaPerBar);
  s.lambda = CAL11(T, P, kLambdaCo2Na.data());
  s.zeta = CAL11(T, P, kZetaCo2NaCl.data());
  return s;
}

void GAMMA_CO2(double T, double P, double M, double& G) {
  const double lambda = lambda_memo.get({T, P}, [&] { return CAL11(T, P, kLambdaCo2Na.data()); });
  G = 2 * M * lambda;
  const double zeta = zeta_memo.get({T, P}, [&] { return CAL11(T, P, kZetaCo2NaCl.data()); });
  G = M * M * zeta + G;
}

void GAMMA_CO2_C(double T, double P, double M, double& G) {
  // lambda(Ca++, CO2) and lambda(CaHCO3+, CO2) without their (P - 75) terms.
  // Literals with f are single precision, the others double.
  const double sum = gamma_c_memo.get({T, P}, [&] {
    const double lnP = elem::log(P);
    return 0.001169219 * T * lnP + (0.008479439 * T - 6.8137317f) - 6.716511f / (T - 210) +
           517.21408 / (P + 100) + 1.3230021f - 0.001169756 * T - 10.5650328 / (T - 210) -
           103.85163 / (P + 100) - 9.67235e-05 * T * lnP;
  });
  G = M * sum;
}

double CKSCO2(double T, double P, double PCO2) {
  double A = 0;
  double V = 0;
  double U = 0;
  UNEW_CO2(T, P, A, V, U);
  double lnphi = 0;
  PHI_CO2(T, P * kPaPerBar, lnphi);
  return PCO2 / elem::exp(U - lnphi);
}

double CKSCO2(double T, double P) {
  const float Psat = static_cast<float>(CPSAT(T));
  return CKSCO2(T, P, P - Psat);
}

void SOLU_CO2(double T, double P, double mNa, double mCa, double& S) {
  double U = 0;
  U_CO2(T, P, U);
  double lnphi = 0;
  PHI_CO2(T, P * kPaPerBar, lnphi);
  double G1 = 0;
  GAMMA_CO2(T, P, mNa, G1);
  double G2 = 0;
  GAMMA_CO2_C(T, P, mCa, G2);
  const float Psat = static_cast<float>(CPSAT(T));
  S = (P - Psat) / elem::exp(U - lnphi + G1 + G2);
}

}  // namespace brine
