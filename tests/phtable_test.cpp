#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "phtable/evaluate.h"
#include "phtable/states.h"
#include "phtable/table.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/speciation.h"

namespace brine::phtable {
namespace {

TEST(PhtableCsv, ColumnsInAnyOrderAndMissingCO2) {
  const StateList a = read_states_csv("mNaCl, T_K ,P_bar\n1,373.15,100\r\n\n  3 ,298.15, 1e3\n");
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(a.states.size(), 2u);
  EXPECT_EQ(a.states[0].T_K, 373.15);
  EXPECT_EQ(a.states[0].P_bar, 100.0);
  EXPECT_EQ(a.states[0].mNaCl, 1.0);
  EXPECT_EQ(a.states[0].mCO2, 0.0);
  EXPECT_EQ(a.states[1].P_bar, 1000.0);

  const StateList b = read_states_csv("mCO2,P_bar,mNaCl,T_K\n0.5,200,-1,nan\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.states[0].mCO2, 0.5);
  EXPECT_EQ(b.states[0].mNaCl, -1.0);
  EXPECT_TRUE(std::isnan(b.states[0].T_K));
}

TEST(PhtableCsv, FaultsNameLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"", "the input is empty: a header line is needed"},
      {"T_K,P_bar\n373,100\n", "line 1: the header has no column 'mNaCl'"},
      {"T_K,P_bar,mNaCl,salt\n",
       "line 1, column 4: unknown column 'salt' (the columns are "
       "T_K, P_bar, mNaCl, mCO2)"},
      {"T_K,P_bar,T_K,mNaCl\n", "line 1, column 3: column 'T_K' appears twice"},
      {"T_K,P_bar,mNaCl\n373,100,1\n\n373,1O0,1\n",
       "line 4, column 2 (P_bar): '1O0' is not a number"},
      {"T_K,P_bar,mNaCl\n373,100\n", "line 2: 2 fields where the header has 3"},
      {"T_K,P_bar,mNaCl\n373,100,\n", "line 2, column 3 (mNaCl): '' is not a number"},
      {"T_K,P_bar,mNaCl\n373,+-1,1\n", "line 2, column 2 (P_bar): '+-1' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StateList r = read_states_csv(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.states.empty() || !r.error.empty());
  }
}

TEST(PhtableGrid, ExpandsRangesAndListsFirstVariableSlowest) {
  const StateList g = expand_grid({"mNaCl=0,1", "T=298.15:523.15:75", "P=100"});
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.states.size(), 8u);
  const std::vector<double> T = {298.15, 373.15, 448.15, 523.15};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.states[i].mNaCl, i < 4 ? 0.0 : 1.0);
    EXPECT_DOUBLE_EQ(g.states[i].T_K, T[i % 4]);
    EXPECT_EQ(g.states[i].P_bar, 100.0);
    EXPECT_EQ(g.states[i].mCO2, 0.0);
  }
  EXPECT_EQ(g.states[3].T_K, 523.15);  // the end point is exact

  const StateList h = expand_grid({"T=300:310:4", "P=1", "mNaCl=0", "mCO2=0.5,1"});
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(h.states.size(), 6u);  // 300, 304, 308 (310 is off the grid)
  EXPECT_EQ(h.states[5].T_K, 308.0);
  EXPECT_EQ(h.states[5].mCO2, 1.0);
}

TEST(PhtableGrid, Faults) {
  struct Case {
    std::vector<std::string> specs;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"T=300:400:0", "P=1", "mNaCl=0"}, "--grid 'T=300:400:0': the step must be positive"},
      {{"T=300:400:-5", "P=1", "mNaCl=0"}, "--grid 'T=300:400:-5': the step must be positive"},
      {{"T=400:300:5", "P=1", "mNaCl=0"},
       "--grid 'T=400:300:5': the range is empty (start above end)"},
      {{"T=300", "P=1"}, "--grid: mNaCl is missing"},
      {{"T=300", "P=1", "mNaCl=0", "x=1"},
       "--grid 'x=1': unknown variable 'x' (use T, P, mNaCl or mCO2)"},
      {{"T=300", "T=310", "P=1", "mNaCl=0"}, "--grid 'T=310': T is given twice"},
      {{"T300"}, "--grid 'T300': expected NAME=VALUES, for example T=298.15:523.15:25"},
      {{"T=300,abc", "P=1", "mNaCl=0"}, "--grid 'T=300,abc': 'abc' is not a number"},
      {{"T=1:2", "P=1", "mNaCl=0"}, "--grid 'T=1:2': a range is START:END:STEP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(expand_grid(c.specs).error, c.error);
  }
}

TEST(PhtableTable, NumbersReReadExactly) {
  for (const double x : {0.1, 1.0 / 3.0, 373.15, 6.0221e23, -2.5e-300, 0.0}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(std::stod(format_number(x)), x);
  }
  EXPECT_EQ(format_number(0.0), "0");
  EXPECT_EQ(format_number(0.1), "0.10000000000000001");
  EXPECT_EQ(format_number(std::nan("")), "nan");
  EXPECT_EQ(format_number(-INFINITY), "-inf");
}

TEST(PhtableTable, HeaderAndRowHaveTheSameColumns) {
  for (const std::string_view name : kColNames) EXPECT_FALSE(name.empty());
  const std::string header = csv_header();
  EXPECT_EQ(header.rfind("T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,", 0), 0u);
  Row row;
  row.state = {373.15, 100, 1, 0};
  row.pH = 6.5;
  row.in_range = true;
  row.set(Col::aw, 0.97);
  std::string line;
  append_csv_row(line, row);
  EXPECT_EQ(line.rfind("373.14999999999998,100,1,0,empirical,ok,1,6.5,,", 0), 0u);
  const auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
  EXPECT_EQ(commas(line), commas(header));
  EXPECT_NE(line.find(",0.96999999999999997,"), std::string::npos);
}

// A row gives exactly what the console programs compute for the same state,
// which they compute inside the models' ranges or not.
TEST(PhtableModels, RowsEqualTheConsoleModels) {
  const std::vector<State> states = {
      {373.15, 100, 1, 0}, {573.15, 200, 3, 0}, {298.15, 1, 0, 0.5},
      {423.15, 300, 2, 1}, {298.15, 1, 8, 0},   {473.15, 500, 3, 2},
  };
  for (const State& s : states) {
    SCOPED_TRACE(::testing::Message() << s.T_K << " K, " << s.P_bar << " bar, " << s.mNaCl
                                      << " NaCl, " << s.mCO2 << " CO2");
    double pH = -1, mH = -1, gammaH = -1;
    double x1 = 0, x2 = 0, x3 = 0;
    if (s.mCO2 == 0) {
      QUICKPH(s.T_K, s.P_bar, s.mNaCl, pH);
    } else {
      QUICKPHC(s.T_K, s.P_bar, s.mCO2, s.mNaCl, x1, x2, x3, pH);
    }
    const brineph::Options extrapolate{true};
    const Row e = evaluate_empirical(s, extrapolate);
    EXPECT_EQ(e.pH, pH);
    EXPECT_EQ(e.status, "ok");
    if (s.mCO2 != 0) {
      EXPECT_EQ(e.values[static_cast<std::size_t>(Col::x1_mol_kg)], x1);
    }

    if (s.mCO2 == 0) {
      SPECIES_10(s.T_K, s.P_bar, s.mNaCl, pH, mH, gammaH);
    } else {
      SPECIES_10(s.T_K, s.P_bar, s.mCO2, s.mNaCl, pH, mH, gammaH);
    }
    const Row r = evaluate_speciation(s, extrapolate);
    EXPECT_EQ(r.pH, pH);
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::mH_mol_kg)], mH);
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::gammaH)], gammaH);
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::pH_activity)], -std::log10(mH * gammaH));
  }
}

TEST(PhtableModels, PressureBelowSaturationIsAStatusAndPrintsNothing) {
  ::testing::internal::CaptureStdout();
  const Row r = evaluate_speciation({373.15, 1.0, 1, 0.1});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(r.status, "pressure_below_saturation");
  EXPECT_FALSE(r.in_range);
  EXPECT_TRUE(std::isnan(r.pH));
  for (const auto& v : r.values) EXPECT_FALSE(v.has_value());
}

TEST(PhtableModels, AdvertisedRanges) {
  const double psat = CPSAT(373.15);
  struct Case {
    State s;
    bool empirical, speciation;
  };
  const std::vector<Case> cases = {
      {{373.15, psat, 0, 0}, true, true},     {{373.15, 1000, 0, 0}, true, true},
      {{373.15, 1000.5, 0, 0}, true, false},  {{273.15, 10, 0, 0}, false, true},
      {{523.15, 100, 0, 0}, true, true},      {{523.2, 100, 0, 0}, true, false},
      {{973.15, 4000, 0, 0}, true, false},    {{973.2, 4000, 0, 0}, false, false},
      {{773.15, 4000.5, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.s.T_K << " K, " << c.s.P_bar << " bar");
    EXPECT_EQ(evaluate_empirical(c.s).in_range, c.empirical);
    EXPECT_EQ(evaluate_speciation(c.s).in_range, c.speciation);
  }
}

TEST(PhtableModels, UndefinedInputsGetAStatus) {
  for (const State& s :
       {State{373.15, 100, -1, 0}, State{NAN, 100, 1, 0}, State{373.15, 100, 1, -0.5}}) {
    SCOPED_TRACE(::testing::Message() << s.T_K << " K, " << s.mNaCl << " NaCl");
    EXPECT_EQ(evaluate_empirical(s).status, "undefined");
    EXPECT_EQ(evaluate_speciation(s).status, "undefined");
  }
}

}  // namespace
}  // namespace brine::phtable
