/* brineph: pH of hot aqueous NaCl solutions, with and without dissolved CO2.
 *
 * The C interface of the library, C99 (and C++): for C and Fortran programs
 * and for the tools that reach a library through C (Julia's ccall, MATLAB's
 * calllib, Excel VBA, LabVIEW). A thin layer over the C++ interface
 * brineph/brineph.h, in the same library: the same two models, the same
 * statuses in the same order, the same numbers bit for bit. brineph.h says
 * what the models compute, their ranges and what each status means. No
 * function prints, lets an exception out, allocates memory for the caller or
 * keeps anything from one call to the next; any number of threads may call at
 * once.
 *
 * Every struct the caller passes starts with its size in bytes. BRINEPH_INIT(x)
 * zeroes a struct and sets its size; then fill in the members. A zeroed
 * struct means the defaults: an options struct of zeros is the C++ library's
 * Options{}. A NULL state or result, or one whose size is smaller than this
 * version's struct, gives BRINEPH_UNDEFINED, never a crash.
 *
 * How a later version grows. Members are only ever appended at the end of a
 * struct, never removed, reordered or retyped, and the zero value of an
 * appended option keeps what the version before did (derivatives, say, as an
 * appended `int derivatives` option and appended result columns). Statuses,
 * models and columns too are only appended. So:
 *  - A program compiled against this header keeps working with a later
 *    library: it passes this version's sizes, and the library reads and
 *    writes only the members those sizes cover.
 *  - A program compiled against a later header and run with this library
 *    passes larger sizes: this library reads the members it knows, ignores
 *    the options it does not know and fills the members it knows, leaving the
 *    rest of a result as the caller set them (zero after BRINEPH_INIT). Which
 *    columns a library fills is in its column table (brineph_column_at).
 */
#ifndef BRINEPH_BRINEPH_C_H
#define BRINEPH_BRINEPH_C_H

#include <math.h>
#include <stddef.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#define BRINEPH_NOEXCEPT noexcept
#else
#define BRINEPH_NOEXCEPT
#endif

/* What became of a state: the C++ library's brineph::Status, in its order and
 * with its values. Only BRINEPH_OK and BRINEPH_ITERATION_CAP are results. */
enum brineph_status {
  BRINEPH_OK = 0,                        /* a result */
  BRINEPH_OUT_OF_RANGE = 1,              /* outside the model's advertised range: not computed */
  BRINEPH_PRESSURE_BELOW_SATURATION = 2, /* P below the saturation pressure of water (steam) */
  BRINEPH_ITERATION_CAP = 3,             /* a finite result from a search or solve ended by its limit */
  BRINEPH_NOT_CONVERGED = 4,             /* the speciation ended on a point that fails a balance */
  BRINEPH_UNDEFINED = 5                  /* a bad input or argument, or no finite result */
};

/* The two models, for the column tables. */
enum brineph_model { BRINEPH_EMPIRICAL = 0, BRINEPH_SPECIATION = 1 };

/* Room for a status detail with its terminating NUL. */
#define BRINEPH_DETAIL_SIZE 64
/* Solver iterations one speciation state may take unless the options say
 * otherwise (brineph_options.work_limit 0). */
#define BRINEPH_DEFAULT_WORK_LIMIT 800000LL

/* Zeroes the struct x (an lvalue, evaluated more than once) and sets its size. */
#define BRINEPH_INIT(x) (memset(&(x), 0, sizeof(x)), (void)((x).size = (unsigned)sizeof(x)))

/* One state: T in K, P in bar, the NaCl and CO2 added per kg of water
 * (mol/kg H2O). */
typedef struct brineph_state {
  unsigned size; /* sizeof(brineph_state), set by BRINEPH_INIT */
  double T_K;
  double P_bar;
  double mNaCl;
  double mCO2; /* or BRINEPH_CO2_SATURATED */
} brineph_state;

/* mCO2 of a CO2-saturated brine, +infinity (brineph::kCO2Saturated): as much
 * CO2 as the brine dissolves at T and P against the speciation model's gas
 * phase. The speciation result then has CO2_gas_mol_kg and CO2gas_mol_kg NaN;
 * brineph.h says how both models compute it. */
#define BRINEPH_CO2_SATURATED HUGE_VAL
/* A NaCl or CO2 load above this (mol/kg H2O) more likely is a figure in
 * another unit (ppm, g/kg); brineph_suspect_molality(m) is 1 where m is finite
 * and above it, else 0. */
#define BRINEPH_SUSPECT_MOLALITY 20.0
int brineph_suspect_molality(double molality) BRINEPH_NOEXCEPT;

/* Inputs in other units, into the state's (brineph.h, evaluated as written):
 * mNaCl from the mass percent of NaCl in the solution (NaN unless
 * 0 <= w < 100), from g of NaCl per kg of water, from mg of NaCl per kg of
 * solution (ppm; NaN unless 0 <= c < 1e6); P_bar from MPa and from psia
 * (absolute); T_K from degrees Celsius and Fahrenheit. */
double brineph_mNaCl_from_wt_pct(double w) BRINEPH_NOEXCEPT;
double brineph_mNaCl_from_g_per_kg_water(double g) BRINEPH_NOEXCEPT;
double brineph_mNaCl_from_ppm(double c) BRINEPH_NOEXCEPT;
double brineph_P_bar_from_MPa(double P_MPa) BRINEPH_NOEXCEPT;
double brineph_P_bar_from_psia(double P_psia) BRINEPH_NOEXCEPT;
double brineph_T_K_from_C(double T_C) BRINEPH_NOEXCEPT;
double brineph_T_K_from_F(double T_F) BRINEPH_NOEXCEPT;

/* The options of brineph::Options; every member's zero is its default. */
typedef struct brineph_options {
  unsigned size;   /* sizeof(brineph_options), set by BRINEPH_INIT */
  int extrapolate; /* nonzero: compute states outside the advertised range too */
  int fast;        /* speciation: nonzero for the fast mode */
  int diagnose;    /* speciation: nonzero keeps a not_converged state's failing point */
  /* Speciation: the most solver iterations one state may take; 0 means
   * BRINEPH_DEFAULT_WORK_LIMIT, a negative value gives BRINEPH_UNDEFINED
   * with status_detail "invalid_options". */
  long long work_limit;
  /* Both models: nonzero fills the derivative columns and derivative_detail
   * (brineph::Options::derivatives). Appended in 0.2.0's derivatives; a
   * caller whose size ends before it has them off. */
  int derivatives;
} brineph_options;

/* The empirical model's result: status, in_range, pH, status_detail, then
 * every further column of phtable's table for this model, by its name, in
 * its order (units and meanings in the column table), derivative_detail
 * before the derivative columns. NaN where not computed
 * or the state has no result (brineph.h, Status). */
typedef struct brineph_empirical_result {
  unsigned size; /* sizeof(brineph_empirical_result), set by BRINEPH_INIT */
  int status;    /* an enum brineph_status, also the return value */
  int in_range;  /* 1 inside the advertised range, else 0 */
  double pH;
  char status_detail[BRINEPH_DETAIL_SIZE]; /* NUL-terminated, "" where none */
  double rho_g_cm3;
  double density_fallback;
  double logKw;
  double logKs;
  double logKa;
  double logK1;
  double logK2;
  double cubic_D_positive;
  double x1_mol_kg;
  double x2_mol_kg;
  double x3_mol_kg;
  /* With the derivatives option (otherwise "" and NaN): why a derivative is
   * one-sided or NaN, NUL-terminated, then the derivative columns. */
  char derivative_detail[BRINEPH_DETAIL_SIZE];
  double dpH_dT_K;
  double dpH_dP_bar;
  double dpH_dmNaCl;
  double dpH_dmCO2;
} brineph_empirical_result;

/* The speciation model's result, laid out as the empirical one's. */
typedef struct brineph_speciation_result {
  unsigned size; /* sizeof(brineph_speciation_result), set by BRINEPH_INIT */
  int status;
  int in_range;
  double pH;
  char status_detail[BRINEPH_DETAIL_SIZE];
  double pH_activity;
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
  double aw;
  double NaCl_dissolved_mol_kg;
  double CO2_dissolved_mol_kg;
  double CO2_gas_mol_kg;
  double yH2O_gas;
  double solver_calls;
  double activity_passes;
  double newton_steps;
  char derivative_detail[BRINEPH_DETAIL_SIZE];
  double dpH_dT_K;
  double dpH_dP_bar;
  double dpH_dmNaCl;
  double dpH_dmCO2;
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
} brineph_speciation_result;

/* Computes one state. options may be NULL (the defaults); the result is
 * written whole, and its status returned. A NULL or too small state or
 * options struct gives a result of status BRINEPH_UNDEFINED with every number
 * NaN and status_detail "invalid_state" or "invalid_options"; a NULL or too
 * small result is not written, and BRINEPH_UNDEFINED returned. */
int brineph_speciate(const brineph_state* state, const brineph_options* options,
                     brineph_speciation_result* result) BRINEPH_NOEXCEPT;
int brineph_empirical(const brineph_state* state, const brineph_options* options,
                      brineph_empirical_result* result) BRINEPH_NOEXCEPT;

/* The status's name as phtable prints it ("ok", "out_of_range", ...);
 * "undefined" for a value that is no status. */
const char* brineph_status_string(int status) BRINEPH_NOEXCEPT;

/* The library's version, "0.2.0". */
const char* brineph_version(void) BRINEPH_NOEXCEPT;

/* A column of a model's result after status_detail, as phtable names it. The
 * library owns the table; a later version may append members here too. */
typedef struct brineph_column {
  const char* name;    /* phtable's column name, and the result struct's member */
  const char* unit;    /* "" where dimensionless, a flag or a count */
  const char* meaning; /* one line */
  size_t offset;       /* offsetof the member, a double, in the model's result struct */
} brineph_column;

/* The number of columns of a model (enum brineph_model), 0 for no model. */
int brineph_column_count(int model) BRINEPH_NOEXCEPT;
/* Column i of a model, 0 <= i < brineph_column_count(model), in phtable's
 * order; NULL for any other i or model. */
const brineph_column* brineph_column_at(int model, int i) BRINEPH_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* BRINEPH_BRINEPH_C_H */
