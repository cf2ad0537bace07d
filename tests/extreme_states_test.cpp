// Extreme and random states through the public API, both models: every call
// returns, with a status that agrees with its inputs and a pH that is finite
// or NaN, the speciation counters within their caps (tests/api_checks.h).
// The states run on several threads at once, which the API allows. The
// slowest state of each model is timed again alone and printed; no time is
// asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "brineph/brineph.h"
#include "tests/api_checks.h"

namespace {

using brineph::Options;
using brineph::State;
using Clock = std::chrono::steady_clock;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Taken by each argument in turn, the others held at a base state.
constexpr double kSpecialValues[] = {
    kNaN, kInf, -kInf, 0, std::numeric_limits<double>::denorm_min(), 1e308, -1e308,
};

// Base states for the special values: in range for both models, and in range
// for the speciation model only; each with and without CO2.
constexpr State kBaseStates[] = {
    {473.15, 200, 1, 0},
    {473.15, 200, 1, 1},
    {298.15, 100, 3, 0},
    {298.15, 100, 3, 0.5},
};

std::vector<State> special_states() {
  std::vector<State> states;
  for (const State& base : kBaseStates) {
    for (double State::*arg : {&State::T_K, &State::P_bar, &State::mNaCl, &State::mCO2}) {
      for (double value : kSpecialValues) {
        State s = base;
        s.*arg = value;
        states.push_back(s);
      }
    }
  }
  return states;
}

// Random states: T uniform in [T_min, T_max] K; P in -10-0 bar one time in
// twenty, otherwise log-uniform from 1e-3 bar to P_max; each molality uniform
// in [-1, m_max] mol/kg, exactly 0 one time in five.
struct Box {
  double T_min, T_max, P_max, m_max;
};

std::vector<State> random_states(int count, const Box& box, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  const auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * std::generate_canonical<double, 53>(engine);
  };
  const auto molality = [&] { return uniform(0, 1) < 0.2 ? 0.0 : uniform(-1, box.m_max); };
  std::vector<State> states;
  for (int i = 0; i < count; ++i) {
    State s;
    s.T_K = uniform(box.T_min, box.T_max);
    s.P_bar =
        uniform(0, 1) < 0.05 ? uniform(-10, 0) : std::pow(10.0, uniform(-3, std::log10(box.P_max)));
    s.mNaCl = molality();
    s.mCO2 = molality();
    states.push_back(s);
  }
  return states;
}

// The whole range of the tests: far outside both models.
constexpr Box kWide = {0, 2000, 1e5, 100};
// Where the speciation model extrapolates in milliseconds: 10 K and 10 %
// past its range, at most 10 mol/kg; below 273.15 K, outside the water
// domain, nothing is computed. A little further (560 K at 3500 bar) one state
// can run to its work limit, most of a second.
constexpr Box kSpeciationBand = {263.15, 533.15, 1100, 10};

std::string describe(const State& s) {
  char text[160];
  std::snprintf(text, sizeof text, "T=%.17g K, P=%.17g bar, mNaCl=%.17g, mCO2=%.17g", s.T_K,
                s.P_bar, s.mNaCl, s.mCO2);
  return text;
}

// Runs `model` on every state on several threads, checks every result and
// prints the slowest state, timed again alone.
template <class Model>
void run_all(const char* name, Model model, const std::vector<State>& states,
             const Options& options) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::string> faults(states.size());
  std::vector<double> seconds(states.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < states.size();) {
        const auto start = Clock::now();
        const auto result = model(states[i], options);
        seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
        faults[i] = brine::api_checks::check(result, states[i], options);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(faults[i], "") << describe(states[i]);
  }
  const std::size_t slowest = std::max_element(seconds.begin(), seconds.end()) - seconds.begin();
  const auto start = Clock::now();
  model(states[slowest], options);
  const double alone = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%s, extrapolate %s, %zu states: slowest %s, %.3g s\n", name,
              options.extrapolate ? "on" : "off", states.size(), describe(states[slowest]).c_str(),
              alone);
}

const auto empirical = [](const State& s, const Options& o) { return brineph::empirical(s, o); };
const auto speciate = [](const State& s, const Options& o) { return brineph::speciate(s, o); };

std::vector<State> join(std::vector<State> a, const std::vector<State>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ExtremeStates, EmpiricalWithAndWithoutExtrapolation) {
  const std::vector<State> states = join(special_states(), random_states(3000, kWide, 1));
  run_all("empirical", empirical, states, Options{false});
  run_all("empirical", empirical, states, Options{true});
}

TEST(ExtremeStates, SpeciationWithoutExtrapolation) {
  run_all("speciation", speciate, join(special_states(), random_states(3000, kWide, 2)),
          Options{false});
}

// Far outside the range the searches end on NaN quickly; near it, in the
// band, they extrapolate.
TEST(ExtremeStates, SpeciationExtrapolated) {
  run_all("speciation", speciate, join(special_states(), random_states(300, kSpeciationBand, 3)),
          Options{true});
}

}  // namespace
