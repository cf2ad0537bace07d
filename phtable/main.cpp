// phtable: pH of H2O-NaCl(-CO2) brines for many states at once, as CSV.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/output.h"
#include "evaluate.h"
#include "parallel.h"
#include "row_writer.h"
#include "states.h"
#include "stop.h"
#include "table.h"

namespace {

using namespace brine::phtable;

// Turns a command line and a list of brine states into a CSV table on standard output. The
// arguments are parsed first, then all states are read or a grid is set up, and only then is the
// header written, so a faulty input leaves standard output empty. Each output row is computed from
// its index alone, which lets several threads work on the rows while the table is written in
// order. The writer and the progress thread share one object that keeps the progress line out of
// the table. A fatal fault ends the process at once with status 1, from whichever thread meets it.
constexpr const char* kHelp = R"(Usage: phtable [OPTIONS] [FILE]
       phtable [OPTIONS] --grid NAME=VALUES...

Computes the pH of H2O-NaCl and H2O-NaCl-CO2 brines for many states and writes
one CSV row per state and model to standard output.

States come from FILE (or standard input when FILE is absent or '-'), as CSV
with a header naming, in any order, the temperature as T_K (K), T_C (degrees
C) or T_F (degrees F), the pressure as P_bar, P_MPa or P_psia (absolute), the
NaCl as mNaCl (mol/kg H2O), NaCl_wt_pct (mass % of the solution),
NaCl_g_per_kg_water or NaCl_ppm (mg per kg of solution), and optionally the CO2
as mCO2 (mol/kg H2O, or sat for a CO2-saturated brine); each in one unit, and
a missing mCO2 column means 0. The output gives them as T_K, P_bar, mNaCl:

  T_C,P_bar,NaCl_wt_pct,mCO2
  60,150,3,sat

Spreadsheet CSV is read as saved: a byte-order mark, quoted names and fields,
CRLF line ends and empty rows are accepted. Every other column (a sample ID, a
well name) is copied into each output row, first, in input order. The whole
input is checked before anything is calculated, and every fault in it is
reported (the first 20, then their count). At most 16777216 rows of at most
1 MiB each.

Or states come from a grid on the command line:

  --grid T=298.15:523.15:25 P=100,300 mNaCl=0,1,3 mCO2=1,sat
        Each NAME=VALUES gives one variable (T, P, mNaCl, mCO2, or a name
        with its unit as in the header: T_C, P_MPa, NaCl_wt_pct, ...) either
        as a range START:END:STEP (STEP > 0, END included when on the grid)
        or as a comma-separated list. mCO2 defaults to 0. The first variable
        given varies slowest in the output. At most 2^40 states.

Options:
  --map NAME=COLUMN
        Read the CSV column COLUMN as the input NAME, for example
        --map 'T_C=Temperature (°C)'; repeatable, one for each input.
  --blank-co2-zero
        Read an empty cell of the mCO2 column as 0 (by default it is refused).
  --model empirical|speciation|both
        The empirical closed-form model (373.15-973.15 K, up to 4000 bar,
        where water is a liquid or, from 647.096 K on, a fluid of at least
        0.322 g/cm3), the speciation model (273.15-523.15 K, saturation
        pressure to 1000 bar), or both, one row each (default: both). With
        mCO2 = 0 a state goes to the H2O-NaCl form of a model (as brinph
        computes it), otherwise to the H2O-NaCl-CO2 form (as carbph computes
        it). States outside a model's range are not computed: status
        out_of_range.
  --extrapolate
        Compute states outside a model's range too, marked in_range = 0 (far
        outside it a speciation state can take minutes). Never computed,
        whatever the options: states outside 273.15-1273.15 K or above
        10000 bar (out_of_range, status_detail outside_water_domain), steam
        (pressure_below_saturation) and, from 647.096 K on, water of less
        than 0.322 g/cm3 (out_of_range, status_detail vapour_density).
  --fast
        The speciation model's fast mode, many times faster with CO2: the pH
        within 2e-6 of the default on most states and 5e-5 on all that the
        default solves (see the README for the contract).
  --diagnose
        Keep the values of the failing point in not_converged rows (by
        default they are empty, pH nan): for diagnosis, they are no result.
  --derivatives
        Add the partial derivatives of the results with respect to T_K,
        P_bar, mNaCl and mCO2, columns d<quantity>_d<input> (dpH_dT_K, ...,
        dCO2_dissolved_mol_kg_dmCO2), and derivative_detail, which says where
        they are one-sided (boundary_halite, boundary_gas) or NaN and why.
        They are the derivatives of the model's equations at its solution,
        not difference quotients of its searches (see the README).
  --columns LIST
        Write only the result columns named in LIST (comma-separated, in that
        order) after the identifying columns T_K,P_bar,mNaCl,mCO2,model,status;
        naming a derivative column or derivative_detail computes them.
  --threads N
        Calculate on N threads (default: all cores). The output does not
        depend on N.
  --excel
        Write a UTF-8 byte-order mark and CRLF line ends, as Excel reads CSV.
  --help-columns
        List every output column with its unit and meaning.
  --help
        Show this text.
  --version
        Show the version.

Rows are written in input order as soon as they and every row before them
are done, always whole. On a terminal, runs longer than a second show their
progress on standard error. SIGINT (Ctrl-C) or SIGTERM stops a run: the rows
done in order are written and phtable exits with status 130 or 143; a second
signal ends it at once.

Output columns: T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,status_detail,
then the further results with their units (rho_g_cm3, logKw, mH_mol_kg,
gammaH, aw, ...), empty where the model has no such value (--help-columns
lists them all). pH is on the molality scale; pH_activity = -log10(mH*gammaH).
status is ok, iteration_cap (a result; status_detail says which search or
counter ended on its limit), out_of_range (status_detail outside_water_domain
or vapour_density, or empty where the state is only outside the model's
range), pressure_below_saturation (steam), not_converged (the final point
fails a balance, which status_detail names) or undefined (T <= 0, a negative
or non-finite input, or a result that is not a finite number). Only ok and
iteration_cap rows hold results; every other row has pH nan and its results
empty, but for the empirical model's IAPWS-95 density of water (rho_g_cm3,
density_fallback) in pressure_below_saturation and vapour_density rows.
Numbers have 17 significant digits. A CO2-saturated row (mCO2 sat) has no gas
amount (CO2gas_mol_kg, CO2_gas_mol_kg empty); the empirical model takes the
CO2 the speciation model dissolves there, and where that model gives no
solubility the row is out_of_range with status_detail no_solubility.

A NaCl or CO2 load above 20 mol/kg is computed as given; phtable then ends
with one line on standard error that counts such rows, which more likely hold
another unit (ppm, g/kg).

Examples:
  phtable --model speciation --grid T=298.15:523.15:25 P=100 mNaCl=0,1,3 > grid.csv
  phtable --model empirical --threads 4 --columns pH,logKw states.csv
  phtable --grid T_C=60 P=150 NaCl_wt_pct=3 mCO2=sat
  phtable --map 'T_C=Temperature (°C)' --map 'P_bar=Pressure (bar)' --excel sheet.csv
)";

// Callable from a worker thread as well as from main: _Exit runs no destructors and no exit
// handlers, so nothing waits for or tears down threads that are still at work. It is not bound to
// flush stdio buffers either, hence the explicit flush of stdout first.
[[noreturn]] void quit(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "phtable: %s\n", message.c_str());
  std::_Exit(1);
}

// Quits with each line of `messages` after "phtable: PREFIX".
[[noreturn]] void quit_each(const std::string& prefix, std::string_view messages) {
  std::fflush(stdout);
  // The bound is inclusive, so an empty `messages` still prints one line with the prefix. For
  // "a\nb" (size 3) the lines start at 0 and 2, and the next start, 4, ends the loop. With a
  // newline at the very end of the text an empty last line would be printed too.
  for (std::size_t start = 0; start <= messages.size();) {
    const std::size_t end = std::min(messages.find('\n', start), messages.size());
    const std::string_view line = messages.substr(start, end - start);
    // The line is a view into a longer text with no terminating zero of its own, so its length
    // goes in as the precision.
    std::fprintf(stderr, "phtable: %s%.*s\n", prefix.c_str(), static_cast<int>(line.size()),
                 line.data());
    start = end + 1;
  }
  std::_Exit(1);
}

struct Options {
  bool help = false;
  bool help_columns = false;
  bool version = false;
  bool extrapolate = false;
  bool fast = false;
  bool diagnose = false;
  bool excel = false;
  CsvOptions csv;
  bool derivatives = false;
  // Tells a list chosen with --columns from the default in `columns`, which run() replaces once it
  // knows whether derivatives are wanted.
  bool columns_given = false;
  bool empirical = true;
  bool speciation = true;
  // 0 means the option was not given and run() takes the number of cores; the parser accepts 1 to
  // 4096.
  unsigned threads = 0;
  Columns columns = all_columns();
  // Holds a value as soon as --grid is seen, which is how a second --grid and a grid together with
  // a file are refused.
  std::optional<std::vector<std::string>> grid;
  // Absent and "-" both mean standard input.
  std::optional<std::string> file;
};

// Parses the command line; returns an error message, or empty. Options with
// a value take it as the next argument or after '=' (--model=both).
std::string parse_options(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> attached;
    // Cut at the first '=' only, so a value may hold more of them: --grid=T=300 becomes the option
    // --grid with the value T=300, and --map=T_C=Temp keeps T_C=Temp whole.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos && arg != "--grid") {
      attached = arg.substr(arg.find('=') + 1);
      arg.resize(arg.find('='));
    }
    // Gives the attached value if there is one, otherwise takes the next argument and moves the
    // loop's own `i` past it, so that the value is not parsed again as an option or a file name.
    // The next argument is taken whatever it looks like, even if it begins with "--". Returns
    // false only at the end of the command line.
    const auto value = [&](std::string& out) {
      if (attached) {
        out = *attached;
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const bool flag = arg == "--help" || arg == "--help-columns" || arg == "--version" ||
                      arg == "--extrapolate" || arg == "--fast" || arg == "--diagnose" ||
                      arg == "--excel" || arg == "--blank-co2-zero" || arg == "--derivatives";
    // Without this check --fast=0 would switch the fast mode on, since the branches below look
    // only at the name. The message quotes argv[i] because `arg` has already lost its value.
    if (flag && attached) return arg + " takes no value: '" + std::string(argv[i]) + "'";
    if (arg == "--help" || arg == "-h") {
      opt.help = true;
    } else if (arg == "--help-columns") {
      opt.help_columns = true;
    } else if (arg == "--version") {
      opt.version = true;
    } else if (arg == "--extrapolate") {
      opt.extrapolate = true;
    } else if (arg == "--fast") {
      opt.fast = true;
    } else if (arg == "--diagnose") {
      opt.diagnose = true;
    } else if (arg == "--excel") {
      opt.excel = true;
    } else if (arg == "--blank-co2-zero") {
      opt.csv.blank_co2_zero = true;
    } else if (arg == "--map") {
      std::string spec;
      if (!value(spec)) return "--map needs NAME=COLUMN, for example --map 'T_C=Temperature (°C)'";
      if (std::string err = add_map(spec, opt.csv); !err.empty()) return err;
    } else if (arg == "--derivatives") {
      opt.derivatives = true;
    } else if (arg == "--model") {
      std::string m;
      if (!value(m)) return "--model needs a value: empirical, speciation or both";
      if (m == "empirical") {
        // Both switches are set each time, so the last --model on the command line decides.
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
      // An empty text and trailing characters ("4x") are refused by the first two tests. A number
      // too large for long comes back from strtol as LONG_MAX or LONG_MIN, and the range test
      // refuses it without a look at errno. The range also makes the cast to unsigned below exact.
      if (n.empty() || *end != '\0' || k < 1 || k > 4096) {
        return "--threads '" + n + "': give a whole number from 1 to 4096";
      }
      opt.threads = static_cast<unsigned>(k);
    } else if (arg == "--columns") {
      std::string list;
      if (!value(list)) return "--columns needs a list of column names, for example pH,aw";
      if (std::string err = parse_columns(list, opt.columns); !err.empty()) return err;
      opt.columns_given = true;
    } else if (arg == "--grid") {
      if (opt.grid) return "--grid is given twice";
      opt.grid.emplace();
      if (attached) opt.grid->push_back(*attached);  // --grid=T=... P=...
      // Takes every argument up to the next one that begins with "--". A single dash does not end
      // the list, so values such as -5 stay in it, but so does a file name or -h placed after the
      // grid.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        opt.grid->push_back(argv[++i]);
      }
      // Reached with an empty list when --grid is the last argument or another option follows it
      // directly.
      if (opt.grid->empty()) return "--grid needs NAME=VALUES, for example T=298.15:523.15:25";
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      // A lone "-" gets past this test and is stored as the file name, which read_input takes as
      // standard input.
      return "unknown option '" + std::string(argv[i]) + "' (see phtable --help)";
    } else {
      if (opt.file) return "more than one input file: '" + *opt.file + "' and '" + arg + "'";
      opt.file = arg;
    }
  }
  // Checked after the loop because the options may come in any order.
  if (opt.grid && opt.file) return "give either --grid or an input file, not both";
  if (opt.grid && (!opt.csv.map.empty() || opt.csv.blank_co2_zero)) {
    return "--map and --blank-co2-zero are for CSV input, not --grid";
  }
  return {};
}

// Reads the CSV input whole, block by block, each block's records on
// `threads` threads, to the end or a fault that ends the reading; quits with
// every fault found.
StateList read_input(const std::optional<std::string>& file, const CsvOptions& csv,
                     unsigned threads) {
  const bool from_stdin = !file || *file == "-";
  const std::string name = from_stdin ? "<stdin>" : *file;
  std::FILE* in = from_stdin ? stdin : std::fopen(file->c_str(), "rb");
  if (!in) quit("cannot open '" + name + "': " + std::strerror(errno));
  // Without this notice a bare `phtable` typed at a prompt would seem to hang while it waits for
  // input.
  if (from_stdin && isatty(STDIN_FILENO)) {
    std::fputs("phtable: reading CSV states from the terminal, up to Ctrl-D (see phtable --help)\n",
               stderr);
  }
  CsvStateReader reader(csv);
  // 8 MiB. Blocks are cut without regard to line ends, so one record may be spread over two calls
  // of feed.
  constexpr std::size_t kBlock = std::size_t{8} << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);  // not cleared: fread fills it
  for (;;) {
    const std::size_t n = std::fread(block.get(), 1, kBlock, in);
    // A false return ends the reading early, yet finish() is still called below, as that is where
    // the collected faults are taken from.
    if (n > 0 && !reader.feed(std::string_view(block.get(), n), threads)) break;
    // fread gives less than a full block only at the end of the input or on an error, and ferror
    // tells the two apart. An input of exactly 8 MiB takes one more pass, which reads 0 bytes and
    // feeds nothing.
    if (n < kBlock) {
      if (std::ferror(in)) quit("cannot read '" + name + "': " + std::strerror(errno));
      break;
    }
  }
  if (!from_stdin) std::fclose(in);
  StateList list = reader.finish();
  if (!list.error.empty()) quit_each(name + ": ", list.error);
  return list;
}

// The states of a run, from CSV or a grid, with the carried fields of each.
struct Source {
  // When set, the grid is the source and `list` stays empty. The states of a grid are worked out
  // from their index on demand, so a large grid needs no memory for each state; CSV states are all
  // held in `list`.
  std::optional<Grid> grid;
  StateList list;

  std::uint64_t size() const { return grid ? grid->size : list.states.size(); }
  State state(std::uint64_t i) const { return grid ? grid->state(i) : list.states[i]; }
  // Empty for a grid, which has no input columns to copy. For CSV the view is put directly in
  // front of the computed row, and carried_header() in front of the header, so the two have to
  // agree in their columns.
  std::string_view carried(std::uint64_t i) const {
    return grid ? std::string_view() : list.carried(i);
  }
  std::string_view carried_header() const {
    return grid ? std::string_view() : std::string_view(list.carried_header);
  }
};

// Standard error is shared by the progress line and, where standard output is
// the same terminal, by the table: the line is taken away before rows are
// written and drawn again on the next tick.
class Terminal {
 public:
  // `table_too_` records whether standard output is a terminal at all; any terminal is treated as
  // the one that shows the progress line.
  explicit Terminal(bool progress)
      : progress_(progress), table_too_(isatty(STDOUT_FILENO)), table_(STDOUT_FILENO) {}
  bool progress() const { return progress_; }

  // Writes rows of the table, each ending at its offset in `ends`; ends the
  // run if the output fails, a file cut back to its last whole row.
  void write_table(std::string_view text, std::span<const std::size_t> ends) {
    // The lock is taken only where the table and the progress line meet on a terminal. With the
    // table going to a file or a pipe, a slow write then does not hold up the progress thread.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (progress_ && table_too_) {
      lock.lock();
      clear_line();
    }
    const WriteOutcome outcome = table_.write(text, ends);
    if (outcome.error != 0) {
      // The report is put together in full before the progress line is cleared, and the process
      // then ends with status 1 without returning to the caller.
      std::string report = brine::write_failure_report("phtable", outcome.error);
      if (outcome.cut_error != 0) {
        report += "phtable: cannot cut standard output back to its last whole row: ";
        report += std::strerror(outcome.cut_error);
        report += '\n';
      }
      clear_line();
      std::fputs(report.c_str(), stderr);
      std::_Exit(1);
    }
  }

  void show(const std::string& line) {
    std::lock_guard lock(mutex_);
    // The carriage return goes back to the start of the line and ESC[K erases what a longer
    // earlier text left behind. No newline follows, so the next call overwrites the same line.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
  }

  // Ends the text with a newline so that it stays on the screen, and marks no line as shown, so
  // that a later clear_line() does not erase what follows it.
  void finish(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "\r%s\033[K\n", line.c_str());
    shown_ = false;
  }

 private:
  void clear_line() {
    // Without a progress line on the screen there is nothing to erase, and no escape sequence must
    // reach a standard error that is redirected to a file.
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

  bool progress_;
  bool table_too_;
  RowWriter table_;
  bool shown_ = false;
  std::mutex mutex_;
};

// Rounds to whole seconds first, so that the parts agree with each other: 75.5 becomes 76 and
// prints as 1:16, and 3725.4 becomes 3725 and prints as 1:02:05. Hours appear from 3600 s on.
std::string duration(double secs) {
  const auto s = static_cast<long long>(secs + 0.5);
  char buf[48];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  }
  return buf;
}

std::string rate_text(double rate) {
  char buf[48];
  // Three significant digits for slow runs (2.346 gives 2.35 rows/s), whole numbers from 100 on,
  // where %.3g would turn 1234.6 into 1.23e+03.
  std::snprintf(buf, sizeof buf, rate >= 100 ? "%.0f rows/s" : "%.3g rows/s", rate);
  return buf;
}

// Shows rows done, rate and time left once a second, from the first second
// of a run on.
class Progress {
 public:
  Progress(Terminal& terminal, std::uint64_t total, const std::atomic<std::uint64_t>& done)
      : terminal_(terminal), total_(total), done_(done), thread_([this] { run(); }) {}
  // Sets the flag under the mutex, so that the wake-up cannot fall between the thread's test of
  // the flag and its wait, then joins. The thread uses `terminal_` and `done_` by reference, so
  // both must outlive this object.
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
    bool shown = false;
    // Ticks are counted from the start and not from the last wake-up, so the time spent on drawing
    // does not add up to a drift.
    for (auto tick = start + std::chrono::seconds(1);; tick += std::chrono::seconds(1)) {
      // Returns the value of the predicate: true once a stop is asked for, false when the second
      // has passed. A spurious wake-up goes back to waiting.
      const bool stopping = cv_.wait_until(lock, tick, [&] { return stop_; });
      // Relaxed order is enough, as the count is only displayed and no other data is read on the
      // strength of it.
      const std::uint64_t done = done_.load(std::memory_order_relaxed);
      const double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double rate = static_cast<double>(done) / secs;
      if (stopping) {
        // A run that ends before the first tick has shown nothing and so gets no closing line
        // either.
        if (shown) {
          terminal_.finish("phtable: " + std::to_string(done) + " rows in " + duration(secs) +
                           ", " + rate_text(rate));
        }
        return;
      }
      std::string line = "phtable: " + std::to_string(done) + "/" + std::to_string(total_) +
                         " rows, " + rate_text(rate) + ", ";
      // With no row done the rate is 0 and the division below would have no finite result.
      if (done == 0) {
        line += "time left unknown";
      } else {
        // Uses the mean rate since the start: 250 of 1000 rows after 5 s are 50 rows/s, and the
        // 750 left give 0:15.
        line += duration(static_cast<double>(total_ - done) / rate) + " left";
      }
      terminal_.show(line);
      shown = true;
    }
  }

  Terminal& terminal_;
  std::uint64_t total_;
  const std::atomic<std::uint64_t>& done_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  // Declared last on purpose. Members are initialised in the order of declaration, and the thread
  // starts to use the mutex, the condition variable and `stop_` as soon as it is constructed.
  std::thread thread_;
};

constexpr std::string_view kExcelBom = "\xef\xbb\xbf";

// A header line with CRLF for its line end.
std::string crlf(std::string line) {
  // Overwrites the last character, so the line must not be empty and must end in a newline: "pH\n"
  // becomes "pH\r\n".
  line.back() = '\r';
  return line + '\n';
}

// Rows whose NaCl or CO2 load looks like another unit (above 20 mol/kg), told
// in one line at the end of the run.
class SuspectCount {
 public:
  // Called from the threads that compute rows, hence the atomic counters. One state can raise both
  // counts.
  void count(const State& s) {
    if (brineph::suspect_molality(s.mNaCl)) nacl_.fetch_add(1, std::memory_order_relaxed);
    if (brineph::suspect_molality(s.mCO2)) co2_.fetch_add(1, std::memory_order_relaxed);
  }
  // Meant for the end of the run, when the counts no longer change. Returns an empty text when
  // neither load was suspect, and joins the two parts with "; " when both were.
  std::string line() const {
    std::string out;
    const auto rows = [](std::uint64_t n) {
      return std::to_string(n) + (n == 1 ? " row has " : " rows have ");
    };
    const std::string above = " above " + format_number(brineph::kSuspectMolality) + " mol/kg: ";
    if (const std::uint64_t n = nacl_.load(); n > 0) {
      out = rows(n) + "mNaCl" + above + "ppm or g/kg? (NaCl_ppm, NaCl_g_per_kg_water)";
    }
    if (const std::uint64_t n = co2_.load(); n > 0) {
      if (!out.empty()) out += "; ";
      out += rows(n) + "mCO2" + above +
             "another unit? (mCO2 is mol/kg of water; sat for a CO2-saturated brine)";
    }
    return out;
  }

 private:
  std::atomic<std::uint64_t> nacl_{0}, co2_{0};
};

int run(int argc, char** argv) {
  Options opt;
  if (const std::string err = parse_options(argc, argv, opt); !err.empty()) quit(err);
  if (opt.columns_given) {
    // Naming a derivative column in --columns switches the computation on. The reverse does not
    // hold: --derivatives beside --columns adds no column to the chosen list.
    opt.derivatives = opt.derivatives || has_derivatives(opt.columns);
  } else {
    opt.columns = all_columns(opt.derivatives);
  }
  // The informational options are answered before any input is opened, so they work without a
  // file. If several are given, --help wins over --help-columns, and that over --version. A failed
  // flush gives status 1.
  if (opt.help) {
    std::fputs(kHelp, stdout);
    return brine::flush_output(stdout, "phtable") ? 0 : 1;
  }
  if (opt.help_columns) {
    std::fputs(columns_help().c_str(), stdout);
    return brine::flush_output(stdout, "phtable") ? 0 : 1;
  }
  if (opt.version) {
    std::printf("phtable %s\n", brineph::version());
    return brine::flush_output(stdout, "phtable") ? 0 : 1;
  }

  // hardware_concurrency() may return 0 where the number is unknown; the run then uses one thread.
  const unsigned threads =
      opt.threads ? opt.threads : std::max(1u, std::thread::hardware_concurrency());
  Source source;
  if (opt.grid) {
    source.grid = parse_grid(*opt.grid);
    if (!source.grid->error.empty()) quit(source.grid->error);
  } else {
    source.list = read_input(opt.file, opt.csv, threads);
  }

  // 1 or 2, since each --model choice leaves at least one model on; the row callback divides by
  // it.
  const std::uint64_t models = (opt.empirical ? 1 : 0) + (opt.speciation ? 1 : 0);
  const std::uint64_t rows = source.size() * models;

  // An input without states gets no progress line, but its header is still written.
  Terminal terminal(isatty(STDERR_FILENO) && rows > 0);
  catch_stop_signals();
  std::string header = std::string(source.carried_header()) + csv_header(opt.columns);
  if (opt.excel) header = std::string(kExcelBom) + crlf(header);
  // The header is handed over as one whole row with a single end offset, byte-order mark included,
  // so write_table treats it like the rows that follow.
  const std::size_t header_end[] = {header.size()};
  terminal.write_table(header, header_end);
  brineph::Options model_options;
  model_options.extrapolate = opt.extrapolate;
  model_options.fast = opt.fast;
  model_options.diagnose = opt.diagnose;
  model_options.derivatives = opt.derivatives;
  std::atomic<std::uint64_t> done{0};
  SuspectCount suspects;
  std::optional<Progress> progress;
  // Constructed after `terminal` and `done`, which its thread uses, and so destroyed before them
  // even if an exception leaves this function.
  if (terminal.progress()) progress.emplace(terminal, rows, done);
  run_in_order(
      rows, threads,
      [&](std::uint64_t i, std::string& text) {
        // The rows of one state are neighbours. With both models, rows 4 and 5 belong to state 2,
        // the even one empirical and the odd one speciation; with one model, `k` equals `i`.
        const std::uint64_t k = i / models;
        const State s = source.state(k);
        const bool empirical = opt.empirical && (models == 1 || i % models == 0);
        // Only the first row of a state counts, so that a state computed by both models is not
        // told twice.
        if (i % models == 0) suspects.count(s);
        try {
          text += source.carried(k);
          append_csv_row(text,
                         empirical ? evaluate_empirical(s, model_options)
                                   : evaluate_speciation(s, model_options),
                         opt.columns);
          if (opt.excel) {
            // Turns the newline at the end of the finished row into CRLF. Line ends inside a
            // carried field are left as they are.
            text.back() = '\r';
            text += '\n';
          }
        } catch (const std::bad_alloc&) {
          // The handler in main covers only main's own thread, and an exception that escapes a
          // thread's function would terminate the program without this message.
          quit("out of memory");
        }
      },
      [&](std::string_view text, std::span<const std::size_t> ends) {
        terminal.write_table(text, ends);
      },
      [] { return stop_signal() != 0; }, done);
  // Joins the progress thread and lets it end its line before the notice on suspect loads goes to
  // the same standard error.
  progress.reset();
  if (const std::string line = suspects.line(); !line.empty()) {
    std::fprintf(stderr, "phtable: %s\n", line.c_str());
  }
  // Stopped by a signal: the rows done in order are written, and the status
  // says the table is cut short.
  return stop_signal() != 0 ? 128 + stop_signal() : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Each thread's heap grows by 4 MiB at a time rather than by the page:
  // the rows' texts made on 15 threads otherwise cost some 4000 mprotect
  // calls, each taking the process's memory-map lock.
  mallopt(M_TOP_PAD, 4 << 20);
#endif
  try {
    // Faults thrown on the main thread end up here. bad_alloc is caught first because it derives
    // from std::exception, whose handler would print the library's own text instead.
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    quit("out of memory");
  } catch (const std::exception& e) {
    quit(e.what());
  }
}
