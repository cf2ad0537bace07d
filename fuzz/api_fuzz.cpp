// Fuzz target: the public API with arbitrary doubles. The input is T, P,
// mNaCl and mCO2 as four doubles in the machine's byte order (any bit pattern:
// NaN, infinities, subnormals, huge and negative values) and one byte: bit 0
// the speciation model, bit 1 extrapolate, bit 2 the fast mode.
//
// What speciate() is handed. Outside its advertised range it returns at once
// unless extrapolate is on; inside it a state takes milliseconds, except that
// near 273 K some 75-110 mol/kg of CO2 take seconds. With extrapolate on, a
// state a little outside the range (560 K at 3500 bar, 240 K with 20 mol/kg
// of CO2) can take tens of seconds, which the fuzzer would report as a
// timeout that is no fault, and far outside it (0 K, 1e308 K) the searches
// and the mended solver's second run end on their limits in a quarter of a
// second, a few seconds under the sanitizers. So with extrapolate on, finite
// T is moved into 263.15-533.15 K (10 K past the range) and finite P above
// 1100 bar becomes 1100 bar; the extreme-states test runs the far states with
// extrapolate on. Finite molalities from 10 to 1e6 mol/kg become 10.
// Everything else, NaN, infinities, negative, zero, subnormal and huge values,
// passes unchanged.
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

constexpr double kBandTMin = 263.15;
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
  options.work_limit = 20'000;  // about a second a state at the sanitizers' pace
  brineph::State state{values[0], values[1], values[2], values[3]};
  if (speciation) {
    if (options.extrapolate) {
      if (std::isfinite(state.T_K)) state.T_K = std::clamp(state.T_K, kBandTMin, kBandTMax);
      if (std::isfinite(state.P_bar)) state.P_bar = std::min(state.P_bar, kBandPMax);
    }
    state.mNaCl = fold_molality(state.mNaCl);
    state.mCO2 = fold_molality(state.mCO2);
    require_none(brine::api_checks::check(brineph::speciate(state, options), state, options));
  } else {
    require_none(brine::api_checks::check(brineph::empirical(state, options), state, options));
  }
  return 0;
}
