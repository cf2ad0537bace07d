// Every result of both models, bit for bit, for the identity tests: built for
// each platform (this machine, WebAssembly under Node.js, aarch64 under
// qemu), the program prints the same bytes everywhere, and a difference is a
// result that depends on the platform.
//
//   identity_dump [--fixture FILE] [--random N]   the dump, on standard output
//   identity_dump --compare EXPECTED ACTUAL       the values that differ, by
//                                                 model and column; exit 1
//   identity_dump --libm-probe                    a hash of the C library's
//                                                 exp, log10 and pow
//
// The states: N seeded random states of each model's advertised range (a
// fifth of them without CO2), the speciation model's in both modes; the
// states of the exact-results fixture FILE in both models and modes
// (extrapolated where outside a range); and the states whose search decision
// turned on the C library's last bits. A line holds the inputs, the model and
// mode, the status, in_range, status_detail, the pH and every column of the
// model, each number as the 16 hex digits of its bits ("nan" for any NaN:
// its sign and payload are not results).
#include <brineph/brineph.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

std::string hex(double x) {
  if (std::isnan(x)) return "nan";
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits(x));
  return text;
}

double unhex(const std::string& text) {
  if (text == "nan") return std::nan("");
  return from_bits(std::strtoull(text.c_str(), nullptr, 16));
}

// splitmix64: the same sequence on every platform, integers only.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1p-53);
  }
};

struct Input {
  brineph::State state;
  bool extrapolate;
};

void emit(std::string& line, double x) {
  line += ' ';
  line += hex(x);
}

template <class Result>
std::string line_of(const char* model, const Input& in, const Result& r,
                    const brineph::Column<Result>* columns, std::size_t count) {
  std::string line = model;
  for (double x : {in.state.T_K, in.state.P_bar, in.state.mNaCl, in.state.mCO2}) emit(line, x);
  line += ' ';
  line += brineph::to_string(r.status);
  line += r.in_range ? " 1 " : " 0 ";
  line += r.status_detail[0] != '\0' ? r.status_detail : "-";
  emit(line, r.pH);
  for (std::size_t c = 0; c < count; ++c) emit(line, r.*columns[c].value);
  return line + '\n';
}

void dump(const std::vector<Input>& empirical_states, const std::vector<Input>& speciation_states) {
  std::string out;
  for (const Input& in : empirical_states) {
    brineph::Options options;
    options.extrapolate = in.extrapolate;
    out += line_of("empirical", in, brineph::empirical(in.state, options),
                   brineph::kEmpiricalColumns, std::size(brineph::kEmpiricalColumns));
  }
  for (const bool fast : {false, true}) {
    for (const Input& in : speciation_states) {
      brineph::Options options;
      options.extrapolate = in.extrapolate;
      options.fast = fast;
      out += line_of(fast ? "speciation_fast" : "speciation", in, brineph::speciate(in.state, options),
                     brineph::kSpeciationColumns, std::size(brineph::kSpeciationColumns));
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The states of the exact-results fixture: T_K P_bar mCO2 mNaCl are its
// third to sixth fields.
std::vector<brineph::State> fixture_states(const char* path) {
  std::vector<brineph::State> states;
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "identity_dump: cannot read %s\n", path);
    std::exit(2);
  }
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string group, solved;
    brineph::State s{};
    fields >> group >> solved >> s.T_K >> s.P_bar >> s.mCO2 >> s.mNaCl;
    states.push_back(s);
  }
  return states;
}

int run_dump(const char* fixture, long random) {
  std::vector<Input> empirical_states;
  std::vector<Input> speciation_states;
  Random g{29};
  for (long i = 0; i < random; ++i) {
    const double mCO2 = i % 5 == 0 ? 0 : g.uniform(0, 2);
    empirical_states.push_back(
        {{g.uniform(373.15, 973.15), g.uniform(1, 4000), g.uniform(0, 6), mCO2}, false});
  }
  for (long i = 0; i < random; ++i) {
    const double mCO2 = i % 5 == 0 ? 0 : g.uniform(0, 5);
    speciation_states.push_back(
        {{g.uniform(273.15, 523.15), g.uniform(1, 1000), g.uniform(0, 6), mCO2}, false});
  }
  // The search decisions that turned on the C library's last bits.
  for (const brineph::State& s : {brineph::State{481.254552, 809.5329, 0.47903, 2.88012},
                                  brineph::State{505.403764, 757.7258, 0.24053, 2.7249},
                                  brineph::State{519.824718, 997.2856, 5.67603, 3.2229}}) {
    speciation_states.push_back({s, false});
  }
  if (fixture != nullptr) {
    for (const brineph::State& s : fixture_states(fixture)) {
      empirical_states.push_back({s, true});
      speciation_states.push_back({s, true});
    }
  }
  dump(empirical_states, speciation_states);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

std::vector<std::string> read_lines(const char* path) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "identity_dump: cannot read %s\n", path);
    std::exit(2);
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

// Field names of a line: model, the four inputs, status, in_range,
// status_detail, pH, then the model's columns.
std::vector<std::string> names_of(const std::string& model) {
  std::vector<std::string> names{"model", "T_K", "P_bar", "mNaCl", "mCO2",
                                 "status", "in_range", "status_detail", "pH"};
  if (model == "empirical") {
    for (const auto& c : brineph::kEmpiricalColumns) names.push_back(c.name);
  } else {
    for (const auto& c : brineph::kSpeciationColumns) names.push_back(c.name);
  }
  return names;
}

int run_compare(const char* expected_path, const char* actual_path) {
  const std::vector<std::string> expected = read_lines(expected_path);
  const std::vector<std::string> actual = read_lines(actual_path);
  if (expected.size() != actual.size()) {
    std::printf("%zu lines, expected %zu\n", actual.size(), expected.size());
    return 1;
  }
  struct Count {
    std::string name;
    long n;
  };
  std::vector<Count> counts;  // per model and field, in order of first difference
  long lines_differing = 0;
  double largest_dpH = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    const std::vector<std::string> e = fields_of(expected[i]);
    const std::vector<std::string> a = fields_of(actual[i]);
    const std::vector<std::string> names = names_of(e.empty() ? "" : e[0]);
    if (++lines_differing <= 10) {
      std::printf("%s %.17g K %.17g bar NaCl %.17g CO2 %.17g:", e[0].c_str(), unhex(e[1]),
                  unhex(e[2]), unhex(e[3]), unhex(e[4]));
    }
    for (std::size_t f = 0; f < std::max(e.size(), a.size()); ++f) {
      const std::string ef = f < e.size() ? e[f] : "";
      const std::string af = f < a.size() ? a[f] : "";
      if (ef == af) continue;
      const std::string name = e[0] + "." + (f < names.size() ? names[f] : "?");
      bool found = false;
      for (Count& c : counts) {
        if (c.name == name) {
          ++c.n;
          found = true;
        }
      }
      if (!found) counts.push_back({name, 1});
      const bool number = f >= 8 || (f >= 1 && f <= 4);
      if (lines_differing <= 10) {
        if (number) {
          std::printf(" %s %.17g, expected %.17g;", names[f].c_str(), unhex(af), unhex(ef));
        } else {
          std::printf(" %s %s, expected %s;", names[f].c_str(), af.c_str(), ef.c_str());
        }
      }
      if (f == 8) largest_dpH = std::fmax(largest_dpH, std::fabs(unhex(af) - unhex(ef)));
    }
    if (lines_differing <= 10) std::printf("\n");
  }
  if (lines_differing == 0) {
    std::printf("%zu lines, every value the same bits\n", expected.size());
    return 0;
  }
  std::printf("%ld of %zu lines differ; values that differ:", lines_differing, expected.size());
  for (const Count& c : counts) std::printf(" %s %ld", c.name.c_str(), c.n);
  std::printf("; largest pH difference %.3g\n", largest_dpH);
  return 1;
}

// The C library's own functions on fixed arguments: their hash shows whether
// an environment (GLIBC_TUNABLES) changes the library's results.
int run_libm_probe() {
  Random g{7};
  std::uint64_t hash = 0;
  for (int i = 0; i < 100000; ++i) {
    const double x = std::exp2(g.uniform(-60, 60));
    const double y = g.uniform(-3, 3);
    for (double r : {std::log10(x), std::exp(y * 20), std::pow(x, y)}) {
      hash = (hash ^ bits(r)) * 0x100000001b3;
    }
  }
  std::printf("%016" PRIx64 "\n", hash);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return run_compare(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "--libm-probe") == 0) return run_libm_probe();
  const char* fixture = nullptr;
  long random = 0;
  if (argc % 2 == 0) {
    std::fprintf(stderr, "identity_dump: an option without its value\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--fixture") == 0) {
      fixture = argv[i + 1];
    } else if (std::strcmp(argv[i], "--random") == 0) {
      random = std::atol(argv[i + 1]);
    } else {
      std::fprintf(stderr, "identity_dump: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  return run_dump(fixture, random);
}
