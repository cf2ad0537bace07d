#include "thermo/derivatives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "thermo/EQCONST.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_internal.h"
#include "thermo/PITZER_C_water.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/iapws95.h"
#include "thermo/speciation_system.h"

namespace brine {
namespace {

using pitzer_detail::ModelParameters;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn10 = math::kLn10;

// ---------------------------------------------------------------------------
// The Pitzer equations at the species of the derivative system: the cations
// H+ and Na+ (lanes 0 and 1 of the model's cations), the anions OH-, Cl-,
// HCO3- and CO3-- (lanes 0-3) and CO2(aq). Every term is taken, with zero
// molalities too: a term of an absent ion is 0 but its derivative is not.
// Calcium species are absent from every final point of the model (no calcium
// is added) and have no terms here.

constexpr int kCat = 2;
constexpr int kAn = 4;
constexpr double kZc[kCat] = {1, 1};
constexpr double kZa[kAn] = {-1, -1, -1, -2};

// A parameter with derivatives in T and P as the scalar of an evaluation:
// its value for doubles; for Dual<N> its derivatives in the last two slots.
inline double lift(const TPDual& x, double) {
  return x.v;
}
template <int N>
Dual<N> lift(const TPDual& x, const Dual<N>&) {
  return widen<N, 2>(x, {N - 2, N - 1});
}

// Whether a parameter is 0 with its derivatives: its terms are left out.
inline bool nil(const TPDual& p) {
  return p.v == 0 && p.d[0] == 0 && p.d[1] == 0;
}

// f(x) from its value f and derivative df at x's value.
inline double apply(double, double f, double) {
  return f;
}
template <int N>
Dual<N> apply(const Dual<N>& x, double f, double df) {
  return chain(x, f, df);
}

// J(x) and K(x) = x dJ/dx, with their derivatives in x through the Clenshaw
// sums on a dual of x.
template <class S>
void jay_and_prime(const S& x, S& J, S& K) {
  using D1 = Dual<1>;
  const D1 xd = D1::variable(value_of(x), 0);
  std::array<D1, kChebSums> b, d;
  pitzer_detail::clenshaw_sums(xd, xd, b, d);
  const D1 j = pitzer_detail::jay_from_sums(xd, xd, b, d, false);
  const D1 k = pitzer_detail::jay_from_sums(xd, xd, b, d, true);
  J = apply(x, j.v, j.d[0]);
  K = apply(x, k.v, k.d[0]);
}

template <class S>
struct PitzerState {
  S mc[kCat], ma[kAn], mn;       // molalities
  S lnc[kCat], lna[kAn], lnn;    // ln gamma
  S ln_aw;
};

template <class S>
void pitzer_eval(const ModelParameters& p, const S& aphi, PitzerState<S>& x) {
  const S zero(0.0);
  const auto L = [&zero](const TPDual& v) { return lift(v, zero); };
  // sum += m * par where the parameter par is not 0.
  const auto add = [&L](S& sum, const S& m, const TPDual& par) {
    if (!nil(par)) sum += m * L(par);
  };
  const double b = PzData::BDH;

  S s2 = 0.0, zs = 0.0, sum_m = x.mn;
  for (int c = 0; c < kCat; ++c) {
    s2 += x.mc[c] * (kZc[c] * kZc[c]);
    zs += x.mc[c] * std::abs(kZc[c]);
    sum_m += x.mc[c];
  }
  for (int a = 0; a < kAn; ++a) {
    s2 += x.ma[a] * (kZa[a] * kZa[a]);
    zs += x.ma[a] * std::abs(kZa[a]);
    sum_m += x.ma[a];
  }
  const S I = s2 / 2.0;
  const S sqrt_i = math::sqrt(I);

  // Products of two molalities: cation-anion, anion-anion, the two cations.
  S mca[kCat][kAn], maa[kAn][kAn];
  for (int c = 0; c < kCat; ++c) {
    for (int a = 0; a < kAn; ++a) mca[c][a] = x.mc[c] * x.ma[a];
  }
  for (int a = 0; a < kAn; ++a) {
    for (int a2 = a + 1; a2 < kAn; ++a2) maa[a][a2] = x.ma[a] * x.ma[a2];
  }
  const S mcc = x.mc[0] * x.mc[1];

  // Cation-anion pairs with parameters (none of the model's is 2-2): B',
  // 2 B + Zs C of ln gamma and B^phi + Zs C of the osmotic sum.
  S e1, g1, gp1;
  pitzer_detail::exp_g_gprime(S(PzData::ALPHA * sqrt_i), e1, g1, gp1);
  const S gp1_i = gp1 / I;
  bool pair[kCat][kAn];
  S Bp[kCat][kAn], BC[kCat][kAn], BCphi[kCat][kAn];
  S F = -aphi * (sqrt_i / (1.0 + b * sqrt_i) + (2.0 / b) * math::log(1.0 + b * sqrt_i));
  S CS = 0.0;
  S osm = -aphi * math::pow(I, 1.5) / (1.0 + b * sqrt_i);
  for (int c = 0; c < kCat; ++c) {
    for (int a = 0; a < kAn; ++a) {
      const TPDual& b0 = p.capar[kParBeta0.index()][c][a];
      const TPDual& b1 = p.capar[kParBeta1.index()][c][a];
      const TPDual& cphi = p.capar[kParCphi.index()][c][a];
      pair[c][a] = !(nil(b0) && nil(b1) && nil(cphi));
      if (!pair[c][a]) continue;
      const S beta0 = L(b0);
      const S beta1 = L(b1);
      const S C = L(cphi) / (2.0 * std::sqrt(std::abs(kZc[c] * kZa[a])));
      const S zsC = zs * C;
      Bp[c][a] = beta1 * gp1_i;
      BC[c][a] = 2.0 * (beta0 + beta1 * g1) + zsC;
      BCphi[c][a] = beta0 + beta1 * e1 + zsC;
      F += mca[c][a] * Bp[c][a];
      CS += mca[c][a] * C;
      osm += mca[c][a] * BCphi[c][a];
    }
  }

  // Like-sign anion pairs of charges -1 and -2 take E-theta; the cations
  // here have equal charges.
  const S xcon = 6.0 * aphi * sqrt_i;
  S J1, K1, J2, K2, J4, K4;
  jay_and_prime(xcon, J1, K1);
  jay_and_prime(S(2.0 * xcon), J2, K2);
  jay_and_prime(S(4.0 * xcon), J4, K4);
  const S etheta = (2.0 / (4.0 * I)) * (J2 - J1 / 2.0 - J4 / 2.0);
  const S etheta_p = (2.0 / (8.0 * (I * I))) * (K2 - K1 / 2.0 - K4 / 2.0) - etheta / I;
  S Phi[kAn][kAn];
  for (int a = 0; a < kAn; ++a) {
    for (int a2 = 0; a2 < kAn; ++a2) {
      const bool mixed = kZa[a] != kZa[a2];
      Phi[a][a2] = mixed ? L(p.theta_a[a][a2]) + etheta : L(p.theta_a[a][a2]);
      if (a2 <= a) continue;
      S mix = Phi[a][a2];
      if (mixed) {
        F += maa[a][a2] * etheta_p;
        mix += I * etheta_p;
      }
      for (int c = 0; c < kCat; ++c) add(mix, x.mc[c], p.psi_a[a][a2][c]);
      osm += maa[a][a2] * mix;
    }
  }
  const S theta_hna = L(p.theta_c[0][1]);
  S mix_c = theta_hna;
  for (int a = 0; a < kAn; ++a) add(mix_c, x.ma[a], p.psi_c[0][1][a]);
  osm += mcc * mix_c;

  for (int M = 0; M < kCat; ++M) {
    S lng = (kZc[M] * kZc[M]) * F + std::abs(kZc[M]) * CS;
    for (int a = 0; a < kAn; ++a) {
      if (pair[M][a]) lng += x.ma[a] * BC[M][a];
    }
    const int other = 1 - M;
    lng += 2.0 * x.mc[other] * theta_hna;
    for (int a = 0; a < kAn; ++a) add(lng, mca[other][a], p.psi_c[M][other][a]);
    for (int a = 0; a < kAn; ++a) {
      for (int a2 = a + 1; a2 < kAn; ++a2) add(lng, maa[a][a2], p.psi_a[a][a2][M]);
    }
    add(lng, 2.0 * x.mn, p.lamda_c[M][0]);
    x.lnc[M] = lng;
  }
  for (int X = 0; X < kAn; ++X) {
    S lng = (kZa[X] * kZa[X]) * F + std::abs(kZa[X]) * CS;
    for (int c = 0; c < kCat; ++c) {
      if (pair[c][X]) lng += x.mc[c] * BC[c][X];
    }
    for (int a = 0; a < kAn; ++a) {
      if (a == X) continue;
      lng += 2.0 * x.ma[a] * Phi[a][X];
      for (int c = 0; c < kCat; ++c) add(lng, mca[c][a], p.psi_a[X][a][c]);
    }
    add(lng, mcc, p.psi_c[0][1][X]);
    add(lng, 2.0 * x.mn, p.lamda_a[X][0]);
    x.lna[X] = lng;
  }
  S lnn = 2.0 * x.mn * L(p.lamda_nn[0][0]);
  for (int c = 0; c < kCat; ++c) {
    add(lnn, 2.0 * x.mc[c], p.lamda_c[c][0]);
    add(osm, x.mn * x.mc[c], p.lamda_c[c][0]);
  }
  for (int a = 0; a < kAn; ++a) {
    add(lnn, 2.0 * x.ma[a], p.lamda_a[a][0]);
    add(osm, x.mn * x.ma[a], p.lamda_a[a][0]);
  }
  x.lnn = lnn;
  const S phi = 1.0 + 2.0 * osm / sum_m;
  x.ln_aw = -sum_m * phi / pitzer_detail::kWaterMolality;
}

// ---------------------------------------------------------------------------
// The held system. Unknowns: ln mH, ln mOH, the ln of the carbon fractions
// of HCO3-, CO3-- and CO2(aq) (each molality = t times its fraction, so a
// brine without CO2 has them too), the dissolved NaCl mNa, the carbon total t
// and, where the last solve holds the solver's own gas phase, the ln of its
// fraction. Rows in the same order: charge balance (divided by the gross
// charge), carbon fractions summing to 1, mass action of reactions 1-3, the
// halite condition (or mNa = mNaCl), the solubility condition (or t = mCO2),
// and the solver's gas reaction.

enum Unknown { kYH, kYOH, kYHCO3, kYCO3, kYCO2, kYNa, kYt, kYgas };
constexpr int kMaxUnknowns = kYgas + 1;

struct Assemblage {
  bool halite;      // halite remains: the brine is saturated
  bool gas;         // a CO2 gas phase forms: the dissolved CO2 is its solubility
  bool solver_gas;  // the last solve holds the solver's own gas phase
  int unknowns() const { return solver_gas ? kYgas + 1 : kYt + 1; }
};

// What depends on T and P only, with its derivatives in them.
struct Constants {
  ModelParameters params;
  TPDual aphi, logK1, logK2, logKw, lnKsp, logK7;
  SolubilityTerms solubility;
};

void constants_at(double T, double P, bool with_co2, bool solver_gas, Constants& k) {
  const TPDual Td = TPDual::variable(T, 0);
  const TPDual Pd = TPDual::variable(P, 1);
  pitzer_detail::model_parameters(Td, Pd, k.params);
  k.aphi = APHI(Td, Pd);
  k.logK1 = CLOGK1(Td, Pd);
  k.logK2 = CLOGK2(Td, Pd);
  k.logKw = CLOGKW(Td, Pd);
  k.lnKsp = math::log(CKSNACL(Td, Pd));
  // Without CO2 no gas phase can form and the solubility is not asked for.
  if (with_co2) k.solubility = solubility_terms(Td, Pd);
  if (solver_gas) k.logK7 = math::log10(CKSCO2(Td, Pd)) + 1;
}

template <int N>
struct Evaluation {
  std::array<Dual<N>, N - 2> R;
  Dual<N> ln_gamma_H;
  Dual<N> ln_iap;  // ln of the ion activity product of halite (mNa > 0)
  Dual<N> S;       // CO2 solubility
};

template <int N>
Evaluation<N> evaluate(const Constants& k, const Assemblage& as, const double* y, double mNaCl,
                       double mCO2) {
  using D = Dual<N>;
  const D zero(0.0);
  const auto L = [&zero](const TPDual& v) { return lift(v, zero); };
  const auto var = [y](int i) { return D::variable(y[i], i); };
  const D lnH = var(kYH), lnOH = var(kYOH), lcHCO3 = var(kYHCO3), lcCO3 = var(kYCO3),
          lcCO2 = var(kYCO2), mNa = var(kYNa), t = var(kYt);
  const D H = math::exp(lnH), OH = math::exp(lnOH), cHCO3 = math::exp(lcHCO3),
          cCO3 = math::exp(lcCO3), cCO2 = math::exp(lcCO2);

  PitzerState<D> pz;
  pz.mc[0] = H;
  pz.mc[1] = mNa;
  pz.ma[0] = OH;
  pz.ma[1] = mNa;
  pz.ma[2] = t * cHCO3;
  pz.ma[3] = t * cCO3;
  pz.mn = t * cCO2;
  pitzer_eval(k.params, L(k.aphi), pz);
  const D& lgH = pz.lnc[0];
  const D& lgNa = pz.lnc[1];
  const D& lgOH = pz.lna[0];
  const D& lgCl = pz.lna[1];
  const D& lgHCO3 = pz.lna[2];
  const D& lgCO3 = pz.lna[3];
  const D& lgCO2 = pz.lnn;

  Evaluation<N> e;
  const double gross = H.v + OH.v + t.v * (cHCO3.v + 2 * cCO3.v);
  e.R[kYH] = (H - OH - t * (cHCO3 + 2.0 * cCO3)) / gross;
  D carbon = cHCO3 + cCO3 + cCO2 - 1.0;
  if (as.solver_gas) carbon += math::exp(var(kYgas));
  e.R[kYOH] = carbon;
  e.R[kYHCO3] = lnH + lgH + lcHCO3 + lgHCO3 - lcCO2 - lgCO2 - pz.ln_aw - kLn10 * L(k.logK1);
  e.R[kYCO3] = lnH + lgH + lcCO3 + lgCO3 - lcHCO3 - lgHCO3 - kLn10 * L(k.logK2);
  e.R[kYCO2] = lnH + lgH + lnOH + lgOH - pz.ln_aw - kLn10 * L(k.logKw);
  e.ln_iap = mNa.v > 0 ? 2.0 * math::log(mNa) + lgNa + lgCl : D(kNaN);
  e.R[kYNa] = as.halite ? e.ln_iap - L(k.lnKsp) : mNa - mNaCl;
  if (mCO2 > 0) {
    const SolubilityTerms& s = k.solubility;
    const D G1 = mNa * mNa * L(s.zeta) + 2.0 * mNa * L(s.lambda);
    e.S = L(s.numerator) / math::exp(L(s.exponent) + G1);
  }
  e.R[kYt] = as.gas ? t - e.S : t - mCO2;
  if (as.solver_gas) {
    e.R[kYgas] = math::log(t) + lcCO2 + lgCO2 - kLn10 * L(k.logK7);
  }
  e.ln_gamma_H = lgH;
  return e;
}

// Gaussian elimination with partial pivoting on the n x n matrix A (row
// major, leading dimension kMaxUnknowns) for m right-hand sides B (n x m,
// leading dimension kCols); B becomes the solution. False where A is
// singular or a number is not finite.
constexpr int kCols = 1 + kNumDerivativeInputs;
using Matrix = std::array<std::array<double, kMaxUnknowns>, kMaxUnknowns>;
using Rhs = std::array<std::array<double, kCols>, kMaxUnknowns>;

bool solve_dense(int n, Matrix A, Rhs& B, int m) {
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(A[i][k]) > std::abs(A[piv][k])) piv = i;
    if (!(std::abs(A[piv][k]) > 0) || !std::isfinite(A[piv][k])) return false;
    std::swap(A[k], A[piv]);
    std::swap(B[k], B[piv]);
    for (int i = k + 1; i < n; ++i) {
      const double f = A[i][k] / A[k][k];
      if (f == 0) continue;
      for (int j = k; j < n; ++j) A[i][j] -= f * A[k][j];
      for (int j = 0; j < m; ++j) B[i][j] -= f * B[k][j];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    for (int j = 0; j < m; ++j) {
      double sum = B[k][j];
      for (int i = k + 1; i < n; ++i) sum -= A[k][i] * B[i][j];
      B[k][j] = sum / A[k][k];
      if (!std::isfinite(B[k][j])) return false;
    }
  }
  return true;
}

// The start of the Newton steps from a driver's result: its H+, OH-, NaCl
// and carbon total, and the carbon fractions that mass action gives at its
// activity coefficients.
void start_point(const Constants& k, const Assemblage& as, const SpeciationResult& r, double* y) {
  const auto& c = r.conc;
  const auto& g = r.gamma;
  const double H = at(c, kSlotH);
  const double hg = H * at(g, kSlotH);
  y[kYH] = elem::log(H);
  // OH- from the water reaction: the result holds 0 below 1e-12 mol/kg.
  y[kYOH] = elem::log(elem::pow(elem::kTen, k.logKw.v) * r.AW / (hg * at(g, kSlotOH)));
  y[kYNa] = r.mNaCl_dissolved;
  y[kYt] = r.mCO2_dissolved;
  const double u = elem::pow(elem::kTen, k.logK1.v) * r.AW * at(g, kSlotCO2aq) / (hg * at(g, kSlotHCO3));
  const double v = elem::pow(elem::kTen, k.logK2.v) * at(g, kSlotHCO3) / (hg * at(g, kSlotCO3));
  double cCO2 = 1 / (1 + u + u * v);
  double gas = 0;
  if (as.solver_gas) {
    const double mCO2aq = elem::pow(elem::kTen, k.logK7.v) / at(g, kSlotCO2aq);
    cCO2 = mCO2aq / y[kYt];
    gas = 1 - cCO2 * (1 + u + u * v);
    y[kYgas] = elem::log(gas > 0 ? gas : 1e-6);
  }
  y[kYCO2] = elem::log(cCO2);
  y[kYHCO3] = elem::log(cCO2 * u);
  y[kYCO3] = elem::log(cCO2 * u * v);
}

// The rate of the quantity q along the system in which row `row` holds the
// unknown `row` at its load instead (the other side of a phase boundary):
// dq/dload, from the Jacobian J of the system at the point.
template <int N>
double other_side_rate(Matrix J, int row, const Dual<N>& q) {
  constexpr int n = N - 2;
  for (int j = 0; j < n; ++j) J[row][j] = j == row ? 1 : 0;
  Rhs B{};
  B[row][0] = 1;
  if (!solve_dense(n, J, B, 1)) return kNaN;
  double rate = 0;
  for (int j = 0; j < n; ++j) rate += q.d[j] * B[j][0];
  return rate;
}

template <int N>
SpeciationDerivatives held_derivatives(const Constants& k, const Assemblage& as, double mCO2,
                                       double mNaCl, const SpeciationResult& r) {
  constexpr int n = N - 2;
  SpeciationDerivatives out;
  out.detail = kDerivNone;
  double y[kMaxUnknowns] = {};
  start_point(k, as, r, y);

  constexpr int kMaxSteps = 12;
  // A step this small (relative) leaves the derivatives exact to about its
  // size.
  constexpr double kAccept = 1e-6;
  for (int step = 0; step < kMaxSteps; ++step) {
    const Evaluation<N> e = evaluate<N>(k, as, y, mNaCl, mCO2);
    Matrix J{};
    Rhs B{};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) J[i][j] = e.R[i].d[j];
      B[i][0] = -e.R[i].v;
      B[i][1 + kInT] = -e.R[i].d[n];
      B[i][1 + kInP] = -e.R[i].d[n + 1];
    }
    if (!as.halite) B[kYNa][1 + kInNaCl] = 1;
    if (!as.gas) B[kYt][1 + kInCO2] = 1;
    if (!solve_dense(n, J, B, kCols)) break;
    double size = 0;
    for (int i = 0; i < n; ++i) {
      const double scale = i == kYNa || i == kYt ? std::max(std::abs(y[i]), 1e-12) : 1.0;
      size = std::max(size, std::abs(B[i][0]) / scale);
    }
    if (!(size <= kAccept)) {
      if (!std::isfinite(size)) break;
      for (int i = 0; i < n; ++i) y[i] += B[i][0];
      continue;
    }
    for (int p = 0; p < kNumDerivativeInputs; ++p) {
      const auto dy = [&](int i) { return B[i][1 + p]; };
      double dlng = p == kInT ? e.ln_gamma_H.d[n] : p == kInP ? e.ln_gamma_H.d[n + 1] : 0;
      for (int j = 0; j < n; ++j) dlng += e.ln_gamma_H.d[j] * dy(j);
      out.pH[p] = -dy(kYH) / kLn10;
      out.pH_activity[p] = -(dy(kYH) + dlng) / kLn10;
      out.CO2_dissolved[p] = dy(kYt);
      out.NaCl_dissolved[p] = dy(kYNa);
    }
    // One-sided where the state lies within the searches' tolerance of a
    // boundary, in the searches' own measures: the halite constant against
    // the ion activity product with all NaCl dissolved, the CO2 added
    // against the solubility with all CO2 dissolved (on the far side
    // extrapolated along the near side's system).
    constexpr double kNear = 1e-2;
    const double lnK = k.lnKsp.v;
    if (mNaCl >= speciation_detail::kMinNaCl) {
      double ln_iap = e.ln_iap.v;
      if (as.halite && (mNaCl - y[kYNa]) / y[kYNa] < kNear)
        ln_iap += other_side_rate(J, kYNa, e.ln_iap) * (mNaCl - y[kYNa]);
      if ((!as.halite || (mNaCl - y[kYNa]) / y[kYNa] < kNear) &&
          std::abs(lnK - ln_iap) / std::abs(lnK) <= speciation_detail::kRelTol)
        out.detail |= kDerivBoundaryHalite;
    }
    if (mCO2 > 0) {
      double S = e.S.v;
      const bool near = !as.gas || (mCO2 - y[kYt]) / y[kYt] < kNear;
      if (as.gas && near) S += other_side_rate(J, kYt, e.S) * (mCO2 - y[kYt]);
      if (near && std::abs(mCO2 - S) / S <= speciation_detail::kRelTol)
        out.detail |= kDerivBoundaryGas;
    }
    return out;
  }
  out.pH.fill(kNaN);
  out.pH_activity.fill(kNaN);
  out.CO2_dissolved.fill(kNaN);
  out.NaCl_dissolved.fill(kNaN);
  out.detail = kDerivSingular;
  return out;
}

}  // namespace

SpeciationDerivatives speciation_derivatives(double T, double P, double mCO2, double mNaCl,
                                             const SpeciationResult& r) {
  SpeciationDerivatives out;
  out.pH.fill(kNaN);
  out.pH_activity.fill(kNaN);
  out.CO2_dissolved.fill(kNaN);
  out.NaCl_dissolved.fill(kNaN);
  if (r.status != SpeciationStatus::kOk && r.status != SpeciationStatus::kIterationCap) {
    out.detail = kDerivNoResult;
    return out;
  }
  constexpr unsigned kEnded = kCapHaliteSearch | kCapCO2Search | kCapWorkLimit | kCapCancelled;
  if ((r.caps & kEnded) != 0) {
    out.detail = kDerivSearchCap;
    return out;
  }
  const Assemblage as{r.mNaCl_dissolved < mNaCl, r.mCO2_dissolved < mCO2, r.solver_gas_phase};
  Constants k;
  constants_at(T, P, mCO2 > 0, as.solver_gas, k);
  if (as.solver_gas) return held_derivatives<kYgas + 3>(k, as, mCO2, mNaCl, r);
  return held_derivatives<kYt + 3>(k, as, mCO2, mNaCl, r);
}

PitzerLogs derivative_pitzer(double T, double P, const std::array<double, 7>& m) {
  Constants k;
  constants_at(T, P, false, false, k);
  PitzerState<double> pz;
  pz.mc[0] = m[0];
  pz.mc[1] = m[1];
  for (int a = 0; a < kAn; ++a) pz.ma[a] = m[2 + a];
  pz.mn = m[6];
  pitzer_eval(k.params, k.aphi.v, pz);
  PitzerLogs out;
  out.ln_gamma = {pz.lnc[0], pz.lnc[1], pz.lna[0], pz.lna[1], pz.lna[2], pz.lna[3], pz.lnn};
  out.ln_aw = pz.ln_aw;
  return out;
}

EmpiricalDerivatives empirical_derivatives(double T, double /*P: in rho*/, double mCO2, double mNaCl,
                                           double rho, double x1) {
  using D4 = Dual<4>;
  EmpiricalDerivatives out;
  out.detail = kDerivNone;
  double drho_dT = 0, drho_dP = 0;
  RHO_DERIVATIVES_IAPWS95(T, rho, drho_dT, drho_dP);
  const D4 Td = D4::variable(T, kInT);
  D4 lrho(elem::log10(rho));
  lrho.d[kInT] = drho_dT / (rho * kLn10);
  lrho.d[kInP] = drho_dP / (rho * kLn10);
  const D4 m = D4::variable(mNaCl, kInNaCl);
  const D4 c = D4::variable(mCO2, kInCO2);
  const QuickphLogConstants<D4> L = quickph_log_constants(Td, lrho);
  const D4 Ks = math::pow(elem::kTen, L.logKs);
  const D4 Kw = math::pow(elem::kTen, L.logKw);
  const D4 Ka = math::pow(elem::kTen, L.logKa);
  // sqrt(m Ks) has an infinite derivative in m at m = 0.
  const bool no_salt = mNaCl == 0;
  const D4 root = no_salt ? D4(0.0) : math::sqrt(m * Ks);
  const D4 P3 = Kw * Ka / (root + Ka);
  const D4 K1 = math::pow(elem::kTen, -carbonic_pK1(Td));
  const D4 K2 = math::pow(elem::kTen, -carbonic_pK2(Td));
  // x^3 - a x - b = 0 with x the root the model takes (the largest where
  // there are three), one Newton step to leave its single-precision steps
  // behind; without CO2 the root is sqrt(P3).
  const D4 a = c * K1 + P3;
  const D4 b = (2.0 * c) * K1 * K2;
  double x = mCO2 > 0 ? x1 : std::sqrt(P3.v);
  x -= (x * x * x - a.v * x - b.v) / (3 * x * x - a.v);
  D4 X(x);
  for (int p = 0; p < kNumDerivativeInputs; ++p)
    X.d[p] = (x * a.d[p] + b.d[p]) / (3 * x * x - a.v);
  const D4 pH = -math::log10(X);
  for (int p = 0; p < kNumDerivativeInputs; ++p) out.pH[p] = pH.d[p];
  if (no_salt) {
    out.pH[kInNaCl] = kNaN;
    out.detail |= kDerivInfiniteNaCl;
  }
  return out;
}

}  // namespace brine
