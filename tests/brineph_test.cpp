#include "brineph/brineph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/api_checks.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/chemical_system.h"
#include "thermo/speciation.h"

namespace brineph {
namespace {

using S = Status;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The status of both models for one state, by default and with extrapolate.
struct StatusCase {
  State state;
  bool extrapolate;
  S empirical;
  S speciation;
};

TEST(Brineph, Statuses) {
  const double psat = brine::CPSAT(373.15);  // about 1.01 bar
  const StatusCase cases[] = {
      // Inside both ranges.
      {{373.15, 100, 1, 0}, false, S::ok, S::ok},
      {{373.15, 100, 1, 1}, false, S::ok, S::ok},
      // Outside one range: not computed unless asked for.
      {{298.15, 100, 1, 0}, false, S::out_of_range, S::ok},
      {{298.15, 100, 1, 0}, true, S::ok, S::ok},
      {{573.15, 200, 1, 1}, false, S::ok, S::out_of_range},
      {{573.15, 200, 1, 1}, true, S::ok, S::ok},
      {{373.15, 4500, 1, 0}, false, S::out_of_range, S::out_of_range},
      // The slow state far outside the speciation range is refused at once.
      {{590.16, 3534, 0.88, 1.41}, false, S::ok, S::out_of_range},
      // Steam: below the saturation pressure, with or without extrapolate;
      // it wins over out_of_range.
      {{373.15, 0.5, 1, 0}, false, S::pressure_below_saturation, S::pressure_below_saturation},
      {{473.15, 5, 1, 1}, true, S::pressure_below_saturation, S::pressure_below_saturation},
      {{373.15, 1, 0, 0}, false, S::pressure_below_saturation, S::pressure_below_saturation},
      {{323.15, 0.01, 1, 0}, false, S::pressure_below_saturation, S::pressure_below_saturation},
      {{373.15, 0, 1, 0}, false, S::pressure_below_saturation, S::pressure_below_saturation},
      {{373.15, psat, 1, 0}, false, S::pressure_below_saturation, S::ok},
      // Above Tc there is no saturation pressure for the empirical model,
      // only the density: dense water is computed, vapour-like water is not.
      // The speciation model refuses P < CPSAT(T) as its driver does, CPSAT
      // taken beyond its range.
      {{700, 1000, 1, 0}, false, S::ok, S::out_of_range},
      {{700, 300, 1, 0}, false, S::out_of_range, S::pressure_below_saturation},
      {{600, 300, 1, 0}, false, S::ok, S::out_of_range},
      // A search ended by its limit.
      {{523.15, 500, 12, 0}, false, S::ok, S::iteration_cap},
      // A final point that fails a balance, computed only on request.
      {{600, 535, 0, 5}, false, S::ok, S::out_of_range},
      {{600, 535, 0, 5}, true, S::ok, S::not_converged},
      // Undefined input wins over everything.
      {{373.15, 100, -1, 0}, false, S::undefined, S::undefined},
      {{373.15, 100, 1, -0.5}, false, S::undefined, S::undefined},
      {{373.15, 0.5, -1, 0}, false, S::undefined, S::undefined},
      {{373.15, 0.5, -1, 0}, true, S::undefined, S::undefined},
      {{NAN, 100, 1, 0}, false, S::undefined, S::undefined},
      {{373.15, INFINITY, 1, 0}, true, S::undefined, S::undefined},
      {{-1, 1, 0, 0}, false, S::undefined, S::undefined},
  };
  std::vector<Empirical> empiricals;
  std::vector<Speciation> speciations;
  testing::internal::CaptureStdout();
  for (const StatusCase& c : cases) {
    empiricals.push_back(empirical(c.state, Options{c.extrapolate}));
    speciations.push_back(speciate(c.state, Options{c.extrapolate}));
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the library prints nothing

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const StatusCase& c = cases[i];
    SCOPED_TRACE(testing::Message()
                 << c.state.T_K << " K, " << c.state.P_bar << " bar, " << c.state.mNaCl << " NaCl, "
                 << c.state.mCO2 << " CO2" << (c.extrapolate ? ", extrapolate" : ""));
    const Empirical& e = empiricals[i];
    const Speciation& s = speciations[i];
    EXPECT_STREQ(to_string(e.status), to_string(c.empirical));
    EXPECT_STREQ(to_string(s.status), to_string(c.speciation));
    if (e.status != S::out_of_range) {
      EXPECT_STREQ(e.status_detail, "");
    }
    if (e.status == S::ok) {
      EXPECT_TRUE(std::isfinite(e.pH));
    }
    if (s.status == S::ok || s.status == S::iteration_cap) {
      EXPECT_TRUE(std::isfinite(s.pH));
    }
    if (s.status == S::ok) {
      EXPECT_STREQ(s.status_detail, "");
    }
    if (s.status == S::iteration_cap || s.status == S::not_converged) {
      EXPECT_STRNE(s.status_detail, "");
    }
    // A state without a result carries no numbers (but the density of steam
    // and vapour-like water).
    EXPECT_EQ(brine::api_checks::check(e, c.state, Options{c.extrapolate}), "");
    EXPECT_EQ(brine::api_checks::check(s, c.state, Options{c.extrapolate}), "");
  }
}

// States that are never computed, whatever the options, and where each rule
// begins: T <= 0 (-0 too), the water domain of IAPWS-95 (273.15-1273.15 K,
// P <= 10000 bar), vapour-like water at and above Tc (below 0.322 g/cm3).
TEST(Brineph, WaterDomainAndVapour) {
  struct Expected {
    S status;
    const char* detail;
  };
  struct Case {
    State state;
    Expected empirical[2];   // without and with extrapolate
    Expected speciation[2];  // without and with extrapolate
  };
  const Expected undefined = {S::undefined, ""};
  const Expected outside = {S::out_of_range, "outside_water_domain"};
  const Expected vapour = {S::out_of_range, "vapour_density"};
  const Expected refused = {S::out_of_range, ""};
  const Expected steam = {S::pressure_below_saturation, ""};
  const Expected ok = {S::ok, ""};
  // Halite saturates below the halite search's 5 mol/kg floor there, above
  // the 1 mol/kg added: no solution that dissolves only what was added.
  const Expected above_load = {S::not_converged, "nacl_dissolved"};
  const Case cases[] = {
      // T <= 0 is no temperature.
      {{-0.0, 100, 1, 0}, {undefined, undefined}, {undefined, undefined}},
      {{+0.0, 100, 1, 0}, {undefined, undefined}, {undefined, undefined}},
      {{-0.0, 0.5, 1, 1}, {undefined, undefined}, {undefined, undefined}},
      // Outside the water domain: extrapolated nowhere (the formulas would
      // give pH 8.15 at 250 K, -0.07 at 100 K).
      {{250, 100, 1, 0}, {outside, outside}, {outside, outside}},
      {{100, 100, 1, 1}, {outside, outside}, {outside, outside}},
      {{273.15 - 1e-13, 100, 1, 0}, {outside, outside}, {outside, outside}},
      {{1273.16, 5000, 1, 0}, {outside, outside}, {outside, outside}},
      {{1e4, 100, 1, 0}, {outside, outside}, {outside, outside}},
      {{373.15, 10001, 1, 0}, {outside, outside}, {outside, outside}},
      {{1273.16, 0.5, 1, 0}, {outside, outside}, {outside, outside}},
      // The domain's edges are inside it.
      {{273.15, 10000, 1, 0}, {refused, ok}, {refused, ok}},
      {{373.15, 10000, 1, 0}, {refused, ok}, {refused, above_load}},
      // Vapour-like water above Tc, also inside the advertised range (pH 37.5
      // and 21.3 before), and at Tc itself; dense water just above Tc is
      // computed. For the speciation model steam wins where P < CPSAT(T).
      {{650, 5, 1, 0}, {vapour, vapour}, {steam, steam}},
      {{650, 5, 0, 0}, {vapour, vapour}, {steam, steam}},
      {{673.15, 100, 1, 0}, {vapour, vapour}, {steam, steam}},
      {{673.15, 100, 1, 1}, {vapour, vapour}, {steam, steam}},
      {{647.096, 1, 1, 0}, {vapour, vapour}, {steam, steam}},
      {{1273.15, 100, 1, 0}, {vapour, vapour}, {vapour, vapour}},
      {{900, 300, 1, 0}, {vapour, vapour}, {vapour, vapour}},
      {{660, 300, 1, 0}, {ok, ok}, {refused, ok}},
      // Steam below Tc, as before.
      {{373.15, 0.5, 1, 0}, {steam, steam}, {steam, steam}},
  };
  for (const Case& c : cases) {
    for (const bool extrapolate : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.state.T_K << " K, " << c.state.P_bar << " bar, " << c.state.mNaCl
                   << " NaCl, " << c.state.mCO2 << " CO2" << (extrapolate ? ", extrapolate" : ""));
      const Options options{extrapolate};
      const Empirical e = empirical(c.state, options);
      const Speciation s = speciate(c.state, options);
      const Expected& want_e = c.empirical[extrapolate];
      const Expected& want_s = c.speciation[extrapolate];
      EXPECT_STREQ(to_string(e.status), to_string(want_e.status));
      EXPECT_STREQ(e.status_detail, want_e.detail);
      EXPECT_STREQ(to_string(s.status), to_string(want_s.status));
      EXPECT_STREQ(s.status_detail, want_s.detail);
      EXPECT_EQ(brine::api_checks::check(e, c.state, options), "");
      EXPECT_EQ(brine::api_checks::check(s, c.state, options), "");
      if (std::string_view(e.status_detail) == "vapour_density") {
        const brine::QuickphWater water = brine::quickph_water(c.state.T_K, c.state.P_bar);
        EXPECT_FALSE(e.in_range);
        EXPECT_EQ(e.rho_g_cm3, water.rho);
        EXPECT_LT(e.rho_g_cm3, 0.322);
        EXPECT_EQ(e.density_fallback, water.density_fallback ? 1 : 0);
      }
      if (std::string_view(e.status_detail) == "outside_water_domain") {
        EXPECT_TRUE(std::isnan(e.rho_g_cm3));
      }
      if (e.status == S::ok && c.state.T_K >= 647.096) {
        EXPECT_GE(e.rho_g_cm3, 0.322);
      }
    }
  }
}

// Over a grid of the empirical model's advertised range no ok state is
// vapour-like: above Tc every ok state has a density of at least 0.322
// g/cm3 and, there, a pH below 12 (vapour-like water gave pH up to 48).
TEST(Brineph, NoOkEmpiricalStateIsVapourLike) {
  int ok = 0, vapour = 0;
  for (double T = 373.15; T <= 973.15; T += 25) {
    for (double P = 1; P <= 4000; P += 50) {
      for (const double mNaCl : {0.0, 1.0, 6.0}) {
        for (const double mCO2 : {0.0, 1.0}) {
          const State st{T, P, mNaCl, mCO2};
          const Empirical e = empirical(st);
          if (std::string_view(e.status_detail) == "vapour_density") ++vapour;
          if (e.status != S::ok) continue;
          ++ok;
          SCOPED_TRACE(testing::Message()
                       << T << " K, " << P << " bar, " << mNaCl << " NaCl, " << mCO2 << " CO2");
          if (T > 647.096) {
            EXPECT_GE(e.rho_g_cm3, 0.322);
          }
          EXPECT_LT(e.pH, 12);
        }
      }
    }
  }
  EXPECT_GT(ok, 5000);
  EXPECT_GT(vapour, 500);
}

// A state without a result holds no numbers: an undefined input is not
// computed at all, a not_converged state keeps its failing point only with
// diagnose.
TEST(Brineph, NonResultsCarryNoNumbers) {
  // Undefined inputs, with and without extrapolate: pH 6.601 and 11.41 and a
  // full set of molalities before.
  for (const State& st :
       {State{323.15, 200, -1, 0}, State{373.15, 100, 1, -0.5}, State{373.15, 100, -1, 1}}) {
    for (const bool extrapolate : {false, true}) {
      SCOPED_TRACE(testing::Message() << st.mNaCl << " NaCl, " << st.mCO2 << " CO2"
                                      << (extrapolate ? ", extrapolate" : ""));
      const Options options{extrapolate};
      const Speciation s = speciate(st, options);
      const Empirical e = empirical(st, options);
      EXPECT_EQ(s.status, S::undefined);
      EXPECT_EQ(e.status, S::undefined);
      EXPECT_TRUE(std::isnan(s.pH));
      EXPECT_TRUE(std::isnan(s.solver_calls));  // not computed at all
      EXPECT_STREQ(s.status_detail, "");
      EXPECT_EQ(brine::api_checks::check(s, st, options), "");
      EXPECT_EQ(brine::api_checks::check(e, st, options), "");
    }
  }

  // A final point that fails the carbon balance.
  const State st{600, 535, 0, 5};
  Options options;
  options.extrapolate = true;
  const Speciation blank = speciate(st, options);
  EXPECT_EQ(blank.status, S::not_converged);
  EXPECT_STREQ(blank.status_detail, "carbon_balance");
  EXPECT_FALSE(blank.in_range);
  EXPECT_EQ(brine::api_checks::check(blank, st, options), "");  // every number NaN
  options.diagnose = true;
  const Speciation kept = speciate(st, options);
  const brine::SpeciationResult core = brine::solve_speciation(st.T_K, st.P_bar, st.mCO2, st.mNaCl);
  EXPECT_EQ(kept.status, S::not_converged);
  EXPECT_STREQ(kept.status_detail, "carbon_balance");
  EXPECT_EQ(kept.pH, core.pH);
  EXPECT_EQ(kept.mH_mol_kg, at(core.conc, brine::kSlotH));
  EXPECT_EQ(kept.CO2_dissolved_mol_kg, core.mCO2_dissolved);
  EXPECT_EQ(kept.solver_calls, static_cast<double>(core.eqbrma_calls));
  // diagnose covers not_converged only, and changes no result.
  EXPECT_TRUE(std::isnan(speciate({373.15, 100, 1, -0.5}, options).pH));
  EXPECT_TRUE(std::isnan(speciate({473.15, 5, 1, 0.2}, options).pH));
  EXPECT_TRUE(std::isnan(speciate({250, 100, 1, 0}, options).pH));
  EXPECT_EQ(speciate({373.15, 100, 1, 1}, options).pH, speciate({373.15, 100, 1, 1}).pH);
  options.extrapolate = false;
  EXPECT_TRUE(std::isnan(speciate(st, options).pH));  // out_of_range
}

// Below the saturation pressure the empirical model gives the IAPWS-95
// density of steam and nothing that its liquid-fitted constants would make of
// it (today's figure would be pH 52.7 here).
TEST(Brineph, EmpiricalSteamGivesOnlyTheDensity) {
  const Empirical e = empirical({373.15, 0.5, 1, 1});
  EXPECT_EQ(e.status, S::pressure_below_saturation);
  EXPECT_TRUE(e.in_range);
  EXPECT_EQ(e.rho_g_cm3, brine::quickph_water(373.15, 0.5).rho);
  EXPECT_LT(e.rho_g_cm3, 0.001);
  EXPECT_EQ(e.density_fallback, 0);
  for (const Column<Empirical>& c : kEmpiricalColumns) {
    if (std::strcmp(c.name, "rho_g_cm3") == 0 || std::strcmp(c.name, "density_fallback") == 0) {
      continue;
    }
    EXPECT_TRUE(std::isnan(e.*c.value)) << c.name;
  }
}

// Every member carries the value of the model routine it stands for, bit for
// bit, and the members of the other form are NaN.
TEST(Brineph, EmpiricalMembersAreTheModelValues) {
  const double T = 573.15, P = 200;
  const Empirical salt = empirical({T, P, 1});
  const brine::QuickphResult q = brine::quickph_solve(T, P, 1);
  EXPECT_EQ(salt.pH, q.pH);
  EXPECT_EQ(salt.rho_g_cm3, q.water.rho);
  EXPECT_EQ(salt.logKw, q.K.logKw);
  EXPECT_EQ(salt.logKs, q.K.logKs);
  EXPECT_EQ(salt.logKa, q.K.logKa);
  EXPECT_EQ(salt.density_fallback, 0);
  for (const double x : {salt.logK1, salt.logK2, salt.cubic_D_positive, salt.x1_mol_kg,
                         salt.x2_mol_kg, salt.x3_mol_kg}) {
    EXPECT_TRUE(std::isnan(x));
  }

  const Empirical co2 = empirical({T, P, 1, 0.5});
  const brine::QuickphcResult c = brine::quickphc_solve(T, P, 0.5, 1);
  EXPECT_EQ(co2.pH, c.pH);
  EXPECT_EQ(co2.logKs, c.B.K.logKs);
  EXPECT_EQ(co2.logK1, std::log10(c.B.K1));
  EXPECT_EQ(co2.logK2, std::log10(c.B.K2));
  EXPECT_EQ(co2.cubic_D_positive, c.D > 0 ? 1 : 0);
  EXPECT_EQ(co2.x1_mol_kg, c.x1);
  EXPECT_EQ(co2.x2_mol_kg, c.x2);
  EXPECT_EQ(co2.x3_mol_kg, c.x3);
}

TEST(Brineph, SpeciationMembersAreTheModelValues) {
  struct Member {
    brine::SpeciesSlot slot;
    double Speciation::*conc;
    double Speciation::*gamma;
  };
  const Member members[] = {
      {brine::kSlotH, &Speciation::mH_mol_kg, &Speciation::gammaH},
      {brine::kSlotOH, &Speciation::mOH_mol_kg, &Speciation::gammaOH},
      {brine::kSlotHCO3, &Speciation::mHCO3_mol_kg, &Speciation::gammaHCO3},
      {brine::kSlotCO3, &Speciation::mCO3_mol_kg, &Speciation::gammaCO3},
      {brine::kSlotCO2aq, &Speciation::mCO2aq_mol_kg, &Speciation::gammaCO2aq},
      {brine::kSlotCa, &Speciation::mCa_mol_kg, &Speciation::gammaCa},
      {brine::kSlotCaHCO3, &Speciation::mCaHCO3_mol_kg, &Speciation::gammaCaHCO3},
      {brine::kSlotCaCO3aq, &Speciation::mCaCO3aq_mol_kg, &Speciation::gammaCaCO3aq},
      {brine::kSlotCalcite, &Speciation::calcite_mol_kg, nullptr},
      {brine::kSlotCO2gas, &Speciation::CO2gas_mol_kg, nullptr},
      {brine::kSlotNa, &Speciation::mNa_mol_kg, &Speciation::gammaNa},
      {brine::kSlotCl, &Speciation::mCl_mol_kg, &Speciation::gammaCl},
  };
  // Without CO2, and with a CO2 gas phase.
  for (const State& st : {State{373.15, 100, 1, 0}, State{423.15, 50, 2, 3}}) {
    SCOPED_TRACE(st.mCO2);
    const Speciation r = speciate(st);
    const brine::SpeciationResult s = brine::solve_speciation(st.T_K, st.P_bar, st.mCO2, st.mNaCl);
    EXPECT_EQ(r.status, S::ok);
    EXPECT_EQ(r.pH, s.pH);
    EXPECT_EQ(r.pH_activity, -std::log10(at(s.conc, brine::kSlotH) * at(s.gamma, brine::kSlotH)));
    for (const Member& m : members) {
      EXPECT_EQ(r.*m.conc, at(s.conc, m.slot)) << m.slot.number;
      if (m.gamma) {
        EXPECT_EQ(r.*m.gamma, at(s.gamma, m.slot)) << m.slot.number;
      }
    }
    EXPECT_EQ(r.aw, s.AW);
    EXPECT_EQ(r.NaCl_dissolved_mol_kg, s.mNaCl_dissolved);
    EXPECT_EQ(r.CO2_dissolved_mol_kg, s.mCO2_dissolved);
    EXPECT_EQ(r.CO2_gas_mol_kg, s.mCO2_gas);
    EXPECT_EQ(std::isnan(r.yH2O_gas), st.mCO2 == 0);
    if (st.mCO2 != 0) {
      EXPECT_EQ(r.yH2O_gas, s.y_H2O);
    }
    EXPECT_EQ(r.solver_calls, static_cast<double>(s.eqbrma_calls));
    EXPECT_EQ(r.activity_passes, static_cast<double>(s.activity_passes));
    EXPECT_EQ(r.newton_steps, static_cast<double>(s.newton_steps));
  }
}

TEST(Brineph, StatusNamesAndDetails) {
  const std::pair<S, std::string> names[] = {
      {S::ok, "ok"},
      {S::out_of_range, "out_of_range"},
      {S::pressure_below_saturation, "pressure_below_saturation"},
      {S::iteration_cap, "iteration_cap"},
      {S::not_converged, "not_converged"},
      {S::undefined, "undefined"},
  };
  for (const auto& [status, name] : names) EXPECT_EQ(to_string(status), name);
  EXPECT_STREQ(speciate({523.15, 500, 12, 0}).status_detail, "halite_search");
  EXPECT_STREQ(speciate({600, 535, 0, 5}, {true}).status_detail, "carbon_balance");
  EXPECT_STREQ(speciate({250, 100, 1, 0}, {true}).status_detail, "outside_water_domain");
  EXPECT_STREQ(empirical({650, 5, 1, 0}).status_detail, "vapour_density");
  // A negative T is not computed at all, with extrapolate too.
  const Speciation r = speciate({-1, 1, 0, 0}, {true});
  EXPECT_EQ(r.status, S::undefined);
  EXPECT_STREQ(r.status_detail, "");
}

// Three states whose search decision turned on the last bits of the C
// library's exp, log10 and pow (glibc with and without its FMA variants,
// musl, the browser's): with the core's own functions each has one answer on
// every platform, pinned here. The searches there are ill-conditioned:
// within 50 ulps of any one input the first two states end ok, iteration_cap
// (Newton steps), not_converged (calcium, carbon or mass action) or undefined
// by turns, and the third toggles between pH 2.8182074 and 2.8182113, so each
// answer is one of those that the inputs' last bits give.
TEST(Brineph, SearchDecisionsThatTurnedOnTheMathsLibrary) {
  struct Case {
    State state;
    S status;
    const char* detail;
    double pH;  // NaN without a result
  };
  const Case cases[] = {
      {{481.254552, 809.5329, 0.47903, 2.88012}, S::not_converged, "calcium_balance", NAN},
      {{505.403764, 757.7258, 0.24053, 2.7249}, S::ok, "", 3.2853228767558376},
      {{519.824718, 997.2856, 5.67603, 3.2229}, S::ok, "", 2.8182073993619854},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state.T_K << " K, " << c.state.P_bar << " bar");
    const Speciation r = speciate(c.state);
    EXPECT_EQ(r.status, c.status);
    EXPECT_STREQ(r.status_detail, c.detail);
    if (std::isnan(c.pH)) {
      EXPECT_TRUE(std::isnan(r.pH));
    } else {
      EXPECT_EQ(r.pH, c.pH);
    }
  }
}

// A CO2-saturated state is a load of kCO2SaturatingLoad, bit for bit, in
// either mode, wherever that load ends ok with a gas phase: every column but
// the gas amounts, which an unlimited load has none of.
TEST(BrinephSaturated, SpeciationIsTheSaturatingLoadWithoutItsGas) {
  const State states[] = {
      {333.15, 150, mNaCl_from_wt_pct(3), kCO2Saturated},  // the README's question
      {373.15, 100, 1, kCO2Saturated},
      {298.15, 1, 0, kCO2Saturated},
      {423.15, 50, 5, kCO2Saturated},
      {523.15, 1000, 0, kCO2Saturated},   // 6.97 mol/kg dissolve
      {523.15, 500, 12, kCO2Saturated},   // halite too
      {273.15, 300, 2, kCO2Saturated},
  };
  for (const bool fast : {false, true}) {
    for (const State& st : states) {
      SCOPED_TRACE(testing::Message() << st.T_K << " K, " << st.P_bar << " bar, " << st.mNaCl
                                      << " NaCl" << (fast ? ", fast" : ""));
      Options options;
      options.fast = fast;
      State load = st;
      load.mCO2 = kCO2SaturatingLoad;
      const Speciation sat = speciate(st, options);
      const Speciation ten = speciate(load, options);
      ASSERT_EQ(ten.status, S::ok);
      ASSERT_GT(ten.CO2_gas_mol_kg, 0);
      EXPECT_EQ(sat.status, S::ok);
      EXPECT_TRUE(sat.in_range);
      EXPECT_STREQ(sat.status_detail, "");
      EXPECT_EQ(sat.pH, ten.pH);
      for (std::size_t i = 0; i < kSpeciationFirstDerivative; ++i) {
        const Column<Speciation>& c = kSpeciationColumns[i];
        const std::string_view name = c.name;
        if (name == "CO2_gas_mol_kg" || name == "CO2gas_mol_kg") {
          EXPECT_TRUE(std::isnan(sat.*c.value)) << name;
        } else {
          EXPECT_EQ(sat.*c.value, ten.*c.value) << name;
        }
      }
      EXPECT_LT(sat.CO2_dissolved_mol_kg, kCO2SaturatingLoad);
      EXPECT_GT(sat.yH2O_gas, 0);
      EXPECT_EQ(brine::api_checks::check(sat, st, options), "");
    }
  }
}

// A saturated input has no derivative with respect to its unlimited load
// (NaN, saturated_input). The speciation model's others are the saturating
// load's, its gas phase held; the empirical model's go through the
// solubility by the chain rule, held here against differences over 1 K and
// 1 bar (the solubility search's 1e-4 tolerance rules out finer steps).
TEST(BrinephSaturated, DerivativesOfASaturatedInput) {
  const State st{423.15, 150, mNaCl_from_wt_pct(3), kCO2Saturated};
  Options options;
  options.derivatives = true;
  const Speciation sat = speciate(st, options);
  const Speciation ten = speciate({st.T_K, st.P_bar, st.mNaCl, kCO2SaturatingLoad}, options);
  ASSERT_EQ(sat.status, S::ok);
  EXPECT_STREQ(sat.derivative_detail, "saturated_input");
  EXPECT_EQ(sat.dpH_dT_K, ten.dpH_dT_K);
  EXPECT_EQ(sat.dCO2_dissolved_mol_kg_dP_bar, ten.dCO2_dissolved_mol_kg_dP_bar);
  EXPECT_TRUE(std::isnan(sat.dpH_dmCO2));
  EXPECT_TRUE(std::isnan(sat.dCO2_dissolved_mol_kg_dmCO2));

  const Empirical e = empirical(st, options);
  ASSERT_EQ(e.status, S::ok);
  EXPECT_STREQ(e.derivative_detail, "saturated_input");
  EXPECT_TRUE(std::isnan(e.dpH_dmCO2));
  const auto pH_at = [](double T, double P) {
    return empirical({T, P, mNaCl_from_wt_pct(3), kCO2Saturated}).pH;
  };
  const double dT = (pH_at(st.T_K + 1, st.P_bar) - pH_at(st.T_K - 1, st.P_bar)) / 2;
  const double dP = (pH_at(st.T_K, st.P_bar + 1) - pH_at(st.T_K, st.P_bar - 1)) / 2;
  EXPECT_NEAR(e.dpH_dT_K, dT, 0.02 * std::abs(dT));
  EXPECT_NEAR(e.dpH_dP_bar, dP, 0.02 * std::abs(dP));
}

// The empirical model takes the speciation result's dissolved CO2 of the same
// mode; it has none where that result is not ok (outside the speciation
// range, which is never extrapolated for it, or capped).
TEST(BrinephSaturated, EmpiricalTakesTheSpeciationSolubility) {
  struct Case {
    State state;
    bool extrapolate;
    bool ok;
  };
  const Case cases[] = {
      {{373.15, 100, 1, kCO2Saturated}, false, true},
      {{473.15, 300, 3, kCO2Saturated}, false, true},
      {{298.15, 100, 1, kCO2Saturated}, true, true},     // the empirical model extrapolated
      {{573.15, 200, 1, kCO2Saturated}, false, false},   // no speciation result
      {{573.15, 200, 1, kCO2Saturated}, true, false},    // ... and none extrapolated
      {{523.15, 500, 12.5, kCO2Saturated}, false, true},
  };
  for (const bool fast : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.state.T_K << " K, " << c.state.P_bar << " bar, "
                                      << c.state.mNaCl << " NaCl" << (fast ? ", fast" : "")
                                      << (c.extrapolate ? ", extrapolate" : ""));
      Options options;
      options.extrapolate = c.extrapolate;
      options.fast = fast;
      const Empirical e = empirical(c.state, options);
      EXPECT_EQ(brine::api_checks::check(e, c.state, options), "");
      if (!c.ok) {
        EXPECT_EQ(e.status, S::out_of_range);
        EXPECT_STREQ(e.status_detail, "no_solubility");
        EXPECT_FALSE(e.in_range);
        EXPECT_TRUE(std::isnan(e.pH));
        continue;
      }
      Options plain = options;
      plain.extrapolate = false;
      const Speciation s = speciate(c.state, plain);
      ASSERT_EQ(s.status, S::ok);
      State given = c.state;
      given.mCO2 = s.CO2_dissolved_mol_kg;
      const Empirical same = empirical(given, options);
      EXPECT_EQ(e.status, S::ok);
      EXPECT_EQ(e.pH, same.pH);
      EXPECT_EQ(e.x1_mol_kg, same.x1_mol_kg);
      EXPECT_EQ(e.logK1, same.logK1);
    }
  }
}

// Where the saturating load dissolves whole (the model's CO2 search then
// meets no gas phase: only far outside the range) there is no solubility;
// where the work limit ends the load's search, the saturated state says so as
// the load does. Statuses that win over a solubility win here too.
TEST(BrinephSaturated, NoSolubilityAndTheStatusesBeforeIt) {
  Options extrapolate;
  extrapolate.extrapolate = true;
  const State whole{553.15, 1000, 0, kCO2Saturated};
  const brine::SpeciationResult ten =
      brine::solve_speciation(whole.T_K, whole.P_bar, kCO2SaturatingLoad, whole.mNaCl);
  ASSERT_EQ(ten.status, brine::SpeciationStatus::kOk);
  ASSERT_EQ(ten.mCO2_dissolved, kCO2SaturatingLoad);
  for (const bool fast : {false, true}) {
    Options options = extrapolate;
    options.fast = fast;
    const Speciation s = speciate(whole, options);
    EXPECT_EQ(s.status, S::out_of_range);
    EXPECT_STREQ(s.status_detail, "no_solubility");
    EXPECT_FALSE(s.in_range);
    EXPECT_EQ(brine::api_checks::check(s, whole, options), "");
  }
  EXPECT_EQ(speciate(whole).status, S::out_of_range);  // not extrapolated
  EXPECT_STREQ(speciate(whole).status_detail, "");

  Options little;
  little.work_limit = 50;
  const State st{373.15, 100, 1, kCO2Saturated};
  const Speciation capped = speciate(st, little);
  const Speciation capped_ten = speciate({373.15, 100, 1, kCO2SaturatingLoad}, little);
  EXPECT_EQ(capped.status, capped_ten.status);
  EXPECT_STREQ(capped.status_detail, "work_limit");
  EXPECT_STREQ(capped.status_detail, capped_ten.status_detail);
  EXPECT_EQ(brine::api_checks::check(capped, st, little), "");
  const Empirical e = empirical(st, little);
  EXPECT_EQ(e.status, S::out_of_range);
  EXPECT_STREQ(e.status_detail, "no_solubility");

  const State steam{473.15, 5, 1, kCO2Saturated};
  EXPECT_EQ(speciate(steam).status, S::pressure_below_saturation);
  EXPECT_EQ(empirical(steam).status, S::pressure_below_saturation);
  const State negative{373.15, 100, -1, kCO2Saturated};
  EXPECT_EQ(speciate(negative).status, S::undefined);
  EXPECT_EQ(empirical(negative).status, S::undefined);
  for (const double mCO2 : {-kCO2Saturated, kNaN}) {
    EXPECT_EQ(speciate({373.15, 100, 1, mCO2}).status, S::undefined);
    EXPECT_EQ(empirical({373.15, 100, 1, mCO2}).status, S::undefined);
  }
}

// Hand-worked values of the unit conversions: exact where the formula is
// (each step exact in binary), else within one unit in the last place of the
// decimal value of the formula.
TEST(BrinephUnits, HandWorkedValues) {
  const auto ulps = [](double got, double want) {
    return std::abs(got - want) / (std::nextafter(std::abs(want), INFINITY) - std::abs(want));
  };
  struct Case {
    const char* what;
    double got;
    double want;  // the formula with the decimal constants, to 17 digits
  };
  const Case cases[] = {
      {"3 wt% = 3000/(58.443*97)", mNaCl_from_wt_pct(3), 0.52919656847777136},
      {"26 wt%", mNaCl_from_wt_pct(26), 6.0118637193736008},
      {"35000 ppm", mNaCl_from_ppm(35000), 0.62059493954474396},
      {"35 g/kg water", mNaCl_from_g_per_kg_water(35), 0.59887411666067793},
      {"14.5 psia", P_bar_from_psia(14.5), 0.99973980750941220},
      {"2175.5 psia", P_bar_from_psia(2175.5), 149.99544491287767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LE(ulps(c.got, c.want), 1);
  }
  EXPECT_EQ(mNaCl_from_wt_pct(0), 0);
  EXPECT_EQ(mNaCl_from_ppm(0), 0);
  EXPECT_EQ(mNaCl_from_g_per_kg_water(58.443), 1);
  EXPECT_EQ(P_bar_from_MPa(15), 150);
  EXPECT_EQ(P_bar_from_MPa(0.1), 0.1 * 10);
  EXPECT_EQ(T_K_from_C(100), 373.15);  // the same bits as T_K 373.15
  EXPECT_EQ(T_K_from_F(212), T_K_from_C(100));
  EXPECT_EQ(T_K_from_F(140), T_K_from_C(60));
  EXPECT_EQ(T_K_from_F(32), 273.15);
  EXPECT_EQ(T_K_from_F(-40), T_K_from_C(-40));
  // Outside their domains the salinities are no number (the state undefined).
  for (const double w : {-1e-300, -1.0, 100.0, 100.5, kCO2Saturated, kNaN}) {
    EXPECT_TRUE(std::isnan(mNaCl_from_wt_pct(w))) << w;
  }
  for (const double c : {-1.0, 1e6, 2e6, kCO2Saturated, kNaN}) {
    EXPECT_TRUE(std::isnan(mNaCl_from_ppm(c))) << c;
  }
  EXPECT_EQ(speciate({373.15, 100, mNaCl_from_wt_pct(100), 0}).status, S::undefined);
  // Above 20 mol/kg a load looks like another unit; not a number never does.
  EXPECT_TRUE(suspect_molality(std::nextafter(kSuspectMolality, INFINITY)));
  for (const double m : {kSuspectMolality, 0.0, -30.0, kCO2Saturated, kNaN}) {
    EXPECT_FALSE(suspect_molality(m)) << m;
  }
  // Every input name gives a State member; the State's own four convert by nothing.
  for (const InputName& n : kInputNames) {
    const std::string_view name = n.name;
    const bool own = name == "T_K" || name == "P_bar" || name == "mNaCl" || name == "mCO2";
    EXPECT_EQ(n.convert == nullptr, own) << name;
  }
}

}  // namespace
}  // namespace brineph

// Derivatives only where asked for: NaN and an empty derivative_detail
// without the option, every column of a result with it, no_result for a
// state without one.
TEST(BrinephDerivatives, OnlyWhereAskedFor) {
  const brineph::State s{373.15, 100.0, 1.0, 1.0};
  brineph::Options with;
  with.derivatives = true;
  const brineph::Speciation off = brineph::speciate(s);
  const brineph::Speciation on = brineph::speciate(s, with);
  EXPECT_STREQ(off.derivative_detail, "");
  EXPECT_STREQ(on.derivative_detail, "");
  EXPECT_EQ(std::memcmp(&off.pH, &on.pH, sizeof on.pH), 0);
  for (std::size_t i = brineph::kSpeciationFirstDerivative;
       i < std::size(brineph::kSpeciationColumns); ++i) {
    const auto& c = brineph::kSpeciationColumns[i];
    EXPECT_TRUE(std::isnan(off.*c.value)) << c.name;
    EXPECT_TRUE(std::isfinite(on.*c.value)) << c.name;
  }
  // A gas phase forms: the pH does not depend on the CO2 added.
  EXPECT_EQ(on.dpH_dmCO2, 0);
  EXPECT_EQ(on.dCO2_dissolved_mol_kg_dmCO2, 0);
  const brineph::Empirical e = brineph::empirical(s, with);
  EXPECT_TRUE(std::isfinite(e.dpH_dT_K) && std::isfinite(e.dpH_dmCO2));
  EXPECT_STREQ(brineph::speciate({373.15, 0.5, 1.0, 0.0}, with).derivative_detail, "no_result");
  EXPECT_STREQ(brineph::empirical({573.15, 200.0, 0.0, 0.0}, with).derivative_detail,
               "infinite_dmNaCl");
}

// The README's Newton step: the CO2 load of pH 4.5.
TEST(BrinephDerivatives, ReadmeNewtonStep) {
  brineph::Options options;
  options.derivatives = true;
  double mCO2 = 0.01;
  int steps = 0;
  for (int k = 0; k < 20; ++k) {
    const brineph::Speciation r = brineph::speciate({373.15, 100.0, 1.0, mCO2}, options);
    ASSERT_EQ(r.status, brineph::Status::ok);
    ASSERT_STREQ(r.derivative_detail, "");
    const double f = r.pH - 4.5;
    if (std::abs(f) < 1e-10) break;
    mCO2 *= std::exp(-f / (mCO2 * r.dpH_dmCO2));
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_NEAR(mCO2, 7.926470658878819e-4, 1e-15);
}
