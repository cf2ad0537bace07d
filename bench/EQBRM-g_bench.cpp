#include <benchmark/benchmark.h>

#include <array>

#include "thermo/EQBRM-g.h"
#include "thermo/chemical_system.h"

namespace brine {
namespace {

// Activity model fixed at GAMMA = 1 and AW = 1.
void UnitActivity(int, const double*, const int*, int, double* GAMMA, double& AW) {
  for (int s = kSlotH.index(); s <= kSlotCaCO3aq.index(); ++s) GAMMA[s] = 1.0;
  at(GAMMA, kSlotNa) = 1.0;
  at(GAMMA, kSlotCl) = 1.0;
  AW = 1.0;
}

// One solve from the start values with TOTAL = (0.5, 0): the CO2 gas phase
// forms. time_per_step is the time of one Newton step.
void BM_EQBRMA_GasForms(benchmark::State& state) {
  std::array<double, MAXDIM> conc{};
  std::array<double, MAXDIM> gamma{};
  std::array<double, MAXDIM> total{0.5, 0.0};
  const std::array<double, MAXDIM> logk{-6.35, -10.33, -14, -1.1, -3.2, -8.48, -0.47};
  double aw = 1.0;
  double steps = 0.0;
  for (auto _ : state) {
    for (int s = 0; s < NSPEC; ++s) conc[s] = kConcStart[s];
    EQBRMA(UnitActivity, NSPEC, NREAC, STOICH.data(), total.data(), MBAL.data(), logk.data(),
           CHARGE.data(), conc.data(), gamma.data(), aw);
    benchmark::DoNotOptimize(conc.data());
    benchmark::ClobberMemory();
    steps += EQBRMA_STATS.steps;
  }
  state.counters["steps_per_call"] = EQBRMA_STATS.steps;
  state.counters["time_per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EQBRMA_GasForms);

}  // namespace
}  // namespace brine
