#include "thermo/LINSOL.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brine {
namespace {

constexpr int kNdim = 30;
constexpr double kCondSingular = 1e+32;

// A kNdim x kNdim column-major matrix, given row by row, whose storage outside
// the leading n x n block is NaN, so that any read beyond it poisons the result.
struct Matrix {
  std::array<double, kNdim * kNdim> a;
  Matrix(int n, std::initializer_list<double> rows) {
    a.fill(std::numeric_limits<double>::quiet_NaN());
    auto v = rows.begin();
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i + kNdim * j] = v == rows.end() ? 0.0 : *v++;
  }
  double& operator()(int i, int j) { return a[(i - 1) + kNdim * (j - 1)]; }
};

struct Result {
  std::array<double, kNdim> x;
  double det = -999.0;
  double cond = -999.0;
  std::array<double, kNdim> work;
  std::array<int, kNdim> ipvt;
};

Result Solve(Matrix& m, int n, const double* b) {
  Result r;
  r.x.fill(std::numeric_limits<double>::quiet_NaN());
  LINSOL(m.a.data(), b, n, kNdim, r.x.data(), r.det, r.cond, r.work.data(), r.ipvt.data());
  return r;
}

TEST(LINSOL, OneByOne) {
  struct Case {
    double a, b, x, cond;
  };
  const Case cases[] = {
      {4.0, 2.0, 0.5, 1.0}, {-0.5, 3.0, -6.0, 1.0}, {0.0, 7.0, 7.0, kCondSingular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    Matrix m(1, {c.a});
    const Result r = Solve(m, 1, &c.b);
    EXPECT_EQ(r.x[0], c.x);
    EXPECT_EQ(r.cond, c.cond);
    EXPECT_EQ(r.ipvt[0], 1);
    EXPECT_EQ(r.det, -999.0);  // not set for a 1 x 1 matrix
  }
}

// Hand-worked 2 x 2: U = [4 1; 0 2.5], multiplier -0.5, condition estimate
// y = (0.125, 0.5), z = (-0.0125, 0.175), COND = 6 * 0.1875 / 0.625.
TEST(LINSOL, TwoByTwoFactorsAndConditionEstimate) {
  Matrix m(2, {4.0, 1.0,  //
               2.0, 3.0});
  const double b[] = {6.0, 8.0};
  const Result r = Solve(m, 2, b);
  EXPECT_EQ(m(1, 1), 4.0);
  EXPECT_EQ(m(1, 2), 1.0);
  EXPECT_EQ(m(2, 1), -0.5);
  EXPECT_EQ(m(2, 2), 2.5);
  EXPECT_EQ(r.ipvt[0], 1);
  EXPECT_EQ(r.ipvt[1], 1);
  EXPECT_NEAR(r.cond, 1.8, 1e-14);
  EXPECT_NEAR(r.work[0], -0.0125, 1e-16);
  EXPECT_NEAR(r.work[1], 0.175, 1e-15);
  EXPECT_EQ(r.det, 10.0);
  EXPECT_NEAR(r.x[0], 1.0, 1e-15);
  EXPECT_NEAR(r.x[1], 2.0, 1e-15);
}

TEST(LINSOL, EqualPivotKeepsRowKWithoutExchange) {
  Matrix m(2, {2.0, 1.0,  //
               -2.0, 3.0});
  const double b[] = {4.0, 4.0};
  const Result r = Solve(m, 2, b);
  EXPECT_EQ(r.ipvt[0], 1);
  EXPECT_EQ(r.ipvt[1], 1);
  EXPECT_EQ(m(2, 1), 1.0);  // -(-2)/2
  EXPECT_EQ(r.det, 8.0);
  EXPECT_NEAR(r.x[0], 1.0, 1e-15);
  EXPECT_NEAR(r.x[1], 2.0, 1e-15);
}

// Column 1 has the equal magnitudes 3 and -3 below the diagonal: the upper row
// (2) is taken. Two exchanges leave the sign +1, and DET carries the sign of
// U's diagonal (3, 2, -17/6).
TEST(LINSOL, EqualPivotsBelowDiagonalTakeTheUpperRow) {
  Matrix m(3, {1.0, 2.0, 0.0,  //
               3.0, 1.0, 1.0,  //
               -3.0, 1.0, 2.0});
  const double b[] = {5.0, 8.0, 5.0};  // x = (1, 2, 3)
  const Result r = Solve(m, 3, b);
  EXPECT_EQ(r.ipvt[0], 2);
  EXPECT_EQ(r.ipvt[1], 3);
  EXPECT_EQ(r.ipvt[2], 1);
  EXPECT_NEAR(m(2, 1), -1.0 / 3.0, 1e-16);  // multipliers keep the order of step 1
  EXPECT_EQ(m(3, 1), 1.0);
  EXPECT_NEAR(r.det, -17.0, 1e-13);
  EXPECT_NEAR(r.x[0], 1.0, 1e-14);
  EXPECT_NEAR(r.x[1], 2.0, 1e-14);
  EXPECT_NEAR(r.x[2], 3.0, 1e-14);
}

TEST(LINSOL, DeterminantSign) {
  struct Case {
    double a11, a12, a21, a22, det;
  };
  const Case cases[] = {{0.0, 1.0, 1.0, 0.0, -1.0},
                        {1.0, 2.0, 3.0, 4.0, -2.0},
                        {3.0, 4.0, 1.0, 2.0, 2.0},
                        {-5.0, 1.0, 1.0, 1.0, -6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.det);
    Matrix m(2, {c.a11, c.a12, c.a21, c.a22});
    const double b[] = {1.0, 1.0};
    EXPECT_NEAR(Solve(m, 2, b).det, c.det, 1e-14);
  }
}

TEST(LINSOL, ZeroColumnHandsBackRightHandSide) {
  Matrix m(3, {1.0, 0.0, 2.0,  //
               3.0, 0.0, 1.0,  //
               4.0, 0.0, 5.0});
  const double b[] = {0.25, -3.0, 7.5};
  const Result r = Solve(m, 3, b);
  EXPECT_EQ(r.cond, kCondSingular);
  EXPECT_EQ(r.det, -999.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.x[i], b[i]);
}

// A relative pivot of 2^-52 leaves a nonzero U but a condition estimate
// (about 4.5e16) that adding 1 does not change: treated like exact singularity.
TEST(LINSOL, NearSingularHandsBackRightHandSide) {
  const double eps = std::ldexp(1.0, -52);
  Matrix m(2, {1.0, 4.0,  //
               1.0, 4.0 * (1.0 + eps)});
  const double b[] = {1.0, 2.0};
  const Result r = Solve(m, 2, b);
  ASSERT_LT(r.cond, kCondSingular);
  EXPECT_EQ(r.cond + 1.0, r.cond);
  EXPECT_EQ(r.x[0], 1.0);
  EXPECT_EQ(r.x[1], 2.0);
}

// A 10 x 10 system in storage of leading dimension 30 (the size the Newton
// solver uses) against a known solution.
TEST(LINSOL, TenByTenAgainstKnownSolution) {
  constexpr int n = 10;
  Matrix m(n, {});
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = 1.0 / (i + j - 1) + (i == j ? 0.5 : 0.0) - 0.1 * (i > j);
  std::array<double, n> x_true;
  for (int i = 0; i < n; ++i) x_true[i] = (i % 2 ? -1.0 : 1.0) * (i + 1);
  std::array<double, n> b{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) b[i - 1] += m(i, j) * x_true[j - 1];
  const Result r = Solve(m, n, b.data());
  EXPECT_GE(r.cond, 1.0);
  EXPECT_LT(r.cond, 1e3);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(r.x[i], x_true[i], 1e-12);
  }
}

}  // namespace
}  // namespace brine

namespace brine {
namespace {

// The sizes of the Newton solver (8, 9 and 10 unknowns in storage of leading
// dimension 30) take a laid-out factorisation that solves the solution with the
// condition estimate; every other leading dimension takes the plain one. Both
// give the same bits in every output (of LINSOL and of DDECOM alone): the
// factors, the pivots, the estimate's vector, COND, DET and the solution, also
// for a singular and a near-singular matrix (the right-hand side comes back
// unchanged), an exactly zero column (the estimate stops at its zero pivot) and
// a matrix with -0.0 and NaN entries. A NaN is compared as a NaN: which of two
// NaN operands an operation hands on (and so the sign of the NaN) follows the
// operand order the compiler picks, which the source does not fix.
TEST(LINSOL, SolverSizesMatchTheGeneralPathBitForBit) {
  constexpr int kOther = 12;  // a leading dimension that takes the plain path
  const auto bits = [](double x) {
    return std::isnan(x) ? std::uint64_t{0x7ff8000000000000} : std::bit_cast<std::uint64_t>(x);
  };
  for (int n : {8, 9, 10}) {
    for (int kind = 0; kind < 5; ++kind) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " kind=" << kind);
      std::array<double, kNdim * kNdim> a30{};
      std::array<double, kOther * kOther> a12{};
      std::array<double, kNdim> b{};
      const auto set = [&](int i, int j, double v) {
        a30[i + kNdim * j] = a12[i + kOther * j] = v;
      };
      for (int j = 0; j < n; ++j) {
        b[j] = 0.3 * j - 1.0;
        for (int i = 0; i < n; ++i) {
          // Sparse, unsymmetric, with pivoting; kind 1 repeats a column
          // (singular), kind 2 makes it differ in the last bit.
          double v = (i == j ? 2.0 + i : 0.0) + ((i + 2 * j) % 5 == 0 ? 1.0 / (1 + i + j) : 0.0);
          if (i == 0) v = 0.1 * (j + 1);
          set(i, j, v);
        }
      }
      if (kind == 1 || kind == 2) {
        for (int i = 0; i < n; ++i)
          set(i, n - 1, a30[i + kNdim * 0] * (kind == 2 ? 1.0 + std::ldexp(1.0, -52) : 1.0));
      }
      if (kind == 3) {
        for (int i = 0; i < n; ++i) set(i, 2, 0.0);
      }
      if (kind == 4) {
        set(1, 3, -0.0);
        set(4, 1, -0.0);
        set(n - 2, n - 1, std::numeric_limits<double>::quiet_NaN());
      }
      // DDECOM alone, on copies.
      std::array<double, kNdim* kNdim> d30 = a30;
      std::array<double, kOther* kOther> d12 = a12;
      Result q30, q12;
      q30.work.fill(-999.0);
      q12.work.fill(-999.0);
      DDECOM(kNdim, n, d30.data(), q30.cond, q30.det, q30.ipvt.data(), q30.work.data());
      DDECOM(kOther, n, d12.data(), q12.cond, q12.det, q12.ipvt.data(), q12.work.data());
      EXPECT_EQ(bits(q30.cond), bits(q12.cond));
      EXPECT_EQ(bits(q30.det), bits(q12.det));
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(bits(q30.work[i]), bits(q12.work[i])) << i;
        EXPECT_EQ(q30.ipvt[i], q12.ipvt[i]);
        for (int j = 0; j < n; ++j)
          EXPECT_EQ(bits(d30[i + kNdim * j]), bits(d12[i + kOther * j])) << i << "," << j;
      }

      Result r30, r12;
      r30.work.fill(-999.0);
      r12.work.fill(-999.0);
      LINSOL(a30.data(), b.data(), n, kNdim, r30.x.data(), r30.det, r30.cond, r30.work.data(),
             r30.ipvt.data());
      LINSOL(a12.data(), b.data(), n, kOther, r12.x.data(), r12.det, r12.cond, r12.work.data(),
             r12.ipvt.data());
      EXPECT_EQ(bits(r30.cond), bits(r12.cond));
      EXPECT_EQ(bits(r30.det), bits(r12.det));
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(bits(r30.x[i]), bits(r12.x[i])) << i;
        EXPECT_EQ(bits(r30.work[i]), bits(r12.work[i])) << i;
        EXPECT_EQ(r30.ipvt[i], r12.ipvt[i]);
        for (int j = 0; j < n; ++j)
          EXPECT_EQ(bits(a30[i + kNdim * j]), bits(a12[i + kOther * j])) << i << "," << j;
      }
      if (kind == 1 || kind == 3) {
        EXPECT_EQ(r30.cond + 1.0, r30.cond);
      }
      if (kind == 3) {
        EXPECT_EQ(r30.cond, kCondSingular);
        EXPECT_EQ(r30.det, -999.0);  // not set at an exactly singular matrix
      }
      if (r30.cond + 1.0 == r30.cond) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(r30.x[i], b[i]);
      }
    }
  }
}

}  // namespace
}  // namespace brine
