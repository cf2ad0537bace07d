// Exact results of the speciation driver, kept in
// tests/fixtures/speciation_exact.txt and compared bit for bit: pH,
// pH_activity, activity of water, the molalities, the CO2 and NaCl split, the
// status, the cap bits and every work counter. The states are the two
// 1000-state benchmark grids (CO2 form with 2 mol/kg CO2, NaCl form without
// CO2), seeded random states over 273.15-523.15 K, saturation to 1000 bar,
// NaCl 0-6 and CO2 0-5 mol/kg (uniform, plus the low-pressure and the hot
// high-pressure CO2 corners), edge states and known hard states.
//
// Each row carries a flag `solved`: 1 where the request, run as the reference
// solver runs it, ends on a solution and so stands unchanged; 0 where its
// final point was not a solution and the result comes from the checked redo
// (or is not_converged). Every row whose status is ok or iteration_cap
// balances: carbon species against the dissolved CO2 within 1e-6 relative or
// 1e-7 mol/kg, calcium species below 1e-10 mol/kg (none is added). At the
// saturation pressure no CO2 dissolves and all of it is gas; the aqueous
// carbon is then what that gas holds in solution, to 1e-6 mol/kg.
//
// Regenerate (only when a change of results is intended and explained):
//   unit_tests --gtest_also_run_disabled_tests
//              --gtest_filter=SpeciationFixture.DISABLED_Regenerate
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/parallel_for.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"

namespace brine {
namespace {

const char* const kFixturePath = BRINE_FIXTURE_DIR "/speciation_exact.txt";

struct Input {
  std::string group;
  double T, P, mCO2, mNaCl;
};

// The fields of one row after the group and the solved flag, in file order.
struct Outcome {
  std::string status;
  unsigned caps = 0, caps_seen = 0;
  double pH = 0, pH_activity = 0, AW = 0;
  double mNaCl_dissolved = 0, mCO2_dissolved = 0, mCO2_gas = 0;
  std::array<double, kNumSpeciesSlots> conc{};
  long eqbrma_calls = 0, activity_passes = 0, newton_steps = 0;
  int co2_iterations = 0, halite_iterations = 0;
};

struct Row {
  Input in;
  bool solved = false;
  Outcome out;
};

std::string status_name(SpeciationStatus s) {
  switch (s) {
    case SpeciationStatus::kOk:
      return "ok";
    case SpeciationStatus::kPressureBelowSaturation:
      return "pressure_below_saturation";
    case SpeciationStatus::kIterationCap:
      return "iteration_cap";
    case SpeciationStatus::kNotConverged:
      return "not_converged";
    case SpeciationStatus::kUndefined:
      return "undefined";
  }
  return "?";
}

Outcome outcome_of(const SpeciationResult& r) {
  Outcome o;
  o.status = status_name(r.status);
  o.caps = r.caps;
  o.caps_seen = r.caps_seen;
  o.pH = r.pH;
  o.pH_activity = -std::log10(at(r.conc, kSlotH) * at(r.gamma, kSlotH));
  o.AW = r.AW;
  o.mNaCl_dissolved = r.mNaCl_dissolved;
  o.mCO2_dissolved = r.mCO2_dissolved;
  o.mCO2_gas = r.mCO2_gas;
  o.conc = r.conc;
  o.eqbrma_calls = r.eqbrma_calls;
  o.activity_passes = r.activity_passes;
  o.newton_steps = r.newton_steps;
  o.co2_iterations = r.co2_iterations;
  o.halite_iterations = r.halite_iterations;
  return o;
}

// Carbon and calcium balances of a final result, as flagged in the fixture.
bool balances(const SpeciationResult& r) {
  if (r.status == SpeciationStatus::kPressureBelowSaturation) return true;
  const auto& c = r.conc;
  const double carbon = at(c, kSlotHCO3) + at(c, kSlotCO3) + at(c, kSlotCO2aq) +
                        at(c, kSlotCaHCO3) + at(c, kSlotCaCO3aq) + at(c, kSlotCalcite);
  const double calcium =
      at(c, kSlotCa) + at(c, kSlotCaHCO3) + at(c, kSlotCaCO3aq) + at(c, kSlotCalcite);
  const double dissolved = r.mCO2_dissolved;
  const bool all_gas = dissolved == 0 && r.mCO2_gas > 0;
  const double tol = all_gas ? 1e-6 : std::max(1e-6 * dissolved, 1e-7);
  return std::abs(carbon - dissolved) <= tol && calcium < 1e-10;
}

// Same bits, or both NaN.
bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Field-by-field comparison; names the first field that differs.
std::string difference(const Outcome& want, const Outcome& got) {
  std::ostringstream d;
  d.precision(17);
  const auto num = [&](const char* name, double a, double b) {
    if (d.tellp() == 0 && !same(a, b)) d << name << ": want " << a << ", got " << b;
  };
  const auto count = [&](const char* name, long a, long b) {
    if (d.tellp() == 0 && a != b) d << name << ": want " << a << ", got " << b;
  };
  if (want.status != got.status) d << "status: want " << want.status << ", got " << got.status;
  count("caps", want.caps, got.caps);
  count("caps_seen", want.caps_seen, got.caps_seen);
  num("pH", want.pH, got.pH);
  num("pH_activity", want.pH_activity, got.pH_activity);
  num("AW", want.AW, got.AW);
  num("mNaCl_dissolved", want.mNaCl_dissolved, got.mNaCl_dissolved);
  num("mCO2_dissolved", want.mCO2_dissolved, got.mCO2_dissolved);
  num("mCO2_gas", want.mCO2_gas, got.mCO2_gas);
  for (int s = 0; s < kNumSpeciesSlots; ++s) {
    const std::string name = "conc[" + std::to_string(s) + "]";
    num(name.c_str(), want.conc[s], got.conc[s]);
  }
  count("eqbrma_calls", want.eqbrma_calls, got.eqbrma_calls);
  count("activity_passes", want.activity_passes, got.activity_passes);
  count("newton_steps", want.newton_steps, got.newton_steps);
  count("co2_iterations", want.co2_iterations, got.co2_iterations);
  count("halite_iterations", want.halite_iterations, got.halite_iterations);
  return d.str();
}

std::string format_row(const Row& row) {
  std::string line;
  char buf[40];
  const auto num = [&](double x) {
    std::snprintf(buf, sizeof buf, " %.17g", x);
    line += buf;
  };
  const auto count = [&](long x) {
    std::snprintf(buf, sizeof buf, " %ld", x);
    line += buf;
  };
  const Outcome& o = row.out;
  line = row.in.group + (row.solved ? " 1" : " 0");
  for (double x : {row.in.T, row.in.P, row.in.mCO2, row.in.mNaCl}) num(x);
  line += " " + o.status;
  count(o.caps);
  count(o.caps_seen);
  for (double x : {o.pH, o.pH_activity, o.AW, o.mNaCl_dissolved, o.mCO2_dissolved, o.mCO2_gas})
    num(x);
  for (double x : o.conc) num(x);
  for (long x : {o.eqbrma_calls, o.activity_passes, o.newton_steps,
                 static_cast<long>(o.co2_iterations), static_cast<long>(o.halite_iterations)})
    count(x);
  return line;
}

double parse_double(std::istream& is) {
  std::string word;
  is >> word;
  return std::strtod(word.c_str(), nullptr);
}

std::vector<Row> read_fixture() {
  std::vector<Row> rows;
  std::ifstream file(kFixturePath);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    Row row;
    Outcome& o = row.out;
    int solved = 0;
    is >> row.in.group >> solved;
    row.solved = solved == 1;
    row.in.T = parse_double(is);
    row.in.P = parse_double(is);
    row.in.mCO2 = parse_double(is);
    row.in.mNaCl = parse_double(is);
    is >> o.status >> o.caps >> o.caps_seen;
    for (double* x :
         {&o.pH, &o.pH_activity, &o.AW, &o.mNaCl_dissolved, &o.mCO2_dissolved, &o.mCO2_gas})
      *x = parse_double(is);
    for (double& x : o.conc) x = parse_double(is);
    is >> o.eqbrma_calls >> o.activity_passes >> o.newton_steps >> o.co2_iterations >>
        o.halite_iterations;
    if (!is) ADD_FAILURE() << "unreadable fixture row: " << line;
    rows.push_back(row);
  }
  return rows;
}

// The states of the fixture, in file order.
std::vector<Input> fixture_states() {
  std::vector<Input> states;
  // Benchmark grids.
  for (double mCO2 : {2.0, 0.0}) {
    const std::string group = mCO2 > 0 ? "grid_co2" : "grid_nacl";
    for (int i = 0; i <= 9; ++i)
      for (int j = 0; j <= 9; ++j)
        for (int k = 0; k <= 9; ++k)
          states.push_back({group, 298.15 + 125.0 * i / 9, 10 + 290.0 * j / 9, mCO2, k / 3.0});
  }
  // Random states: T, then P from the saturation pressure (uniform, or
  // uniform in log P for the low pressures), NaCl, CO2.
  std::mt19937_64 rng(20261222);
  const auto u = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  const auto random_state = [&](const char* group, double T0, double T1, double P0, double P1,
                                double C0, double C1, bool log_p) {
    const double T = T0 + (T1 - T0) * u();
    const double lo = std::max(P0, CPSAT(T));
    const double P = log_p ? lo * std::pow(P1 / lo, u()) : lo + (P1 - lo) * u();
    const double mNaCl = 6 * u();
    const double mCO2 = C0 + (C1 - C0) * u();
    states.push_back({group, T, P, mCO2, mNaCl});
  };
  for (int n = 0; n < 150; ++n) random_state("random", 273.15, 523.15, 0, 1000, 0, 5, false);
  for (int n = 0; n < 100; ++n) random_state("random", 273.15, 523.15, 0, 1000, 0, 5, true);
  for (int n = 0; n < 150; ++n) random_state("low_p", 273.15, 523.15, 2, 70, 1, 5, false);
  for (int n = 0; n < 100; ++n) random_state("hot_hp", 435, 523.15, 420, 1000, 2.5, 5, false);
  // Edges of the range and of the searches.
  for (double T : {273.15, 298.15, 373.15, 448.15, 523.15}) {
    const double Psat = CPSAT(T);
    for (double mCO2 : {0.0, 0.1, 5.0}) {
      states.push_back({"edge", T, Psat, mCO2, 0});
      states.push_back({"edge", T, Psat, mCO2, 6});
      states.push_back({"edge", T, 1000, mCO2, 0});
      states.push_back({"edge", T, 1000, mCO2, 6});
    }
    states.push_back({"edge", T, 100, 1, 12});  // above the halite threshold
  }
  // Known hard states: a vanishing gas phase, calcium from nothing, and
  // neighbours that solve.
  const Input hard[] = {
      {"hard", 381.4833, 10, 2, 0},        {"hard", 381.48333333, 10, 2, 0},
      {"hard", 332.81, 4.49, 3.01, 4.34},  {"hard", 303.65, 7.77, 2.91, 0},
      {"hard", 365.12, 22.68, 1.12, 3.11}, {"hard", 449.99, 26.26, 4.64, 0},
      {"hard", 501.29, 38.26, 1.02, 1.2},  {"hard", 392, 2.04, 3.28, 0},
      {"hard", 473.15, 683, 5, 0},         {"hard", 473.15, 682, 5, 0},
      {"hard", 473.15, 1000, 2.0, 0},      {"hard", 473.15, 1000, 2.5, 0},
      {"hard", 493.86, 884.85, 3.867, 0},  {"hard", 519.79, 905.19, 4.35, 2.86},
  };
  states.insert(states.end(), std::begin(hard), std::end(hard));
  return states;
}

TEST(SpeciationFixture, ExactResults) {
  const std::vector<Row> rows = read_fixture();
  ASSERT_FALSE(rows.empty()) << "no fixture at " << kFixturePath;
  std::vector<std::string> diffs(rows.size());
  parallel_for_each(diffs, [&](std::size_t i, std::string& diff) {
    const Input& in = rows[i].in;
    const SpeciationResult r = solve_speciation(in.T, in.P, in.mCO2, in.mNaCl);
    diff = difference(rows[i].out, outcome_of(r));
    if (!diff.empty()) return;
    if (r.resolved_after_check == rows[i].solved) {
      diff = rows[i].solved ? "solved again, but it stood" : "stands, but it was solved again";
    } else if ((r.status == SpeciationStatus::kOk || r.status == SpeciationStatus::kIterationCap) &&
               !balances(r)) {
      diff = "a " + status_name(r.status) + " result that does not balance";
    }
  });
  int failures = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (diffs[i].empty()) continue;
    if (++failures <= 20) {
      const Input& in = rows[i].in;
      ADD_FAILURE() << in.group << " row " << i << " (T " << in.T << ", P " << in.P << ", CO2 "
                    << in.mCO2 << ", NaCl " << in.mNaCl << "): " << diffs[i];
    }
  }
  EXPECT_EQ(failures, 0) << "of " << rows.size() << " rows";
}

TEST(SpeciationFixture, DISABLED_Regenerate) {
  const std::vector<Input> states = fixture_states();
  std::vector<Row> rows(states.size());
  parallel_for_each(rows, [&](std::size_t i, Row& row) {
    const Input& in = states[i];
    const SpeciationResult r = solve_speciation(in.T, in.P, in.mCO2, in.mNaCl);
    row = {in, !r.resolved_after_check, outcome_of(r)};
  });
  std::ofstream file(kFixturePath);
  file << "# Exact results of solve_speciation; see tests/speciation_fixture_test.cpp.\n"
          "# group solved T_K P_bar mCO2 mNaCl status caps caps_seen pH pH_activity AW\n"
          "# mNaCl_dissolved mCO2_dissolved mCO2_gas conc[H OH HCO3 CO3 CO2aq Ca CaHCO3\n"
          "# CaCO3aq calcite CO2gas Na Cl] eqbrma_calls activity_passes newton_steps\n"
          "# co2_iterations halite_iterations\n";
  for (const Row& row : rows) file << format_row(row) << '\n';
  ASSERT_TRUE(file.good());
}

}  // namespace
}  // namespace brine
