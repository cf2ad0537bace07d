// Runs fn(i) for i in [0, n) on up to eight threads, for the sweeps of the
// speciation tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace brine {

template <class Fn>
void parallel_for(int n, Fn fn) {
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = next++; i < n; i = next++) fn(i);
    });
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace brine
