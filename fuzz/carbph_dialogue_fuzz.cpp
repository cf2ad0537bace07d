// Fuzz target: the carbph dialogue with its real models, the input bytes on
// its standard input; the speciation model gets its inputs clamped (see
// dialogue_fuzz.h), the table shows them as typed.
#include "fuzz/dialogue_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const brine::Dialogue dialogue =
      brine::fuzz::with_clamped_speciation<brine::carbph_dialogue>();
  return brine::fuzz::run_dialogue_on(dialogue, data, size);
}
