// Batch throughput: a 10,000-state grid through each model on 1, 2, 4 and
// all threads, in states per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "phtable/evaluate.h"
#include "phtable/states.h"
#include "runner/runner.h"

namespace {

using namespace brine::phtable;

// 10 temperatures x 10 pressures x 10 NaCl x 10 CO2 molalities, inside both
// models' ranges where they overlap.
const std::vector<State>& grid() {
  static const std::vector<State> states =
      expand_grid({"T=383.15:518.15:15", "P=100:1000:100", "mNaCl=0:4.5:0.5", "mCO2=0:0.9:0.1"})
          .states;
  return states;
}

template <Row (*evaluate)(const State&, const brineph::Options&)>
void BM_Grid(benchmark::State& st) {
  const std::vector<State>& states = grid();
  const auto threads = static_cast<unsigned>(st.range(0));
  std::vector<Row> rows(states.size());
  for (auto _ : st) {
    std::atomic<std::size_t> done{0};
    brine::runner::for_each_index(
        rows, threads, [&](std::size_t i, Row& row) { row = evaluate(states[i], {}); }, done);
    benchmark::DoNotOptimize(rows.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * states.size()));
}

void thread_counts(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const int n : {1, 2, 4}) b->Arg(n);
  if (all > 4) b->Arg(all);
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Grid<evaluate_empirical>)->Apply(thread_counts);
BENCHMARK(BM_Grid<evaluate_speciation>)->Apply(thread_counts)->Iterations(1);

}  // namespace
