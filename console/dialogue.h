// The menu dialogue both console programs run: banner, model menu, input
// prompt and results table. What differs between the programs is described by
// a Dialogue record.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>

namespace brine {

// Most numbers one input prompt reads.
inline constexpr int kMaxInputs = 4;
// Lines of the banner between its two rules of asterisks.
inline constexpr int kBannerTextLines = 7;

// A model of the menu: computes pH from the values read at the input prompt,
// in the order of the prompt, and writes to `out` what the run has to say
// before the results table. A model that cannot give a result leaves pH as it
// was.
using Model = void (*)(const double* inputs, double& pH, std::ostream& out);

// What a menu number other than 1, 2 and 3 does (3 always ends the run).
enum class OtherChoices { kShowLastResults, kStop };

struct Dialogue {
  std::string_view program;  // name that opens every error report
  int banner_rule;           // asterisks in the rules framing the banner
  std::array<std::string_view, kBannerTextLines> banner_text;
  std::string_view input_prompt;
  int input_count;
  std::array<std::string_view, kMaxInputs> input_names;  // as error reports name them
  std::array<std::string_view, kMaxInputs> input_headers;
  int results_rule;  // asterisks and hyphens in the rules of the results table
  std::string_view stop_hint;
  OtherChoices other_choices;
  Model first_model;
  Model second_model;
};

// Writes a free-format line: one blank, `text` and a line end; an empty text
// gives an empty line.
void write_free_format_line(std::ostream& out, std::string_view text);

// Runs the dialogue until the user ends it and returns the exit status: 0 when
// the user ends the run from the menu, 1 when input is malformed or ends (after
// one line on `err` naming the program and the fault; `out` is flushed first),
// and 1 at the first flush of `out` that finds it could not be written (see
// flush_output).
int run_dialogue(const Dialogue& dialogue, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace brine
