/*
 * Runs a menu loop on the streams it is handed: the banner once, then menu number, input values,
 * model and results table, until a stop choice, a failed read or a failed flush ends it. The input
 * values and pH are kept outside the loop, so null entries and models that give no result leave
 * what earlier rounds stored. Output is flushed before each read, so a prompt is visible before
 * the program waits for its answer.
 */
#include "console/dialogue.h"

#include <ostream>
#include <span>
#include <string>

#include "console/free_format.h"
#include "console/output.h"

namespace brine {
namespace {

constexpr std::string_view kMenuPrompt = "Please select the model:";
constexpr std::string_view kResultsTitle = " The results are as follows:";
constexpr std::string_view kChoiceName = "the model number";
constexpr std::string_view kPhHeader = "pH";
// The menu number is compared exactly as a float: 1, 1.0 and 1e0 all pick the first model, while
// 1.5 matches none of the three.
constexpr float kFirstModel = 1;
constexpr float kSecondModel = 2;
constexpr float kStop = 3;

// Flushes `out`, writes the report of a failed read to `err` and returns the
// exit status of the run.
int report_failure(const Dialogue& dialogue, const ReadResult& result, std::string_view what,
                   std::ostream& out, std::ostream& err) {
  // When this flush fails, its report stands in for that of the read, so `err` gets at most one
  // line.
  if (!flush_output(out, dialogue.program, err)) return 1;
  err << dialogue.program << ": ";
  if (result.status == ReadStatus::kNotANumber) {
    err << '\'' << shown_token(result.token) << "' is not a number";
  } else if (result.status == ReadStatus::kOutOfRange) {
    err << '\'' << shown_token(result.token) << "' is out of range";
  } else if (result.status == ReadStatus::kLineTooLong) {
    err << "line longer than " << kMaxLineBytes << " bytes";
  } else {
    err << "input ended while reading " << what;
  }
  err << '\n' << std::flush;
  return 1;
}

void write_banner(const Dialogue& dialogue, std::ostream& out) {
  const std::string rule(dialogue.banner_rule, '*');
  write_free_format_line(out, "");
  write_free_format_line(out, rule);
  for (std::string_view text : dialogue.banner_text) write_free_format_line(out, text);
  write_free_format_line(out, rule);
  write_free_format_line(out, "");
}

void write_results(const Dialogue& dialogue, const double* inputs, double pH, std::ostream& out) {
  const std::string stars(dialogue.results_rule, '*');
  write_free_format_line(out, "");
  write_free_format_line(out, kResultsTitle);
  write_free_format_line(out, stars);
  for (int i = 0; i < dialogue.input_count; ++i) out << text_field(dialogue.input_headers[i]);
  out << text_field(kPhHeader) << '\n';
  write_free_format_line(out, std::string(dialogue.results_rule, '-'));
  for (int i = 0; i < dialogue.input_count; ++i) out << value_field(inputs[i]);
  out << value_field(pH) << '\n';
  write_free_format_line(out, stars);
  write_free_format_line(out, "");
  write_free_format_line(out, dialogue.stop_hint);
  write_free_format_line(out, "");
}

}  // namespace

void write_free_format_line(std::ostream& out, std::string_view text) {
  if (!text.empty()) out << ' ' << text;
  out << '\n';
}

int run_dialogue(const Dialogue& dialogue, std::istream& in, std::ostream& out, std::ostream& err) {
  // Kept across rounds: a lone '/' at the menu repeats the previous choice, or leaves 0 on the
  // first round.
  float choice = 0;
  double inputs[kMaxInputs] = {};
  double pH = 0;
  // Spans only the slots this dialogue uses, so a read ends after input_count values; input_count
  // must not exceed kMaxInputs.
  const std::span<double> input_values(inputs, dialogue.input_count);

  write_banner(dialogue, out);
  for (;;) {
    write_free_format_line(out, kMenuPrompt);
    if (!flush_output(out, dialogue.program, err)) return 1;
    const ReadResult menu = read_free_format(in, std::span<float>(&choice, 1));
    if (menu.status != ReadStatus::kOk) {
      return report_failure(dialogue, menu, kChoiceName, out, err);
    }
    if (choice == kFirstModel || choice == kSecondModel) {
      write_free_format_line(out, dialogue.input_prompt);
      if (!flush_output(out, dialogue.program, err)) return 1;
      const ReadResult read = read_free_format(in, input_values);
      if (read.status != ReadStatus::kOk) {
        return report_failure(dialogue, read, dialogue.input_names[read.index], out, err);
      }
      const Model model = choice == kFirstModel ? dialogue.first_model : dialogue.second_model;
      model(inputs, pH, out);
    } else if (choice == kStop || dialogue.other_choices == OtherChoices::kStop) {
      return flush_output(out, dialogue.program, err) ? 0 : 1;
    }
    // Also reached by other menu numbers under kShowLastResults; before a model has run, the table
    // then shows zeros.
    write_results(dialogue, inputs, pH, out);
  }
}

}  // namespace brine
