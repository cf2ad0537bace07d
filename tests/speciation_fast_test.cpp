// The fast path of the speciation model against the driver: its accuracy
// contract on seeded random states over the advertised range and on dense
// sweeps where the halite stage decides, its fall-backs, and the option of the
// public API that selects it.
#include "thermo/speciation_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/speciation_workloads.h"
#include "brineph/brineph.h"
#include "tests/parallel_for.h"
#include "tests/result_balance.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/VIRIAL_EOS.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"
#include "thermo/speciation_fast_setup.h"

namespace brine {
namespace {

struct Input {
  double T, P, mCO2, mNaCl;
};

std::string describe(const Input& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "T=%.17g P=%.17g mCO2=%.17g mNaCl=%.17g", s.T, s.P, s.mCO2,
                s.mNaCl);
  return buf;
}

// Tight convergence limit (percent) of the reference algorithm run for
// comparison; tighter limits do not change its pH where it converges.
constexpr double kTightPercent = 1e-5;

// Everything the contract compares for one state.
struct Record {
  Input in;
  SpeciationResult fast;
  FastReport report;
  SpeciationResult ref;
  int ref_non_solutions;  // solves of the driver's searches ending on a non-solution
  SpeciationResult tight;
  int tight_non_solutions;
};

// Runs the states on a few threads (every routine keeps its records per
// thread).
std::vector<Record> run(const std::vector<Input>& states) {
  std::vector<Record> out(states.size());
  parallel_for_each(out, [&](std::size_t i, Record& r) {
    const Input& s = states[i];
    r.in = s;
    r.fast = solve_speciation_fast(s.T, s.P, s.mCO2, s.mNaCl, &r.report);
    r.ref = solve_speciation(s.T, s.P, s.mCO2, s.mNaCl);
    // The driver's algorithm replayed with a count of the non-solutions
    // its searches pass through.
    solve_speciation_converged(s.T, s.P, s.mCO2, s.mNaCl, 0.1f, &r.ref_non_solutions);
    r.tight = solve_speciation_converged(s.T, s.P, s.mCO2, s.mNaCl, kTightPercent,
                                         &r.tight_non_solutions);
  });
  return out;
}

// What a result fails of the balances a user checks (tests/result_balance.h),
// activity coefficients and water activity within 1e-3 of those the
// molalities give included (at a solution of either path the gap is below
// 1e-4; mass action can hold at coefficients left from an earlier pass of the
// solver, 50 % off); empty where it balances.
std::string failed_balance(const SpeciationResult& r, double T, double P) {
  return unbalanced(r, T, P) + stale_activity(r, T, P, 1e-3);
}

// What the accuracy contract promises, state by state; returns the largest
// pH differences for the record of the run.
struct Tally {
  int states = 0, fast = 0, fell_back = 0, clean = 0, ref_unsolved = 0;
  int reasons[16] = {};
  double max_clean = 0, max_all = 0, max_tight = 0;
  double max_dissolved = 0;  // largest relative gap of the dissolved CO2 or NaCl, clean states
};

// Relative gap of a dissolved amount from the reference's.
double relative_gap(double fast, double ref) {
  return fast == ref ? 0 : std::abs(fast - ref) / std::max(std::abs(ref), 1e-300);
}

// The fast mode's dissolved CO2 and NaCl are the reference's within 1e-10
// relative: its own T,P set-up gives the CO2 solubility the reference's
// searches decide on within rounding, not bit for bit. Returns the larger
// gap.
double expect_same_dissolved(const SpeciationResult& fast, const SpeciationResult& ref) {
  const double co2 = relative_gap(fast.mCO2_dissolved, ref.mCO2_dissolved);
  const double nacl = relative_gap(fast.mNaCl_dissolved, ref.mNaCl_dissolved);
  EXPECT_LE(co2, 1e-10) << fast.mCO2_dissolved << " against " << ref.mCO2_dissolved;
  EXPECT_LE(nacl, 1e-10) << fast.mNaCl_dissolved << " against " << ref.mNaCl_dissolved;
  return std::max(co2, nacl);
}

// Without carbon the reference solver's floor molalities (calcium and
// carbonate species held near 1e-14 mol/kg) leave a net charge of up to
// 1.3e-12 mol/kg, which shifts its H+, converged tightly or not, by that
// charge over H+ + OH-; the fast result, without them, stands where that
// shift is within 1.5e-6 in pH. The shift at a result (0 with carbon).
double floor_shift(const SpeciationResult& r, double mCO2) {
  if (mCO2 > 0) return 0;
  return std::log10(1 + 1.3e-12 / (at(r.conc, kSlotH) + at(r.conc, kSlotOH)));
}

Tally check_contract(const std::vector<Record>& records) {
  Tally t;
  for (const Record& r : records) {
    SCOPED_TRACE(describe(r.in));
    ++t.states;
    ++t.reasons[static_cast<int>(r.report.fallback)];
    const bool fast_path = r.report.fallback == FastFallback::kNone;
    if (fast_path) {
      ++t.fast;
    } else {
      ++t.fell_back;
    }
    if (r.fast.status == SpeciationStatus::kOk && fast_path) {
      EXPECT_EQ(failed_balance(r.fast, r.in.T, r.in.P), "");
    }
    if (!fast_path) {
      // The driver's result, counts apart.
      EXPECT_EQ(r.fast.status, r.ref.status);
      EXPECT_EQ(std::memcmp(&r.fast.pH, &r.ref.pH, sizeof r.ref.pH), 0);
      EXPECT_EQ(r.fast.conc, r.ref.conc);
      EXPECT_EQ(r.fast.mCO2_dissolved, r.ref.mCO2_dissolved);
      continue;
    }
    EXPECT_EQ(r.fast.status, SpeciationStatus::kOk);
    // Where the driver's own result is no solution, the fast one stands
    // against nothing.
    if (r.ref.status != SpeciationStatus::kOk) continue;
    if (!failed_balance(r.ref, r.in.T, r.in.P).empty()) {
      ++t.ref_unsolved;
      continue;
    }
    const double d = std::abs(r.fast.pH - r.ref.pH);
    t.max_all = std::max(t.max_all, d);
    EXPECT_LE(d, 5e-5);
    if (r.ref_non_solutions == 0) {
      ++t.clean;
      t.max_clean = std::max(t.max_clean, d);
      EXPECT_LE(d, 2e-6);
      t.max_dissolved = std::max(t.max_dissolved, expect_same_dissolved(r.fast, r.ref));
    }
    if (r.tight_non_solutions == 0 && r.tight.status == SpeciationStatus::kOk) {
      expect_same_dissolved(r.fast, r.tight);
      const double dt = std::abs(r.fast.pH - r.tight.pH);
      t.max_tight = std::max(t.max_tight, dt);
      EXPECT_LE(dt, 2e-7 + floor_shift(r.fast, r.in.mCO2));
    }
  }
  return t;
}

void print(const char* name, const Tally& t) {
  std::printf(
      "%s: %d states, %d by the fast path, %d by the driver; clean %d, driver ok but unsolved %d; "
      "max |dpH| %.3g clean, %.3g all, %.3g against the tightly converged run; dissolved "
      "amounts within %.3g\n",
      name, t.states, t.fast, t.fell_back, t.clean, t.ref_unsolved, t.max_clean, t.max_all,
      t.max_tight, t.max_dissolved);
  std::printf("  by the driver, by reason (FastFallback order):");
  for (int k = 1; k <= static_cast<int>(FastFallback::kWorkLimit); ++k)
    std::printf(" %d", t.reasons[k]);
  std::printf("\n");
}

double uniform_pressure(std::mt19937_64& g, double T) {
  std::uniform_real_distribution<double> u(0, 1);
  const double Psat = CPSAT(T);
  return Psat + (1000 - Psat) * u(g);
}

// n states drawn uniformly from the advertised range, up to 5 mol/kg of CO2
// and 6 of NaCl.
std::vector<Input> random_states(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Input> states;
  for (int i = 0; i < n; ++i) {
    const double T = 273.15 + 250 * u(g);
    const double P = uniform_pressure(g, T);
    const double mCO2 = 5 * u(g);
    states.push_back({T, P, mCO2, 6 * u(g)});
  }
  return states;
}

TEST(SpeciationFast, ConvergedReplicaOfTheDriverIsBitForBit) {
  // The comparison run of the contract is the driver's algorithm; at the
  // driver's own limit it reproduces the driver exactly.
  const Input states[] = {
      {373.15, 100, 1, 1},  {298.15, 10, 2, 0},  {423.15, 300, 2, 3},
      {473.15, 500, 3, 10}, {298.15, 1, 0.5, 8}, {523.15, 1000, 0, 0.1},
  };
  for (const Input& s : states) {
    SCOPED_TRACE(describe(s));
    const SpeciationResult a = solve_speciation(s.T, s.P, s.mCO2, s.mNaCl);
    const SpeciationResult b = solve_speciation_converged(s.T, s.P, s.mCO2, s.mNaCl, 0.1f);
    EXPECT_EQ(std::memcmp(&a.pH, &b.pH, sizeof a.pH), 0);
    EXPECT_EQ(a.conc, b.conc);
    EXPECT_EQ(a.gamma, b.gamma);
    EXPECT_EQ(a.mCO2_dissolved, b.mCO2_dissolved);
    EXPECT_EQ(a.eqbrma_calls, b.eqbrma_calls);
    EXPECT_EQ(a.newton_steps, b.newton_steps);
  }
}

TEST(SpeciationFast, ContractOnRandomStatesOfTheAdvertisedRange) {
  std::vector<Input> states = random_states(20261222, 3000);
  // The driver reports ok here on molalities that balance at the activity
  // coefficients of an earlier pass (pH 3.66453); the fast result, 3.57126,
  // is the solution.
  states.push_back(
      {397.44000296071823, 14.037771015321368, 2.027684698796941, 0.28651221336778998});
  const Tally t = check_contract(run(states));
  print("random", t);
  // Most states run the fast path; the rest dissolve all their CO2, which the
  // driver does in one halite stage as well.
  EXPECT_GT(t.fast, 0.7 * t.states);
}

TEST(SpeciationFast, ContractOnDenseSweepsWhereTheHaliteStageDecides) {
  std::vector<Input> states;
  // NaCl 4-6 mol/kg over the range.
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 10; ++k) {
        const double T = 273.15 + 25 * i;
        const double P = std::max(CPSAT(T), 1.0) + 333 * j;
        states.push_back({T, P, 0.5 + 0.5 * j, 4 + 0.2 * k});
      }
    }
  }
  // Around the halite solubility the driver finds with all CO2 dissolved in
  // its halite search (mNaCl of 10 enters it directly), below and above.
  std::mt19937_64 g(4711);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 200; ++i) {
    const double T = 273.15 + 250 * u(g);
    const double P = uniform_pressure(g, T);
    const double mCO2 = 0.2 + 3 * u(g);
    const double m_sat = solve_speciation(T, P, mCO2, 10).mNaCl_dissolved;
    states.push_back({T, P, mCO2, m_sat * (0.97 + 0.06 * u(g))});
  }
  const Tally t = check_contract(run(states));
  print("halite sweeps", t);
}

#ifdef __SANITIZE_ADDRESS__
constexpr int kSampleEvery = 10;  // of the larger sets, under the sanitizers
#else
constexpr int kSampleEvery = 1;
#endif

template <class T>
std::vector<T> sample(const std::vector<T>& states) {
  std::vector<T> out;
  for (std::size_t i = 0; i < states.size(); i += kSampleEvery) out.push_back(states[i]);
  return out;
}

std::vector<Input> inputs_of(const std::vector<bench::WorkloadState>& w) {
  std::vector<Input> out;
  for (const bench::WorkloadState& s : w) out.push_back({s.T, s.P, s.mCO2, s.mNaCl});
  return out;
}

TEST(SpeciationFast, ContractOnTheDenseBrinesOfTheWorkloads) {
  // NaCl 5.5-7 mol/kg with 2 mol/kg CO2 (bench/speciation_workloads.h): about
  // a quarter halite-saturated, which the fast path settles itself.
  const Tally t = check_contract(run(sample(inputs_of(bench::workload("d")))));
  print("workload d", t);
  EXPECT_LE(t.fell_back, 0.02 * t.states);
}

TEST(SpeciationFast, ContractAcrossHaliteSaturationWithAndWithoutCO2) {
  // At each T, P and CO2 load the NaCl the reference dissolves from 10 mol/kg,
  // and loads around it: densest within the searches' tolerance (1e-4) of it.
  const double offsets[] = {-4e-2, -2e-2, -1e-2, -5e-3, -2e-3, -1e-3, -3e-4, -1e-4, -3e-5,
                            -1e-5, 0,     1e-5,  3e-5,  1e-4,  3e-4,  1e-3,  2e-3,  5e-3,
                            1e-2,  2e-2,  4e-2};
  for (const double mCO2 : {0.0, 1.0, 2.0}) {
    std::vector<std::pair<Input, double>> sweep;  // a state and its offset
    for (const double T : {298.15, 348.15, 398.15, 448.15, 498.15}) {
      for (const double P : {50.0, 300.0, 700.0}) {
        const double m_sat = solve_speciation(T, P, mCO2, 10).mNaCl_dissolved;
        for (const double r : offsets) sweep.push_back({{T, P, mCO2, m_sat * (1 + r)}, r});
      }
    }
    sweep = sample(sweep);
    std::vector<Input> states;
    for (const auto& [in, r] : sweep) states.push_back(in);
    SCOPED_TRACE(mCO2);
    const std::vector<Record> records = run(states);
    const Tally t = check_contract(records);
    char name[64];
    std::snprintf(name, sizeof name, "halite sweep, CO2 %g", mCO2);
    print(name, t);
    // With CO2 the fast path hands on only the states whose halite decision
    // lies within the reference solver's error of its limit, all within
    // 1e-3 of the saturating load; without, only the near-neutral ones.
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(describe(records[i].in));
      const FastFallback why = records[i].report.fallback;
      if (mCO2 == 0) {
        EXPECT_TRUE(why == FastFallback::kNone || why == FastFallback::kDilute);
      } else if (std::abs(sweep[i].second) >= 1e-3) {
        EXPECT_EQ(why, FastFallback::kNone);
      } else {
        EXPECT_TRUE(why == FastFallback::kNone || why == FastFallback::kHaliteUndecided);
      }
    }
  }
}

TEST(SpeciationFast, ContractWithoutCO2) {
  // Workload (c) (NaCl 0-6 mol/kg) and the advertised range up to 8 mol/kg
  // NaCl. The fast path settles the halite stage and solves once; it hands on
  // the near-neutral brines whose pH the reference solver's floor molalities
  // shift.
  std::vector<Input> states = sample(inputs_of(bench::workload("c")));
  std::mt19937_64 g(20270102);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 500 / kSampleEvery; ++i) {
    const double T = 273.15 + 250 * u(g);
    states.push_back({T, uniform_pressure(g, T), 0, 8 * u(g)});
  }
  const Tally t = check_contract(run(states));
  print("no CO2", t);
  EXPECT_GT(t.fast, 0.7 * t.states);
  EXPECT_EQ(t.fell_back, t.reasons[static_cast<int>(FastFallback::kDilute)]);
}

TEST(SpeciationFast, ContractOnCO2SaturatedBrines) {
  // The library computes a CO2-saturated input as the load
  // kCO2SaturatingLoad: the contract at that load, and the fast mode serving
  // the input itself.
  std::mt19937_64 g(20270103);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Input> states;
  for (int i = 0; i < 400 / kSampleEvery; ++i) {
    const double T = 273.15 + 250 * u(g);
    states.push_back({T, uniform_pressure(g, T), brineph::kCO2SaturatingLoad, 7 * u(g)});
  }
  const Tally t = check_contract(run(states));
  print("CO2-saturated", t);
  EXPECT_GT(t.fast, 0.95 * t.states);

  brineph::Options fast;
  fast.fast = true;
  for (const brineph::State s : {brineph::State{298.15, 10, 0, brineph::kCO2Saturated},
                                 brineph::State{373.15, 100, 1, brineph::kCO2Saturated},
                                 brineph::State{423.15, 300, 6.5, brineph::kCO2Saturated},
                                 brineph::State{473.15, 700, 3, brineph::kCO2Saturated}}) {
    SCOPED_TRACE(describe({s.T_K, s.P_bar, s.mCO2, s.mNaCl}));
    const brineph::Speciation a = brineph::speciate(s);
    const brineph::Speciation b = brineph::speciate(s, fast);
    ASSERT_EQ(a.status, brineph::Status::ok);
    EXPECT_EQ(b.status, brineph::Status::ok);
    EXPECT_NEAR(a.pH, b.pH, 2e-6);
    EXPECT_LE(relative_gap(b.CO2_dissolved_mol_kg, a.CO2_dissolved_mol_kg), 1e-10);
    EXPECT_LE(relative_gap(b.NaCl_dissolved_mol_kg, a.NaCl_dissolved_mol_kg), 1e-10);
    EXPECT_TRUE(std::isnan(b.CO2_gas_mol_kg));
    EXPECT_NEAR(a.yH2O_gas, b.yH2O_gas, 1e-6 * a.yH2O_gas);
    // Settled by the fast path: a state it hands on counts the reference's
    // solves as well.
    EXPECT_LT(b.solver_calls, a.solver_calls);
  }
}

TEST(SpeciationFast, SetUpFindsTheReferencesWaterVolumeBitForBit) {
  // VM's bisection replayed from the root: its result bit for bit wherever
  // the replay applies (NaN elsewhere, where VM itself serves), over the
  // range, beyond it to 255-655 K and 4000 bar, and at the saturation
  // pressure. In the range it does not apply only near 273 K at high
  // pressure, where the equation's pressure at 30 cm^3/mol, beyond its
  // liquid spinodal, exceeds P and the bracket holds a second root.
  std::mt19937_64 g(20270104);
  std::uniform_real_distribution<double> u(0, 1);
  int in_range = 0, in_range_replayed = 0;
  for (int i = 0; i < 100000 / kSampleEvery; ++i) {
    const bool wide = i % 2 == 1;
    const double T = wide ? 255 + 400 * u(g) : 273.15 + 250 * u(g);
    const double Psat = std::max(CPSAT(T), 1.0);
    const double P = i % 7 == 0 ? Psat : Psat + ((wide ? 4000 : 1000) - Psat) * u(g);
    const double P_Pa = P * kPaPerBar;
    const double reference = VM(T, P_Pa);  // first at this state: the bisection's
    const double fast = fast_water_volume(T, P_Pa);
    in_range += !wide;
    if (std::isnan(fast)) {
      if (!wide) {
        EXPECT_LT(T, 290) << P << " bar";
      }
      continue;
    }
    in_range_replayed += !wide;
    ASSERT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << T << " K, " << P << " bar";
  }
  EXPECT_GT(in_range_replayed, 0.99 * in_range);
}

TEST(SpeciationFast, FallsBackToTheDriverWhereItHasNothingToGainOrCannotDecide) {
  struct Case {
    Input in;
    FastFallback why;
  };
  const double T = 373.15;
  const Case cases[] = {
      {{298.15, 10, 0, 0.1}, FastFallback::kDilute},         // no CO2, pH near 7
      {{T, CPSAT(T) * 0.99, 1, 1}, FastFallback::kInput},    // below the saturation pressure
      {{T, -1, 1, 1}, FastFallback::kInput},                 // undefined
      {{T, CPSAT(T), 1, 1}, FastFallback::kZeroSolubility},  // no CO2 can dissolve
      {{T, CPSAT(T) * 1.0001, 1, 1}, FastFallback::kDilute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.in));
    FastReport report;
    const SpeciationResult f =
        solve_speciation_fast(c.in.T, c.in.P, c.in.mCO2, c.in.mNaCl, &report);
    const SpeciationResult r = solve_speciation(c.in.T, c.in.P, c.in.mCO2, c.in.mNaCl);
    EXPECT_EQ(report.fallback, c.why);
    EXPECT_EQ(f.status, r.status);
    EXPECT_EQ(std::memcmp(&f.pH, &r.pH, sizeof r.pH), 0);
    EXPECT_EQ(std::memcmp(f.conc.data(), r.conc.data(), sizeof r.conc), 0);
    // The work counts include the fast attempt.
    EXPECT_GE(f.eqbrma_calls, r.eqbrma_calls);
  }
}

TEST(SpeciationFast, ThreadsGetTheSerialResults) {
  const std::vector<Input> states = random_states(99, 200);
  std::vector<SpeciationResult> serial;
  for (const Input& s : states) serial.push_back(solve_speciation_fast(s.T, s.P, s.mCO2, s.mNaCl));
  std::vector<SpeciationResult> parallel(states.size());
  std::vector<std::thread> pool;
  for (int k = 0; k < 4; ++k) {
    pool.emplace_back([&, k] {
      for (std::size_t i = k; i < states.size(); i += 4) {
        const Input& s = states[i];
        parallel[i] = solve_speciation_fast(s.T, s.P, s.mCO2, s.mNaCl);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(describe(states[i]));
    EXPECT_EQ(std::memcmp(&serial[i].pH, &parallel[i].pH, sizeof(double)), 0);
    EXPECT_EQ(serial[i].conc, parallel[i].conc);
    EXPECT_EQ(serial[i].eqbrma_calls, parallel[i].eqbrma_calls);
  }
}

TEST(SpeciationFast, PublicOptionSelectsTheFastPathForTheSpeciationModelOnly) {
  const brineph::State s{373.15, 100.0, 1.0, 1.0};
  brineph::Options fast;
  fast.fast = true;
  const brineph::Speciation a = brineph::speciate(s);
  const brineph::Speciation b = brineph::speciate(s, fast);
  EXPECT_EQ(b.status, brineph::Status::ok);
  EXPECT_NE(a.pH, b.pH);  // another route to the same equilibrium
  EXPECT_NEAR(a.pH, b.pH, 2e-6);
  EXPECT_EQ(a.CO2_dissolved_mol_kg, b.CO2_dissolved_mol_kg);
  EXPECT_LT(b.solver_calls, a.solver_calls);
  EXPECT_EQ(a.calcite_mol_kg, b.calcite_mol_kg);
  EXPECT_EQ(a.mCaHCO3_mol_kg, b.mCaHCO3_mol_kg);
  EXPECT_NEAR(a.gammaCaHCO3, b.gammaCaHCO3, 1e-5 * a.gammaCaHCO3);
  // Off by default; the empirical model and the range check do not change.
  EXPECT_FALSE(brineph::Options{}.fast);
  const brineph::Empirical e0 = brineph::empirical({473.15, 100, 1, 1});
  const brineph::Empirical e1 = brineph::empirical({473.15, 100, 1, 1}, fast);
  EXPECT_EQ(std::memcmp(&e0.pH, &e1.pH, sizeof e0.pH), 0);
  EXPECT_EQ(brineph::speciate({600, 300, 1, 1}, fast).status, brineph::Status::out_of_range);
}

}  // namespace
}  // namespace brine
