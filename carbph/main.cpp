// carbph: pH of an H2O-NaCl-CO2 solution at the temperature, pressure, CO2
// molality and NaCl molality typed at the console, from the empirical model or
// the speciation model.
#include <cstring>
#include <iostream>

#include "brineph/brineph.h"
#include "console/dialogue.h"
#include "console/messages.h"
#include "console/output.h"
#include "thermo/QUICKPHC.h"
#include "thermo/speciation.h"

namespace brine {
namespace {

// Slots of the values read at the input prompt.
enum Input { kT, kP, kCO2, kNaCl, kInputCount };

void empirical_model(const double* in, double& pH) {
  const QuickphcResult r = quickphc_solve(in[kT], in[kP], in[kCO2], in[kNaCl]);
  write_water_messages(std::cout, r.water);
  pH = r.pH;
}

// The speciation model; below the saturation pressure of water it prints the
// message and leaves pH as it was.
void speciation_model(const double* in, double& pH) {
  double mH = 0;
  double gammaH = 0;
  write_speciation_messages(std::cout,
                            SPECIES_10(in[kT], in[kP], in[kCO2], in[kNaCl], pH, mH, gammaH));
}

constexpr Dialogue kCarbph = {
    .program = "carbph",
    .banner_rule = 69,
    .banner_text = {"  There are two programs to calculate the pH of H2O_NaCl_CO2 system",
                    "  Varga's model:T-P range: 373.15-973.15 K and pressure to 4000 ",
                    kFirstModelNote, "  Ormeta' model:T-P range: 273.15-523.15 K and pressure to",
                    kSecondModelNote, "  If you want to use Varga's model,please input 1.",
                    "  If you want to use Ormeta's model,please input 2."},
    .input_prompt = "Please input T(K) P(bar) mCO2(mol/kg) mNaCl(mol/kg): ",
    .input_count = kInputCount,
    .input_names = {"the temperature", "the pressure", "the CO2 molality", "the NaCl molality"},
    .input_headers = {"T(K)", "P(bar)", "mCO2", "mNaCl"},
    .results_rule = 67,
    .stop_hint = "If you want to stop the program,input any number except 1 and 2",
    .other_choices = OtherChoices::kStop,
    .first_model = empirical_model,
    .second_model = speciation_model,
};

}  // namespace
}  // namespace brine

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "carbph " << brineph::version() << '\n';
    return brine::flush_output(std::cout, "carbph", std::cerr) ? 0 : 1;
  }
  return brine::run_dialogue(brine::kCarbph, std::cin, std::cout, std::cerr);
}
