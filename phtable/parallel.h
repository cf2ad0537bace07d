// Runs a calculation over many states on several threads. Each state is
// calculated by exactly one thread and its result kept at the state's own
// index, so the results come back in input order whatever the thread count;
// the library keeps its working state thread_local, so the threads share
// nothing but the index counter.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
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

// The same without a count of finished states.
template <class Result, class Fn>
void parallel_for_each_index(std::vector<Result>& out, unsigned threads, Fn fn) {
  std::atomic<std::size_t> done{0};
  parallel_for_each_index(out, threads, fn, done);
}

// Items computed but not yet written, at most: the memory of a run does not
// grow with its length, and one slow item holds back at most this many.
inline constexpr std::size_t kOrderedWindow = 16384;

// Calls compute(i, text) for every i < count on `threads` worker threads
// (at least one); compute appends item i's output to text. The calling
// thread hands the outputs to write(std::string_view) in index order, each
// within a millisecond of when it and every item before it are done, several
// at a time where they are ready together. write does not return if the
// output fails. `done` counts computed items for a progress display.
template <class Compute, class Write>
void run_in_order(std::uint64_t count, unsigned threads, Compute compute, Write write,
                  std::atomic<std::uint64_t>& done, std::size_t window = kOrderedWindow) {
  struct Slot {
    std::string text;
    std::atomic<bool> ready{false};
  };
  constexpr std::uint64_t kNobody = ~std::uint64_t{0};
  constexpr std::size_t kBatchBytes = std::size_t{1} << 20;  // most bytes per write
  constexpr auto kGather = std::chrono::milliseconds(1);     // see below
  window = std::max<std::size_t>(window, 1);
  std::vector<Slot> slots(window);
  std::atomic<std::uint64_t> next{0};            // next item to take
  std::atomic<std::uint64_t> written{0};         // items handed to write
  std::atomic<std::uint64_t> awaited{kNobody};   // the item the writer sleeps on
  std::atomic<unsigned> blocked{0};              // workers waiting for a free slot
  std::mutex mutex;
  std::condition_variable item_ready, slot_free;

  // Each side announces that it sleeps, then checks; the other side acts,
  // then checks for a sleeper and wakes it under the mutex: no wake-up is lost.
  const auto worker = [&] {
    for (;;) {
      const std::uint64_t i = next.fetch_add(1);
      if (i >= count) return;
      if (i >= written.load() + window) {
        blocked.fetch_add(1);
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] { return i < written.load() + window; });
        lock.unlock();
        blocked.fetch_sub(1);
      }
      Slot& slot = slots[i % window];
      compute(i, slot.text);
      slot.ready.store(true);
      done.fetch_add(1, std::memory_order_relaxed);
      if (awaited.load() == i) {
        { std::lock_guard lock(mutex); }
        item_ready.notify_one();
      }
    }
  };
  const auto n = static_cast<unsigned>(std::clamp<std::uint64_t>(count, 1, std::max(1u, threads)));
  std::vector<std::thread> pool;
  pool.reserve(n);
  for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);

  std::string batch;
  for (std::uint64_t w = 0; w < count;) {
    batch.clear();
    const std::uint64_t first = w;
    while (w < count && batch.size() < kBatchBytes) {
      Slot& slot = slots[w % window];
      if (!slot.ready.load()) break;
      batch += slot.text;
      slot.text.clear();
      slot.ready.store(false, std::memory_order_relaxed);
      ++w;
    }
    if (w == first) {
      // Caught up: look again after kGather, unwoken, so that the outputs of
      // quick items go out together; only an item still not done then has
      // its worker wake the writer.
      const auto ready = [&] { return slots[w % window].ready.load(); };
      std::unique_lock lock(mutex);
      if (!item_ready.wait_for(lock, kGather, ready)) {
        awaited.store(w);
        item_ready.wait(lock, ready);
        awaited.store(kNobody);
      }
      continue;
    }
    written.store(w);
    if (blocked.load() > 0) {
      { std::lock_guard lock(mutex); }
      slot_free.notify_all();
    }
    write(std::string_view(batch));
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace brine::phtable
