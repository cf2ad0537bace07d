#include "runner/runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brine::runner {
namespace {

// Every item is computed exactly once, whatever the thread count and however
// the items fall into chunks; a one-thread run stays on the calling thread.
TEST(Runner, EveryItemOnceOnAnyThreadCount) {
  for (const unsigned threads : {0u, 1u, 3u, 16u}) {
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << n << " items");
      std::vector<int> calls(n, 0);
      std::vector<std::thread::id> by(n);
      std::atomic<std::size_t> done{0};
      for_each_index(
          calls, threads,
          [&](std::size_t i, int& c) {
            ++c;
            by[i] = std::this_thread::get_id();
          },
          done);
      EXPECT_EQ(done.load(), n);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i], 1) << i;
      if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(by[i], std::this_thread::get_id());
      }
    }
  }
}

// An exception on any thread stops every thread from taking another chunk
// and is rethrown on the calling thread once all have ended (the chunks after
// the one that throws wait for the stop, so that none runs to the end first).
TEST(Runner, ExceptionStopsEveryThreadAndIsRethrown) {
  constexpr std::size_t n = 100000;
  constexpr unsigned threads = 4;
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> stop{false};
  const auto work = [&](std::size_t begin, std::size_t) {
    taken.fetch_add(1);
    if (begin == 40 * kChunk) throw std::runtime_error("chunk 40");
    if (begin > 40 * kChunk) {
      while (!stop.load()) std::this_thread::yield();
    }
  };
  EXPECT_THROW(run_chunks(n, threads, stop, work, [] {}), std::runtime_error);
  EXPECT_TRUE(stop.load());
  EXPECT_LE(taken.load(), 41 + threads);
}

// The tick runs on the calling thread after each of its chunks; a stop it
// asks for ends the run without an exception.
TEST(Runner, StopFromTheTickEndsTheRun) {
  std::atomic<bool> stop{false};
  std::size_t chunks = 0;
  std::size_t ticks = 0;
  run_chunks(
      1000, 1, stop, [&](std::size_t, std::size_t) { ++chunks; },
      [&] {
        if (++ticks == 10) stop = true;
      });
  EXPECT_EQ(chunks, 10u);
  EXPECT_EQ(ticks, 10u);
}

}  // namespace
}  // namespace brine::runner
