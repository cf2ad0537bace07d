// The empirical pH models at a liquid, a vapour and a supercritical state.
#include <benchmark/benchmark.h>

#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"

namespace brine {
namespace {

struct State {
  double T;  // K
  double P;  // bar
};
// The liquid and vapour states share 573.15 K, where water saturates near 86 bar: 200 bar lies
// above that and 10 bar below. The third state exceeds both the critical temperature (647.096 K)
// and the critical pressure (about 221 bar).
constexpr State kLiquid{573.15, 200};
constexpr State kVapour{573.15, 10};
constexpr State kSupercritical{873.15, 1000};

void BM_QUICKPH(benchmark::State& bench, State s) {
  double pH = 0;
  for (auto _ : bench) {
    QUICKPH(s.T, s.P, 1.0, pH);
    benchmark::DoNotOptimize(pH);
  }
}
BENCHMARK_CAPTURE(BM_QUICKPH, liquid, kLiquid);
BENCHMARK_CAPTURE(BM_QUICKPH, vapour, kVapour);
BENCHMARK_CAPTURE(BM_QUICKPH, supercritical, kSupercritical);

// Only pH is handed to DoNotOptimize; the roots x1 to x3 are output arguments that are not
// reported.
void BM_QUICKPHC(benchmark::State& bench, State s) {
  double x1 = 0;
  double x2 = 0;
  double x3 = 0;
  double pH = 0;
  for (auto _ : bench) {
    QUICKPHC(s.T, s.P, 1.0, 1.0, x1, x2, x3, pH);
    benchmark::DoNotOptimize(pH);
  }
}
BENCHMARK_CAPTURE(BM_QUICKPHC, liquid, kLiquid);
BENCHMARK_CAPTURE(BM_QUICKPHC, vapour, kVapour);
BENCHMARK_CAPTURE(BM_QUICKPHC, supercritical, kSupercritical);

}  // namespace
}  // namespace brine
