// brineph: pH of hot aqueous NaCl solutions, with and without dissolved CO2.
//
// The public interface of the library: plain structs, an enum of statuses and
// free functions. It needs C++17 and nothing else. Every function may be
// called from any number of threads at once; no call prints, throws for bad
// input, or leaves state that a later call could see.
//
// Two models:
//  - empirical(): a closed-form model from equilibrium constants in T and the
//    IAPWS-95 density of pure water; advertised for 373.15-973.15 K and
//    0 < P <= 4000 bar where water is a liquid or a dense fluid (at or above
//    the critical temperature, 647.096 K, a density of at least 0.322 g/cm3).
//  - speciate(): a speciation model of twelve species (mass action, mass and
//    charge balance, Pitzer activity coefficients, halite saturation, CO2
//    solubility against a CO2 gas phase); advertised for 273.15-523.15 K and
//    from the saturation pressure of water at T up to 1000 bar.
// With mCO2 = 0 each model runs its H2O-NaCl form, otherwise its
// H2O-NaCl-CO2 form. Both rest on the water of IAPWS-95, and nothing is
// computed outside its domain, 273.15-1273.15 K and P <= 10000 bar, nor for
// steam or vapour-like water, whatever the options.
#pragma once

#include <cstddef>
#include <limits>

namespace brineph {

// One state: T in K, P in bar, the NaCl and CO2 added per kg of water
// (mol/kg H2O).
struct State {
  double T_K;
  double P_bar;
  double mNaCl;
  double mCO2 = 0.0;
};

// State::mCO2 of a CO2-saturated brine: as much CO2 as the brine dissolves at
// T and P in equilibrium with the speciation model's CO2-rich gas phase (CO2
// and water vapour).
//  - speciate() computes it as a load of kCO2SaturatingLoad, whose result it
//    is bit for bit, but for the gas amount: CO2_dissolved_mol_kg is the
//    solubility, yH2O_gas the gas phase's water fraction, and CO2_gas_mol_kg
//    and CO2gas_mol_kg are NaN (an unlimited load has no gas amount). Where
//    that load dissolves whole (far outside the advertised range only, above
//    523.15 K at 1000 bar and more), the model gives no solubility: out_of_range
//    with status_detail "no_solubility".
//  - empirical(), which has no gas phase, takes the CO2 dissolved in the
//    speciation model's ok result at the same state (the same fast mode, work
//    limit and stop hook, never extrapolated) as its mCO2; where that result
//    is not ok, out_of_range with status_detail "no_solubility".
inline constexpr double kCO2Saturated = std::numeric_limits<double>::infinity();
// The CO2 load (mol/kg H2O) a CO2-saturated state is computed with: more than
// the brine dissolves wherever the model's CO2 search finds a gas phase, the
// search keeping the dissolved CO2 within 0-8 mol/kg.
inline constexpr double kCO2SaturatingLoad = 10.0;

// A NaCl or CO2 load above this (mol/kg H2O) is computed as given, but is more
// likely a figure in another unit (ppm, g/kg) than a molality: the faces count
// such loads and say so. suspect_molality(m): m is finite and above it.
inline constexpr double kSuspectMolality = 20.0;
bool suspect_molality(double molality) noexcept;

// Inputs in the units users give them, converted into the State's. Each is
// evaluated as written, left to right, so that its bits are defined.
// NaCl (molar mass 58.443 g/mol): from w, mass percent of NaCl in the
// solution, mNaCl = 1000*w / (58.443*(100 - w)), NaN unless 0 <= w < 100; from
// g per kg of water, mNaCl = g / 58.443; from c, mg of NaCl per kg of solution
// (ppm), mNaCl = 1000*c / (58.443*(1e6 - c)), NaN unless 0 <= c < 1e6.
double mNaCl_from_wt_pct(double w) noexcept;
double mNaCl_from_g_per_kg_water(double g) noexcept;
double mNaCl_from_ppm(double c) noexcept;
// Absolute pressure: P_bar = P_MPa*10; P_bar = P_psia*0.0689475729316836.
// Gauge pressures (psig, barg) are no inputs: they need the local atmosphere.
double P_bar_from_MPa(double P_MPa) noexcept;
double P_bar_from_psia(double P_psia) noexcept;
// T_K = T_C + 273.15; T_K = (T_F - 32)*5/9 + 273.15.
double T_K_from_C(double T_C) noexcept;
double T_K_from_F(double T_F) noexcept;

// Every input name the faces take (phtable's CSV header and --grid, the
// Python package's keywords, the web page's units), with the State member it
// gives and its conversion into that member's unit (nullptr: the State's own
// unit). A face takes each of the four inputs in exactly one of its names.
enum class Input { T_K, P_bar, mNaCl, mCO2 };
struct InputName {
  const char* name;
  Input input;
  double (*convert)(double) noexcept;
  const char* unit;
  const char* meaning;
};
inline constexpr InputName kInputNames[] = {
    {"T_K", Input::T_K, nullptr, "K", "temperature"},
    {"T_C", Input::T_K, &T_K_from_C, "degC", "temperature; T_K = T_C + 273.15"},
    {"T_F", Input::T_K, &T_K_from_F, "degF", "temperature; T_K = (T_F - 32)*5/9 + 273.15"},
    {"P_bar", Input::P_bar, nullptr, "bar", "pressure (absolute)"},
    {"P_MPa", Input::P_bar, &P_bar_from_MPa, "MPa", "pressure (absolute); P_bar = P_MPa*10"},
    {"P_psia", Input::P_bar, &P_bar_from_psia, "psia",
     "pressure (absolute); P_bar = P_psia*0.0689475729316836"},
    {"mNaCl", Input::mNaCl, nullptr, "mol/kg", "NaCl added per kg of water"},
    {"NaCl_wt_pct", Input::mNaCl, &mNaCl_from_wt_pct, "wt%",
     "mass percent of NaCl in the solution; mNaCl = 1000*w/(58.443*(100 - w))"},
    {"NaCl_g_per_kg_water", Input::mNaCl, &mNaCl_from_g_per_kg_water, "g/kg",
     "g of NaCl per kg of water; mNaCl = g/58.443"},
    {"NaCl_ppm", Input::mNaCl, &mNaCl_from_ppm, "mg/kg",
     "mg of NaCl per kg of solution; mNaCl = 1000*c/(58.443*(1e6 - c))"},
    {"mCO2", Input::mCO2, nullptr, "mol/kg",
     "CO2 added per kg of water; infinity (kCO2Saturated) for a CO2-saturated brine"},
};

// What became of a state. Where several apply, the first of undefined,
// out_of_range outside the water domain, pressure_below_saturation,
// out_of_range, not_converged, iteration_cap wins.
enum class Status {
  ok,                         // a result
  out_of_range,               // outside the model's advertised range: not computed
  pressure_below_saturation,  // P below the saturation pressure of water at T (steam)
  iteration_cap,              // a finite result from a search or solve ended by its limit
  not_converged,              // the speciation ended on a point that fails a balance
  undefined,                  // T <= 0, a non-finite or negative input (but a saturated
                              // mCO2), or no finite result
};
// Only ok and iteration_cap are results, and only they carry numbers: every
// other state has pH and every result NaN, with one exception. For steam
// (pressure_below_saturation) and vapour-like water (out_of_range with
// status_detail "vapour_density") the empirical model gives the IAPWS-95
// density of water, rho_g_cm3 and density_fallback, and nothing else.
// Options::diagnose keeps the values of a not_converged state's failing
// point, which are no result either.
//
// status_detail, where not empty: for iteration_cap the searches or counters
// that ended on their limits ("halite_search+co2_search"); for not_converged
// the balance the final point fails ("carbon_balance"); for out_of_range
// "outside_water_domain" (T outside 273.15-1273.15 K or P above 10000 bar:
// never computed), "vapour_density" (at or above 647.096 K with an IAPWS-95
// density below 0.322 g/cm3: never computed; in_range is false) or
// "no_solubility" (a CO2-saturated state the models give no solubility for,
// see kCO2Saturated; in_range is false); empty where the state is only
// outside the model's advertised range.

// The status's name as phtable prints it: "ok", "out_of_range", ...
const char* to_string(Status status) noexcept;

// Solver iterations one speciation state may take unless Options says
// otherwise; see Options::work_limit.
inline constexpr long long kDefaultWorkLimit = 800'000;

struct Options {
  // Compute states outside the model's advertised range too (their in_range
  // is false), inside the water domain and where water is neither steam nor
  // vapour-like. Far outside the range a speciation state can end at
  // work_limit.
  bool extrapolate = false;
  // Speciation model only: reach the same equilibrium with far fewer solves
  // (many times faster where CO2 forms a gas phase). Against the default:
  // the dissolved NaCl and CO2 within 1e-10 relative and the pH within 2e-6
  // (5e-5 where the default's search passes a trial point that is no
  // solution); README, "Fast mode". Every fast result is checked, and a state
  // the fast path cannot settle is computed the default way. (The empirical model uses it,
  // with work_limit and stop, for the solubility of a CO2-saturated state.)
  bool fast = false;
  // Speciation model only: a not_converged state keeps the values of the
  // point that fails a balance, for diagnosis (they are no result).
  bool diagnose = false;
  // Speciation model only: the most solver iterations one state may take,
  // the activity passes and Newton steps of its equilibrium solver
  // (activity_passes + newton_steps of the result), the fast mode's own and
  // those of a state it hands on counted alike. Work is counted in
  // iterations, never in time, so that a result does not depend on the
  // machine or its load. No state of 273.15-523.15 K, from the saturation
  // pressure to 1000 bar, with up to 12 mol/kg of NaCl and 10 mol/kg of CO2
  // comes near the default; a larger load or an extrapolated state may end
  // at it, within a second. There the searches end at once and the point
  // reached is checked as a final point is, with no second run:
  // iteration_cap with status_detail "work_limit" where it passes,
  // not_converged with "work_limit" where it does not.
  long long work_limit = kDefaultWorkLimit;
  // Cancellation: where set, the speciation model calls stop(stop_context)
  // before every iteration of its solvers, on the calling thread; once it
  // returns true the state ends at once, not_converged with status_detail
  // "cancelled".
  bool (*stop)(void* context) = nullptr;
  void* stop_context = nullptr;
  // Partial derivatives of the results with respect to the inputs, for a
  // simulator's Newton iteration (README, "Derivatives"): the d<quantity>_d<input>
  // columns and derivative_detail of each model. Both models: dpH_dT_K,
  // dpH_dP_bar, dpH_dmNaCl, dpH_dmCO2; the speciation model also those of
  // pH_activity, CO2_dissolved_mol_kg and NaCl_dissolved_mol_kg. They are
  // the derivatives of the model's equations at its solution (the
  // speciation model's equilibrium with its phases held, not its search
  // tolerances), the single-precision roundings taken as the identity. Off,
  // they are NaN and derivative_detail is empty.
  bool derivatives = false;
};

// Room for a status detail such as "halite_search+co2_search+newton_steps".
inline constexpr std::size_t kDetailSize = 64;

// Every number is NaN where it was not computed or the state has no result
// (see Status); flags are 1 or 0, counts are whole numbers, both held as
// doubles for that reason.
struct Empirical {
  Status status;
  bool in_range;                     // inside 373.15-973.15 K, 0 < P <= 4000 bar, not vapour-like
  char status_detail[kDetailSize];   // "outside_water_domain" or "vapour_density" for out_of_range
  double pH;                         // -log10 of the H+ molality
  double rho_g_cm3;                  // IAPWS-95 density of pure water (g/cm3)
  double density_fallback;           // 1 where the density came from the bracketed solve
  double logKw;                      // log10 ionisation constant of water
  double logKs;                      // log10 salt constant of NaCl
  double logKa;                      // log10 acid constant
  double logK1;                      // log10 first dissociation constant of carbonic acid (CO2 form)
  double logK2;                      // log10 second dissociation constant (CO2 form)
  double cubic_D_positive;           // 1 where the charge-balance cubic has one real root (CO2 form)
  double x1_mol_kg;                  // roots of the charge-balance cubic (mol/kg); pH = -log10 x1
  double x2_mol_kg;
  double x3_mol_kg;
  // With Options::derivatives: "" where every derivative is two-sided; NaN
  // derivatives carry their reason ("no_result"; "infinite_dmNaCl" for
  // dpH_dmNaCl at mNaCl = 0, where it is infinite; "saturated_input" for
  // dpH_dmCO2 of a CO2-saturated input, whose other derivatives go through
  // the solubility's, with the speciation result's reasons).
  char derivative_detail[kDetailSize];
  double dpH_dT_K;    // 1/K
  double dpH_dP_bar;  // 1/bar
  double dpH_dmNaCl;  // kg/mol
  double dpH_dmCO2;   // kg/mol (mCO2 = 0: the one-sided derivative of the CO2 form)
};

struct Speciation {
  Status status;
  bool in_range;                    // inside 273.15-523.15 K, CPSAT(T) <= P <= 1000 bar
  char status_detail[kDetailSize];  // the limits hit ("halite_search", ...), the failing balance,
                                    // or why out_of_range ("outside_water_domain", ...)
  double pH;                        // -log10 of the H+ molality
  double pH_activity;               // -log10(mH * gammaH)
  // Final molalities (mol/kg H2O; those below 1e-12 are 0). calcite and
  // CO2gas are the amounts of the two phases per kg of water.
  double mH_mol_kg;
  double mOH_mol_kg;
  double mHCO3_mol_kg;
  double mCO3_mol_kg;
  double mCO2aq_mol_kg;
  double mCa_mol_kg;
  double mCaHCO3_mol_kg;
  double mCaCO3aq_mol_kg;
  double calcite_mol_kg;
  double CO2gas_mol_kg;
  double mNa_mol_kg;
  double mCl_mol_kg;
  // Activity coefficients (molality scale) of the aqueous species.
  double gammaH;
  double gammaOH;
  double gammaHCO3;
  double gammaCO3;
  double gammaCO2aq;
  double gammaCa;
  double gammaCaHCO3;
  double gammaCaCO3aq;
  double gammaNa;
  double gammaCl;
  double aw;                     // activity of water
  double NaCl_dissolved_mol_kg;  // NaCl in solution (the rest is halite)
  double CO2_dissolved_mol_kg;   // CO2 in solution
  double CO2_gas_mol_kg;         // CO2 in the gas phase
  double yH2O_gas;               // mole fraction of water in the gas phase; NaN without one
  double solver_calls;           // equilibrium solver calls
  double activity_passes;        // activity-coefficient passes over all solver calls
  double newton_steps;           // Newton steps over all solver calls
  // With Options::derivatives: "" where every derivative is two-sided;
  // "boundary_halite" or "boundary_gas" where the state lies within the
  // searches' relative tolerance (1e-4) of halite saturation or of the CO2
  // solubility, the derivatives then being those of the side it is on (its
  // halite or gas phase present or not); for NaN derivatives their reason:
  // "no_result", "search_cap" (a search ended on its limit, so the
  // conditions it settles do not hold), "singular", "saturated_input" (the
  // derivatives with respect to mCO2 of a CO2-saturated input).
  char derivative_detail[kDetailSize];
  double dpH_dT_K;
  double dpH_dP_bar;
  double dpH_dmNaCl;
  double dpH_dmCO2;  // mCO2 = 0: the one-sided derivative
  double dpH_activity_dT_K;
  double dpH_activity_dP_bar;
  double dpH_activity_dmNaCl;
  double dpH_activity_dmCO2;
  double dCO2_dissolved_mol_kg_dT_K;
  double dCO2_dissolved_mol_kg_dP_bar;
  double dCO2_dissolved_mol_kg_dmNaCl;
  double dCO2_dissolved_mol_kg_dmCO2;
  double dNaCl_dissolved_mol_kg_dT_K;
  double dNaCl_dissolved_mol_kg_dP_bar;
  double dNaCl_dissolved_mol_kg_dmNaCl;
  double dNaCl_dissolved_mol_kg_dmCO2;
};

Empirical empirical(const State& state, const Options& options = {});
Speciation speciate(const State& state, const Options& options = {});

// The project version, "0.3.0".
const char* version() noexcept;

// The numeric results by their column names in phtable's tables, in
// phtable's order, with their units ("" where dimensionless) and meaning:
// for writers of tables and bindings.
template <class Result>
struct Column {
  const char* name;
  double Result::*value;
  const char* unit;
  const char* meaning;
};

inline constexpr Column<Empirical> kEmpiricalColumns[] = {
    {"rho_g_cm3", &Empirical::rho_g_cm3, "g/cm3", "IAPWS-95 density of pure water at T and P"},
    {"density_fallback", &Empirical::density_fallback, "",
     "1 where the density Newton solve failed and a bracketed solve gave the density"},
    {"logKw", &Empirical::logKw, "", "log10 of the ionisation constant of water"},
    {"logKs", &Empirical::logKs, "", "log10 of the salt constant of NaCl"},
    {"logKa", &Empirical::logKa, "", "log10 of the acid constant"},
    {"logK1", &Empirical::logK1, "", "log10 of the first dissociation constant of carbonic acid"},
    {"logK2", &Empirical::logK2, "", "log10 of the second dissociation constant of carbonic acid"},
    {"cubic_D_positive", &Empirical::cubic_D_positive, "",
     "1 where the charge-balance cubic has one real root, 0 where it has three"},
    {"x1_mol_kg", &Empirical::x1_mol_kg, "mol/kg",
     "root of the charge-balance cubic taken as the H+ molality"},
    {"x2_mol_kg", &Empirical::x2_mol_kg, "mol/kg",
     "second root (or real part of the complex pair)"},
    {"x3_mol_kg", &Empirical::x3_mol_kg, "mol/kg",
     "third root (or real part of the complex pair)"},
    {"dpH_dT_K", &Empirical::dpH_dT_K, "1/K", "derivative of pH with respect to T"},
    {"dpH_dP_bar", &Empirical::dpH_dP_bar, "1/bar", "derivative of pH with respect to P"},
    {"dpH_dmNaCl", &Empirical::dpH_dmNaCl, "kg/mol", "derivative of pH with respect to mNaCl"},
    {"dpH_dmCO2", &Empirical::dpH_dmCO2, "kg/mol", "derivative of pH with respect to mCO2"},
};

inline constexpr Column<Speciation> kSpeciationColumns[] = {
    {"pH_activity", &Speciation::pH_activity, "", "-log10 of the H+ activity, mH*gammaH"},
    {"mH_mol_kg", &Speciation::mH_mol_kg, "mol/kg", "H+ molality"},
    {"mOH_mol_kg", &Speciation::mOH_mol_kg, "mol/kg", "OH- molality"},
    {"mHCO3_mol_kg", &Speciation::mHCO3_mol_kg, "mol/kg", "HCO3- molality"},
    {"mCO3_mol_kg", &Speciation::mCO3_mol_kg, "mol/kg", "CO3-- molality"},
    {"mCO2aq_mol_kg", &Speciation::mCO2aq_mol_kg, "mol/kg", "CO2(aq) molality"},
    {"mCa_mol_kg", &Speciation::mCa_mol_kg, "mol/kg", "Ca++ molality"},
    {"mCaHCO3_mol_kg", &Speciation::mCaHCO3_mol_kg, "mol/kg", "CaHCO3+ molality"},
    {"mCaCO3aq_mol_kg", &Speciation::mCaCO3aq_mol_kg, "mol/kg", "CaCO3(aq) molality"},
    {"calcite_mol_kg", &Speciation::calcite_mol_kg, "mol/kg", "calcite per kg of water"},
    {"CO2gas_mol_kg", &Speciation::CO2gas_mol_kg, "mol/kg", "CO2 gas phase per kg of water"},
    {"mNa_mol_kg", &Speciation::mNa_mol_kg, "mol/kg", "Na+ molality"},
    {"mCl_mol_kg", &Speciation::mCl_mol_kg, "mol/kg", "Cl- molality"},
    {"gammaH", &Speciation::gammaH, "", "activity coefficient of H+"},
    {"gammaOH", &Speciation::gammaOH, "", "activity coefficient of OH-"},
    {"gammaHCO3", &Speciation::gammaHCO3, "", "activity coefficient of HCO3-"},
    {"gammaCO3", &Speciation::gammaCO3, "", "activity coefficient of CO3--"},
    {"gammaCO2aq", &Speciation::gammaCO2aq, "", "activity coefficient of CO2(aq)"},
    {"gammaCa", &Speciation::gammaCa, "", "activity coefficient of Ca++"},
    {"gammaCaHCO3", &Speciation::gammaCaHCO3, "", "activity coefficient of CaHCO3+"},
    {"gammaCaCO3aq", &Speciation::gammaCaCO3aq, "", "activity coefficient of CaCO3(aq)"},
    {"gammaNa", &Speciation::gammaNa, "", "activity coefficient of Na+"},
    {"gammaCl", &Speciation::gammaCl, "", "activity coefficient of Cl-"},
    {"aw", &Speciation::aw, "", "activity of water"},
    {"NaCl_dissolved_mol_kg", &Speciation::NaCl_dissolved_mol_kg, "mol/kg",
     "NaCl in solution; the rest of the added NaCl is halite"},
    {"CO2_dissolved_mol_kg", &Speciation::CO2_dissolved_mol_kg, "mol/kg", "CO2 in solution"},
    {"CO2_gas_mol_kg", &Speciation::CO2_gas_mol_kg, "mol/kg", "CO2 in the gas phase"},
    {"yH2O_gas", &Speciation::yH2O_gas, "", "mole fraction of water in the gas phase"},
    {"solver_calls", &Speciation::solver_calls, "", "equilibrium solver calls"},
    {"activity_passes", &Speciation::activity_passes, "", "activity-coefficient passes"},
    {"newton_steps", &Speciation::newton_steps, "", "Newton steps"},
    {"dpH_dT_K", &Speciation::dpH_dT_K, "1/K", "derivative of pH with respect to T"},
    {"dpH_dP_bar", &Speciation::dpH_dP_bar, "1/bar", "derivative of pH with respect to P"},
    {"dpH_dmNaCl", &Speciation::dpH_dmNaCl, "kg/mol", "derivative of pH with respect to mNaCl"},
    {"dpH_dmCO2", &Speciation::dpH_dmCO2, "kg/mol", "derivative of pH with respect to mCO2"},
    {"dpH_activity_dT_K", &Speciation::dpH_activity_dT_K, "1/K",
     "derivative of pH_activity with respect to T"},
    {"dpH_activity_dP_bar", &Speciation::dpH_activity_dP_bar, "1/bar",
     "derivative of pH_activity with respect to P"},
    {"dpH_activity_dmNaCl", &Speciation::dpH_activity_dmNaCl, "kg/mol",
     "derivative of pH_activity with respect to mNaCl"},
    {"dpH_activity_dmCO2", &Speciation::dpH_activity_dmCO2, "kg/mol",
     "derivative of pH_activity with respect to mCO2"},
    {"dCO2_dissolved_mol_kg_dT_K", &Speciation::dCO2_dissolved_mol_kg_dT_K, "mol/(kg K)",
     "derivative of CO2_dissolved_mol_kg with respect to T"},
    {"dCO2_dissolved_mol_kg_dP_bar", &Speciation::dCO2_dissolved_mol_kg_dP_bar, "mol/(kg bar)",
     "derivative of CO2_dissolved_mol_kg with respect to P"},
    {"dCO2_dissolved_mol_kg_dmNaCl", &Speciation::dCO2_dissolved_mol_kg_dmNaCl, "",
     "derivative of CO2_dissolved_mol_kg with respect to mNaCl"},
    {"dCO2_dissolved_mol_kg_dmCO2", &Speciation::dCO2_dissolved_mol_kg_dmCO2, "",
     "derivative of CO2_dissolved_mol_kg with respect to mCO2"},
    {"dNaCl_dissolved_mol_kg_dT_K", &Speciation::dNaCl_dissolved_mol_kg_dT_K, "mol/(kg K)",
     "derivative of NaCl_dissolved_mol_kg with respect to T"},
    {"dNaCl_dissolved_mol_kg_dP_bar", &Speciation::dNaCl_dissolved_mol_kg_dP_bar, "mol/(kg bar)",
     "derivative of NaCl_dissolved_mol_kg with respect to P"},
    {"dNaCl_dissolved_mol_kg_dmNaCl", &Speciation::dNaCl_dissolved_mol_kg_dmNaCl, "",
     "derivative of NaCl_dissolved_mol_kg with respect to mNaCl"},
    {"dNaCl_dissolved_mol_kg_dmCO2", &Speciation::dNaCl_dissolved_mol_kg_dmCO2, "",
     "derivative of NaCl_dissolved_mol_kg with respect to mCO2"},
};

// The first derivative column of each table: the columns from it on are
// filled with Options::derivatives only.
inline constexpr std::size_t kEmpiricalFirstDerivative = 11;
inline constexpr std::size_t kSpeciationFirstDerivative = 31;

}  // namespace brineph
