#include "thermo/bits_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brine {
namespace {

// A value is reused only for the identical bit pattern: signed zeros and NaNs
// of different payload are different keys, and an entry replaced round robin
// is computed again, never answered from another key.
TEST(BitsMemo, KeysAreBitPatterns) {
  BitsMemo<2> memo{};
  int calls = 0;
  const auto f = [&](double T, double P) {
    return memo.get({T, P}, [&] {
      ++calls;
      return std::copysign(1.0, T) * 10 + P;
    });
  };
  EXPECT_EQ(f(0.0, 1.0), 11.0);
  EXPECT_EQ(f(0.0, 1.0), 11.0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f(-0.0, 1.0), -9.0);
  EXPECT_EQ(calls, 2);

  const double nan1 = std::numeric_limits<double>::quiet_NaN();
  const double nan2 = -nan1;
  EXPECT_EQ(f(nan1, 2.0), 12.0);
  EXPECT_EQ(f(nan2, 2.0), -8.0);
  EXPECT_EQ(calls, 4);

  // Three keys through two entries: every answer stays that of its own key.
  for (int round = 0; round < 3; ++round) {
    for (double P : {3.0, 4.0, 5.0}) EXPECT_EQ(f(1.0, P), 10.0 + P);
  }
  EXPECT_EQ(f(1.0, 5.0), 15.0);
}

}  // namespace
}  // namespace brine
