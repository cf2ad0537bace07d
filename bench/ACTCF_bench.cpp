#include <benchmark/benchmark.h>

#include <array>

#include "thermo/ACTCF.h"
#include "thermo/PITZER_C.h"
#include "thermo/chemical_system.h"

namespace brine {
namespace {

// A CO2-saturated 1 mol/kg NaCl brine at 373.15 K, 100 bar as the solver sees
// it: the calcium species sit at the solver's floor and count as present.
std::array<double, MAXDIM> co2_brine() {
  std::array<double, MAXDIM> conc{};
  at(conc, kSlotH) = 6e-4;
  at(conc, kSlotOH) = 1e-9;
  at(conc, kSlotHCO3) = 6e-4;
  at(conc, kSlotCO3) = 1e-10;
  at(conc, kSlotCO2aq) = 0.6;
  at(conc, kSlotCa) = 1e-14;
  at(conc, kSlotCaHCO3) = 1e-14;
  at(conc, kSlotCaCO3aq) = 1e-14;
  at(conc, kSlotCalcite) = 1e-14;
  at(conc, kSlotCO2gas) = 0.4;
  at(conc, kSlotNa) = 1.0;
  at(conc, kSlotCl) = 1.0;
  return conc;
}

// One activity update at the state of the previous one, as inside a
// speciation call: the kept parameters are stored and the Pitzer equations
// evaluated.
void BM_ACTCF(benchmark::State& state) {
  TP_STATE = {373.15, 100.0};
  const std::array<double, MAXDIM> conc = co2_brine();
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
  for (auto _ : state) {
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
    benchmark::DoNotOptimize(gamma.data());
    benchmark::DoNotOptimize(aw);
  }
}
BENCHMARK(BM_ACTCF);

// One activity update at a state other than the previous one, as in the first
// update of a speciation call: every parameter and A_phi is evaluated anew.
void BM_ACTCF_new_state(benchmark::State& state) {
  const std::array<double, MAXDIM> conc = co2_brine();
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
  bool other = false;
  for (auto _ : state) {
    TP_STATE = {other ? 373.16 : 373.15, 100.0};
    other = !other;
    ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
    benchmark::DoNotOptimize(gamma.data());
    benchmark::DoNotOptimize(aw);
  }
}
BENCHMARK(BM_ACTCF_new_state);

// The Pitzer equations alone on the tables one ACTCF call has filled; the
// difference to BM_ACTCF is the storing of the kept parameters and the
// mapping between solver and Pitzer slots.
void BM_PITZER(benchmark::State& state) {
  TP_STATE = {373.15, 100.0};
  const std::array<double, MAXDIM> conc = co2_brine();
  std::array<double, MAXDIM> gamma{};
  double aw = 0.0;
  ACTCF(MAXDIM, conc.data(), CHARGE.data(), NSPEC, gamma.data(), aw);
  for (auto _ : state) {
    PITZER(MION.data(), MNEUT.data(), LNGION.data(), LNGNEUT.data(), aw);
    benchmark::DoNotOptimize(LNGION.data());
    benchmark::DoNotOptimize(aw);
  }
}
BENCHMARK(BM_PITZER);

}  // namespace
}  // namespace brine
