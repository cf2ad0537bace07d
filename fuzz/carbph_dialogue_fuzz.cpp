// Fuzz target: the carbph dialogue with its real models, the input bytes on
// its standard input; the speciation model gets its inputs clamped (see
// dialogue_fuzz.h), the table shows them as typed.
#define main carbph_main
#include "carbph/main.cpp"
#undef main

#include "fuzz/dialogue_fuzz.h"

namespace brine {
namespace {

void clamped_speciation_model(const double* in, double& pH) {
  const double clamped[kInputCount] = {fuzz::clamp_T(in[kT]), fuzz::clamp_P(in[kP]),
                                       fuzz::clamp_molality(in[kCO2]),
                                       fuzz::clamp_molality(in[kNaCl])};
  speciation_model(clamped, pH);
}

Dialogue fuzzed_dialogue() {
  Dialogue dialogue = kCarbph;
  dialogue.second_model = clamped_speciation_model;
  return dialogue;
}

}  // namespace
}  // namespace brine

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const brine::Dialogue dialogue = brine::fuzzed_dialogue();
  return brine::fuzz::run_dialogue_on(dialogue, data, size);
}
