// Fuzz target: the public API with arbitrary doubles. The input is T, P,
// mNaCl and mCO2 as four doubles in the machine's byte order (any bit pattern:
// NaN, infinities, subnormals, huge and negative values) and one byte: bit 0
// the speciation model, bit 1 extrapolate, bit 2 the fast mode, bit 3
// diagnose.
//
// What speciate() is handed. Outside its advertised range it returns at once
// unless extrapolate is on, and outside the water domain (273.15-1273.15 K,
// P <= 10000 bar) whatever the options; inside the range a state takes
// milliseconds, except that near 273 K some 75-110 mol/kg of CO2 take
// seconds. With extrapolate on, a state a little outside the range (560 K at
// 3500 bar) can take tens of seconds, which the fuzzer would report as a
// timeout that is no fault. So with extrapolate on, a finite T inside the
// water domain is moved into 273.15-533.15 K (the domain's lower edge, 10 K
// past the range's upper one) and a finite P from 1100 bar up to the domain's
// 10000 bar becomes 1100 bar; T and P outside the domain pass unchanged, to
// be refused. Finite molalities from 10 to 1e6 mol/kg become 10. Everything
// else, NaN, infinities, negative, zero, subnormal and huge values, passes
// unchanged.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brineph/brineph.h"
#include "tests/api_checks.h"

namespace {

constexpr double kWaterTMin = 273.15;
constexpr double kWaterTMax = 1273.15;
constexpr double kWaterPMax = 10000;
constexpr double kBandTMax = 533.15;
constexpr double kBandPMax = 1100;
constexpr double kMolalityFoldMin = 10;
constexpr double kMolalityFoldMax = 1e6;

double fold_molality(double m) {
  return m > kMolalityFoldMin && m < kMolalityFoldMax ? kMolalityFoldMin : m;
}

// Aborts, so that the fuzzer reports the input, if `fault` names one.
void require_none(const std::string& fault) {
  if (fault.empty()) return;
  std::fprintf(stderr, "api fuzz: %s\n", fault.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double values[4];
  if (size < sizeof values + 1) return 0;
  std::memcpy(values, data, sizeof values);
  const bool speciation = data[sizeof values] & 1u;
  brineph::Options options;
  options.extrapolate = data[sizeof values] & 2u;
  options.fast = data[sizeof values] & 4u;
  options.diagnose = data[sizeof values] & 8u;
  options.work_limit = 20'000;  // about a second a state at the sanitizers' pace
  brineph::State state{values[0], values[1], values[2], values[3]};
  if (speciation) {
    if (options.extrapolate) {
      if (state.T_K >= kWaterTMin && state.T_K <= kWaterTMax) {
        state.T_K = std::min(state.T_K, kBandTMax);
      }
      if (state.P_bar > kBandPMax && state.P_bar <= kWaterPMax) state.P_bar = kBandPMax;
    }
    state.mNaCl = fold_molality(state.mNaCl);
    state.mCO2 = fold_molality(state.mCO2);
    require_none(brine::api_checks::check(brineph::speciate(state, options), state, options));
  } else {
    require_none(brine::api_checks::check(brineph::empirical(state, options), state, options));
  }
  return 0;
}
