// brinph: pH of an H2O-NaCl solution at the temperature, pressure and NaCl
// molality typed at the console, from the empirical model or the speciation
// model.
#include <cstring>
#include <iostream>

#include "brineph/brineph.h"
#include "console/dialogue.h"
#include "console/messages.h"
#include "console/output.h"
#include "thermo/QUICKPH.h"
#include "thermo/speciation.h"

namespace brine {
namespace {

// Slots of the values read at the input prompt.
enum Input { kT, kP, kNaCl, kInputCount };

void empirical_model(const double* in, double& pH) {
  const QuickphResult r = quickph_solve(in[kT], in[kP], in[kNaCl]);
  write_water_messages(std::cout, r.water);
  pH = r.pH;
}

// The speciation model; below the saturation pressure of water it prints the
// message and leaves pH as it was.
void speciation_model(const double* in, double& pH) {
  double mH = 0;
  double gammaH = 0;
  write_speciation_messages(std::cout, SPECIES_10(in[kT], in[kP], in[kNaCl], pH, mH, gammaH));
}

constexpr Dialogue kBrinph = {
    .program = "brinph",
    .banner_rule = 67,
    .banner_text = {"  There are two programs to calculate the pH of H2O_NaCl system",
                    "  Varga's model:T-P range: 373.15-973.15 K and pressure to 4000",
                    kFirstModelNote, "  Ormeta' model:T-P range: 273.15-523.15 K and pressure to",
                    kSecondModelNote, "  If you want to use Varga's model,please input 1.",
                    "  If you want to use Ormeta's model,please input 2."},
    .input_prompt = "Please input T(K) P(bar) mNaCl(mol/kg): ",
    .input_count = kInputCount,
    .input_names = {"the temperature", "the pressure", "the NaCl molality"},
    .input_headers = {"T(K)", "P(bar)", "mNaCl"},
    .results_rule = 54,
    .stop_hint = "If you want to stop the program,please input 3",
    .other_choices = OtherChoices::kShowLastResults,
    .first_model = empirical_model,
    .second_model = speciation_model,
};

}  // namespace
}  // namespace brine

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "brinph " << brineph::version() << '\n';
    return brine::flush_output(std::cout, "brinph", std::cerr) ? 0 : 1;
  }
  return brine::run_dialogue(brine::kBrinph, std::cin, std::cout, std::cerr);
}
