// Small per-thread memos of pure functions of one or two doubles, keyed by
// the bit patterns of the arguments: a value is reused only for identical
// bits, so -0.0 and +0.0, or two NaNs of different payload, are different
// keys. Declare one as `constinit thread_local BitsMemo<N, K> memo{};` next
// to the routine it serves; the entries are replaced round robin.
#pragma once

#include <array>
#include <cstdint>

#include "thermo/bits.h"

namespace brine {

template <int N, int K = 2>
struct BitsMemo {
  struct Entry {
    std::array<std::uint64_t, K> key;
    double value;
  };
  std::array<Entry, N> entries;
  int count;
  int next;

  static std::array<std::uint64_t, K> key_of(const std::array<double, K>& args) {
    std::array<std::uint64_t, K> key{};
    for (int k = 0; k < K; ++k) key[k] = bits_of(args[k]);
    return key;
  }

  // The value kept for args, or compute(), which is then kept.
  template <class Compute>
  double get(const std::array<double, K>& args, Compute&& compute) {
    const auto key = key_of(args);
    for (int e = 0; e < count; ++e) {
      if (entries[e].key == key) return entries[e].value;
    }
    const double value = compute();
    const int slot = count < N ? count++ : next;
    if (count == N) next = (slot + 1) % N;
    entries[slot] = {key, value};
    return value;
  }
};

}  // namespace brine
