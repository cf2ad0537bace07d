// The core's elementary functions against the C library's, on the same
// arguments (drawn from the ranges the models pass them): time per call,
// over 4096 independent calls.
//   brine_bench --benchmark_filter=Elementary
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include "thermo/elementary.h"

namespace brine {
namespace {

// Shared by args, binary and per_call: the vectors hold this many entries, binary indexes up to it
// and per_call divides by it.
constexpr std::size_t kCalls = 4096;

// y is filled for the kinds 'p', '2' and 'z' and stays empty for the others, so binary, which
// reads y[i], must be given one of those three.
struct Args {
  std::vector<double> x, y;
};

// Uniform in the logarithm, so that each decade gets an equal share: over 1e-10..1e27 each of the
// 37 decades gets about 1/37 of the draws. lo must be positive.
double log_uniform(std::mt19937_64& g, double lo, double hi) {
  return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(g));
}

// Arguments of each function in the models: exp of -750..60, log of
// 1e-7..1e3, log10 of molalities 1e-30..1e2, pow of bases 1e-10..1e27 with
// the models' exponents, cbrt of 1e-12..1e12, the cubic's z^(1/3).
const Args& args(char which) {
  static const auto make = [](char w) {
    // The generator restarts from the same seed for each kind, so a set does not depend on which
    // other sets were built or in what order.
    std::mt19937_64 g(29);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double exponents[] = {-0.1, -1.1, 1.5, 0.2, -0.8, 3.5, 5.0 / 3, 2.0 / 3,
                                -1.0 / 3, 2.5, 0.875, 3.0, 4.0, 7.0, 13.0, 3.8637489083749346};
    Args a;
    for (std::size_t i = 0; i < kCalls; ++i) {
      switch (w) {
        // The low end reaches past the underflow of a double: results turn subnormal below about
        // -708.4 and zero below about -745.1, so some 5 % of the draws take those paths.
        case 'e': a.x.push_back(-750 + 810 * u(g)); break;
        case 'l': a.x.push_back(log_uniform(g, 1e-7, 1e3)); break;
        case 'd': a.x.push_back(log_uniform(g, 1e-30, 1e2)); break;
        case 'p':
          a.x.push_back(log_uniform(g, 1e-10, 1e27));
          a.y.push_back(exponents[g() % std::size(exponents)]);
          break;
        case '2':
          a.x.push_back(log_uniform(g, 1e-10, 1e27));
          // The exponent is read from memory like the others, so the compiler cannot turn the call
          // into x * x.
          a.y.push_back(2.0);
          break;
        case 'c': a.x.push_back(log_uniform(g, 1e-12, 1e12)); break;
        case 'z': {
          // With u in [0, 1), q * q stays under 1/27 and the root is real. The points x + iy lie
          // on the circle of radius 1/sqrt(27) in the fourth quadrant, up to the rounding of y to
          // float. For u = 0.5, q = -0.096225, so x = 0.096225 and y = -0.166667.
          const double q = -u(g) / std::sqrt(27.0);
          a.x.push_back(-q);
          a.y.push_back(static_cast<float>(-std::sqrt(1.0 / 27 - q * q)));
          break;
        }
      }
    }
    return a;
  };
  // The first call builds all seven sets, whichever is asked for; later calls only return a
  // reference.
  static const Args e = make('e'), l = make('l'), d = make('d'), p = make('p'), p2 = make('2'),
                    c = make('c'), z = make('z');
  switch (which) {
    case 'e': return e;
    case 'l': return l;
    case 'd': return d;
    case 'p': return p;
    case '2': return p2;
    case 'c': return c;
    default: return z;
  }
}

void per_call(benchmark::State& state) {
  // The rate counter multiplies kCalls by the iterations and divides by the time; kInvert turns
  // that into seconds per call. An iteration of 40.96 us gives 10 ns.
  state.counters["per_call"] = benchmark::Counter(
      kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// F is the lambda's own type, so f can be inlined and no call through a pointer is added to the
// time. The arguments are fetched before the loop, which keeps their generation out of the
// measurement.
template <class F>
void unary(benchmark::State& state, char which, F f) {
  const Args& a = args(which);
  for (auto _ : state) {
    for (double x : a.x) benchmark::DoNotOptimize(f(x));
  }
  per_call(state);
}

template <class F>
void binary(benchmark::State& state, char which, F f) {
  const Args& a = args(which);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(f(a.x[i], a.y[i]));
  }
  per_call(state);
}

// clang-format off
void BM_ElementaryExp(benchmark::State& s) { unary(s, 'e', [](double x) { return elem::exp(x); }); }
void BM_ElementaryExpLibc(benchmark::State& s) { unary(s, 'e', [](double x) { return std::exp(x); }); }
void BM_ElementaryLog(benchmark::State& s) { unary(s, 'l', [](double x) { return elem::log(x); }); }
void BM_ElementaryLogLibc(benchmark::State& s) { unary(s, 'l', [](double x) { return std::log(x); }); }
void BM_ElementaryLog10(benchmark::State& s) { unary(s, 'd', [](double x) { return elem::log10(x); }); }
void BM_ElementaryLog10Libc(benchmark::State& s) { unary(s, 'd', [](double x) { return std::log10(x); }); }
void BM_ElementaryPow(benchmark::State& s) { binary(s, 'p', [](double x, double y) { return elem::pow(x, y); }); }
void BM_ElementaryPowLibc(benchmark::State& s) { binary(s, 'p', [](double x, double y) { return std::pow(x, y); }); }
void BM_ElementaryPowSquare(benchmark::State& s) { binary(s, '2', [](double x, double y) { return elem::pow(x, y); }); }
void BM_ElementaryPowSquareLibc(benchmark::State& s) { binary(s, '2', [](double x, double y) { return std::pow(x, y); }); }
void BM_ElementaryCbrt(benchmark::State& s) { unary(s, 'c', [](double x) { return elem::cbrt(x); }); }
void BM_ElementaryCbrtLibc(benchmark::State& s) { unary(s, 'c', [](double x) { return std::cbrt(x); }); }
void BM_ElementaryCpow(benchmark::State& s) {
  binary(s, 'z', [](double x, double y) { return elem::cpow({x, y}, 0.33333334f); });
}
void BM_ElementaryCpowLibc(benchmark::State& s) {
  binary(s, 'z', [](double x, double y) {
    // The float exponent widens to 0.3333333433, not the double nearest 1/3. Wrapping it as a
    // complex number selects the power of two complex arguments.
    return std::pow(std::complex<double>(x, y), std::complex<double>(0.33333334f, 0));
  });
}
// clang-format on

BENCHMARK(BM_ElementaryExp);
BENCHMARK(BM_ElementaryExpLibc);
BENCHMARK(BM_ElementaryLog);
BENCHMARK(BM_ElementaryLogLibc);
BENCHMARK(BM_ElementaryLog10);
BENCHMARK(BM_ElementaryLog10Libc);
BENCHMARK(BM_ElementaryPow);
BENCHMARK(BM_ElementaryPowLibc);
BENCHMARK(BM_ElementaryPowSquare);
BENCHMARK(BM_ElementaryPowSquareLibc);
BENCHMARK(BM_ElementaryCbrt);
BENCHMARK(BM_ElementaryCbrtLibc);
BENCHMARK(BM_ElementaryCpow);
BENCHMARK(BM_ElementaryCpowLibc);

}  // namespace
}  // namespace brine
