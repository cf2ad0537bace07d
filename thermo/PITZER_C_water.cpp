#include "thermo/PITZER_C_water.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "thermo/VIRIAL_EOS.h"
#include "thermo/bits.h"
#include "thermo/bits_memo.h"
#include "thermo/elementary.h"

namespace brine {

namespace {

// Static dielectric constant of water: the value at 1000 bar and its
// logarithmic pressure term. Single-precision literals keep their f; U7 and
// U8 are exact.
constexpr double U1 = 342.79f;
constexpr double U2 = -0.0050866f;
constexpr double U3 = 9.469e-7f;
constexpr double U4 = -2.0525f;
constexpr double U5 = 3115.9f;
constexpr double U6 = -182.89f;
constexpr double U7 = -8032.5;
constexpr double U8 = 4214200;
constexpr double U9 = 2.1417f;

// Physical constants of the Debye-Hueckel slope, SI units, as single-precision
// literals (they keep their f).
constexpr double kAvogadro = 6.0221367e23f;            // 1/mol
constexpr double kBoltzmann = 1.380658e-23f;           // J/K
constexpr double kElementaryCharge = 1.6021774e-19f;   // C
constexpr double kVacuumPermittivity = 8.854188e-12f;  // F/m
constexpr double kPi = 3.1415927f;

}  // namespace

double EOSW(double T, double P, double V) {
  return virial_residual(kWaterEos, T, P, V);
}

// The molar volume and the dielectric constant depend on T and P only, and
// one speciation call asks for them at the same few states again and again
// (the Debye-Hueckel slope, the HCl parameters, the water constant, the HKF
// functions): the last values are kept per thread by the bits of T and P.
constinit thread_local BitsMemo<4> vm_memo{};
constinit thread_local BitsMemo<4> diel_memo{};

double VM(double T, double P) {
  return vm_memo.get({T, P}, [&] { return virial_volume_root(EOSW, T, P, kWaterLiquidBracket).V; });
}

void keep_VM(double T, double P, double V) {
  vm_memo.get({T, P}, [&] { return V; });
}

double ROUW(double T, double P) {
  return kMolarMassWater / VM(T, P * kPaPerBar);
}

namespace {

// The last TPDual density, by the bits of its arguments: the set-up asks for
// it at one state several times.
struct RouwMemo {
  std::array<std::uint64_t, 6> key;
  bool valid;
  TPDual value;
};
constinit thread_local RouwMemo rouw_memo{};

}  // namespace

TPDual ROUW(const TPDual& T, const TPDual& P) {
  const std::array<std::uint64_t, 6> key = {bits_of(T.v),    bits_of(T.d[0]), bits_of(T.d[1]),
                                            bits_of(P.v),    bits_of(P.d[0]), bits_of(P.d[1])};
  RouwMemo& memo = rouw_memo;
  if (memo.valid && memo.key == key) return memo.value;
  const TPDual P_Pa = P * kPaPerBar;
  memo.value = kMolarMassWater / virial_root_tp(kWaterEos, T, P_Pa, VM(T.v, P_Pa.v));
  memo.key = key;
  memo.valid = true;
  return memo.value;
}

namespace {

template <class S>
S dielectric(const S& T, const S& P) {
  const S D1000 = U1 * math::exp(U2 * T + U3 * (T * T));
  const S Cd = U4 + U5 / (T + U6);
  const S Bd = U7 + U8 / T + U9 * T;
  const S ratio = (Bd + P) / (Bd + 1000);
  if (!(ratio > 0)) return std::numeric_limits<double>::quiet_NaN();
  return D1000 + Cd * math::log(ratio);
}

template <class S>
S aphi(const S& T, const S& P) {
  const S s = math::sqrt(2 * kPi * kAvogadro * ROUW(T, P) / 1000);
  const double e = kElementaryCharge;
  const S q = e * e / (4 * kPi * kVacuumPermittivity * D(T, P) * kBoltzmann * T);
  return s * math::pow(q, 1.5) / 3;
}

}  // namespace

double D(double T, double P) {
  return diel_memo.get({T, P}, [&] { return dielectric(T, P); });
}

TPDual D(const TPDual& T, const TPDual& P) {
  return dielectric(T, P);
}

double APHI(double T, double P) {
  return aphi(T, P);
}

TPDual APHI(const TPDual& T, const TPDual& P) {
  return aphi(T, P);
}

}  // namespace brine
