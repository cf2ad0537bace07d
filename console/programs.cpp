/*
 * Binds the shared dialogue to the library's models. Two constant records hold each program's
 * texts, input count and model adapters; an adapter picks its arguments out of the input array by
 * slot, calls the solver, prints its messages and passes pH back. Values travel by position only,
 * so the slot enums, prompts, input names and headers must keep the same order. The entry function
 * either prints the version or runs a record on the standard streams.
 */
#include "console/programs.h"

#include <array>
#include <cstring>
#include <iostream>
#include <string_view>

#include "brineph/brineph.h"
#include "console/messages.h"
#include "console/output.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/speciation.h"

namespace brine {
namespace {

// Slots of the values read at the input prompt of each program.
enum BrinphInput { kBrinphT, kBrinphP, kBrinphNaCl, kBrinphInputs };
// Slot 2 is CO2 here but NaCl in the other program. The last enumerator is the count, 4, which
// fills kMaxInputs; another input would need that bound raised.
enum CarbphInput { kCarbphT, kCarbphP, kCarbphCO2, kCarbphNaCl, kCarbphInputs };
// Both read T and P first, then molalities (the dialogue fuzz targets clamp
// them by position).
static_assert(kBrinphT == 0 && kBrinphP == 1 && kCarbphT == 0 && kCarbphP == 1);

void brinph_empirical(const double* in, double& pH, std::ostream& out) {
  const QuickphResult r = quickph_solve(in[kBrinphT], in[kBrinphP], in[kBrinphNaCl]);
  write_water_messages(out, r.water);
  // Assigned whatever the water flags say, so the table shows the computed pH even after an error
  // line.
  pH = r.pH;
}

void carbph_empirical(const double* in, double& pH, std::ostream& out) {
  const QuickphcResult r =
      quickphc_solve(in[kCarbphT], in[kCarbphP], in[kCarbphCO2], in[kCarbphNaCl]);
  write_water_messages(out, r.water);
  pH = r.pH;
}

// The speciation model; below the saturation pressure of water it prints the
// message and leaves pH as it was.
void brinph_speciation(const double* in, double& pH, std::ostream& out) {
  // The call has to be given places for these two results; the dialogue shows only pH, so they are
  // dropped.
  double mH = 0;
  double gammaH = 0;
  write_speciation_messages(
      out, SPECIES_10(in[kBrinphT], in[kBrinphP], in[kBrinphNaCl], pH, mH, gammaH));
}

void carbph_speciation(const double* in, double& pH, std::ostream& out) {
  double mH = 0;
  double gammaH = 0;
  // The solver runs first, since its status is the argument here; the extra CO2 argument selects
  // the other overload of SPECIES_10.
  write_speciation_messages(
      out, SPECIES_10(in[kCarbphT], in[kCarbphP], in[kCarbphCO2], in[kCarbphNaCl], pH, mH, gammaH));
}

// The banner text between its rules: the system of the program and the range
// line of the first model differ, the rest is the same in both programs.
constexpr std::array<std::string_view, kBannerTextLines> banner(std::string_view system,
                                                                std::string_view first_range) {
  // There must be kBannerTextLines entries: more would not compile, fewer would print empty lines
  // inside the banner.
  return {system,
          first_range,
          "  bar; closed-form model, equilibrium constants from T and water density",
          "  Ormeta' model:T-P range: 273.15-523.15 K and pressure to",
          "  1000 bar; speciation model, Pitzer activities and HKF carbonate species",
          "  If you want to use Varga's model,please input 1.",
          "  If you want to use Ormeta's model,please input 2."};
}

// The name and header arrays have four slots and three entries here; the empty last one is not
// reached, because input_count is 3.
constexpr Dialogue kBrinph = {
    .program = "brinph",
    .banner_rule = 67,
    .banner_text = banner("  There are two programs to calculate the pH of H2O_NaCl system",
                          "  Varga's model:T-P range: 373.15-973.15 K and pressure to 4000"),
    .input_prompt = "Please input T(K) P(bar) mNaCl(mol/kg): ",
    .input_count = kBrinphInputs,
    .input_names = {"the temperature", "the pressure", "the NaCl molality"},
    .input_headers = {"T(K)", "P(bar)", "mNaCl"},
    .results_rule = 54,
    .stop_hint = "If you want to stop the program,please input 3",
    .other_choices = OtherChoices::kShowLastResults,
    .first_model = brinph_empirical,
    .second_model = brinph_speciation,
};

// With kStop a number such as 7 ends this program, as its stop hint says, where brinph would print
// the last results again.
constexpr Dialogue kCarbph = {
    .program = "carbph",
    .banner_rule = 69,
    .banner_text = banner("  There are two programs to calculate the pH of H2O_NaCl_CO2 system",
                          "  Varga's model:T-P range: 373.15-973.15 K and pressure to 4000 "),
    .input_prompt = "Please input T(K) P(bar) mCO2(mol/kg) mNaCl(mol/kg): ",
    .input_count = kCarbphInputs,
    .input_names = {"the temperature", "the pressure", "the CO2 molality", "the NaCl molality"},
    .input_headers = {"T(K)", "P(bar)", "mCO2", "mNaCl"},
    .results_rule = 67,
    .stop_hint = "If you want to stop the program,input any number except 1 and 2",
    .other_choices = OtherChoices::kStop,
    .first_model = carbph_empirical,
    .second_model = carbph_speciation,
};

}  // namespace

const Dialogue& brinph_dialogue() {
  return kBrinph;
}

const Dialogue& carbph_dialogue() {
  return kCarbph;
}

int run_console_program(const Dialogue& dialogue, int argc, char** argv) {
  // The count is tested first, so argv[1] exists when it is compared. Any other arguments are
  // ignored and the dialogue runs.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << dialogue.program << ' ' << brineph::version() << '\n';
    return flush_output(std::cout, dialogue.program, std::cerr) ? 0 : 1;
  }
  return run_dialogue(dialogue, std::cin, std::cout, std::cerr);
}

}  // namespace brine
