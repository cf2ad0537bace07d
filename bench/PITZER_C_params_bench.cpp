#include <benchmark/benchmark.h>

#include "thermo/PITZER_C_params.h"

namespace {

// The parameter functions the activity set-up evaluates on one activity
// update, at 373.15 K and 100 bar.
void BM_AllParameters(benchmark::State& state) {
  using namespace brine;
  double T = 373.15, P = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    double sum = H_BETA0_HCL(T, P) + H_BETA1_HCL(T, P) + H_C_HCL(T, P);
    sum += P_BETA0_NAOH(T, P) + P_BETA1_NAOH(T, P) + P_C_NAOH(T, P);
    sum += P_BETA0_NACL(T, P) + P_BETA1_NACL(T, P) + P_C_NACL(T, P);
    sum += D7_BETA0_NAHCO3(T) + D7_BETA1_NAHCO3(T, P);
    sum += D7_BETA0_NA2CO3(T, P) + D7_BETA1_NA2CO3(T) + D7_C_NA2CO3(T, P);
    sum += CTHETA_H_NA(T) + CTHETA_OH_CL(T) + CPSI_H_NA_CL(T) + CPSI_OH_CL_NA(T);
    sum += CLAMDA_CO2_CO2(T, P) + CLAMDA_CO2_NACL(T, P);
    sum += CLAMDA_CO2_NAHCO3(T, P) - CLAMDA_CO2_NACL(T, P);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AllParameters);

// One HCl parameter: the form over one water density evaluation.
void BM_H_BETA0_HCL(benchmark::State& state) {
  double T = 373.15, P = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    benchmark::DoNotOptimize(brine::H_BETA0_HCL(T, P));
  }
}
BENCHMARK(BM_H_BETA0_HCL);

// The eleven-term form alone.
void BM_CAL11(benchmark::State& state) {
  double T = 373.15, P = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T);
    benchmark::DoNotOptimize(P);
    benchmark::DoNotOptimize(brine::CLAMDA_CO2_CO2(T, P));
  }
}
BENCHMARK(BM_CAL11);

}  // namespace
