// Input states of the batch program: read from CSV text or expanded from a
// grid given on the command line. Everything is checked before any state is
// calculated; every fault of a CSV input is reported with its line and
// column, in one run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brine::phtable {

// One state to calculate: T in K, P in bar, molalities in mol/kg H2O (mCO2
// brineph::kCO2Saturated, +infinity, for a CO2-saturated brine).
struct State {
  double T_K = 0;
  double P_bar = 0;
  double mNaCl = 0;
  double mCO2 = 0;
};

// The most data rows a CSV input may have: their states are held whole, so
// that every row is checked before the first is calculated.
inline constexpr std::size_t kMaxInputRows = std::size_t{1} << 24;  // 16777216
// The most bytes of one CSV row (quoted line ends included).
inline constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;  // 1 MiB
// The most bytes of carried columns over all rows (see StateList).
inline constexpr std::size_t kMaxCarriedBytes = std::size_t{1} << 30;  // 1 GiB

// The most faults of a CSV input reported one by one; the rest are counted.
inline constexpr std::size_t kMaxReportedFaults = 20;

// Outcome of reading or expanding states: the states, or the messages that
// name where the input is wrong ("line 4, column 2 (P_bar): 'abc' is not a
// number"), one a line: every fault of a CSV input, the first
// kMaxReportedFaults of them and then "and N more problems"; the first fault
// of a grid. error is empty on success.
//
// Input columns other than the state's (a sample ID, a well name, a depth)
// are carried into the output as its leading columns, in input order, each
// as CSV text followed by a comma, quoted where it needs quoting:
// carried_header holds their names ("ID,well,"), carried(i) the fields of
// state i ("S-17,\"Well 4, north\","). Both are empty without such columns.
struct StateList {
  std::vector<State> states;
  std::string error;
  std::string carried_header;
  std::string carried_text;               // carried(i) back to back
  std::vector<std::size_t> carried_ends;  // end of state i's fields in carried_text

  std::string_view carried(std::size_t i) const {
    if (carried_ends.empty()) return {};
    const std::size_t begin = i == 0 ? 0 : carried_ends[i - 1];
    return std::string_view(carried_text).substr(begin, carried_ends[i] - begin);
  }
};

// How the columns of a CSV input are read besides their names.
struct CsvOptions {
  // (input name, header column): the column holds that input
  // (--map 'T_C=Temperature (degC)').
  std::vector<std::pair<std::string, std::string>> map;
  // An empty cell of the mCO2 column is 0 (else it is refused).
  bool blank_co2_zero = false;
};

// Adds one --map NAME=COLUMN to the options; returns a message naming the
// fault, or empty.
std::string add_map(std::string_view spec, CsvOptions& options);

// Reads CSV text as spreadsheets write it: an optional UTF-8 byte-order mark,
// then a header naming the columns, then one state a row. Fields are
// separated by commas and may be quoted ("a ""b"", c"): a quoted field may
// hold commas, quotes and line ends. Lines end in LF, CRLF or CR. Unquoted
// fields may be padded with blanks; blank rows (nothing but commas and
// blanks) are skipped, and so are empty fields after the last column.
//
// The header gives the temperature, the pressure and the NaCl, and optionally
// the CO2 (missing means 0), each in exactly one of its names
// (brineph::kInputNames: T_K, T_C, T_F; P_bar, P_MPa, P_psia; mNaCl,
// NaCl_wt_pct, NaCl_g_per_kg_water, NaCl_ppm; mCO2), converted by the
// library into the state's units, in any order, or under the column names
// options.map gives them; every other column is carried (see StateList).
// Names are matched exactly: a name that differs from one of these only in
// case, or that is also the name of an output column, is refused, and a
// missing input is named with the columns that look like it (a known name
// with a unit in brackets, "Temperature (degC)") and the --map that reads
// them. Numbers are decimal, with optional exponent, or nan/inf; mCO2 may be
// sat (or inf) for a CO2-saturated brine. At most kMaxInputRows rows of at
// most kMaxRowBytes each.
StateList read_states_csv(std::string_view text, const CsvOptions& options = {});
// The same on up to `threads` threads, in pieces of at least `min_piece` bytes.
StateList read_states_csv(std::string_view text, const CsvOptions& options, unsigned threads,
                          std::size_t min_piece);

// The same, fed piece by piece (a file read in blocks): feed() returns false
// once the rest of the input need not be read (a fault that ends the
// reading: a row too long, too many rows, a file of another separator).
class CsvStateReader {
 public:
  explicit CsvStateReader(CsvOptions options = {});
  bool feed(std::string_view chunk);
  // The same, the chunk's whole records after the header read in pieces of
  // at least `min_piece` bytes on up to `threads` threads: the same states,
  // and the same messages in the same order.
  bool feed(std::string_view chunk, unsigned threads, std::size_t min_piece = kMinPieceBytes);
  static constexpr std::size_t kMinPieceBytes = std::size_t{1} << 14;
  // Ends the input and hands over the states, or the messages.
  StateList finish();

 private:
  struct Field {
    std::string text;
    bool quoted = false;
  };
  enum class Scan { field_start, unquoted, quoted, quote_in_quoted, after_quoted };
  struct RecordScan;  // where records end, without their fields
  struct Piece {
    std::string_view text;
    std::size_t first_line;
  };

  Field& current();  // the field being read
  [[gnu::noinline]] void add_field();  // current()'s rare step, out of line
  void end_field();
  void end_record();
  void report(std::string message);  // a fault; reading goes on
  void fail(std::string message);    // a fault that ends the reading
  void fail_row_too_long();
  std::string where(std::size_t column) const;  // "line 4, column 2 (P_bar)"
  void read_header();
  void check_header_inputs();
  void read_row();
  bool at_record_start(std::string_view next) const;
  std::size_t first_record_end(std::string_view chunk) const;
  std::vector<Piece> split_records(std::string_view chunk, std::size_t pieces,
                                   std::size_t min_piece) const;
  CsvStateReader piece_reader(std::size_t line) const;
  void absorb(CsvStateReader& piece);

  CsvOptions options_;
  StateList out_;
  std::vector<std::string> faults_;  // the first kMaxReportedFaults
  std::size_t fault_count_ = 0;
  bool failed_ = false;  // reading has ended
  std::uint64_t bytes_seen_ = 0;
  std::string bom_;  // the first bytes, until they are known not to be a byte-order mark
  Scan scan_ = Scan::field_start;
  bool after_cr_ = false;      // the last byte was a CR ending a line
  bool record_broken_ = false;  // the record has text after a closing quote
  std::size_t line_ = 1;       // line of the next byte
  std::size_t record_line_ = 1;
  std::size_t quote_line_ = 0;  // where the open quote is
  std::size_t record_bytes_ = 0;
  std::size_t rows_ = 0;  // data rows read
  std::vector<Field> fields_;
  std::size_t field_count_ = 0;  // fields_ in use
  bool have_header_ = false;
  bool any_carried_ = false;
  // By header column: -1 carried, else the index of its brineph::kInputNames entry.
  std::vector<int> role_;
  // By header column: the input a carried column looks like where the header
  // misses that input (its cells are checked as that input's), else -1.
  std::vector<int> looks_like_;
  // A value of an input in column `c`, or no value (the fault reported).
  std::optional<double> value(std::size_t c, int input);
  std::vector<std::string> names_;
};

// A grid of states given on the command line, held as its ranges and lists:
// state(k) is computed on demand, so a grid of any size needs no memory per
// state.
struct Grid {
  // The values of one variable: a range start + i * step (its end where the
  // last value falls on it), or a list.
  struct Axis {
    std::vector<double> list;  // empty for a range
    double start = 0, step = 0, end = 0;
    std::uint64_t count = 0;
    double (*convert)(double) noexcept = nullptr;  // into the state's unit (T_C, P_MPa, ...)
    double value(std::uint64_t i) const;
  };

  std::string error;
  std::array<Axis, 4> axes;       // T, P, mNaCl, mCO2
  std::array<std::size_t, 4> order{};  // axes as given, the first varying slowest
  std::uint64_t size = 0;

  State state(std::uint64_t k) const;  // for k < size
};

// The most states a grid may have.
inline constexpr std::uint64_t kMaxGridStates = std::uint64_t{1} << 40;

// Parses grid specifications such as "T=298.15:523.15:25", "P=100,300",
// "mNaCl=0,1,3" or "mCO2=1,sat": T, P, mNaCl, mCO2 or any name of
// brineph::kInputNames (T_C, P_MPa, NaCl_wt_pct, ...) for the value in that
// unit; mCO2 lists may hold sat, a CO2-saturated brine. T, P and mNaCl are
// required, each once, mCO2 defaults to 0. A range a:b:step needs step > 0
// and a <= b and includes b when it falls on the grid (within a millionth of
// a step). The first variable given varies slowest in the output order. Grids
// of more than kMaxGridStates states are refused.
Grid parse_grid(const std::vector<std::string>& specs);

// The states of parse_grid(specs), listed, for small grids (at most
// kMaxListedGridStates; phtable itself computes each state of a Grid on demand).
inline constexpr std::uint64_t kMaxListedGridStates = 1'000'000;
StateList expand_grid(const std::vector<std::string>& specs);

}  // namespace brine::phtable
