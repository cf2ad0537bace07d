#include "thermo/LINSOL.h"

#include <cmath>
#include <type_traits>

namespace brine {

namespace {

// Condition number that marks an exactly singular matrix.
constexpr double kCondSingular = 1e+32;


// The factorisation and the solve with the sizes as arguments: plain ints, or
// compile-time constants for the sizes of the speciation solver, whose loops
// the compiler then lays out. The arithmetic is the same either way.
template <class Ndim, class Nn>
void dsolve(Ndim NDIM, Nn N, const double* A, double* B, const int* IPVT);
template <class Ndim, class Nn>
void dsolve_pair(Ndim NDIM, Nn N, const double* A, double* B, double* B2, const int* IPVT);

// With X2 not null, the right-hand side X2 is solved together with the
// condition estimate's own solve (two independent chains in one loop); X2 is
// then solved only where the factorisation reaches that solve.
template <class Ndim, class Nn>
void ddecom(Ndim NDIM, Nn N, double* A, double& COND, double& DET, int* IPVT, double* WORK,
            double* X2 = nullptr) {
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
  if (X2 != nullptr) {
    dsolve_pair(NDIM, N, A, WORK, X2, IPVT);
  } else {
    dsolve(NDIM, N, A, WORK, IPVT);
  }
  double znorm = 0.0;
  for (int i = 0; i < N; ++i) znorm += std::fabs(WORK[i]);
  COND = anorm * znorm / ynorm;
  if (COND < 1.0) COND = 1.0;

  DET = IPVT[last] * a(0, 0);
  for (int j = 1; j < N; ++j) DET = DET * a(j, j);
}

template <class Ndim, class Nn>
void dsolve(Ndim NDIM, Nn N, const double* A, double* B, const int* IPVT) {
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

// dsolve for two right-hand sides, each with the same operations in the same
// order as dsolve.
template <class Ndim, class Nn>
void dsolve_pair(Ndim NDIM, Nn N, const double* A, double* B, double* B2, const int* IPVT) {
  const auto a = [A, NDIM](int i, int j) { return A[i + NDIM * j]; };
  if (N > 1) {
    for (int k = 0; k < N - 1; ++k) {
      const int m = IPVT[k] - 1;
      const double t = B[m];
      B[m] = B[k];
      B[k] = t;
      const double t2 = B2[m];
      B2[m] = B2[k];
      B2[k] = t2;
      for (int i = k + 1; i < N; ++i) {
        B[i] = B[i] + a(i, k) * t;
        B2[i] = B2[i] + a(i, k) * t2;
      }
    }
    for (int k = N - 1; k >= 1; --k) {
      B[k] = B[k] / a(k, k);
      B2[k] = B2[k] / a(k, k);
      const double t = -B[k];
      const double t2 = -B2[k];
      for (int i = 0; i < k; ++i) {
        B[i] = B[i] + a(i, k) * t;
        B2[i] = B2[i] + a(i, k) * t2;
      }
    }
  }
  B[0] = B[0] / a(0, 0);
  B2[0] = B2[0] / a(0, 0);
}

// Leading dimension of the speciation solver's tables and the system sizes it
// solves (both phases, one phase or none in the system).
constexpr int kSpeciationDim = 30;
template <int N>
using Size = std::integral_constant<int, N>;

template <class Call>
void with_sizes(int NDIM, int N, Call&& call) {
  if (NDIM == kSpeciationDim) {
    if (N == 10) return call(Size<kSpeciationDim>{}, Size<10>{});
    if (N == 9) return call(Size<kSpeciationDim>{}, Size<9>{});
    if (N == 8) return call(Size<kSpeciationDim>{}, Size<8>{});
  }
  call(NDIM, N);
}

}  // namespace

void LINSOL(double* A, const double* B, int N, int NDIM, double* X, double& DET, double& COND,
            double* WORK, int* IPVT) {
  for (int i = 0; i < N; ++i) X[i] = B[i];
  if (NDIM == kSpeciationDim && N >= 8 && N <= 10) {
    // The solution is solved alongside the condition estimate and kept only
    // where the estimate lets the solve run.
    double Y[kSpeciationDim];
    for (int i = 0; i < N; ++i) Y[i] = B[i];
    with_sizes(NDIM, N, [&](auto ndim, auto n) { ddecom(ndim, n, A, COND, DET, IPVT, WORK, Y); });
    const double cond_plus_one = COND + 1.0;
    if (cond_plus_one == COND) return;
    for (int i = 0; i < N; ++i) X[i] = Y[i];
    return;
  }
  with_sizes(NDIM, N, [&](auto ndim, auto n) {
    ddecom(ndim, n, A, COND, DET, IPVT, WORK);
    const double cond_plus_one = COND + 1.0;
    if (cond_plus_one == COND) return;
    dsolve(ndim, n, A, X, IPVT);
  });
}

void DDECOM(int NDIM, int N, double* A, double& COND, double& DET, int* IPVT, double* WORK) {
  with_sizes(NDIM, N, [&](auto ndim, auto n) { ddecom(ndim, n, A, COND, DET, IPVT, WORK); });
}

void DSOLVE(int NDIM, int N, const double* A, double* B, const int* IPVT) {
  with_sizes(NDIM, N, [&](auto ndim, auto n) { dsolve(ndim, n, A, B, IPVT); });
}

}  // namespace brine
