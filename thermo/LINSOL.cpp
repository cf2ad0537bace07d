#include "thermo/LINSOL.h"

#include <cmath>
#include <type_traits>

namespace brine {

namespace {

// Condition number that marks an exactly singular matrix.
constexpr double kCondSingular = 1e+32;

}  // namespace

void DDECOM(int NDIM, int N, double* A, double& COND, double& DET, int* IPVT, double* WORK) {
  const auto a = [A, NDIM](int i, int j) -> double& { return A[i + NDIM * j]; };
  const int last = N - 1;

  IPVT[last] = 1;
  if (N == 1) {
    COND = 1.0;
    if (a(0, 0) == 0.0) COND = kCondSingular;
    return;
  }

  // 1-norm: largest column sum of absolute values.
  double anorm = 0.0;
  for (int j = 0; j < N; ++j) {
    double t = 0.0;
    for (int i = 0; i < N; ++i) t += std::fabs(a(i, j));
    if (t > anorm) anorm = t;
  }

  // Gaussian elimination with partial pivoting.
  for (int k = 0; k < last; ++k) {
    int m = k;
    for (int i = k + 1; i < N; ++i) {
      if (std::fabs(a(i, k)) > std::fabs(a(m, k))) m = i;
    }
    IPVT[k] = m + 1;
    if (m != k) IPVT[last] = -IPVT[last];
    double t = a(m, k);
    a(m, k) = a(k, k);
    a(k, k) = t;
    if (t == 0.0) continue;
    for (int i = k + 1; i < N; ++i) a(i, k) = -a(i, k) / t;
    for (int j = k + 1; j < N; ++j) {
      t = a(m, j);
      a(m, j) = a(k, j);
      a(k, j) = t;
      if (t != 0.0) {
        for (int i = k + 1; i < N; ++i) a(i, j) = a(i, j) + a(i, k) * t;
      }
    }
  }

  // Condition estimate: solve (transposed U) y = e with e = +-1 chosen to
  // make y grow.
  for (int k = 0; k < N; ++k) {
    double t = 0.0;
    for (int i = 0; i < k; ++i) t = t + a(i, k) * WORK[i];
    double e = 1.0;
    if (t < 0.0) e = -1.0;
    if (a(k, k) == 0.0) {
      COND = kCondSingular;
      return;
    }
    WORK[k] = -(e + t) / a(k, k);
  }
  // Second half with the multipliers; every term takes the entry being
  // updated, WORK[k].
  for (int k = last - 1; k >= 0; --k) {
    double t = 0.0;
    for (int i = k + 1; i < N; ++i) t = t + a(i, k) * WORK[k];
    WORK[k] = t;
    const int m = IPVT[k] - 1;
    if (m != k) {
      t = WORK[m];
      WORK[m] = WORK[k];
      WORK[k] = t;
    }
  }
  double ynorm = 0.0;
  for (int i = 0; i < N; ++i) ynorm += std::fabs(WORK[i]);
  DSOLVE(NDIM, N, A, WORK, IPVT);
  double znorm = 0.0;
  for (int i = 0; i < N; ++i) znorm += std::fabs(WORK[i]);
  COND = anorm * znorm / ynorm;
  if (COND < 1.0) COND = 1.0;

  DET = IPVT[last] * a(0, 0);
  for (int j = 1; j < N; ++j) DET = DET * a(j, j);
}

void DSOLVE(int NDIM, int N, const double* A, double* B, const int* IPVT) {
  const auto a = [A, NDIM](int i, int j) { return A[i + NDIM * j]; };
  if (N > 1) {
    // Forward elimination.
    for (int k = 0; k < N - 1; ++k) {
      const int m = IPVT[k] - 1;
      const double t = B[m];
      B[m] = B[k];
      B[k] = t;
      for (int i = k + 1; i < N; ++i) B[i] = B[i] + a(i, k) * t;
    }
    // Back substitution.
    for (int k = N - 1; k >= 1; --k) {
      B[k] = B[k] / a(k, k);
      const double t = -B[k];
      for (int i = 0; i < k; ++i) B[i] = B[i] + a(i, k) * t;
    }
  }
  B[0] = B[0] / a(0, 0);
}

namespace {

// Leading dimension of the speciation solver's tables; the sizes it solves (8,
// 9 and 10: both phases, one phase or none in the system) take the laid-out
// factorisation below.
constexpr int kSpeciationDim = 30;
template <int N>
using Size = std::integral_constant<int, N>;

// f(Size<I>{}) for I = Begin, Begin + 1, ..., End - 1, or for I = Begin,
// Begin - 1, ..., End + 1 (Down): a loop whose counter is a compile-time
// constant in the body.
template <int Begin, int End, class F>
inline void static_for(F&& f) {
  if constexpr (Begin < End) {
    f(Size<Begin>{});
    static_for<Begin + 1, End>(f);
  }
}
template <int Begin, int End, class F>
inline void static_for_down(F&& f) {
  if constexpr (Begin > End) {
    f(Size<Begin>{});
    static_for_down<Begin - 1, End>(f);
  }
}

// Two doubles operated on element by element: each operation is that of
// double arithmetic on each element (the compiler may take one vector
// instruction for both).
typedef double DoublePair __attribute__((vector_size(2 * sizeof(double))));

// The steps of DDECOM for leading dimension 30 and a size N of the speciation
// solver, laid out in full: every operation of DDECOM in the same order, with
// the loop counters as constants. a(i, j) is element (i, j) of A.
template <int N>
struct LaidOut {
  static_assert(N >= 2 && N <= kSpeciationDim);
  static constexpr int NDIM = kSpeciationDim;
  static constexpr int last = N - 1;
  double* A;
  double& a(int i, int j) const { return A[i + NDIM * j]; }

  // 1-norm: largest column sum of absolute values.
  double one_norm() const {
    double anorm = 0.0;
    static_for<0, N>([&](auto j) {
      double t = 0.0;
      static_for<0, N>([&](auto i) { t += std::fabs(a(i, j)); });
      if (t > anorm) anorm = t;
    });
    return anorm;
  }

  // Gaussian elimination with partial pivoting: the pivot rows into pivot
  // (0-based) and IPVT (1-based); returns the sign of the permutation.
  int eliminate(int* pivot, int* IPVT) const {
    int sign = 1;
    static_for<0, last>([&](auto kc) {
      constexpr int k = kc;
      int m = k;
      double largest = std::fabs(a(k, k));
      static_for<k + 1, N>([&](auto i) {
        const double size = std::fabs(a(i, k));
        if (size > largest) {
          m = i;
          largest = size;
        }
      });
      pivot[k] = m;
      IPVT[k] = m + 1;
      if (m != k) sign = -sign;
      double t = a(m, k);
      a(m, k) = a(k, k);
      a(k, k) = t;
      if (t == 0.0) return;
      static_for<k + 1, N>([&](auto i) { a(i, k) = -a(i, k) / t; });
      static_for<k + 1, N>([&](auto j) {
        const double tj = a(m, j);
        a(m, j) = a(k, j);
        a(k, j) = tj;
        if (tj != 0.0) {
          static_for<k + 1, N>([&](auto i) { a(i, j) = a(i, j) + a(i, k) * tj; });
        }
      });
    });
    return sign;
  }

  // Condition estimate, first half: solve (transposed U) y = e with e = +-1
  // chosen to make y grow. At a zero pivot it stops, leaves in WORK the y
  // found so far and returns false.
  bool estimate_forward(double* y, double* WORK) const {
    bool singular = false;
    static_for<0, N>([&](auto kc) {
      constexpr int k = kc;
      if (singular) return;
      double t = 0.0;
      static_for<0, k>([&](auto i) { t = t + a(i, k) * y[i]; });
      double e = 1.0;
      if (t < 0.0) e = -1.0;
      if (a(k, k) == 0.0) {
        singular = true;
        for (int i = 0; i < k; ++i) WORK[i] = y[i];
        return;
      }
      y[k] = -(e + t) / a(k, k);
    });
    return !singular;
  }

  // Second half with the multipliers; every term takes the entry being
  // updated, y[k].
  void estimate_back(double* y, const int* pivot) const {
    static_for_down<last - 1, -1>([&](auto kc) {
      constexpr int k = kc;
      double t = 0.0;
      static_for<k + 1, N>([&](auto i) { t = t + a(i, k) * y[k]; });
      y[k] = t;
      const int m = pivot[k];
      if (m != k) {
        t = y[m];
        y[m] = y[k];
        y[k] = t;
      }
    });
  }

  // The solve of y and of X2 as DSOLVE makes it, the two side by side:
  // element 0 of each pair is y, element 1 is X2.
  void solve_pair(double* y, double* X2, const int* pivot) const {
    const auto both = [](double x) { return DoublePair{x, x}; };
    DoublePair w[N];
    static_for<0, N>([&](auto i) { w[i] = DoublePair{y[i], X2[i]}; });
    static_for<0, last>([&](auto kc) {
      constexpr int k = kc;
      const int m = pivot[k];
      const DoublePair t = w[m];
      w[m] = w[k];
      w[k] = t;
      static_for<k + 1, N>([&](auto i) { w[i] = w[i] + both(a(i, k)) * t; });
    });
    static_for_down<last, 0>([&](auto kc) {
      constexpr int k = kc;
      w[k] = w[k] / both(a(k, k));
      const DoublePair t = -w[k];
      static_for<0, k>([&](auto i) { w[i] = w[i] + both(a(i, k)) * t; });
    });
    w[0] = w[0] / both(a(0, 0));
    static_for<0, N>([&](auto i) {
      y[i] = w[i][0];
      X2[i] = w[i][1];
    });
  }
};

// DDECOM for leading dimension 30 and a size N of the speciation solver, laid
// out in full (LaidOut). The estimate's vector is worked on in a local copy
// and stored into WORK as DDECOM leaves it. The right-hand side X2 is solved
// together with the estimate's own solve (two independent chains in one
// loop), and only where the factorisation reaches that solve.
template <int N>
[[gnu::flatten]] void ddecom_laid_out(double* A, double& COND, double& DET, int* IPVT, double* WORK,
                                      double* X2) {
  const LaidOut<N> m{A};
  const double anorm = m.one_norm();
  int pivot[N];
  const int sign = m.eliminate(pivot, IPVT);
  IPVT[N - 1] = sign;

  double y[N];
  if (!m.estimate_forward(y, WORK)) {
    COND = kCondSingular;
    return;
  }
  m.estimate_back(y, pivot);
  double ynorm = 0.0;
  static_for<0, N>([&](auto i) { ynorm += std::fabs(y[i]); });
  m.solve_pair(y, X2, pivot);
  double znorm = 0.0;
  static_for<0, N>([&](auto i) { znorm += std::fabs(y[i]); });
  static_for<0, N>([&](auto i) { WORK[i] = y[i]; });
  COND = anorm * znorm / ynorm;
  if (COND < 1.0) COND = 1.0;

  DET = sign * m.a(0, 0);
  static_for<1, N>([&](auto j) { DET = DET * m.a(j, j); });
}

// LINSOL at leading dimension 30 and size N: the solution is solved alongside
// the condition estimate and kept only where the estimate lets the solve run.
template <int N>
void linsol_laid_out(double* A, const double* B, double* X, double& DET, double& COND, double* WORK,
                     int* IPVT) {
  double Y[N];
  static_for<0, N>([&](auto i) {
    X[i] = B[i];
    Y[i] = B[i];
  });
  ddecom_laid_out<N>(A, COND, DET, IPVT, WORK, Y);
  const double cond_plus_one = COND + 1.0;
  if (cond_plus_one == COND) return;
  static_for<0, N>([&](auto i) { X[i] = Y[i]; });
}

}  // namespace

void LINSOL(double* A, const double* B, int N, int NDIM, double* X, double& DET, double& COND,
            double* WORK, int* IPVT) {
  if (NDIM == kSpeciationDim) {
    if (N == 8) return linsol_laid_out<8>(A, B, X, DET, COND, WORK, IPVT);
    if (N == 9) return linsol_laid_out<9>(A, B, X, DET, COND, WORK, IPVT);
    if (N == 10) return linsol_laid_out<10>(A, B, X, DET, COND, WORK, IPVT);
  }
  for (int i = 0; i < N; ++i) X[i] = B[i];
  DDECOM(NDIM, N, A, COND, DET, IPVT, WORK);
  const double cond_plus_one = COND + 1.0;
  if (cond_plus_one == COND) return;
  DSOLVE(NDIM, N, A, X, IPVT);
}

}  // namespace brine
