// Dense linear solver for small systems: Gaussian elimination with partial
// pivoting and a 1-norm condition estimate.
//
// Matrices are column-major with leading dimension NDIM: element (i, j) of
// 1-based indices lies at A[(i - 1) + NDIM * (j - 1)]; only the leading N x N
// block is used, 1 <= N <= NDIM. Vectors hold entry i at index i - 1.
#pragma once

namespace brine {

// Solves A * X = B. A (NDIM x N) is overwritten by its factors; B (N entries)
// is read only; X (N entries) receives the solution. DET, COND, WORK (N
// entries) and IPVT (N entries) are the outputs of DDECOM. When COND + 1 ==
// COND (singular to working precision, including COND = 1e+32) no solve is
// made and X holds a copy of B.
void LINSOL(double* A, const double* B, int N, int NDIM, double* X, double& DET, double& COND,
            double* WORK, int* IPVT);

// Factors A in place: U on and above the diagonal; below the diagonal of
// column k the negated multipliers of elimination step k, in the row order of
// that step. IPVT[k - 1] (k < N) is the row number (1-based) exchanged with
// row k at step k, k when there was no exchange; IPVT[N - 1] is the sign (+1 or
// -1) of the row permutation. COND estimates the
// 1-norm condition number (>= 1; 1e+32 marks exact singularity, in which case
// DET is not set; nor is it for N = 1). DET is the determinant. WORK is
// scratch and holds the estimate's vector z on return.
void DDECOM(int NDIM, int N, double* A, double& COND, double& DET, int* IPVT, double* WORK);

// Overwrites B (N entries) with the solution of the system whose factors and
// pivots DDECOM left in A and IPVT. Requires every diagonal entry of U to be
// nonzero.
void DSOLVE(int NDIM, int N, const double* A, double* B, const int* IPVT);

}  // namespace brine
