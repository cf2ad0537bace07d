#include "thermo/EQCONST.h"

#include <array>
#include <cmath>

#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// Coefficients a, b, c, d, e of f(T) = a + b*T + c/T + d/T^2 + e*ln T.
using TemperatureFunction = std::array<double, 5>;
constexpr int kA = 0, kB = 1, kC = 2, kD = 3, kE = 4;

// Carbonic-acid dissociation: ln K at the reference pressure, volume and
// compressibility terms. Single-precision literals keep their f.
// clang-format off
constexpr TemperatureFunction kLnKs1{233.51593f,   0,            -11974.384f, 0, -36.506336f};
constexpr TemperatureFunction kDv1  {-3748.1677f,  0,             177207.9f,  0,  558.25494f};
constexpr TemperatureFunction kDk1  {-1395.8195f,  0,             66772.55f,  0,  206.23006f};
constexpr TemperatureFunction kLnKs2{-151.18152f, -0.08869558f,  -1362.2592f, 0,  27.797981f};
constexpr TemperatureFunction kDv2  {-2453.9731f,  0,             115489.29f, 0,  367.46854f};
constexpr TemperatureFunction kDk2  {-535.4509f,   0,             27345.82f,  0,  78.76586f};
// clang-format on

// ((a + b*T) + c/T) + d/T^2 + e*ln T.
template <class S>
S temperature_function(const TemperatureFunction& f, const S& T) {
  return f[kA] + f[kB] * T + f[kC] / T + f[kD] / (T * T) + f[kE] * math::log(T);
}

// From this temperature on (single precision, just below 373.15 K) the
// pressure correction starts from the saturation pressure instead of 1 bar.
constexpr double kReferenceSwitchT = 373.15f;
constexpr double kInvR = 0.120279044f;  // 1/R, R = 8.314 J/(mol K)
constexpr double kLn10 = 2.302585f;     // single precision, not ln 10 in double

template <class S>
S ksnacl(const S& T, const S& P) {
  return 1188.919f - 2.636581f * T - 156170 / T + 0.001795657f * (T * T) + 0.003237887f * P +
         5.409459e-05f * T * P + 7.200665e-06f * (P * P) - 2.99279e-08f * T * (P * P);
}

template <class S>
S logkw(const S& T, const S& P) {
  const S A = -3245.2f / T - 4.098f + 223620 / (T * T) - 39840000 / (T * T * T);
  const S B = -1262.3f / T + 13.957f + 856410 / (T * T);
  const S rho = ROUW(T, P) / 1000000;
  return A + B * math::log10(rho);
}

template <class S>
S lnk(const S& T, const S& P, const S& DV, const S& DK, const S& LNK0) {
  const S Pr = T < kReferenceSwitchT ? S(1) : CPSAT(T);
  const S dP = P - Pr;
  const S Y = -dP * DV * 1 / 10 + (DK * 0.5 / 10000) * (dP * dP);
  return LNK0 - (kInvR / T) * Y;
}

// log10 K of a carbonic-acid dissociation from its three temperature
// functions.
template <class S>
S logk_carbonic(const S& T, const S& P, const TemperatureFunction& dv,
                const TemperatureFunction& dk, const TemperatureFunction& lnk0) {
  const S DV = temperature_function(dv, T);
  const S DK = temperature_function(dk, T);
  const S LNK0 = temperature_function(lnk0, T);
  return lnk(T, P, DV, DK, LNK0) / kLn10;
}

}  // namespace

double CKSNACL(double T, double P) {
  return ksnacl(T, P);
}
TPDual CKSNACL(const TPDual& T, const TPDual& P) {
  return ksnacl(T, P);
}

double CLOGKW(double T, double P) {
  return logkw(T, P);
}
TPDual CLOGKW(const TPDual& T, const TPDual& P) {
  return logkw(T, P);
}

double CLNKS1(double T) {
  return temperature_function(kLnKs1, T);
}
double CDV1(double T) {
  return temperature_function(kDv1, T);
}
double CDK1(double T) {
  return temperature_function(kDk1, T);
}
double CLNKS2(double T) {
  return temperature_function(kLnKs2, T);
}
double CDV2(double T) {
  return temperature_function(kDv2, T);
}
double CDK2(double T) {
  return temperature_function(kDk2, T);
}

double CLNK(double T, double P, double DV, double DK, double LNK0) {
  return lnk(T, P, DV, DK, LNK0);
}

double CLOGK1(double T, double P) {
  return logk_carbonic(T, P, kDv1, kDk1, kLnKs1);
}
TPDual CLOGK1(const TPDual& T, const TPDual& P) {
  return logk_carbonic(T, P, kDv1, kDk1, kLnKs1);
}

double CLOGK2(double T, double P) {
  return logk_carbonic(T, P, kDv2, kDk2, kLnKs2);
}
TPDual CLOGK2(const TPDual& T, const TPDual& P) {
  return logk_carbonic(T, P, kDv2, kDk2, kLnKs2);
}

}  // namespace brine
