#include "thermo/speciation_fast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thermo/ACTCF.h"
#include "thermo/EQBRM-g.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/PITZER_C_params.h"
#include "thermo/chemical_system.h"
#include "thermo/elementary.h"
#include "thermo/speciation_fast_setup.h"
#include "thermo/speciation_system.h"

namespace brine {
namespace {

using namespace speciation_detail;

// Working state of one call: the driver's (its eqbrma_calls counts the fast
// solves) and the constants of the aqueous reactions as plain values.
struct Work : System {
  double K1 = 0;  // H+ HCO3- / CO2(aq) / aw, activities
  double K2 = 0;  // H+ CO3-- / HCO3-
  double Kw = 0;  // H+ OH- / aw
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bands (log10 units) around the ion activity product of halite that a
// decision of the halite stage must clear to stand:
// - the driver's solve, converged to 0.1f percent only, gives a product off
//   the tightly converged one by 1.9e-5 at most in 189,000 solves of its
//   searches over NaCl 5.5-7 mol/kg with 2 mol/kg CO2 (4.5e-6 in 99.9 %);
constexpr double kHaliteBand = 1e-4;
// - a fast solve's product lies within 3.3e-10 of the tightly converged one
//   (largest seen);
constexpr double kFastIapBand = 1e-7;
// - a replay of the driver's solve (replay_driver_solve) from the tightly
//   converged point of the composition its solver stood at gives the
//   driver's product within 4.8e-9 (largest seen in those solves) where
//   every activity pass ends as the driver's does (kPassMargin) and no gas
//   phase of the solver forms.
constexpr double kReplayBand = 3e-8;
// Relative distance from the solver's convergence limit that the largest
// change of the activity coefficients over every pass of a replay must keep,
// so that the driver's solve takes the same passes.
constexpr double kPassMargin = 1e-3;
// Smallest H+ molality of a fast result with CO2 (pH 5.5). Below it the
// calcium and carbon molalities of order 1e-13 that the driver's solver holds
// at or near its floor shift the driver's pH by more than 7.6e-8.
constexpr double kFastMinH = 3.1622776601683795e-6;
// Without carbon the driver's solver leaves a net charge of its floor
// molalities (carbonate and calcium species) of up to 1.12e-12 mol/kg (seen
// over the advertised range, NaCl 0-12 mol/kg), which shifts its H+ molality
// by that charge over H+ + OH-. A carbon-free fast result stands where that
// shift stays within kFloorShiftMax in pH.
constexpr double kFloorChargeMax = 1.3e-12;
constexpr double kFloorShiftMax = 1.5e-6;
// The product of halite rises with CO2(aq) by 2 lambda / ln 10 (log10 per
// mol/kg), lambda the CO2-Na+ interaction parameter of the activity model,
// and CO2(aq) with the carbon total by at most as much; the ions the CO2
// brings add up to 2 % more (seen over the advertised range). What is known
// at one carbon total is carried to another with that rise bounded by
// kSlopeFactor times 2 lambda / ln 10, where lambda exceeds kSaltingInMin
// (kg/mol); elsewhere only within one carbon total.
constexpr double kSaltingInMin = 0.01;
constexpr double kSlopeFactor = 1.2;
// The bracket of a saturated halite stage: products aimed at kBracketAim
// (log10) inside the certain sides, with at most kBracketSolves solves on
// each, the first step taken with a typical rise of the product with the
// NaCl (log10 per mol/kg). A trial whose dissolved CO2 lies within
// kStopNear (relative) of its solubility is not bracketed: its stop test
// needs the exact halite stage.
constexpr double kBracketAim = 5e-5;
constexpr int kBracketSolves = 4;
constexpr double kBracketSlope = 0.25;
constexpr double kStopNear = 1e-3;
// Trials replayed back at most to find where the driver's solver stood.
constexpr int kStartDepth = 4;
// Relative widening of a solubility interval: covers the rounding of the
// solubility expression and of the search's own tests.
constexpr double kRoundingBand = 1e-12;

// ---------------------------------------------------------------------------
// Fast solve. No calcium is added, so at equilibrium the calcium species and
// calcite are absent (the driver's solver holds them at its floor, 1e-14, or
// near it); the CO2 gas phase of the solver does not form below ten times
// the pure-water solubility. What remains is H+, OH- and the carbonate
// species at a carbon total t: for fixed activity coefficients the mass
// action of the three aqueous reactions gives every species from the H+
// molality, and the charge balance, increasing in H+, fixes it. The activity
// coefficients are iterated to a fixed point.

// Cap on activity passes of one fast solve.
constexpr int kFastPassCap = 60;
// Relative change of every activity coefficient and of AW between two passes
// below which a fast solve has converged.
constexpr double kFastGammaTol = kFastTolPercent / 100;
// Margin (log10 units) below the halite constant by which the ion activity
// product of a probe shows the brine undersaturated; one activity pass
// suffices further than kProbeFar below that.
constexpr double kProbeMargin = 1e-2;
constexpr double kProbeFar = 0.1;

constexpr int kSpeciateCap = 49;

// Molalities at fixed GAMMA and AW: the charge balance solved for ln H+ by
// a Newton iteration kept inside a bracket, of at most `cap` steps. Returns
// the iterations.
int speciate_at_fixed_gamma(Work& w, double t, int cap) {
  auto& c = w.conc;
  const auto& g = w.gamma;
  // H+ HCO3- / CO2(aq) = A1, H+ CO3-- / HCO3- = A2, H+ OH- = Aw in molalities.
  const double gH = at(g, kSlotH);
  const double A1 = w.K1 * w.AW * at(g, kSlotCO2aq) / (gH * at(g, kSlotHCO3));
  const double A2 = w.K2 * at(g, kSlotHCO3) / (gH * at(g, kSlotCO3));
  const double Aw = w.Kw * w.AW / (gH * at(g, kSlotOH));
  const double A12 = A1 * A2;
  // Charge balance f(H) = H - OH - HCO3 - 2 CO3 and its derivative in ln H.
  const auto f = [&](double H, double& dfdx) {
    const double u = A1 / H;
    const double v = A12 / (H * H);
    const double D = 1 + u + v;
    dfdx = H + Aw / H + t * (u + u * v + 4 * v) / (D * D);
    return H - Aw / H - t * (u + 2 * v) / D;
  };
  const double root_w = std::sqrt(Aw);
  double x_lo = elem::log(0.5 * root_w);        // f < 0 there
  double x_hi = elem::log(2 * t + 2 * root_w);  // f > 0 there
  double H = at(c, kSlotH);
  double x =
      (H > 0 && elem::log(H) > x_lo && elem::log(H) < x_hi) ? elem::log(H) : 0.5 * (x_lo + x_hi);
  // Newton converges in a few iterations; the cap keeps a speciation, done
  // at most twice per activity pass, within the solver's 99 steps a pass
  // (bisection alone narrows the bracket to 1e-13 in ln H by then).
  int it = 0;
  for (; it < cap; ++it) {
    double dfdx;
    const double fx = f(elem::exp(x), dfdx);
    if (fx == 0) break;
    if (fx < 0) {
      x_lo = x;
    } else {
      x_hi = x;
    }
    const double step = -fx / dfdx;
    if (std::abs(step) <= 1e-15 * std::max(1.0, std::abs(x))) {
      x += step;
      break;
    }
    const double x_new = x + step;
    x = x_new > x_lo && x_new < x_hi ? x_new : 0.5 * (x_lo + x_hi);
  }
  H = elem::exp(x);
  const double u = A1 / H;
  const double v = A12 / (H * H);
  const double D = 1 + u + v;
  at(c, kSlotH) = H;
  at(c, kSlotOH) = Aw / H;
  at(c, kSlotCO2aq) = t / D;
  at(c, kSlotHCO3) = t * u / D;
  at(c, kSlotCO3) = t * v / D;
  at(c, kSlotCa) = at(c, kSlotCaHCO3) = at(c, kSlotCaCO3aq) = 0;
  at(c, kSlotCalcite) = at(c, kSlotCO2gas) = 0;
  return it + 1;
}

// One speciation at fixed GAMMA and AW, its iterations taken from the
// request's budget; false where the budget ends it. Its Newton iteration
// stops where the budget has no room for another, so that a budget the
// speciation fits changes none of it.
bool speciate(Work& w, double t) {
  if (!w.budget->allows(1)) return false;
  const long long room = w.budget->left;
  const int iterations =
      speciate_at_fixed_gamma(w, t, static_cast<int>(std::min<long long>(kSpeciateCap, room)));
  const bool fits = iterations <= room;
  w.newton_steps += fits ? iterations : room;
  w.budget->spend(fits ? iterations : room);
  if (!fits) w.budget->reached = true;
  return fits;
}

// Fast solve at carbon total t and Na+ = Cl- = m, starting from the
// activity coefficients and H+ of the previous solve (1 and the start value
// before the first). On convergence the molalities are taken once more at
// the latest coefficients. Returns kNone, kSolveCap where the passes reach
// their cap, kSolverGas where the CO2 gas phase of the solver would form, or
// kWorkLimit where the budget ends it.
FastFallback fast_solve(Work& w, double t, double m) {
  at(w.total, kBalCarbon) = t;
  at(w.conc, kSlotNa) = m;
  at(w.conc, kSlotCl) = m;
  ++w.eqbrma_calls;
  // ACTCF leaves the slots of the two phases as they are: 1.
  std::array<double, MAXDIM> gamma_new = w.gamma;
  double aw_new = 1;
  for (int pass = 1; pass <= kFastPassCap; ++pass) {
    if (!speciate(w, t) || !w.budget->take()) return FastFallback::kWorkLimit;
    ACTCF(MAXDIM, w.conc.data(), CHARGE.data(), NSPEC, gamma_new.data(), aw_new);
    ++w.activity_passes;
    bool changed = std::abs(aw_new - w.AW) > kFastGammaTol * w.AW;
    for (SpeciesSlot s : {kSlotH, kSlotOH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotNa, kSlotCl}) {
      if (std::abs(at(gamma_new, s) - at(w.gamma, s)) > kFastGammaTol * at(w.gamma, s))
        changed = true;
    }
    w.gamma = gamma_new;
    w.AW = aw_new;
    if (!changed) {
      if (!speciate(w, t)) return FastFallback::kWorkLimit;
      // The gas phase stays out while CO2(aq) is below its constant.
      const bool no_gas =
          t == 0 ||
          at(w.logk, kReacCO2gas) - elem::log10(at(w.conc, kSlotCO2aq) * at(w.gamma, kSlotCO2aq)) >=
              0;
      return no_gas ? FastFallback::kNone : FastFallback::kSolverGas;
    }
  }
  return FastFallback::kSolveCap;
}

double log_IAP_halite(const Work& w) {
  return elem::log10(at(w.conc, kSlotNa) * at(w.gamma, kSlotNa) * at(w.conc, kSlotCl) *
                     at(w.gamma, kSlotCl));
}

// ---------------------------------------------------------------------------
// The driver's decisions.

// Closed interval of CO2 solubilities (mol/kg).
struct Interval {
  double lo;
  double hi;
};

// The solubility expression of SOLU_CO2 with its T,P-only parts taken once
// (ln phi from the fast set-up: within its slack of PHI_CO2's).
class Solubility {
 public:
  explicit Solubility(const FastConstants& c)
      : T_(c.T), P_(c.P), U_(c.U), lnphi_(c.lnphi), slack_(c.lnphi_slack), num_(c.num) {
    // G1(M) = 2 M lambda + M^2 zeta; G2(M) = M c.
    GAMMA_CO2(T_, P_, 1.0, g1_at_1_);
    double g1_at_2;
    GAMMA_CO2(T_, P_, 2.0, g1_at_2);
    zeta_ = (g1_at_2 - 2 * g1_at_1_) / 2;
    lambda_ = (g1_at_1_ - zeta_) / 2;
    GAMMA_CO2_C(T_, P_, kFastCalciumMax, g2_max_);
  }

  bool positive() const { return num_ > 0; }

  // S at Na+ molality in [na_lo, na_hi] and calcium in [0, kFastCalciumMax];
  // the last range is kept (the search asks for one range several times).
  Interval range(double na_lo, double na_hi) const {
    if (last_known_ && na_lo == last_lo_ && na_hi == last_hi_) return last_;
    last_ = compute_range(na_lo, na_hi);
    last_known_ = true;
    last_lo_ = na_lo;
    last_hi_ = na_hi;
    return last_;
  }

 private:
  Interval compute_range(double na_lo, double na_hi) const {
    const auto g1 = [&](double M) { return M * M * zeta_ + 2 * M * lambda_; };
    double g_min = std::min(g1(na_lo), g1(na_hi));
    double g_max = std::max(g1(na_lo), g1(na_hi));
    if (na_lo < na_hi && zeta_ != 0) {
      const double vertex = -lambda_ / zeta_;
      if (vertex > na_lo && vertex < na_hi) {
        g_min = std::min(g_min, g1(vertex));
        g_max = std::max(g_max, g1(vertex));
      }
    }
    // Margin for lambda and zeta from two evaluations of GAMMA_CO2, and for
    // ln phi.
    const double slack = 1e-12 * (std::abs(g_max) + std::abs(g_min) + 1) + slack_;
    g_min -= slack;
    g_max += slack;
    const double e_min = U_ - lnphi_ + g_min + std::min(0.0, g2_max_);
    const double e_max = U_ - lnphi_ + g_max + std::max(0.0, g2_max_);
    return {num_ / elem::exp(e_max) * (1 - kRoundingBand),
            num_ / elem::exp(e_min) * (1 + kRoundingBand)};
  }

  double T_, P_;
  double U_, lnphi_, slack_, num_;
  double g1_at_1_ = 0, lambda_ = 0, zeta_ = 0, g2_max_ = 0;
  mutable bool last_known_ = false;
  mutable double last_lo_ = 0, last_hi_ = 0;
  mutable Interval last_{};
};

// What a trial of the CO2 search decides.
enum class Outcome { kAllDissolved, kStop, kLower, kUpper, kUndecided };

// Decision of CO2 trial `counter` (dissolved amount d, next midpoint
// d_next) for every S in s; kUndecided where S inside s could decide
// differently.
Outcome co2_outcome(int counter, double mCO2, double d, double d_next, Interval s) {
  if (counter == 0) {
    if (mCO2 <= s.lo) return Outcome::kAllDissolved;
    if (!(mCO2 > s.hi)) return Outcome::kUndecided;
  }
  // |d - S| / S <= kRelTol holds for S in about [d / (1 + tol), d / (1 - tol)].
  const double stop_lo = d / (1 + kRelTol);
  const double stop_hi = d / (1 - kRelTol);
  const bool never = s.hi < stop_lo * (1 - kRoundingBand) || s.lo > stop_hi * (1 + kRoundingBand);
  const bool always = s.lo > stop_lo * (1 + kRoundingBand) && s.hi < stop_hi * (1 - kRoundingBand);
  if (always) return Outcome::kStop;
  if (!never) return Outcome::kUndecided;
  if (d_next < s.lo) return Outcome::kLower;
  if (d_next >= s.hi) return Outcome::kUpper;
  return Outcome::kUndecided;
}

constexpr int kUndecided = 9;

// Halite decision of a search step of the driver at IAP, as in its halite
// stage: -1 lower bound moves (undersaturated), 0 search ends, +1 upper
// bound moves.
int search_step(double logK, double IAP) {
  if (std::abs(logK - IAP) / logK <= kRelTol) return 0;
  return logK - IAP > 0 ? -1 : 1;
}

// Halite decision of the driver's direct solve at IAP: 0 undersaturated
// (the stage ends), 1 saturated within the search's tolerance (the solve
// stands where the search ends above the load), 2 saturated beyond it.
int direct_step(double logK, double IAP) {
  if (IAP <= logK) return 0;
  return std::abs(logK - IAP) / logK <= kRelTol ? 1 : 2;
}

// The decision `step` takes for every product in [lo, hi], or kUndecided:
// each decision holds on one interval of products, in their order.
template <class Step>
int decided(double logK, double lo, double hi, Step step) {
  const int a = step(logK, lo);
  return a == step(logK, hi) ? a : kUndecided;
}

// ---------------------------------------------------------------------------
// A solve of the driver's own solver, replayed. Its activity passes are
// those of the driver's solver from the same start: activity coefficients 1
// before the first, each pass's coefficients from the molalities of the one
// before, the solve ending on the first pass whose coefficients changed by
// no more than 0.1f percent. Between two passes the driver's Newton steps
// reach the molalities of the fixed coefficients to 0.1 percent in their
// last step and far closer in the species the coefficients depend on; here
// they are solved for exactly (the calcium species, without calcium, at 0
// rather than the solver's floor).

// Replays the driver's solve at carbon total t and Na+ = Cl- = m from the
// molalities in e (slots 1-10) with the constants of e. margin: how far the
// largest relative change of the activity coefficients over each pass stays
// from the limit, relative to it. kNone, kSolverGas where the solver's CO2
// gas phase would form, or kWorkLimit.
FastFallback replay_driver_solve(Work& e, double t, double m, double& margin) {
  at(e.total, kBalCarbon) = t;
  at(e.conc, kSlotNa) = m;
  at(e.conc, kSlotCl) = m;
  ++e.eqbrma_calls;
  for (int s = 0; s < NSPEC; ++s) e.gamma[s] = 1;
  e.AW = 1;
  constexpr double tol = eqbrm_detail::kTolPercent;
  margin = kInf;
  for (int pass = 1; pass < eqbrm_detail::kPassCap; ++pass) {
    if (!e.budget->take()) return FastFallback::kWorkLimit;
    std::array<double, MAXDIM> previous;
    for (int s = 0; s < NSPEC; ++s) previous[s] = e.gamma[s];
    ACTCF(MAXDIM, e.conc.data(), CHARGE.data(), NSPEC, e.gamma.data(), e.AW);
    ++e.activity_passes;
    double largest = 0;
    for (int s = 0; s < NSPEC; ++s)
      largest = std::max(largest, std::abs(e.gamma[s] - previous[s]) / previous[s] *
                                      eqbrm_detail::kPercent);
    margin = std::min(margin, std::abs(largest - tol) / tol);
    if (!speciate(e, t)) return FastFallback::kWorkLimit;
    if (!(largest > tol)) {
      const bool no_gas =
          t == 0 ||
          at(e.logk, kReacCO2gas) - elem::log10(at(e.conc, kSlotCO2aq) * at(e.gamma, kSlotCO2aq)) >=
              0;
      return no_gas ? FastFallback::kNone : FastFallback::kSolverGas;
    }
  }
  margin = 0;
  return FastFallback::kNone;
}

// ---------------------------------------------------------------------------
// Knowledge of the halite stage.

// The tightly converged ion activity product of halite at carbon total t and
// Na+ = Cl- = m lies in [lo, hi].
struct Point {
  double t, m, lo, hi;
};

// A composition the driver's solver stood at: carbon total t, NaCl m, or its
// start values.
struct Composition {
  bool known;
  bool start_values;
  double t, m;
};

// The end of a halite stage replayed exactly.
struct StageEnd {
  double t;
  double na;
  int iterations;
};

// The fast path's knowledge of the halite stage along the carbon total, and
// its solves. The product rises with the NaCl and, at a bounded rate, with
// the carbon total: a point bounds it from below at every larger NaCl, from
// above at every smaller one, and carries those bounds to other carbon
// totals (carried()).
class Fast {
 public:
  // slope: a bound on the rise of the product with the carbon total (log10
  // per mol/kg), or 0 where it is not known to rise.
  Fast(Work& w, const FastConstants& c, double mNaCl, double slope)
      : w_(w), c_(c), mNaCl_(mNaCl), along_t_(slope > 0), slope_(slope) {}

  FastFallback reason() const { return reason_; }
  // The last stage failed for want of where the driver's solver stood before
  // it.
  bool needs_start() const { return needs_start_; }

  // Bounds on the tightly converged product at (t, m).
  void bounds(double t, double m, double& lo, double& hi) const {
    lo = -kInf;
    hi = kInf;
    for (int k = 0; k < n_points_; ++k) {
      double p_lo, p_hi;
      if (!carried(points_[k], t, p_lo, p_hi)) continue;
      if (points_[k].m <= m) lo = std::max(lo, p_lo);
      if (points_[k].m >= m) hi = std::min(hi, p_hi);
    }
  }

  // The direct solve's decision at carbon total t from what is known, or
  // kUndecided.
  int known_direct(double t) const {
    if (mNaCl_ < kMinNaCl) return 0;
    if (mNaCl_ >= kHaliteThreshold) return 2;
    double lo, hi;
    bounds(t, mNaCl_, lo, hi);
    return decided(logK(), lo - kHaliteBand, hi + kHaliteBand, direct_step);
  }

  // The exact end of the stage at t where it has been replayed.
  const StageEnd* replayed(double t) const {
    for (int k = 0; k < n_ends_; ++k)
      if (ends_[k].t == t) return &ends_[k];
    return nullptr;
  }

  // Range of the NaCl the driver dissolves at carbon total t.
  void dissolved_range(double t, double& lo, double& hi) const {
    if (const StageEnd* e = replayed(t)) {
      lo = hi = e->na;
      return;
    }
    const int direct = known_direct(t);
    if (direct == 0) {
      lo = hi = mNaCl_;
      return;
    }
    // A search ends at a NaCl whose driver's product lies within the
    // tolerance of the constant.
    const double edge_lo = logK() * (1 - kRelTol) - kHaliteBand;
    const double edge_hi = logK() * (1 + kRelTol) + kHaliteBand;
    lo = kHaliteLower;
    hi = kHaliteUpper;
    for (int k = 0; k < n_points_; ++k) {
      double p_lo, p_hi;
      if (!carried(points_[k], t, p_lo, p_hi)) continue;
      if (p_hi < edge_lo) lo = std::max(lo, points_[k].m);
      if (p_lo > edge_hi) hi = std::min(hi, points_[k].m);
    }
    // The whole load where the brine may be undersaturated, or where the
    // direct solve may stand.
    if (direct != 2) {
      lo = std::min(lo, mNaCl_);
      hi = std::max(hi, mNaCl_);
    }
  }

  // Narrows what is known of the NaCl a saturated halite stage may end on at
  // carbon total t: fast solves found by the secant rule on the product just
  // below and just above the NaCl where the driver's product comes within
  // its uncertainty of the search's tolerance, the first guessed from the
  // nearest point known. False where a solve fails (the reason set).
  bool bracket(double t) {
    if (known_direct(t) == 0) return true;
    const double below = logK() * (1 - kRelTol) - kHaliteBand - kFastIapBand;
    const double above = logK() * (1 + kRelTol) + kHaliteBand + kFastIapBand;
    // Products aimed at, a little inside the certain sides.
    for (const double target : {below - kBracketAim, above + kBracketAim}) {
      double m = guess(t, target);
      double m_prev = kNaN, IAP_prev = kNaN;
      for (int k = 0; k < kBracketSolves; ++k) {
        if (!solve_at(t, m)) return false;
        const double IAP = log_IAP_halite(w_);
        if (!add_checked({t, m, IAP - kFastIapBand, IAP + kFastIapBand})) return false;
        if (k > 0 && m != m_prev) {
          const double slope = (IAP - IAP_prev) / (m - m_prev);
          if (slope > 0) slope_m_ = slope;
        }
        const bool certain = target < logK() ? IAP < below : IAP > above;
        if (certain && std::abs(IAP - target) <= kBracketAim) break;
        m_prev = m;
        IAP_prev = IAP;
        m = std::min(std::max(m + (target - IAP) / slope_m_, kHaliteLower), kHaliteUpper);
      }
    }
    return true;
  }

  // Tries to show cheaply that the brine is undersaturated at carbon total t:
  // an activity pass at the molalities the latest coefficients give there.
  // The NaCl is exact and CO2(aq) within the small ionised part of t, so one
  // pass puts the coefficients of Na+ and Cl- within some 3e-4 in log10 of
  // their converged values where the brine comes near saturation; a second
  // pass there must confirm it. A gas phase would only lower the dissolved
  // CO2 and with it the ion activity product. Where the budget ends it,
  // false with the reason kWorkLimit.
  bool probe(double t) {
    at(w_.total, kBalCarbon) = t;
    at(w_.conc, kSlotNa) = mNaCl_;
    at(w_.conc, kSlotCl) = mNaCl_;
    at_ = Composition{};
    const double limit = logK() - kProbeMargin;
    double previous = kNaN;
    for (int pass = 1; pass <= 2; ++pass) {
      if (!speciate(w_, t) || !w_.budget->take()) return fail(FastFallback::kWorkLimit);
      ACTCF(MAXDIM, w_.conc.data(), CHARGE.data(), NSPEC, w_.gamma.data(), w_.AW);
      ++w_.activity_passes;
      const double IAP = log_IAP_halite(w_);
      if (!(IAP < limit)) return false;
      if (IAP < limit - kProbeFar || (pass == 2 && std::abs(IAP - previous) <= kProbeMargin / 10)) {
        // Tightly converged, the product lies below the constant by more
        // than half the margin.
        add({t, mNaCl_, -kInf, logK() - kProbeMargin / 2});
        return true;
      }
      previous = IAP;
    }
    return false;
  }

  // Replays the driver's halite stage at carbon total t, whose first solve
  // starts where the driver's solver stood at `before`: every decision the
  // driver takes, from what is known, else from a fast solve (the direct
  // solve, often the final one), else from a replay of the driver's own
  // solve. On success w_ holds the final composition's fast solve.
  bool stage(double t, const Composition& before, StageEnd& end) {
    end = StageEnd{t, mNaCl_, 0};
    chain_.at = before;
    chain_.replayed = false;
    needs_start_ = false;
    reason_ = FastFallback::kNone;
    bool direct_stands = false;
    if (!(mNaCl_ >= kHaliteThreshold)) {
      if (mNaCl_ < kMinNaCl) return finish(end);
      const int d = decide(t, mNaCl_, direct_step, true);
      if (d == kUndecided) return false;
      if (d == 0) return finish(end);
      direct_stands = d == 1;
    }
    double lower = kHaliteLower;
    double upper = kHaliteUpper;
    int counter = 0;
    while (true) {
      const double mid = (lower + upper) / 2;
      ++counter;
      const int step = decide(t, mid, search_step, false);
      if (step == kUndecided) return false;
      if (step == 0) {
        end.iterations = counter;
        // The direct solve stands where the search ends above the load.
        end.na = direct_stands && mid > mNaCl_ ? mNaCl_ : mid;
        if (!direct_stands && mid > mNaCl_) return fail(FastFallback::kAboveLoad);
        return finish(end);
      }
      if (step < 0) {
        lower = (mid + lower) / 2;
      } else {
        upper = (mid + upper) / 2;
      }
      if (counter > kSearchCap) return fail(FastFallback::kSearchCap);
    }
  }

  // Fast solve at (t, m) unless w_ holds it already.
  bool solve_at(double t, double m) {
    if (at_.known && !at_.start_values && at_.t == t && at_.m == m) return true;
    const FastFallback solved = fast_solve(w_, t, m);
    if (solved != FastFallback::kNone) return fail(solved);
    at_ = Composition{true, false, t, m};
    return true;
  }

 private:
  // Where the driver's solver stands before the next solve of a stage, and
  // its molalities there where the last decision replayed its solve.
  struct Chain {
    Composition at;
    bool replayed;
    std::array<double, MAXDIM> conc, gamma;
    double AW;
  };

  double logK() const { return at(c_.logk, kLogKHalite); }

  bool fail(FastFallback r) {
    reason_ = r;
    return false;
  }

  void add(const Point& p) {
    if (n_points_ < kMaxPoints) points_[n_points_++] = p;
  }

  // Bounds on the product at (t, p.m) from point p: it rises with the carbon
  // total at most by slope_ per mol/kg; false where p says nothing there.
  bool carried(const Point& p, double t, double& lo, double& hi) const {
    if (p.t == t) {
      lo = p.lo;
      hi = p.hi;
      return true;
    }
    if (!along_t_) return false;
    lo = p.t < t ? p.lo : p.lo - slope_ * (p.t - t);
    hi = p.t > t ? p.hi : p.hi + slope_ * (t - p.t);
    return true;
  }

  // The NaCl where the product at carbon total t is about `target`: from the
  // known point nearest to it, carried along the carbon total at the
  // nominal slope and along the NaCl at the slope last measured; the middle
  // of the search interval where nothing is known.
  double guess(double t, double target) const {
    double best = kInf;
    double m = 0.5 * (kHaliteLower + kHaliteUpper);
    const double slope_t = slope_ / kSlopeFactor;
    for (int k = 0; k < n_points_; ++k) {
      const Point& p = points_[k];
      if (!(p.t == t || along_t_)) continue;
      const double IAP = 0.5 * (p.lo + p.hi) + slope_t * (t - p.t);
      if (std::abs(IAP - target) < best) {
        best = std::abs(IAP - target);
        m = p.m + (target - IAP) / slope_m_;
      }
    }
    return std::min(std::max(m, kHaliteLower), kHaliteUpper);
  }

  // Adds a point, unless it contradicts the assumptions (the product rising
  // with the NaCl and the CO2): then false with kPredictionFailed.
  bool add_checked(const Point& p) {
    double lo, hi;
    bounds(p.t, p.m, lo, hi);
    if (p.hi < lo || p.lo > hi) return fail(FastFallback::kPredictionFailed);
    add(p);
    return true;
  }

  // The final composition's fast solve, from the replayed solve there where
  // there is one.
  bool finish(StageEnd& end) {
    if (n_ends_ < kMaxEnds) ends_[n_ends_++] = end;
    const Chain& c = chain_;
    if (c.replayed && c.at.t == end.t && c.at.m == end.na) {
      w_.conc = c.conc;
      w_.gamma = c.gamma;
      w_.AW = c.AW;
      at_ = Composition{};
    }
    return solve_at(end.t, end.na);
  }

  // The driver's decision `step` at (t, m), its solve starting where the
  // chain stands, which then moves on to (t, m); kUndecided with the reason
  // set where it cannot be settled. tight_first: try a fast solve before a
  // replay of the driver's.
  template <class Step>
  int decide(double t, double m, Step step, bool tight_first) {
    double lo, hi;
    bounds(t, m, lo, hi);
    int d = decided(logK(), lo - kHaliteBand, hi + kHaliteBand, step);
    if (d == kUndecided && tight_first) {
      if (!solve_at(t, m)) return kUndecided;
      const double IAP = log_IAP_halite(w_);
      if (!add_checked({t, m, IAP - kFastIapBand, IAP + kFastIapBand})) return kUndecided;
      d = decided(logK(), IAP - kFastIapBand - kHaliteBand, IAP + kFastIapBand + kHaliteBand, step);
    }
    if (d == kUndecided) {
      double IAP;
      if (!replay(t, m, IAP)) return kUndecided;
      d = decided(logK(), IAP - kReplayBand, IAP + kReplayBand, step);
      if (d == kUndecided) {
        fail(FastFallback::kHaliteUndecided);
        return d;
      }
      return d;
    }
    chain_.at = Composition{true, false, t, m};
    chain_.replayed = false;
    return d;
  }

  // The driver's solve at (t, m) replayed from where the chain stands: the
  // molalities of the solve before it replayed, or the fast solve of that
  // composition, or the start values; its product of halite in IAP. False
  // where that composition is not known or a pass ends too near the
  // convergence limit to be the driver's.
  bool replay(double t, double m, double& IAP) {
    Chain& c = chain_;
    std::array<double, MAXDIM> start;
    if (c.replayed) {
      start = c.conc;
    } else if (c.at.known && c.at.start_values) {
      for (int s = 0; s < NSPEC; ++s) start[s] = kConcStart[s];
    } else if (c.at.known) {
      if (!solve_at(c.at.t, c.at.m)) return false;
      start = w_.conc;
    } else {
      needs_start_ = true;
      return fail(FastFallback::kHaliteUndecided);
    }
    Work e = w_;
    for (int s = 0; s < NSPEC; ++s) e.conc[s] = start[s];
    double margin;
    const FastFallback replayed = replay_driver_solve(e, t, m, margin);
    w_.eqbrma_calls = e.eqbrma_calls;
    w_.activity_passes = e.activity_passes;
    w_.newton_steps = e.newton_steps;
    if (replayed == FastFallback::kWorkLimit) {
      // The point reached is the one the work limit leaves.
      w_.conc = e.conc;
      w_.gamma = e.gamma;
      w_.AW = e.AW;
      w_.total = e.total;
      at_ = Composition{};
    }
    if (replayed != FastFallback::kNone) return fail(replayed);
    if (!(margin > kPassMargin)) return fail(FastFallback::kHaliteUndecided);
    IAP = log_IAP_halite(e);
    c = Chain{Composition{true, false, t, m}, true, e.conc, e.gamma, e.AW};
    // The driver's product lies within kHaliteBand of the converged one.
    return add_checked({t, m, IAP - kReplayBand - kHaliteBand, IAP + kReplayBand + kHaliteBand});
  }

  static constexpr int kMaxPoints = 256;
  static constexpr int kMaxEnds = kSearchCap + 2;

  Work& w_;
  const FastConstants& c_;
  double mNaCl_;
  bool along_t_;
  double slope_;
  double slope_m_ = kBracketSlope;  // rise of the product with the NaCl, last measured
  // Filled up to their counts only.
  std::array<Point, kMaxPoints> points_;
  int n_points_ = 0;
  std::array<StageEnd, kMaxEnds> ends_;
  int n_ends_ = 0;
  Composition at_{};  // the composition w_ holds a fast solve of
  Chain chain_{};
  bool needs_start_ = false;
  FastFallback reason_ = FastFallback::kNone;
};

// How the replayed search ended.
struct FastEnd {
  double dissolved;
  int co2_iterations;
  int halite_iterations;
  bool gas_set;  // the search set the gas amount (it ended on its tolerance)
};

// A brine without carbon: the CO2 search ends at its first trial, all (no)
// CO2 dissolved; the halite stage is replayed at carbon total 0.
bool run_co2_free(Work& w, FastConstants& c, double mNaCl, FastEnd& end, FastFallback& reason) {
  Fast fast(w, c, mNaCl, 0);
  StageEnd stage;
  if (!fast.stage(0, Composition{true, true, 0, 0}, stage)) {
    reason = fast.reason();
    end = FastEnd{kNaN, 0, 0, false};
    return false;
  }
  end = FastEnd{0, 0, stage.iterations, false};
  return true;
}

// Replays the CO2 search on solubility intervals; on success w holds the
// final solve.
bool run_fast(Work& w, FastConstants& c, double mCO2, double mNaCl, FastEnd& end,
              FastFallback& reason) {
  int counter = 0;
  const auto give_up = [&](FastFallback r) {
    reason = r;
    end = FastEnd{kNaN, counter, 0, false};
    return false;
  };
  const Solubility sol(c);
  if (!sol.positive()) return give_up(FastFallback::kZeroSolubility);
  const double lambda = CLAMDA_CO2_NACL(c.T, c.P);
  Fast fast(w, c, mNaCl, lambda > kSaltingInMin ? kSlopeFactor * 2 * lambda / elem::log(10.0) : 0);
  const auto interval = [&](double t) {
    double lo, hi;
    fast.dissolved_range(t, lo, hi);
    return sol.range(lo, hi);
  };
  // The carbon totals of the trials so far, and where the driver's solver
  // stood after trial k: its start values before the first trial, later the
  // end of the trial where that is known exactly; a trial skipped is
  // replayed where a later one needs it.
  std::array<double, kSearchCap + 2> trials;
  int n_trials = 0;
  const auto end_of = [&](int k) {
    if (const StageEnd* e = fast.replayed(trials[k])) return Composition{true, false, e->t, e->na};
    if (fast.known_direct(trials[k]) == 0) return Composition{true, false, trials[k], mNaCl};
    return Composition{};
  };
  const auto start_of = [&](int k) {
    return k == 0 ? Composition{true, true, 0, 0} : end_of(k - 1);
  };
  // The halite stage of trial k replayed; where it needs the end of the
  // trial before and that is not known, the trials before it are replayed
  // first, back to one whose start is known (at most kStartDepth).
  const auto stage_at = [&](int k, StageEnd& stage) {
    if (fast.stage(trials[k], start_of(k), stage)) return true;
    if (!fast.needs_start()) return false;
    int first = k - 1;
    while (first > 0 && !start_of(first).known && k - first < kStartDepth) --first;
    StageEnd earlier;
    for (int j = first; j < k; ++j)
      if (!fast.stage(trials[j], start_of(j), earlier)) return false;
    return fast.stage(trials[k], start_of(k), stage);
  };
  double d = 0;  // dissolved CO2 of the current trial (0 in the first)
  double t = mCO2;
  double lower = kCO2Lower;
  double upper = kCO2Upper;
  while (true) {
    trials[n_trials++] = t;
    const double d_next = (lower + upper) / 2;
    const auto outcome_now = [&] { return co2_outcome(counter, mCO2, d, d_next, interval(t)); };
    Outcome o = outcome_now();
    if (o == Outcome::kUndecided && !fast.replayed(t) && fast.known_direct(t) == kUndecided) {
      // Every later trial lies below the upper bound: show it undersaturated
      // there if that is easy, else here.
      const double t_probe = std::max(t, upper);
      if (!fast.probe(t_probe) && t_probe != t) fast.probe(t);
      if (fast.reason() == FastFallback::kWorkLimit) return give_up(fast.reason());
      o = outcome_now();
    }
    // A bracket narrows the solubility to some 5e-4 (relative): no help to a
    // trial whose dissolved CO2 lies nearer its solubility, whose stop test
    // needs the exact stage.
    const auto near_stop = [&] {
      const Interval si = interval(t);
      const double centre = 0.5 * (si.lo + si.hi);
      return counter > 0 && std::abs(d - centre) <= kStopNear * centre;
    };
    if (o == Outcome::kUndecided && !fast.replayed(t) && fast.known_direct(t) != 0 &&
        !near_stop()) {
      if (!fast.bracket(t)) return give_up(fast.reason());
      o = outcome_now();
    }
    StageEnd stage{};
    const bool final = o == Outcome::kAllDissolved || o == Outcome::kStop;
    if ((o == Outcome::kUndecided || final) && !fast.replayed(t)) {
      if (!stage_at(n_trials - 1, stage)) return give_up(fast.reason());
      o = outcome_now();
    }
    if (o == Outcome::kUndecided) return give_up(FastFallback::kCO2Undecided);
    if (o == Outcome::kAllDissolved || o == Outcome::kStop) {
      // Final composition: the halite stage at this trial's total.
      if (const StageEnd* e = fast.replayed(t)) stage = *e;
      if (!fast.solve_at(t, stage.na)) return give_up(fast.reason());
      // The driver's own rule decides a search that ends above the CO2 added.
      if (o == Outcome::kStop && d > mCO2) return give_up(FastFallback::kAboveLoad);
      // All CO2 dissolves in the first trial; otherwise the search ends on
      // its tolerance and sets the gas amount.
      end = o == Outcome::kAllDissolved ? FastEnd{mCO2, counter, stage.iterations, false}
                                        : FastEnd{d, counter, stage.iterations, true};
      return true;
    }
    d = d_next;
    t = d;
    if (o == Outcome::kLower) {
      lower = (d + lower) / 2;
    } else {
      upper = (d + upper) / 2;
    }
    ++counter;
    if (counter > kSearchCap) return give_up(FastFallback::kSearchCap);
  }
}

// Balance check of a point, as the driver checks its final one: charge,
// carbon and calcium balances, the mass action of the aqueous reactions whose
// species are present and that of a present phase.
bool is_solution(const Work& w) {
  return EQBRMA_CHECK(w.total.data(), w.logk.data(), w.conc.data(), w.gamma.data(), w.AW) ==
         EqbrmBalance::kNone;
}

// Whether the pH of a fast result stands for the driver's: H+ is not so
// scarce that the molalities the driver's solver leaves at its floor weigh
// in its charge balance.
bool floors_negligible(const Work& w, double mCO2) {
  const double H = at(w.conc, kSlotH);
  if (mCO2 > 0) return H >= kFastMinH;
  return elem::log10(1 + kFloorChargeMax / (H + at(w.conc, kSlotOH))) <= kFloorShiftMax;
}

}  // namespace

SpeciationResult solve_speciation_fast(double T, double P, double mCO2, double mNaCl,
                                       FastReport* report, const WorkLimit& limit) {
  FastReport local{};
  FastReport& rep = report ? *report : local;
  rep = {FastFallback::kNone, 0};
  EqbrmBudget budget = budget_of(limit);
  const bool inputs_defined = defined_inputs(T, P, mCO2, mNaCl);
  if (!inputs_defined || !(CPSAT(T) <= P)) {
    rep.fallback = FastFallback::kInput;
    return speciation_detail::solve_speciation(T, P, mCO2, mNaCl, budget);
  }

  TP_STATE.T = T;
  TP_STATE.P = P;
  FastConstants constants;
  fast_constants(T, P, mCO2 > 0, constants);
  Work w;
  for (int s = 0; s < NSPEC; ++s) w.conc[s] = kConcStart[s];
  w.gamma.fill(1);
  w.logk = constants.logk;
  w.K1 = elem::pow(elem::kTen, at(w.logk, kReacHCO3));
  w.K2 = elem::pow(elem::kTen, at(w.logk, kReacCO3));
  w.Kw = elem::pow(elem::kTen, at(w.logk, kReacWater));
  at(w.total, kBalCarbon) = mCO2;
  at(w.total, kBalCalcium) = 0;
  w.budget = &budget;
  FastEnd end{};
  FastFallback reason = FastFallback::kNone;
  bool ok = mCO2 > 0 ? run_fast(w, constants, mCO2, mNaCl, end, reason)
                     : run_co2_free(w, constants, mNaCl, end, reason);
  // The fast solves check the constants they use; the final point is checked
  // against those the driver would hold.
  w.logk = constants.logk;
  rep.solves = static_cast<int>(w.eqbrma_calls);
  SpeciationResult result{};
  result.failed_balance = "";
  if (!ok && reason == FastFallback::kWorkLimit) {
    // The point reached, at the carbon total of its solve, is final: no
    // fall-back.
    rep.fallback = reason;
    const System last = w;
    end.dissolved = at(w.total, kBalCarbon);
    at(w.conc, kSlotCO2gas) = mCO2 - end.dissolved;
    fill_result(w, T, P, end.dissolved, end.co2_iterations, 0, false, result);
    const EqbrmBalance balance = with_loads(final_check(last), result, mCO2, mNaCl);
    result.failed_balance = balance_name(balance);
    result.status = result_status(result, inputs_defined, balance);
    return result;
  }
  if (ok && !(is_solution(w) && end.dissolved <= mCO2 && at(w.conc, kSlotNa) <= mNaCl)) {
    ok = false;
    reason = FastFallback::kCheckFailed;
  }
  if (ok && !floors_negligible(w, mCO2)) {
    ok = false;
    reason = FastFallback::kDilute;
  }
  if (!ok) {
    rep.fallback = reason;
    SpeciationResult r = speciation_detail::solve_speciation(T, P, mCO2, mNaCl, budget);
    r.eqbrma_calls += w.eqbrma_calls;
    r.activity_passes += w.activity_passes;
    r.newton_steps += w.newton_steps;
    return r;
  }
  if (end.gas_set) at(w.conc, kSlotCO2gas) = mCO2 - end.dissolved;
  fill_result(w, T, P, end.dissolved, end.co2_iterations, end.halite_iterations, false, result,
              false);
  if (result.mCO2_gas > 0) result.y_H2O = fast_fraction_h2o(T, P, w.AW);
  result.status = result_status(result, inputs_defined, EqbrmBalance::kNone);
  return result;
}

}  // namespace brine
