// The speciation model's work limit, stop hook and load balances through the
// public API: what a state ended by its limit or its hook reports, in both
// modes.
#include <gtest/gtest.h>

#include <string>

#include "brineph/brineph.h"

namespace brineph {
namespace {

double iterations(const Speciation& r) {
  return r.activity_passes + r.newton_steps;
}

struct Case {
  State state;
  bool extrapolate;
  long long work_limit;  // 0: the state's own iterations less 3
  Status status;
  const char* detail;
  // The fast mode settles the state well within the limit: ok.
  bool fast_settles = false;
};

TEST(BrinephWorkLimit, StatesEndedByTheirLimitSaySo) {
  const Case cases[] = {
      // Far outside the range: 523-573 K at 4000 bar with CO2 took 73-84 s,
      // 273.15 K, 1000 bar, 10 NaCl and 100 mol/kg CO2 2.6 s. The fast mode
      // settles the last in 387 iterations (pH 2.75407, 1.515 mol/kg CO2
      // dissolved): it never solves the CO2 search's first trial, all
      // 100 mol/kg in solution.
      {{523.15, 4000, 1, 1}, true, 20'000, Status::not_converged, "work_limit"},
      {{573.15, 4000, 1, 1}, true, 20'000, Status::not_converged, "work_limit"},
      {{273.15, 1000, 10, 100}, true, 20'000, Status::not_converged, "work_limit", true},
      // In range: cut off early, and late in a halite search pinned at
      // 10 mol/kg, where the point reached balances.
      {{373.15, 100, 1, 1}, false, 10, Status::not_converged, "work_limit"},
      {{523.15, 1000, 10, 0}, false, 0, Status::iteration_cap, "work_limit"},
      // Saturated below the halite search's 5 mol/kg floor: it ends above the
      // 4.5 mol/kg added.
      {{573.15, 100, 4.5, 0}, true, kDefaultWorkLimit, Status::not_converged, "nacl_dissolved"},
  };
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.state.T_K << " K, " << c.state.P_bar << " bar, " << c.state.mNaCl
                   << " NaCl, " << c.state.mCO2 << " CO2" << (fast ? ", fast" : ""));
      Options options;
      options.extrapolate = c.extrapolate;
      options.fast = fast;
      options.diagnose = true;  // the counts of a not_converged state
      options.work_limit = c.work_limit > 0
                               ? c.work_limit
                               : static_cast<long long>(iterations(speciate(c.state, options))) - 3;
      const Speciation r = speciate(c.state, options);
      const bool settled = fast && c.fast_settles;
      EXPECT_STREQ(to_string(r.status), to_string(settled ? Status::ok : c.status));
      EXPECT_STREQ(r.status_detail, settled ? "" : c.detail);
      EXPECT_LE(iterations(r), static_cast<double>(options.work_limit));
    }
  }
}

// The hook is asked from the calling thread before every solver iteration;
// once it says stop, the state ends at once and is no result.
TEST(BrinephWorkLimit, StopHookCancels) {
  struct Count {
    int calls = 0;
    static bool stop_at_100(void* context) { return ++static_cast<Count*>(context)->calls == 100; }
  };
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "default");
    Count count;
    Options options;
    options.extrapolate = true;
    options.fast = fast;
    options.stop = Count::stop_at_100;
    options.stop_context = &count;
    const Speciation r = speciate({523.15, 4000, 1, 1}, options);
    EXPECT_EQ(r.status, Status::not_converged);
    EXPECT_STREQ(r.status_detail, "cancelled");
    EXPECT_EQ(count.calls, 100);
    // The empirical model has no solver to stop.
    EXPECT_EQ(empirical({523.15, 4000, 1, 1}, options).status, Status::ok);
    EXPECT_EQ(count.calls, 100);
  }
}

}  // namespace
}  // namespace brineph
