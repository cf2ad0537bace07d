// What the two dialogue fuzz targets share: the speciation model's inputs
// clamped to where one state takes milliseconds, and one run of a dialogue
// over the input bytes with its invariants.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/dialogue.h"
#include "console/programs.h"

namespace brine::fuzz {

// The speciation model is handed T and P clamped into its advertised range
// (P only from above: below the saturation pressure the model returns at once
// with its message) and molalities of at most 10 mol/kg (halite saturates near
// 6 and CO2 dissolves to about 1.5, so both searches still run). There one
// state takes milliseconds. Just outside the range one state can take tens of
// seconds (560 K at 3500 bar), and near 273 K some 75-110 mol/kg of CO2 take
// seconds, tens under the sanitizers: the fuzzer would report timeouts that
// are no fault. NaN and negative values pass unchanged.
inline constexpr double kSpeciationTMin = 273.15;
inline constexpr double kSpeciationTMax = 523.15;
inline constexpr double kSpeciationPMax = 1000;
inline constexpr double kMolalityMax = 10;

inline double clamp_T(double T) {
  return std::clamp(T, kSpeciationTMin, kSpeciationTMax);
}
inline double clamp_P(double P) {
  return std::min(P, kSpeciationPMax);
}
inline double clamp_molality(double m) {
  return std::min(m, kMolalityMax);
}

// The speciation model of the dialogue program() (whose inputs are T, P and
// then molalities), handed its inputs clamped.
template <const Dialogue& (*program)()>
void clamped_speciation(const double* in, double& pH, std::ostream& out) {
  const Dialogue& dialogue = program();
  double clamped[kMaxInputs];
  clamped[0] = clamp_T(in[0]);
  clamped[1] = clamp_P(in[1]);
  for (int i = 2; i < dialogue.input_count; ++i) clamped[i] = clamp_molality(in[i]);
  dialogue.second_model(clamped, pH, out);
}

// The dialogue program() with its real models, the speciation model (the
// second) fed clamped inputs.
template <const Dialogue& (*program)()>
Dialogue with_clamped_speciation() {
  Dialogue dialogue = program();
  dialogue.second_model = clamped_speciation<program>;
  return dialogue;
}

// Runs `dialogue` with the bytes as its standard input; aborts, so that the
// fuzzer reports the input, unless it ends with status 0 and nothing on its
// standard error, or with status 1 and one line there naming the program.
inline int run_dialogue_on(const Dialogue& dialogue, const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_dialogue(dialogue, in, out, err);
  const std::string report = err.str();
  if (status == 0) {
    if (!report.empty()) std::abort();
  } else {
    const std::string prefix = std::string(dialogue.program) + ": ";
    if (status != 1 || report.rfind(prefix, 0) != 0 || report.find('\n') != report.size() - 1) {
      std::abort();
    }
  }
  return 0;
}

}  // namespace brine::fuzz
