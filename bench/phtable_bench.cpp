// Batch throughput: a 10,000-state grid through each model on 1, 2, 4 and
// all threads, in states per second; and phtable's own costs per row: its
// number text (against the standard library's), a whole CSV row, and the
// reading of CSV input.
#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <string>
#include <thread>
#include <vector>

#include "phtable/evaluate.h"
#include "phtable/number.h"
#include "phtable/states.h"
#include "phtable/table.h"
#include "runner/runner.h"

namespace {

using namespace brine::phtable;

// 10 temperatures x 10 pressures x 10 NaCl x 10 CO2 molalities, inside both
// models' ranges where they overlap.
const std::vector<State>& grid() {
  // The end of a range counts: (518.15 - 383.15) / 15 = 9 steps give 10 temperatures.
  static const std::vector<State> states =
      expand_grid({"T=383.15:518.15:15", "P=100:1000:100", "mNaCl=0:4.5:0.5", "mCO2=0:0.9:0.1"})
          .states;
  return states;
}

// The model is a template argument, so each model gets its own benchmark function and calls its
// evaluator directly.
template <Row (*evaluate)(const State&, const brineph::Options&)>
void BM_Grid(benchmark::State& st) {
  const std::vector<State>& states = grid();
  const auto threads = static_cast<unsigned>(st.range(0));
  // Allocated once outside the timed loop; later iterations overwrite the same rows.
  std::vector<Row> rows(states.size());
  for (auto _ : st) {
    std::atomic<std::size_t> done{0};
    // Each index writes only its own row and reads the constant states, so the calls share no
    // mutable data. The options are the defaults, unlike in speciation_rows, which sets fast.
    brine::runner::for_each_index(
        rows, threads, [&](std::size_t i, Row& row) { row = evaluate(states[i], {}); }, done);
    benchmark::DoNotOptimize(rows.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * states.size()));
}

void thread_counts(benchmark::internal::Benchmark* b) {
  // hardware_concurrency may return 0 when the count is unknown; that becomes 1.
  const auto all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const int n : {1, 2, 4}) b->Arg(n);
  // Added only above 4, so no count is registered twice: 16 hardware threads give 1, 2, 4, 16,
  // while 2 still give 1, 2, 4.
  if (all > 4) b->Arg(all);
  // Rates must use wall time here, because the default CPU time covers only the benchmark's main
  // thread and would miss work done on others.
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The grid's speciation rows, computed once.
const std::vector<Row>& speciation_rows() {
  // Built on first use. The callers below fetch the rows before their timed loops, so this
  // computation is not measured.
  static const std::vector<Row> rows = [] {
    std::vector<Row> out(grid().size());
    brine::runner::for_each_index(out, std::max(1u, std::thread::hardware_concurrency()),
                                  [](std::size_t i, Row& row) {
                                    brineph::Options fast;
                                    fast.fast = true;
                                    row = evaluate_speciation(grid()[i], fast);
                                  });
    return out;
  }();
  return rows;
}

// Every number of the rows, as the table writes them.
const std::vector<double>& row_numbers() {
  static const std::vector<double> numbers = [] {
    std::vector<double> out;
    for (const Row& row : speciation_rows()) {
      out.insert(out.end(), {row.state.T_K, row.state.P_bar, row.state.mNaCl, row.pH});
      for (const auto& v : row.values) {
        // An empty value adds no number, so the count per row can vary; the number benchmarks
        // therefore count items by numbers.size().
        if (v) out.push_back(*v);
      }
    }
    return out;
  }();
  return numbers;
}

void BM_NumberText(benchmark::State& st) {
  const std::vector<double>& numbers = row_numbers();
  char text[kNumberRoom];
  for (auto _ : st) {
    for (const double x : numbers) benchmark::DoNotOptimize(write_number(text, x));
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * numbers.size()));
}

void BM_NumberTextStandardLibrary(benchmark::State& st) {
  const std::vector<double>& numbers = row_numbers();
  char text[40];
  for (auto _ : st) {
    for (const double x : numbers) {
      benchmark::DoNotOptimize(
          std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17).ptr);
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * numbers.size()));
}

void BM_CsvRow(benchmark::State& st) {
  const std::vector<Row>& rows = speciation_rows();
  const Columns columns = all_columns();
  std::string out;
  for (auto _ : st) {
    for (const Row& row : rows) {
      // append_csv_row adds to the string, so it is emptied for each row; the capacity stays, and
      // growth stops once the longest row has fitted.
      out.clear();
      append_csv_row(out, row, columns);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * rows.size()));
}

void BM_ReadCsv(benchmark::State& st) {
  std::string text = "T_K,P_bar,mNaCl,mCO2\n";
  for (const State& s : grid()) {
    // The factor gives the short grid values more digits to parse: 383.15 becomes about
    // 383.150038315. Zeros stay zero. mCO2 is written separately because it ends the line with a
    // newline instead of a comma.
    for (const double x : {s.T_K, s.P_bar, s.mNaCl}) text += format_number(x * 1.0000001) + ",";
    text += format_number(s.mCO2 * 1.0000001) + "\n";
  }
  for (auto _ : st) benchmark::DoNotOptimize(read_states_csv(text).states.data());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * grid().size()));
}

BENCHMARK(BM_NumberText);
BENCHMARK(BM_NumberTextStandardLibrary);
BENCHMARK(BM_CsvRow);
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid<evaluate_empirical>)->Apply(thread_counts);
// Fixed at one pass over the grid per thread count, instead of repeating until the library's
// minimum time is reached.
BENCHMARK(BM_Grid<evaluate_speciation>)->Apply(thread_counts)->Iterations(1);

}  // namespace
