// Runs phtable's table over many states on several threads, its rows written
// in input order while the run goes on. Each state is calculated by exactly
// one thread; the library keeps its working state thread_local, so the
// threads share nothing but the index counter and the window of rows not yet
// written. (Sweeps whose results are kept whole take the faces' chunked
// runner, runner/runner.h.)
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brine::phtable {

// Items computed but not yet written, at most: the memory of a run does not
// grow with its length, and one slow item holds back at most this many.
inline constexpr std::size_t kOrderedWindow = 16384;

// How often a writer waiting for a slow item looks whether the run is to stop.
inline constexpr auto kStopPoll = std::chrono::milliseconds(20);

// Calls compute(i, text) for every i < count on `threads` worker threads
// (at least one); compute appends item i's output to text. The calling
// thread hands the outputs to write(std::string_view text, std::span<const
// std::size_t> ends) in index order, each within a millisecond of when it and
// every item before it are done, several at a time where they are ready
// together; ends[k] is where the k-th item's output ends in text. write does
// not return if the output fails. `done` counts computed items for a progress
// display.
//
// stop() is polled (a flag a signal handler sets): once it is true no worker
// takes a new item, the items being computed are finished, every output done
// in order is written, and the run returns false. Otherwise it returns true,
// all written.
template <class Compute, class Write, class Stop>
bool run_in_order(std::uint64_t count, unsigned threads, Compute compute, Write write, Stop stop,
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
  std::atomic<std::uint64_t> next{0};           // next item to take
  std::atomic<std::uint64_t> written{0};        // items handed to write
  std::atomic<std::uint64_t> awaited{kNobody};  // the item the writer sleeps on
  std::atomic<unsigned> blocked{0};             // workers waiting for a free slot
  std::atomic<bool> stopping{false};            // stop() seen by the writer
  std::mutex mutex;
  std::condition_variable item_ready, slot_free;

  // Each side announces that it sleeps, then checks; the other side acts,
  // then checks for a sleeper and wakes it under the mutex: no wake-up is lost.
  const auto worker = [&] {
    for (;;) {
      if (stop()) return;
      const std::uint64_t i = next.fetch_add(1);
      if (i >= count) return;
      if (i >= written.load() + window) {
        blocked.fetch_add(1);
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] { return i < written.load() + window || stopping.load(); });
        lock.unlock();
        blocked.fetch_sub(1);
        if (i >= written.load() + window) return;  // stopping: item i is left undone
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
  // After stop(): wakes the workers waiting for a slot and lets the others
  // finish the item in hand.
  const auto stop_workers = [&] {
    {
      std::lock_guard lock(mutex);
      stopping.store(true);
    }
    slot_free.notify_all();
    for (std::thread& t : pool) t.join();
    pool.clear();
  };

  std::string batch;
  std::vector<std::size_t> ends;
  std::uint64_t w = 0;
  while (w < count) {
    if (!stopping.load() && stop()) stop_workers();
    batch.clear();
    ends.clear();
    const std::uint64_t first = w;
    while (w < count && batch.size() < kBatchBytes) {
      Slot& slot = slots[w % window];
      if (!slot.ready.load()) break;
      batch += slot.text;
      ends.push_back(batch.size());
      slot.text.clear();
      slot.ready.store(false, std::memory_order_relaxed);
      ++w;
    }
    if (w == first) {
      if (stopping.load()) break;  // the workers have ended: item w is not done
      // Caught up: look again after kGather, unwoken, so that the outputs of
      // quick items go out together; only an item still not done then has
      // its worker wake the writer, or a stop ends the wait.
      const auto ready = [&] { return slots[w % window].ready.load(); };
      std::unique_lock lock(mutex);
      if (!item_ready.wait_for(lock, kGather, ready)) {
        awaited.store(w);
        while (!item_ready.wait_for(lock, kStopPoll, ready) && !stop()) {
        }
        awaited.store(kNobody);
      }
      continue;
    }
    written.store(w);
    if (blocked.load() > 0) {
      { std::lock_guard lock(mutex); }
      slot_free.notify_all();
    }
    write(std::string_view(batch), std::span<const std::size_t>(ends));
  }
  for (std::thread& t : pool) t.join();
  return w == count;
}

// The same without a way to stop.
template <class Compute, class Write>
void run_in_order(std::uint64_t count, unsigned threads, Compute compute, Write write,
                  std::atomic<std::uint64_t>& done, std::size_t window = kOrderedWindow) {
  run_in_order(
      count, threads, compute, write, [] { return false; }, done, window);
}

}  // namespace brine::phtable
