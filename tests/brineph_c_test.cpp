// The C interface against the C++ one: the same results bit for bit through
// the column table's offsets, the options mapped, and every argument that is
// no struct of the interface answered with undefined.
#include "brineph/brineph_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "brineph/brineph.h"

namespace {

// A brine of 1 mol/kg NaCl and 1 mol/kg CO2 at 373.15 K and 100 bar.
brineph_state brine_state_373() {
  brineph_state s;
  // A struct whose size member is 0 is rejected as invalid_state, so the state is initialised
  // before its members are filled in.
  BRINEPH_INIT(s);
  s.T_K = 373.15;
  s.P_bar = 100;
  s.mNaCl = 1;
  s.mCO2 = 1;
  return s;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two NaNs match whatever their sign or payload, but other values must agree in each bit: 0.0 and
// -0.0 compare equal with == and yet fail here, as would a result off by one unit in the last
// place.
bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads one double by byte offset, the way a caller that knows a result only through the column
// table would. The column must come from the table of the model that `result` belongs to, since
// the void pointer carries no type to check against.
double member(const void* result, const brineph_column& c) {
  double x;
  // Copying the bytes avoids dereferencing a cast pointer, so the read needs no assumption about
  // alignment or aliasing.
  std::memcpy(&x, static_cast<const unsigned char*>(result) + c.offset, sizeof x);
  return x;
}

// Every member of a C result equals the C++ result's, the column table
// agreeing with the C++ table in names, units and meanings.
template <class CResult, class Result, std::size_t N>
void expect_same(int model, const CResult& c, const Result& r,
                 const brineph::Column<Result> (&columns)[N]) {
  // The call must leave size as the caller set it. A caller that passed a larger size has to reset
  // it to sizeof(CResult) before coming here.
  EXPECT_EQ(c.size, sizeof(CResult));
  EXPECT_EQ(c.status, static_cast<int>(r.status));
  EXPECT_EQ(c.in_range, r.in_range ? 1 : 0);
  EXPECT_TRUE(same_bits(c.pH, r.pH)) << c.pH << " " << r.pH;
  EXPECT_STREQ(c.status_detail, r.status_detail);
  EXPECT_STREQ(c.derivative_detail, r.derivative_detail);
  // Fatal on purpose: the loop indexes both tables with the same i, so unequal lengths would pair
  // wrong columns or run past the C table. An ASSERT leaves only this function, and the calling
  // test goes on.
  ASSERT_EQ(brineph_column_count(model), static_cast<int>(N));
  for (std::size_t i = 0; i < N; ++i) {
    const brineph_column* col = brineph_column_at(model, static_cast<int>(i));
    ASSERT_NE(col, nullptr);
    EXPECT_STREQ(col->name, columns[i].name);
    EXPECT_STREQ(col->unit, columns[i].unit);
    EXPECT_STREQ(col->meaning, columns[i].meaning);
    EXPECT_TRUE(same_bits(member(&c, *col), r.*columns[i].value))
        << col->name << ": " << member(&c, *col) << " " << r.*columns[i].value;
  }
}

// One set of options written both ways. The C side is filled by position: size, extrapolate, fast,
// diagnose, work_limit, derivatives.
struct OptionsCase {
  const char* what;
  brineph_options c;    // size set by the test
  brineph::Options cxx;  // what it means
};

// Runs each state under each set of options through both interfaces and both models. No expected
// numbers are stored; the C++ result computed on the spot is the reference, so a change in the
// models alone does not fail this test.
TEST(BrinephC, SameResultsAsTheCxxInterface) {
  // Members are T_K, P_bar, mNaCl and mCO2. Besides ordinary brines the list holds a negative
  // molality, a NaN temperature, 1300 K and saturated CO2, so that failing states, with their NaN
  // columns and detail strings, are compared too.
  const brineph::State states[] = {
      {373.15, 100, 1, 1},    {373.15, 100, 1, 0},        {298.15, 1, 6.5, 0},
      {523.15, 1000, 1, 0.5}, {298.15, 100, 1, 0},        {573.15, 200, 1, 1},
      {473.15, 5, 1, 0},      {650, 5, 1, 0},             {600, 535, 0, 5},
      {373.15, 100, -1, 0},   {kNaN, 100, 1, 0},          {1300, 100, 1, 0},
      {493.42, 896.74, 1.508, 2.494},
      {373.15, 100, 1, BRINEPH_CO2_SATURATED}, {553.15, 1000, 0, BRINEPH_CO2_SATURATED},
  };
  // The C++ options build on one another: `limited` has extrapolate and diagnose set as well as
  // its limit of 10. The C rows below must repeat the inherited flags, or the two sides would ask
  // for different things.
  brineph::Options extrapolate;
  extrapolate.extrapolate = true;
  brineph::Options fast = extrapolate;
  fast.fast = true;
  brineph::Options diagnose = extrapolate;
  diagnose.diagnose = true;
  brineph::Options limited = diagnose;
  limited.work_limit = 10;
  brineph::Options derivatives = extrapolate;
  derivatives.derivatives = true;
  // The flags 2, -1 and 3 check that a nonzero int counts as true, not just 1. A work_limit of 0
  // stands for the default limit, not for no work.
  const OptionsCase options[] = {
      {"zeros: the defaults", {0, 0, 0, 0, 0, 0}, {}},
      {"extrapolate", {0, 1, 0, 0, 0, 0}, extrapolate},
      {"fast", {0, 2, -1, 0, 0, 0}, fast},
      {"diagnose", {0, 1, 0, 1, 0, 0}, diagnose},
      {"work limit", {0, 1, 0, 1, 10, 0}, limited},
      {"derivatives", {0, 1, 0, 0, 0, 3}, derivatives},
  };
  for (const OptionsCase& o : options) {
    for (const brineph::State& s : states) {
      SCOPED_TRACE(testing::Message() << o.what << ": " << s.T_K << " K, " << s.P_bar << " bar, "
                                      << s.mNaCl << " NaCl, " << s.mCO2 << " CO2");
      brineph_state cs;
      BRINEPH_INIT(cs);
      cs.T_K = s.T_K;
      cs.P_bar = s.P_bar;
      cs.mNaCl = s.mNaCl;
      cs.mCO2 = s.mCO2;
      brineph_options co = o.c;
      // The table rows carry size 0, so the size is set on a copy before the call.
      co.size = sizeof co;
      brineph_speciation_result sr;
      BRINEPH_INIT(sr);
      brineph_empirical_result er;
      BRINEPH_INIT(er);
      // EXPECT_EQ binds its arguments by const reference, so sr.status is read inside the
      // comparison, after the call has written it.
      EXPECT_EQ(brineph_speciate(&cs, &co, &sr), sr.status);
      EXPECT_EQ(brineph_empirical(&cs, &co, &er), er.status);
      expect_same(BRINEPH_SPECIATION, sr, brineph::speciate(s, o.cxx), brineph::kSpeciationColumns);
      expect_same(BRINEPH_EMPIRICAL, er, brineph::empirical(s, o.cxx), brineph::kEmpiricalColumns);
    }
  }
}

TEST(BrinephC, NullOptionsAreTheDefaults) {
  const brineph_state s = brine_state_373();
  brineph_speciation_result r;
  BRINEPH_INIT(r);
  EXPECT_EQ(brineph_speciate(&s, nullptr, &r), BRINEPH_OK);
  expect_same(BRINEPH_SPECIATION, r, brineph::speciate({373.15, 100, 1, 1}),
              brineph::kSpeciationColumns);
}

// Whatever the caller passes that is no struct of this interface ends as
// undefined with every number NaN, and a result that cannot hold one is not
// written.
TEST(BrinephC, ArgumentsThatAreNoStructsGiveUndefined) {
  brineph_state good;
  BRINEPH_INIT(good);
  good.T_K = 373.15;
  good.P_bar = 100;
  good.mNaCl = 1;
  brineph_state small = good;
  // One byte short of the full state is already too small. Each bad struct here is a copy of a
  // good one with a single member changed, so the expected detail can come only from that change.
  small.size = sizeof small - 1;
  brineph_state unsized = good;
  unsized.size = 0;
  brineph_options defaults;
  BRINEPH_INIT(defaults);
  brineph_options small_options = defaults;
  // Room for little more than the size member itself. Shorter options are not refused as such: a
  // size that ends just before `derivatives` is accepted in the last test.
  small_options.size = sizeof(unsigned);
  brineph_options negative_limit = defaults;
  negative_limit.work_limit = -1;
  const struct {
    const char* what;
    const brineph_state* state;
    const brineph_options* options;
    const char* detail;
  } cases[] = {
      {"no state", nullptr, &defaults, "invalid_state"},
      {"a state too small", &small, &defaults, "invalid_state"},
      {"a state of size 0", &unsized, nullptr, "invalid_state"},
      {"options too small", &good, &small_options, "invalid_options"},
      {"a negative work limit", &good, &negative_limit, "invalid_options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    brineph_speciation_result r;
    BRINEPH_INIT(r);
    EXPECT_EQ(brineph_speciate(c.state, c.options, &r), BRINEPH_UNDEFINED);
    brineph_empirical_result e;
    BRINEPH_INIT(e);
    EXPECT_EQ(brineph_empirical(c.state, c.options, &e), BRINEPH_UNDEFINED);
    for (const auto* result : {static_cast<const void*>(&r), static_cast<const void*>(&e)}) {
      // The void pointer has lost the type, so the address tells which result it is, and with it
      // which column table gives valid offsets.
      const bool speciation = result == &r;
      const int model = speciation ? BRINEPH_SPECIATION : BRINEPH_EMPIRICAL;
      EXPECT_EQ(speciation ? r.status : e.status, BRINEPH_UNDEFINED);
      EXPECT_EQ(speciation ? r.in_range : e.in_range, 0);
      EXPECT_TRUE(std::isnan(speciation ? r.pH : e.pH));
      EXPECT_STREQ(speciation ? r.status_detail : e.status_detail, c.detail);
      for (int i = 0; i < brineph_column_count(model); ++i) {
        EXPECT_TRUE(std::isnan(member(result, *brineph_column_at(model, i))));
      }
    }
  }

  // With no result to write to, the return value is the only place the status can appear.
  EXPECT_EQ(brineph_speciate(&good, nullptr, nullptr), BRINEPH_UNDEFINED);
  EXPECT_EQ(brineph_empirical(&good, nullptr, nullptr), BRINEPH_UNDEFINED);
  // A result too small is left as it was.
  brineph_speciation_result r;
  // A nonzero fill makes a stray write visible, including one that stores zeros.
  std::memset(&r, 0x5a, sizeof r);
  // One double less than the shortest result size that the last test shows to be accepted, the one
  // ending at derivative_detail.
  r.size = offsetof(brineph_speciation_result, derivative_detail) - sizeof(double);
  // Copied after size is set, so the comparison also proves that size was not touched.
  const brineph_speciation_result before = r;
  EXPECT_EQ(brineph_speciate(&good, nullptr, &r), BRINEPH_UNDEFINED);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

// A caller compiled against a later header passes larger structs: what this
// library knows is read and written, the rest of a result left as it was.
TEST(BrinephC, LargerStructsOfALaterVersion) {
  // The known struct comes first, so its address is also that of the larger one, and size alone
  // tells the library that more follows.
  struct {
    brineph_state state;
    double appended;
  } state;
  std::memset(&state, 0, sizeof state);
  state.state.size = sizeof state;
  state.state.T_K = 373.15;
  state.state.P_bar = 100;
  state.state.mNaCl = 1;
  state.state.mCO2 = 1;
  // Neither this NaN nor the nonzero int appended to the options may disturb the call, which must
  // still return BRINEPH_OK.
  state.appended = kNaN;
  struct {
    brineph_options options;
    int appended;
  } options;
  std::memset(&options, 0, sizeof options);
  options.options.size = sizeof options;
  options.options.fast = 1;
  options.appended = 1;
  struct {
    brineph_speciation_result result;
    double appended[3];
  } result;
  std::memset(&result, 0, sizeof result);
  result.result.size = sizeof result;
  // Marks the bytes beyond the known result; they must still read 42 after the call.
  result.appended[0] = result.appended[1] = result.appended[2] = 42;

  EXPECT_EQ(brineph_speciate(&state.state, &options.options, &result.result), BRINEPH_OK);
  brineph::Options fast;
  fast.fast = true;
  EXPECT_EQ(result.result.size, sizeof result);
  // expect_same wants the size of the plain result, so the larger one is checked first and then
  // replaced.
  result.result.size = sizeof result.result;
  expect_same(BRINEPH_SPECIATION, result.result, brineph::speciate({373.15, 100, 1, 1}, fast),
              brineph::kSpeciationColumns);
  for (const double x : result.appended) EXPECT_EQ(x, 42);
}

// The conversions and the unit guard are the C++ library's, bit for bit.
TEST(BrinephC, ConversionsAreTheLibrarys) {
  // Since noexcept is part of a function pointer's type, the table stops compiling if a C++
  // conversion loses it.
  struct Pair {
    double (*c)(double);
    double (*cxx)(double) noexcept;
  };
  const Pair pairs[] = {
      {brineph_mNaCl_from_wt_pct, brineph::mNaCl_from_wt_pct},
      {brineph_mNaCl_from_g_per_kg_water, brineph::mNaCl_from_g_per_kg_water},
      {brineph_mNaCl_from_ppm, brineph::mNaCl_from_ppm},
      {brineph_P_bar_from_MPa, brineph::P_bar_from_MPa},
      {brineph_P_bar_from_psia, brineph::P_bar_from_psia},
      {brineph_T_K_from_C, brineph::T_K_from_C},
      {brineph_T_K_from_F, brineph::T_K_from_F},
  };
  for (const Pair& p : pairs) {
    // Each value goes through each conversion, sensible for its unit or not, because only
    // agreement counts. -1.0 and NaN cover input that is no real quantity.
    for (const double x : {0.0, 3.0, 98.6, 35000.0, -1.0, 1e6, kNaN}) {
      EXPECT_TRUE(same_bits(p.c(x), p.cxx(x))) << x;
    }
  }
  EXPECT_EQ(brineph_suspect_molality(20.5), 1);
  // The limit itself is not suspect, only values beyond it such as 20.5. The saturation marker is
  // exempt, being a request and not a molality.
  EXPECT_EQ(brineph_suspect_molality(BRINEPH_SUSPECT_MOLALITY), 0);
  EXPECT_EQ(brineph_suspect_molality(BRINEPH_CO2_SATURATED), 0);
}

TEST(BrinephC, NamesAndTables) {
  EXPECT_STREQ(brineph_version(), brineph::version());
  // The cast relies on both enumerations having the same values without gaps from BRINEPH_OK to
  // BRINEPH_UNDEFINED.
  for (int s = BRINEPH_OK; s <= BRINEPH_UNDEFINED; ++s) {
    EXPECT_STREQ(brineph_status_string(s), brineph::to_string(static_cast<brineph::Status>(s)));
  }
  EXPECT_STREQ(brineph_status_string(BRINEPH_PRESSURE_BELOW_SATURATION),
               "pressure_below_saturation");
  // A number that is no status still gets a printable name, never a null pointer.
  EXPECT_STREQ(brineph_status_string(-1), "undefined");
  EXPECT_STREQ(brineph_status_string(6), "undefined");
  for (const int model : {BRINEPH_EMPIRICAL, BRINEPH_SPECIATION}) {
    const int n = brineph_column_count(model);
    EXPECT_EQ(brineph_column_at(model, -1), nullptr);
    // Valid indices run from 0 to n - 1, so a caller can also walk the table until it meets a null
    // pointer.
    EXPECT_EQ(brineph_column_at(model, n), nullptr);
  }
  // 2 and -1 name no model: the count is 0 and a lookup gives null, so a loop over the columns
  // does nothing.
  EXPECT_EQ(brineph_column_count(2), 0);
  EXPECT_EQ(brineph_column_at(2, 0), nullptr);
  EXPECT_EQ(brineph_column_at(-1, 0), nullptr);
}

}  // namespace

// A caller of the version before the derivatives: its options end before
// `derivatives` (not read), its results before derivative_detail (nothing
// written there).
TEST(BrinephC, CallersOfTheVersionBeforeDerivatives) {
  const brineph_state s = brine_state_373();
  brineph_options o;
  BRINEPH_INIT(o);
  o.size = offsetof(brineph_options, derivatives);
  o.derivatives = 1;  // beyond the caller's size
  brineph_speciation_result r;
  // Filled with a pattern in place of BRINEPH_INIT, so that a write past the shortened size shows
  // up in the comparison of the tail.
  std::memset(&r, 0x5a, sizeof r);
  r.size = offsetof(brineph_speciation_result, derivative_detail);
  const brineph_speciation_result before = r;
  EXPECT_EQ(brineph_speciate(&s, &o, &r), BRINEPH_OK);
  EXPECT_EQ(r.size, offsetof(brineph_speciation_result, derivative_detail));
  // Compares from derivative_detail to the end of the struct, trailing padding included. The
  // members before it are expected to change.
  EXPECT_EQ(std::memcmp(&r.derivative_detail, &before.derivative_detail,
                        sizeof r - offsetof(brineph_speciation_result, derivative_detail)),
            0);
  // The whole struct with the option: the derivatives filled.
  BRINEPH_INIT(o);
  o.derivatives = 1;
  // Initialised again because r still has the shortened size, which would keep derivative_detail
  // from being written.
  BRINEPH_INIT(r);
  EXPECT_EQ(brineph_speciate(&s, &o, &r), BRINEPH_OK);
  EXPECT_TRUE(std::isfinite(r.dpH_dT_K));
  EXPECT_STREQ(r.derivative_detail, "");
}
