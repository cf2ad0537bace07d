// The chunked thread runner of the faces (phtable's sweeps and benchmarks, the
// Python binding): the items 0..n-1 in chunks of consecutive indices, on a
// few threads that share nothing but the index counter. The library keeps its
// working state thread_local, so a state is computed the same on any thread.
// Header-only, on the standard library alone: a face reaches it without the
// core.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace brine::runner {

// Items taken at a time by one thread.
inline constexpr std::size_t kChunk = 8;
// How often the calling thread, waiting for the others, calls its tick.
inline constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Calls work(begin, end) for chunks [begin, end) of at most kChunk items that
// together cover [0, n), each chunk on exactly one thread, on up to `threads`
// threads (at least one): the calling thread and one started thread for every
// further chunk, so that a one-thread run starts no thread. A thread looks at
// `stop` before it takes a chunk and takes none once it is true. An exception
// from work (or from starting a thread) sets stop, and the first is rethrown
// once every thread has ended. tick() is called on the calling thread after
// each of its chunks and every kTickInterval while it waits for the others.
template <class Work, class Tick>
void run_chunks(std::size_t n, unsigned threads, std::atomic<bool>& stop, Work work, Tick tick) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  unsigned running = 0;        // started threads still working, under the mutex
  std::exception_ptr failure;  // the first exception of any thread, under the mutex

  const auto fail = [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
    stop = true;
  };
  const auto work_once = [&] {
    if (stop.load(std::memory_order_relaxed)) return false;
    const std::size_t begin = next.fetch_add(kChunk);
    if (begin >= n) return false;
    work(begin, std::min(begin + kChunk, n));
    return true;
  };
  const auto worker = [&] {
    try {
      while (work_once()) {
      }
    } catch (...) {
      fail();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_one();
  };

  const auto count = static_cast<unsigned>(
      std::min<std::size_t>(std::max(1u, threads), (n + kChunk - 1) / kChunk));
  std::vector<std::thread> pool;
  try {
    pool.reserve(count > 0 ? count - 1 : 0);
    for (unsigned t = 1; t < count; ++t) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++running;
      }
      try {
        pool.emplace_back(worker);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        throw;
      }
    }
    while (work_once()) tick();
  } catch (...) {
    fail();
  }
  std::unique_lock<std::mutex> lock(mutex);
  while (!finished.wait_for(lock, kTickInterval, [&] { return running == 0; })) {
    lock.unlock();
    tick();
    lock.lock();
  }
  lock.unlock();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

// Calls fn(i, out[i]) for every i < out.size() on up to `threads` threads (at
// least one). `done` counts finished items for a progress display.
template <class Result, class Fn>
void for_each_index(std::vector<Result>& out, unsigned threads, Fn fn,
                    std::atomic<std::size_t>& done) {
  std::atomic<bool> stop{false};
  run_chunks(
      out.size(), threads, stop,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) fn(i, out[i]);
        done.fetch_add(end - begin, std::memory_order_relaxed);
      },
      [] {});
}

// The same without a count of finished items.
template <class Result, class Fn>
void for_each_index(std::vector<Result>& out, unsigned threads, Fn fn) {
  std::atomic<std::size_t> done{0};
  for_each_index(out, threads, fn, done);
}

}  // namespace brine::runner
