#include "thermo/speciation_fast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thermo/ACTCF.h"
#include "thermo/EQBRM-g.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/chemical_system.h"
#include "thermo/elementary.h"
#include "thermo/speciation_system.h"

namespace brine {
namespace {

using namespace speciation_detail;

// Working state of one call, the driver's; its eqbrma_calls counts the fast
// solves.
using Work = System;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Half-width (log10 units) of the band around a halite limit inside which the
// driver's solve, converged to 0.1f percent only, may decide otherwise than a
// tightly converged one: its ion activity product of halite is off by less
// than 2.4e-6 in 99 % of its solves, 2.8e-5 in 99.99 %.
constexpr double kHaliteBand = 1e-4;
// Smallest H+ molality of a fast result (pH 5.5). Below it the calcium and
// carbon molalities of order 1e-13 that the driver's solver holds at or near
// its floor shift the driver's pH by more than 7.6e-8.
constexpr double kFastMinH = 3.1622776601683795e-6;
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
  const auto& logk = w.logk;
  const double log_aw = elem::log10(w.AW);
  const double lg_H = elem::log10(at(g, kSlotH));
  // H+ HCO3- / CO2(aq) = A1, H+ CO3-- / HCO3- = A2, H+ OH- = Aw in molalities.
  const double A1 =
      elem::pow(elem::kTen, at(logk, kReacHCO3) + log_aw + elem::log10(at(g, kSlotCO2aq)) - lg_H -
                                elem::log10(at(g, kSlotHCO3)));
  const double A2 = elem::pow(10.0, at(logk, kReacCO3) + elem::log10(at(g, kSlotHCO3)) - lg_H -
                                        elem::log10(at(g, kSlotCO3)));
  const double Aw =
      elem::pow(elem::kTen, at(logk, kReacWater) + log_aw - lg_H - elem::log10(at(g, kSlotOH)));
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
FastFallback fast_solve(Work& w, double t, double m, double gamma_tol) {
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
    bool changed = std::abs(aw_new - w.AW) > gamma_tol * w.AW;
    for (SpeciesSlot s : {kSlotH, kSlotOH, kSlotHCO3, kSlotCO3, kSlotCO2aq, kSlotNa, kSlotCl}) {
      if (std::abs(at(gamma_new, s) - at(w.gamma, s)) > gamma_tol * at(w.gamma, s)) changed = true;
    }
    w.gamma = gamma_new;
    w.AW = aw_new;
    if (!changed) {
      if (!speciate(w, t)) return FastFallback::kWorkLimit;
      // The gas phase stays out while CO2(aq) is below its constant.
      const bool no_gas =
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
// Fast path.

// Closed interval of CO2 solubilities (mol/kg).
struct Interval {
  double lo;
  double hi;
};

// The solubility expression of SOLU_CO2 with its T,P-only parts taken once.
class Solubility {
 public:
  Solubility(double T, double P) : T_(T), P_(P) {
    U_CO2(T, P, U_);
    PHI_CO2(T, P * 1e5, lnphi_);
    const float Psat = static_cast<float>(CPSAT(T));
    num_ = P - Psat;
    // G1(M) = 2 M lambda + M^2 zeta; G2(M) = M c.
    GAMMA_CO2(T, P, 1.0, g1_at_1_);
    double g1_at_2;
    GAMMA_CO2(T, P, 2.0, g1_at_2);
    zeta_ = (g1_at_2 - 2 * g1_at_1_) / 2;
    lambda_ = (g1_at_1_ - zeta_) / 2;
    GAMMA_CO2_C(T, P, kFastCalciumMax, g2_max_);
  }

  bool positive() const { return num_ > 0; }

  // S at Na+ molality in [na_lo, na_hi] and calcium in [0, kFastCalciumMax].
  Interval range(double na_lo, double na_hi) const {
    double g1_lo, g1_hi;
    GAMMA_CO2(T_, P_, na_lo, g1_lo);
    GAMMA_CO2(T_, P_, na_hi, g1_hi);
    double g_min = std::min(g1_lo, g1_hi);
    double g_max = std::max(g1_lo, g1_hi);
    if (na_lo < na_hi && zeta_ != 0) {
      const double vertex = -lambda_ / zeta_;
      if (vertex > na_lo && vertex < na_hi) {
        double g1_v;
        GAMMA_CO2(T_, P_, vertex, g1_v);
        g_min = std::min(g_min, g1_v);
        g_max = std::max(g_max, g1_v);
      }
    }
    // Margin for the vertex estimate from two evaluations.
    const double slack = 1e-12 * (std::abs(g_max) + std::abs(g_min) + 1);
    g_min -= slack;
    g_max += slack;
    const double e_min = U_ - lnphi_ + g_min + std::min(0.0, g2_max_);
    const double e_max = U_ - lnphi_ + g_max + std::max(0.0, g2_max_);
    return {num_ / elem::exp(e_max) * (1 - kRoundingBand),
            num_ / elem::exp(e_min) * (1 + kRoundingBand)};
  }

 private:
  double T_, P_;
  double U_ = 0, lnphi_ = 0, num_ = 0;
  double g1_at_1_ = 0, lambda_ = 0, zeta_ = 0, g2_max_ = 0;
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

// Halite decision of the driver at IAP, as in its halite stage: -1 lower
// bound moves (undersaturated), 0 search ends, +1 upper bound moves.
int halite_step(double logK, double IAP) {
  if (std::abs(logK - IAP) / logK <= kRelTol) return 0;
  return logK - IAP > 0 ? -1 : 1;
}

// The fast path's knowledge of the halite stage along the carbon total, and
// its solves.
class Fast {
 public:
  Fast(Work& w, double mNaCl) : w_(w), mNaCl_(mNaCl) {
    if (mNaCl < kMinNaCl) unsat_upto_ = kInf;
    if (mNaCl >= kHaliteThreshold) sat_from_ = -kInf;
  }

  enum class Halite { kUnknown, kUnsaturated, kSaturated };

  Halite known(double t) const {
    if (t <= unsat_upto_) return Halite::kUnsaturated;
    if (t >= sat_from_) return Halite::kSaturated;
    return Halite::kUnknown;
  }

  // Range of the NaCl the halite search of the driver ends on at carbon total
  // t, where the brine is saturated: a solubility falling with dissolved CO2
  // puts it below every NaCl a search at a smaller total rejected as
  // supersaturated, and above every NaCl a search at a larger total rejected
  // as undersaturated.
  void saturated_range(double t, double& lo, double& hi) const {
    lo = kHaliteLower;
    hi = kHaliteUpper;
    for (int k = 0; k < n_searched_; ++k) {
      const Searched& s = searched_[k];
      if (s.t == t) {
        lo = hi = s.na;
        return;
      }
      if (s.t < t) hi = std::min(hi, s.rejected_above);
      if (s.t > t) lo = std::max(lo, s.rejected_below);
    }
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
    const double limit = at(w_.logk, kLogKHalite) - kProbeMargin;
    double previous = kNaN;
    for (int pass = 1; pass <= 2; ++pass) {
      if (!speciate(w_, t) || !w_.budget->take()) return fail(FastFallback::kWorkLimit);
      ACTCF(MAXDIM, w_.conc.data(), CHARGE.data(), NSPEC, w_.gamma.data(), w_.AW);
      ++w_.activity_passes;
      const double IAP = log_IAP_halite(w_);
      if (!(IAP < limit)) return false;
      if (IAP < limit - kProbeFar || (pass == 2 && std::abs(IAP - previous) <= kProbeMargin / 10)) {
        unsat_upto_ = std::max(unsat_upto_, t);
        return true;
      }
      previous = IAP;
    }
    return false;
  }

  // Direct solve at the input NaCl and carbon total t: decides saturation.
  bool direct(double t) {
    const double logK = at(w_.logk, kLogKHalite);
    const FastFallback solved = fast_solve(w_, t, mNaCl_, kFastGammaTol);
    if (solved != FastFallback::kNone) return fail(solved);
    if (mNaCl_ < kMinNaCl) return true;
    const double IAP = log_IAP_halite(w_);
    if (std::abs(IAP - logK) <= kHaliteBand) return fail(FastFallback::kHaliteUndecided);
    if (IAP <= logK) {
      unsat_upto_ = std::max(unsat_upto_, t);
    } else {
      sat_from_ = std::min(sat_from_, t);
    }
    return true;
  }

  // Halite search at carbon total t (saturated); leaves the last solve in w_
  // and its NaCl in na.
  bool search(double t, double& na, int& iterations) {
    const double logK = at(w_.logk, kLogKHalite);
    int counter = 0;
    double lower = kHaliteLower;
    double upper = kHaliteUpper;
    Searched rec{t, kNaN, kHaliteLower, kHaliteUpper};
    while (true) {
      const double mid = (lower + upper) / 2;
      ++counter;
      const FastFallback solved = fast_solve(w_, t, mid, kFastGammaTol);
      if (solved != FastFallback::kNone) return fail(solved);
      const double IAP = log_IAP_halite(w_);
      const int step = halite_step(logK, IAP);
      if (halite_step(logK, IAP - kHaliteBand) != step ||
          halite_step(logK, IAP + kHaliteBand) != step)
        return fail(FastFallback::kHaliteUndecided);
      if (step < 0) rec.rejected_below = std::max(rec.rejected_below, mid);
      if (step > 0) rec.rejected_above = std::min(rec.rejected_above, mid);
      // The driver's own rule decides a search that ends above the NaCl
      // added.
      if (step == 0 && mid > mNaCl_) return fail(FastFallback::kAboveLoad);
      if (step == 0) {
        na = mid;
        iterations = counter;
        rec.na = mid;
        if (n_searched_ < kMaxSearched) searched_[n_searched_++] = rec;
        return true;
      }
      if (step < 0) {
        lower = (mid + lower) / 2;
      } else {
        upper = (mid + upper) / 2;
      }
      if (counter > kSearchCap) return fail(FastFallback::kSearchCap);
    }
  }

  // The whole halite stage at carbon total t; leaves its last solve in w_
  // and the dissolved NaCl in na.
  bool stage(double t, double& na, int& iterations) {
    iterations = 0;
    if (!(mNaCl_ >= kHaliteThreshold)) {
      const Halite before = known(t);
      if (!direct(t)) return false;
      const Halite h = known(t);
      if (before != Halite::kUnknown && h != before) return fail(FastFallback::kPredictionFailed);
      if (h == Halite::kUnsaturated || mNaCl_ < kMinNaCl) {
        na = mNaCl_;
        return true;
      }
    }
    return search(t, na, iterations);
  }

  FastFallback reason() const { return reason_; }

 private:
  bool fail(FastFallback r) {
    reason_ = r;
    return false;
  }

  // A halite search of the fast path: its carbon total, the NaCl it ended
  // on, the largest NaCl it found undersaturated and the smallest it found
  // supersaturated (beyond the band).
  struct Searched {
    double t;
    double na;
    double rejected_below;
    double rejected_above;
  };
  static constexpr int kMaxSearched = 2 * kSearchCap + 4;

  Work& w_;
  double mNaCl_;
  std::array<Searched, kMaxSearched> searched_{};
  int n_searched_ = 0;
  double unsat_upto_ = -kInf;  // largest carbon total shown undersaturated
  double sat_from_ = kInf;     // smallest carbon total shown saturated
  FastFallback reason_ = FastFallback::kNone;
};

// How the replayed search ended.
struct FastEnd {
  double dissolved;
  int co2_iterations;
  int halite_iterations;
  bool gas_set;  // the search set the gas amount (it ended on its tolerance)
};

// Replays the CO2 search on solubility intervals; on success w holds the
// final solve.
bool run_fast(Work& w, double T, double P, double mCO2, double mNaCl, FastEnd& end,
              FastFallback& reason) {
  Fast fast(w, mNaCl);
  int counter = 0;
  const auto give_up = [&](FastFallback r) {
    reason = r;
    end = FastEnd{kNaN, counter, 0, false};
    return false;
  };

  // CO2-free: the search ends at its first trial, the driver's path.
  if (mCO2 == 0) return give_up(FastFallback::kNoSearch);

  const Solubility sol(T, P);
  if (!sol.positive()) return give_up(FastFallback::kZeroSolubility);
  const Interval s_unsat = sol.range(mNaCl, mNaCl);
  const auto s_sat = [&](double t) {
    double lo, hi;
    fast.saturated_range(t, lo, hi);
    return sol.range(lo, hi);
  };
  const auto interval = [&](double t) {
    switch (fast.known(t)) {
      case Fast::Halite::kUnsaturated:
        return s_unsat;
      case Fast::Halite::kSaturated:
        return s_sat(t);
      case Fast::Halite::kUnknown:
        break;
    }
    const Interval sat = s_sat(t);
    return Interval{std::min(s_unsat.lo, sat.lo), std::max(s_unsat.hi, sat.hi)};
  };

  // The trial whose halite stage w holds, with its S interval.
  double solved_t = kNaN;
  Interval solved_s{};
  int solved_it = 0;

  double d = 0;  // dissolved CO2 of the current trial (0 in the first)
  double t = mCO2;
  double lower = kCO2Lower;
  double upper = kCO2Upper;
  while (true) {
    const double d_next = (lower + upper) / 2;
    const auto outcome_now = [&] {
      return co2_outcome(counter, mCO2, d, d_next, t == solved_t ? solved_s : interval(t));
    };
    Outcome o = outcome_now();
    if (o == Outcome::kUndecided && t != solved_t && fast.known(t) == Fast::Halite::kUnknown) {
      // Every later trial lies below the upper bound: show it undersaturated
      // there if that is easy, else here.
      const double t_probe = std::max(t, upper);
      if (!fast.probe(t_probe) && t_probe != t) fast.probe(t);
      if (fast.reason() == FastFallback::kWorkLimit) return give_up(fast.reason());
      solved_t = kNaN;
      o = outcome_now();
    }
    if (o == Outcome::kUndecided && t != solved_t) {
      double na;
      int it;
      if (!fast.stage(t, na, it)) return give_up(fast.reason());
      solved_t = t;
      solved_s = sol.range(na, na);
      solved_it = it;
      o = outcome_now();
    }
    if (o == Outcome::kUndecided) return give_up(FastFallback::kCO2Undecided);
    if (o == Outcome::kAllDissolved || o == Outcome::kStop) {
      // Final composition: the halite stage at this trial's total.
      int it = solved_it;
      if (t != solved_t) {
        double na;
        if (!fast.stage(t, na, it)) return give_up(fast.reason());
        const Outcome again = co2_outcome(counter, mCO2, d, d_next, sol.range(na, na));
        if (again != o) return give_up(FastFallback::kPredictionFailed);
      }
      // The driver's own rule decides a search that ends above the CO2 added.
      if (o == Outcome::kStop && d > mCO2) return give_up(FastFallback::kAboveLoad);
      // All CO2 dissolves in the first trial; otherwise the search ends on
      // its tolerance and sets the gas amount.
      end = o == Outcome::kAllDissolved ? FastEnd{mCO2, counter, it, false}
                                        : FastEnd{d, counter, it, true};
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
  Work w;
  set_up(w, T, P, mCO2);
  w.budget = &budget;
  FastEnd end{};
  FastFallback reason = FastFallback::kNone;
  bool ok = run_fast(w, T, P, mCO2, mNaCl, end, reason);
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
  // Where H+ is scarce, the molalities the driver's solver leaves at its floor
  // for the absent calcium species weigh in its charge balance.
  if (ok && !(at(w.conc, kSlotH) >= kFastMinH)) {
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
  fill_result(w, T, P, end.dissolved, end.co2_iterations, end.halite_iterations, false, result);
  result.status = result_status(result, inputs_defined, EqbrmBalance::kNone);
  return result;
}

}  // namespace brine
