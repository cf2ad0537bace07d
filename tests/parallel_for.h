// Runs fn(i, out[i]) for every index of out on up to eight threads, for the
// sweeps of the speciation tests: the faces' runner with the tests' thread
// count.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "runner/runner.h"

namespace brine {

template <class Result, class Fn>
void parallel_for_each(std::vector<Result>& out, Fn fn) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  runner::for_each_index(out, threads, fn);
}

}  // namespace brine
