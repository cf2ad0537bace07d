// Temperature- and pressure-dependent Pitzer interaction parameters: five
// generic correlation forms, the eleven-term form, and one coefficient vector
// per named parameter.
#include "thermo/PITZER_C_params.h"

#include <array>
#include <cmath>

#include "thermo/PITZER_C_water.h"
#include "thermo/elementary.h"

namespace brine {

// ---------------------------------------------------------------------------
// Generic forms, each once for doubles and TPDuals.

namespace {

template <class S>
S ppcal(const S& T, const S& P, const double* q) {
  const S P2 = P * P;
  const S P3 = P * P * P;
  return q[0] / T + q[1] + q[2] * P + q[3] * P2 + q[4] * P3 + q[5] * math::log(T) +
         (q[6] + q[7] * P + q[8] * P2 + q[9] * P3) * T +
         (q[10] + q[11] * P + q[12] * P2) * (T * T) +
         (q[13] + q[14] * P + q[15] * P2 + q[16] * P3) / (T - 227) +
         (q[17] + q[18] * P + q[19] * P2 + q[20] * P3) / (680 - T);
}

template <class S>
S pp2cal(const S& T, const S& P, const double* r) {
  return r[0] + r[1] * P + (r[2] + r[3] * P) / T + r[4] * math::log(T) + (r[5] + r[6] * P) * T +
         (r[7] + r[8] * P) * (T * T) + r[9] / (T - 227) + (r[10] + r[11] * P) / (647 - T);
}

template <class S>
S calh(const S& T, const S& P, const double* h) {
  const S rho = ROUW(T, P) / 1000;
  return h[0] + h[1] * math::log(rho / 997) + h[2] * (rho - 997) + h[3] * (T - 298.15f) +
         h[4] * (P - 1);
}

template <class S>
S calp(const S& T, const double* p) {
  return p[0] + p[1] * T + p[2] / T + p[3] * math::log(T) + p[4] / (T - 263) + p[5] * (T * T) +
         p[6] / (680 - T) + p[7] / (T - 227);
}

template <class S>
S calu(const S& T, const double* s) {
  const S dT = T - 443;
  return s[0] + s[1] * T + s[2] / T + s[3] / (T - 210) + s[4] / (647 - T) +
         s[5] * (dT * dT * dT) / 3;
}

template <class S>
S cal11(const S& T, const S& P, const double* c) {
  const S d630 = 630 - T;
  return c[0] + c[1] * T + c[2] / T + c[3] * (T * T) + c[4] / d630 + c[5] * P +
         c[6] * P * math::log(T) + c[7] * P / T + c[8] * P / d630 + c[9] * (P * P) / (d630 * d630) +
         c[10] * T * math::log(P);
}

}  // namespace

double PPCAL(double T, double P, const double* q) {
  return ppcal(T, P, q);
}
TPDual PPCAL(const TPDual& T, const TPDual& P, const double* q) {
  return ppcal(T, P, q);
}
double PP2CAL(double T, double P, const double* r) {
  return pp2cal(T, P, r);
}
TPDual PP2CAL(const TPDual& T, const TPDual& P, const double* r) {
  return pp2cal(T, P, r);
}
double CALH(double T, double P, const double* h) {
  return calh(T, P, h);
}
TPDual CALH(const TPDual& T, const TPDual& P, const double* h) {
  return calh(T, P, h);
}
double CALP(double T, const double* p) {
  return calp(T, p);
}
TPDual CALP(const TPDual& T, const double* p) {
  return calp(T, p);
}
double CALU(double T, const double* s) {
  return calu(T, s);
}
TPDual CALU(const TPDual& T, const double* s) {
  return calu(T, s);
}
double CAL11(double T, double P, const double* c) {
  return cal11(T, P, c);
}
TPDual CAL11(const TPDual& T, const TPDual& P, const double* c) {
  return cal11(T, P, c);
}

// Each named parameter below for doubles and for TPDuals, a one-line body
// over its form and coefficient vector.
#define BRINE_PARAM_T(name, form, coef)              \
  double name(double T) { return form(T, coef.data()); } \
  TPDual name(const TPDual& T) { return form(T, coef.data()); }
#define BRINE_PARAM_TP(name, form, coef)                                                    \
  double name(double T, double P) { return form(T, P, coef.data()); }                      \
  TPDual name(const TPDual& T, const TPDual& P) { return form(T, P, coef.data()); }

// ---------------------------------------------------------------------------
// NaCl, NaOH and HCl cation-anion parameters. In every table below the
// single-precision literals keep their f: the value used is the 32-bit float
// nearest to the digits shown, widened to double.

namespace {

// NaCl beta0, beta1, C^phi: coefficients q1-q21 of the NaCl form.
// clang-format off
constexpr auto kBeta0NaCl = std::to_array<double>({
    -656.8152f,      24.86913f,       5.3812753e-05f, -5.588747e-08f,  6.5893263e-12f,  // q1-q5
    -4.464095f,      0.011109914f,   -2.65734e-07f,    1.746007e-10f,  1.0462619e-14f,  // q6-q10
    -5.307013e-06f,  8.6340235e-10f, -4.1785962e-13f,                                   // q11-q13
    -1.579366f,      0.0022022822f,  -1.3105503e-07f, -6.3813684e-11f,                  // q14-q17
     9.706578f,     -0.026860395f,    1.5344744e-05f, -3.2153984e-09f});                // q18-q21
constexpr auto kBeta1NaCl = std::to_array<double>({
     119.31966f,    -0.48309326f,     0,               0,              0,               // q1-q5
     0,              0.0014068095f,   0,               0,              0,               // q6-q10
     0,              0,               0,                                                // q11-q13
    -4.2345815f,     0,               0,               0,                               // q14-q17
     0,              0,               0,               0});                             // q18-q21
constexpr auto kCphiNaCl = std::to_array<double>({
    -6.108459f,      0.40217793f,     2.2902837e-05f,  0,              0,               // q1-q5
    -0.07535465f,    0.00015317673f, -9.05509e-08f,    0,              0,               // q6-q10
    -1.5386007e-08f, 8.69266e-11f,    0,                                                // q11-q13
     0.35310414f,   -0.00043314253f,  0,               0,                               // q14-q17
    -0.091871455f,   0.0005190478f,   0,               0});                             // q18-q21
// clang-format on
static_assert(kBeta0NaCl.size() == kPpcalTerms && kBeta1NaCl.size() == kPpcalTerms &&
              kCphiNaCl.size() == kPpcalTerms);

// NaOH beta0, beta1, C^phi: coefficients r1-r12 of the NaOH form.
// clang-format off
constexpr auto kBeta0NaOH = std::to_array<double>({
     276.82477f,    -0.002814178f,   -7375.5444f,      0.3701254f,                      // r1-r4
    -49.35997f,      0.10945106f,     7.178873e-06f,  -4.0218507e-05f,                  // r5-r8
    -5.8847403e-09f, 11.931122f,      2.4824963f,     -0.004821741f});                  // r9-r12
constexpr auto kBeta1NaOH = std::to_array<double>({
     462.86978f,     0,              -10294.181f,      0,                               // r1-r4
    -85.96058f,      0.23905969f,     0,              -0.00010795894f,                  // r5-r8
     0,              0,               0,               0});                             // r9-r12
constexpr auto kCphiNaOH = std::to_array<double>({
    -16.686897f,     0.0004053478f,   453.6496f,      -0.051714018f,                    // r1-r4
     2.9680772f,    -0.0065161665f,  -1.0553038e-06f,  2.3765785e-06f,                  // r5-r8
     8.9893404e-10f, -0.68923897f,   -0.08115628f,     0});                             // r9-r12
// clang-format on
static_assert(kBeta0NaOH.size() == kPp2calTerms && kBeta1NaOH.size() == kPp2calTerms &&
              kCphiNaOH.size() == kPp2calTerms);

// HCl beta0, beta1, C^phi: coefficients h1-h5 of the HCl density form.
// clang-format off
constexpr auto kBeta0HCl = std::to_array<double>({0.1769f,   -0.0914f, 0,         -0.0004034f, 6.2e-06f});
constexpr auto kBeta1HCl = std::to_array<double>({0.2973f,   16.147f,  -0.017631f, 0,          7.2e-05f});
constexpr auto kCphiHCl = std::to_array<double>({0.000724f, 0,        0,         -6.072e-05f, 0});
// clang-format on
static_assert(kBeta0HCl.size() == kCalhTerms && kBeta1HCl.size() == kCalhTerms &&
              kCphiHCl.size() == kCalhTerms);

}  // namespace

BRINE_PARAM_TP(P_BETA0_NACL, PPCAL, kBeta0NaCl)
BRINE_PARAM_TP(P_BETA1_NACL, PPCAL, kBeta1NaCl)
BRINE_PARAM_TP(P_C_NACL, PPCAL, kCphiNaCl)
BRINE_PARAM_TP(P_BETA0_NAOH, PP2CAL, kBeta0NaOH)
BRINE_PARAM_TP(P_BETA1_NAOH, PP2CAL, kBeta1NaOH)
BRINE_PARAM_TP(P_C_NAOH, PP2CAL, kCphiNaOH)
BRINE_PARAM_TP(H_BETA0_HCL, CALH, kBeta0HCl)
BRINE_PARAM_TP(H_BETA1_HCL, CALH, kBeta1HCl)
BRINE_PARAM_TP(H_C_HCL, CALH, kCphiHCl)

// ---------------------------------------------------------------------------
// Mixing and carbonate parameters.

namespace {

// theta and psi of the Na-H-Cl-OH system: coefficients p1-p8 of form P.
// clang-format off
constexpr auto kThetaOHCl = std::to_array<double>({
    0.1104857f,    0,            -49.361347f,  0,            0,             0, 0,           0});
constexpr auto kThetaHNa = std::to_array<double>({
    0.048136346f,  0,            -4.0543065f,  0,            0,             0, 0,           0});
constexpr auto kPsiOHClNa = std::to_array<double>({
    12.760198f,    0.003665034f, -355.22702f, -2.2105122f,   0.0032308563f, 0, -27.198864f, 0});
constexpr auto kPsiHNaCl = std::to_array<double>({
    -0.014562334f, 0,             3.5930893f,  0,            0,             0, 0,           0});
// clang-format on
static_assert(kThetaOHCl.size() == kCalpTerms && kThetaHNa.size() == kCalpTerms &&
              kPsiOHClNa.size() == kCalpTerms && kPsiHNaCl.size() == kCalpTerms);

// Na2CO3 and NaHCO3 beta0, beta1, C^phi: coefficients s1-s6 of form U.
// clang-format off
constexpr auto kBeta0Na2CO3 = std::to_array<double>({0.5153f,  -0.0005991f, 0,   -25.81f,  -2.659f, 0});
constexpr auto kBeta1Na2CO3 = std::to_array<double>({2.044f,   -0.004303f,  0,   -25.45f,  361.8f,  0});
constexpr auto kCphiNa2CO3 = std::to_array<double>({-0.0914f,  0,          0,    6.482f,   8.048f, 0});
constexpr auto kBeta0NaHCO3 = std::to_array<double>({0.0661f,   0,          0,    0,        0,      3.75951e-08f});
constexpr auto kBeta1NaHCO3 = std::to_array<double>({-4.116f,   0.006309f,  924, -52.02f,  -80.26f, 0});
// clang-format on
static_assert(kBeta0Na2CO3.size() == kCaluTerms && kBeta1Na2CO3.size() == kCaluTerms &&
              kCphiNa2CO3.size() == kCaluTerms && kBeta0NaHCO3.size() == kCaluTerms &&
              kBeta1NaHCO3.size() == kCaluTerms);

}  // namespace

BRINE_PARAM_T(CTHETA_OH_CL, CALP, kThetaOHCl)
BRINE_PARAM_T(CTHETA_H_NA, CALP, kThetaHNa)
BRINE_PARAM_T(CPSI_OH_CL_NA, CALP, kPsiOHClNa)
BRINE_PARAM_T(CPSI_H_NA_CL, CALP, kPsiHNaCl)

// The pressure corrections are added to the form's value: the linear term in
// (P - 1) first, then the quadratic one, its coefficient times the finished
// square.
namespace {

template <class S>
S beta0_na2co3(const S& T, const S& P) {
  return CALU(T, kBeta0Na2CO3.data()) + 8.75e-05f * (P - 1) - 2.66e-08f * ((P - 1) * (P - 1)) / 2;
}
template <class S>
S c_na2co3(const S& T, const S& P) {
  return CALU(T, kCphiNa2CO3.data()) - 2.89e-05f * (P - 1);
}
template <class S>
S beta1_nahco3(const S& T, const S& P) {
  return CALU(T, kBeta1NaHCO3.data()) + 0.0001634f * (P - 1) - 1.39e-07f * ((P - 1) * (P - 1)) / 2;
}
template <class S>
S lamda_co2_nahco3(const S& T, const S& P) {
  return 0.35284f - 27.85446f / (T - 210) + 19.56109f / (P + 100);
}

// A named parameter with a body of its own.
#define BRINE_PARAM_BODY(name, body)                                   \
  double name(double T, double P) { return body(T, P); } \
  TPDual name(const TPDual& T, const TPDual& P) { return body(T, P); }

}  // namespace

BRINE_PARAM_BODY(D7_BETA0_NA2CO3, beta0_na2co3)
BRINE_PARAM_T(D7_BETA1_NA2CO3, CALU, kBeta1Na2CO3)
BRINE_PARAM_BODY(D7_C_NA2CO3, c_na2co3)
BRINE_PARAM_T(D7_BETA0_NAHCO3, CALU, kBeta0NaHCO3)
BRINE_PARAM_BODY(D7_BETA1_NAHCO3, beta1_nahco3)

BRINE_PARAM_BODY(CLAMDA_CO2_NAHCO3, lamda_co2_nahco3)

// ---------------------------------------------------------------------------
// CO2 parameters.

namespace {

// lambda(CO2, CO2), lambda(CO2, Na+), zeta(CO2, Na+, Cl-): coefficients c1-c11
// of the eleven-term form.
// clang-format off
constexpr auto kLambdaCO2CO2 = std::to_array<double>({
    -0.86034715f,  0.0032971418f,  63.092674f, -4.0989603e-06f, 15.294936f,  0.006506644f,  // c1-c6
    -0.00096379773f, -0.32382226f,  0.015991136f,   0,          -1.8867333e-05f});          // c7-c11
constexpr auto kLambdaCO2NaCl = std::to_array<double>({
    -0.2739092f,   0.0007399856f,  55.521328f,  0,              0,           0,             // c1-c6
     0,              0.0056836386f, -0.00080090936f, 0,          -1.7456203e-05f});          // c7-c11
constexpr auto kZetaCO2NaCl = std::to_array<double>({
    -0.016657192f, 1.3916186e-06f,  0,          0,              0,           0,             // c1-c6
     0,             -0.0018738122f, -0.0015774007f,  0,           0});                       // c7-c11
// clang-format on
static_assert(kLambdaCO2CO2.size() == kCal11Terms && kLambdaCO2NaCl.size() == kCal11Terms &&
              kZetaCO2NaCl.size() == kCal11Terms);

}  // namespace

BRINE_PARAM_TP(CLAMDA_CO2_CO2, CAL11, kLambdaCO2CO2)
BRINE_PARAM_TP(CLAMDA_CO2_NACL, CAL11, kLambdaCO2NaCl)
BRINE_PARAM_TP(ZETA_CO2_NACL, CAL11, kZetaCO2NaCl)

#undef BRINE_PARAM_BODY
#undef BRINE_PARAM_TP
#undef BRINE_PARAM_T

}  // namespace brine
