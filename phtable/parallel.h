// Runs a calculation over many states on several threads. Each state is
// calculated by exactly one thread and its result stored at the state's own
// index, so the results come back in input order whatever the thread count;
// the library keeps its working state thread_local, so the threads share
// nothing but the index counter.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace brine::phtable {

// Calls fn(i, out[i]) for every i < out.size() on `threads` threads (at least
// one). `done` counts finished states for a progress display.
template <class Result, class Fn>
void parallel_for_each_index(std::vector<Result>& out, unsigned threads, Fn fn,
                             std::atomic<std::size_t>& done) {
  constexpr std::size_t kChunk = 8;  // states taken at a time by one thread
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (;;) {
      const std::size_t begin = next.fetch_add(kChunk);
      if (begin >= out.size()) return;
      const std::size_t end = std::min(begin + kChunk, out.size());
      for (std::size_t i = begin; i < end; ++i) fn(i, out[i]);
      done.fetch_add(end - begin, std::memory_order_relaxed);
    }
  };
  const unsigned n = std::max(1u, threads);
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  for (unsigned t = 1; t < n; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

}  // namespace brine::phtable
