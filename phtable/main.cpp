// phtable: pH of H2O-NaCl(-CO2) brines for many states at once, as CSV.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "phtable/evaluate.h"
#include "phtable/parallel.h"
#include "phtable/states.h"
#include "phtable/table.h"

namespace {

using namespace brine::phtable;

constexpr const char* kHelp = R"(Usage: phtable [OPTIONS] [FILE]
       phtable [OPTIONS] --grid NAME=VALUES...

Computes the pH of H2O-NaCl and H2O-NaCl-CO2 brines for many states and writes
one CSV row per state and model to standard output.

States come from FILE (or standard input when FILE is absent or '-'), as CSV
with a header naming the columns T_K (K), P_bar (bar), mNaCl and mCO2
(mol/kg H2O), in any order; a missing mCO2 column means 0:

  T_K,P_bar,mNaCl,mCO2
  373.15,100,1,0.5

or from a grid on the command line:

  --grid T=298.15:523.15:25 P=100,300 mNaCl=0,1,3 mCO2=1
        Each NAME=VALUES gives one variable (T, P, mNaCl, mCO2) either as a
        range START:END:STEP (STEP > 0, END included when on the grid) or as
        a comma-separated list. mCO2 defaults to 0. The first variable given
        varies slowest in the output.

Options:
  --model empirical|speciation|both
        The empirical closed-form model (373.15-973.15 K, up to 4000 bar),
        the speciation model (273.15-523.15 K, saturation pressure to
        1000 bar), or both, one row each (default: both). With mCO2 = 0 a
        state goes to the H2O-NaCl form of a model (as brinph computes it),
        otherwise to the H2O-NaCl-CO2 form (as carbph computes it). States
        outside a model's range are not computed: status out_of_range.
  --extrapolate
        Compute states outside a model's range too, marked in_range = 0 (far
        outside it a speciation state can take minutes).
  --threads N
        Calculate on N threads (default: all cores). The output does not
        depend on N.
  --help
        Show this text.
  --version
        Show the version.

Output columns: T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,status_detail,
then the further results with their units (rho_g_cm3, logKw, mH_mol_kg,
gammaH, aw, ...), empty where the model has no such value. pH is on the
molality scale; pH_activity = -log10(mH*gammaH). status is ok, out_of_range,
pressure_below_saturation (the empirical model then gives only the density of
steam), iteration_cap (status_detail says which search or counter) or
undefined (a negative or non-finite input, or a result that is not a finite
number). Numbers have 17 significant digits.

Examples:
  phtable --model speciation --grid T=298.15:523.15:25 P=100 mNaCl=0,1,3 > grid.csv
  phtable --model empirical --threads 4 states.csv
)";

int fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "phtable: %s\n", message.c_str());
  return 1;
}

struct Options {
  bool help = false;
  bool version = false;
  bool extrapolate = false;
  bool empirical = true;
  bool speciation = true;
  unsigned threads = 0;
  std::optional<std::vector<std::string>> grid;
  std::optional<std::string> file;
};

// Parses the command line; returns an error message, or empty.
std::string parse_options(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      opt.help = true;
    } else if (arg == "--version") {
      opt.version = true;
    } else if (arg == "--extrapolate") {
      opt.extrapolate = true;
    } else if (arg == "--model") {
      std::string m;
      if (!value(m)) return "--model needs a value: empirical, speciation or both";
      if (m == "empirical") {
        opt.empirical = true, opt.speciation = false;
      } else if (m == "speciation") {
        opt.empirical = false, opt.speciation = true;
      } else if (m == "both") {
        opt.empirical = opt.speciation = true;
      } else {
        return "--model '" + m + "': use empirical, speciation or both";
      }
    } else if (arg == "--threads") {
      std::string n;
      if (!value(n)) return "--threads needs a number";
      char* end = nullptr;
      const long k = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || k < 1 || k > 4096) {
        return "--threads '" + n + "': give a whole number from 1 to 4096";
      }
      opt.threads = static_cast<unsigned>(k);
    } else if (arg == "--grid") {
      if (opt.grid) return "--grid is given twice";
      opt.grid.emplace();
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        opt.grid->push_back(argv[++i]);
      }
      if (opt.grid->empty()) return "--grid needs NAME=VALUES, for example T=298.15:523.15:25";
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return "unknown option '" + arg + "' (see phtable --help)";
    } else {
      if (opt.file) return "more than one input file: '" + *opt.file + "' and '" + arg + "'";
      opt.file = arg;
    }
  }
  if (opt.grid && opt.file) return "give either --grid or an input file, not both";
  return {};
}

// Shows rows done, rate and time left on standard error until stopped.
class Progress {
 public:
  Progress(std::size_t total, const std::atomic<std::size_t>& done)
      : total_(total), done_(done), thread_([this] { run(); }) {}
  ~Progress() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
      const bool stopping =
          cv_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stop_; });
      const std::size_t done = done_.load(std::memory_order_relaxed);
      const double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double rate = secs > 0 ? static_cast<double>(done) / secs : 0;
      if (stopping) {
        std::fprintf(stderr, "\rphtable: %zu rows in %.1f s (%.0f rows/s)%20s\n", done, secs, rate,
                     "");
        return;
      }
      const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
      std::fprintf(stderr, "\rphtable: %zu/%zu rows, %.0f rows/s, %d:%02d left   ", done, total_,
                   rate, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
      std::fflush(stderr);
    }
  }

  std::size_t total_;
  const std::atomic<std::size_t>& done_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (const std::string err = parse_options(argc, argv, opt); !err.empty()) return fail(err);
  if (opt.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("phtable %s\n", brineph::version());
    return 0;
  }

  StateList input;
  if (opt.grid) {
    input = expand_grid(*opt.grid);
  } else {
    std::string text;
    if (!opt.file || *opt.file == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
      std::ifstream in(*opt.file, std::ios::binary);
      if (!in) return fail("cannot open '" + *opt.file + "': " + std::strerror(errno));
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    input = read_states_csv(text);
    if (!input.error.empty()) {
      input.error = (opt.file && *opt.file != "-" ? *opt.file : "<stdin>") + (": " + input.error);
    }
  }
  if (!input.error.empty()) return fail(input.error);

  const std::size_t models = (opt.empirical ? 1 : 0) + (opt.speciation ? 1 : 0);
  std::vector<Row> rows(input.states.size() * models);
  const unsigned threads =
      opt.threads ? opt.threads : std::max(1u, std::thread::hardware_concurrency());

  brineph::Options model_options;
  model_options.extrapolate = opt.extrapolate;
  {
    std::atomic<std::size_t> done{0};
    std::optional<Progress> progress;
    if (isatty(STDERR_FILENO) && rows.size() > 300) progress.emplace(rows.size(), done);
    parallel_for_each_index(
        rows, threads,
        [&](std::size_t i, Row& row) {
          const State& s = input.states[i / models];
          const bool empirical = opt.empirical && (models == 1 || i % models == 0);
          row = empirical ? evaluate_empirical(s, model_options)
                          : evaluate_speciation(s, model_options);
        },
        done);
  }

  std::string out = csv_header();
  out.reserve(out.size() * (rows.size() + 1));
  for (const Row& row : rows) append_csv_row(out, row);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "phtable: cannot write the table: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
