// The C interface: brineph_c.h over brineph.h. It copies the caller's structs
// in and the C++ results out, and nothing else; every exception stops here.
#include "brineph/brineph_c.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "brineph/brineph.h"

namespace {

using brineph::Column;
using brineph::Empirical;
using brineph::Speciation;

static_assert(BRINEPH_OK == static_cast<int>(brineph::Status::ok));
static_assert(BRINEPH_OUT_OF_RANGE == static_cast<int>(brineph::Status::out_of_range));
static_assert(BRINEPH_PRESSURE_BELOW_SATURATION ==
              static_cast<int>(brineph::Status::pressure_below_saturation));
static_assert(BRINEPH_ITERATION_CAP == static_cast<int>(brineph::Status::iteration_cap));
static_assert(BRINEPH_NOT_CONVERGED == static_cast<int>(brineph::Status::not_converged));
static_assert(BRINEPH_UNDEFINED == static_cast<int>(brineph::Status::undefined));
static_assert(BRINEPH_DETAIL_SIZE == brineph::kDetailSize);
static_assert(BRINEPH_DEFAULT_WORK_LIMIT == brineph::kDefaultWorkLimit);
static_assert(BRINEPH_CO2_SATURATED == brineph::kCO2Saturated);
static_assert(BRINEPH_SUSPECT_MOLALITY == brineph::kSuspectMolality);

// The smallest sizes taken: those of the structs before the derivatives were
// appended (the end of that version's last member). A smaller size is no
// struct of this interface; a size between these and sizeof covers the
// members it reaches.
constexpr std::size_t kStateSize = offsetof(brineph_state, mCO2) + sizeof(double);
constexpr std::size_t kOptionsSize = offsetof(brineph_options, work_limit) + sizeof(long long);
constexpr std::size_t kEmpiricalSize =
    offsetof(brineph_empirical_result, x3_mol_kg) + sizeof(double);
constexpr std::size_t kSpeciationSize =
    offsetof(brineph_speciation_result, newton_steps) + sizeof(double);
static_assert(kStateSize == sizeof(brineph_state) &&
              kOptionsSize == offsetof(brineph_options, derivatives) &&
              kEmpiricalSize == offsetof(brineph_empirical_result, derivative_detail) &&
              kSpeciationSize == offsetof(brineph_speciation_result, derivative_detail));

// A C result's further columns: each member by phtable's name and its offset.
template <class CResult>
struct Member {
  const char* name;
  std::size_t offset;
};
#define BRINEPH_MEMBER(CResult, name) \
  Member<CResult> { #name, offsetof(CResult, name) }
#define E(name) BRINEPH_MEMBER(brineph_empirical_result, name)
#define S(name) BRINEPH_MEMBER(brineph_speciation_result, name)
constexpr Member<brineph_empirical_result> kEmpiricalMembers[] = {
    E(rho_g_cm3), E(density_fallback), E(logKw),     E(logKs),     E(logKa),     E(logK1),
    E(logK2),     E(cubic_D_positive), E(x1_mol_kg), E(x2_mol_kg), E(x3_mol_kg),
    E(dpH_dT_K),  E(dpH_dP_bar),       E(dpH_dmNaCl), E(dpH_dmCO2),
};
constexpr Member<brineph_speciation_result> kSpeciationMembers[] = {
    S(pH_activity),     S(mH_mol_kg),     S(mOH_mol_kg),
    S(mHCO3_mol_kg),    S(mCO3_mol_kg),   S(mCO2aq_mol_kg),
    S(mCa_mol_kg),      S(mCaHCO3_mol_kg), S(mCaCO3aq_mol_kg),
    S(calcite_mol_kg),  S(CO2gas_mol_kg), S(mNa_mol_kg),
    S(mCl_mol_kg),      S(gammaH),        S(gammaOH),
    S(gammaHCO3),       S(gammaCO3),      S(gammaCO2aq),
    S(gammaCa),         S(gammaCaHCO3),   S(gammaCaCO3aq),
    S(gammaNa),         S(gammaCl),       S(aw),
    S(NaCl_dissolved_mol_kg), S(CO2_dissolved_mol_kg), S(CO2_gas_mol_kg),
    S(yH2O_gas),        S(solver_calls),  S(activity_passes),
    S(newton_steps),
    S(dpH_dT_K),                      S(dpH_dP_bar),
    S(dpH_dmNaCl),                    S(dpH_dmCO2),
    S(dpH_activity_dT_K),             S(dpH_activity_dP_bar),
    S(dpH_activity_dmNaCl),           S(dpH_activity_dmCO2),
    S(dCO2_dissolved_mol_kg_dT_K),    S(dCO2_dissolved_mol_kg_dP_bar),
    S(dCO2_dissolved_mol_kg_dmNaCl),  S(dCO2_dissolved_mol_kg_dmCO2),
    S(dNaCl_dissolved_mol_kg_dT_K),   S(dNaCl_dissolved_mol_kg_dP_bar),
    S(dNaCl_dissolved_mol_kg_dmNaCl), S(dNaCl_dissolved_mol_kg_dmCO2),
};
#undef S
#undef E
#undef BRINEPH_MEMBER

// The C struct holds the C++ table's columns by name, in its order, as
// doubles one after another from the end of status_detail to the end of the
// struct, derivative_detail standing before the first derivative column: a
// column the C++ table gains, loses or moves, or a member of the C struct
// that is no column, stops the build.
template <class CResult, class Result, std::size_t N, std::size_t M>
constexpr bool agrees(const Member<CResult> (&members)[N], const Column<Result> (&columns)[M],
                      std::size_t first_derivative) {
  if (N != M) return false;
  std::size_t offset = offsetof(CResult, status_detail) + BRINEPH_DETAIL_SIZE;
  for (std::size_t i = 0; i < N; ++i) {
    if (i == first_derivative) {
      if (offset != offsetof(CResult, derivative_detail)) return false;
      offset += BRINEPH_DETAIL_SIZE;
    }
    if (std::string_view(members[i].name) != columns[i].name) return false;
    if (members[i].offset != offset) return false;
    offset += sizeof(double);
  }
  return offset == sizeof(CResult);
}
static_assert(agrees(kEmpiricalMembers, brineph::kEmpiricalColumns,
                     brineph::kEmpiricalFirstDerivative),
              "brineph_empirical_result and kEmpiricalColumns disagree");
static_assert(agrees(kSpeciationMembers, brineph::kSpeciationColumns,
                     brineph::kSpeciationFirstDerivative),
              "brineph_speciation_result and kSpeciationColumns disagree");

// The column table of a model: the C++ table's names, units and meanings with
// the C struct's offsets.
template <class CResult, class Result, std::size_t N>
constexpr std::array<brineph_column, N> column_table(const Member<CResult> (&members)[N],
                                                     const Column<Result> (&columns)[N]) {
  std::array<brineph_column, N> table{};
  for (std::size_t i = 0; i < N; ++i) {
    table[i] = {columns[i].name, columns[i].unit, columns[i].meaning, members[i].offset};
  }
  return table;
}
constexpr auto kEmpiricalTable = column_table(kEmpiricalMembers, brineph::kEmpiricalColumns);
constexpr auto kSpeciationTable = column_table(kSpeciationMembers, brineph::kSpeciationColumns);

// A caller's struct, zero where its size ends before ours; false for none.
template <class T>
bool read(const T* in, std::size_t least, T& out) {
  if (in == nullptr || in->size < least) return false;
  out = T{};
  std::memcpy(&out, in, std::min<std::size_t>(in->size, sizeof(T)));
  return true;
}

bool to_options(const brineph_options* in, brineph::Options& out) {
  if (in == nullptr) return true;  // the defaults
  brineph_options c;
  if (!read(in, kOptionsSize, c) || c.work_limit < 0) return false;
  out.extrapolate = c.extrapolate != 0;
  out.fast = c.fast != 0;
  out.diagnose = c.diagnose != 0;
  out.work_limit = c.work_limit == 0 ? brineph::kDefaultWorkLimit : c.work_limit;
  out.derivatives = c.derivatives != 0;
  return true;
}

void set_detail(char (&detail)[BRINEPH_DETAIL_SIZE], std::string_view text) {
  const std::size_t n = std::min(text.size(), sizeof detail - 1);
  std::memcpy(detail, text.data(), n);
  detail[n] = '\0';
}

// The C result of a C++ one: the leading members, then every column.
template <class CResult, class Result, std::size_t N>
CResult to_c(const Result& r, const std::array<brineph_column, N>& table,
             const Column<Result> (&columns)[N]) {
  CResult c{};
  c.size = sizeof(CResult);
  c.status = static_cast<int>(r.status);
  c.in_range = r.in_range ? 1 : 0;
  c.pH = r.pH;
  set_detail(c.status_detail, r.status_detail);
  set_detail(c.derivative_detail, r.derivative_detail);
  for (std::size_t i = 0; i < N; ++i) {
    const double value = r.*columns[i].value;
    std::memcpy(reinterpret_cast<unsigned char*>(&c) + table[i].offset, &value, sizeof value);
  }
  return c;
}

// A result for arguments that are no state or options: undefined, every
// number NaN, the reason in status_detail.
template <class Result, std::size_t N>
Result refused(const Column<Result> (&columns)[N], std::string_view why) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  Result r{};
  r.status = brineph::Status::undefined;
  r.in_range = false;
  r.pH = kNaN;
  for (const Column<Result>& c : columns) r.*c.value = kNaN;
  set_detail(r.status_detail, why);
  r.derivative_detail[0] = '\0';
  return r;
}

// One call of a model: the caller's structs read, the model run, the result
// written up to the caller's size.
template <class CResult, class Result, std::size_t N, class Model>
int compute(Model model, const std::array<brineph_column, N>& table,
            const Column<Result> (&columns)[N], std::size_t result_size,
            const brineph_state* state, const brineph_options* options, CResult* result) {
  if (result == nullptr || result->size < result_size) return BRINEPH_UNDEFINED;
  Result r{};
  try {
    brineph_state s;
    brineph::Options o;
    if (!read(state, kStateSize, s)) {
      r = refused(columns, "invalid_state");
    } else if (!to_options(options, o)) {
      r = refused(columns, "invalid_options");
    } else {
      r = model(brineph::State{s.T_K, s.P_bar, s.mNaCl, s.mCO2}, o);
    }
  } catch (...) {
    r = refused(columns, "internal_error");
  }
  const CResult c = to_c<CResult>(r, table, columns);
  const unsigned size = result->size;
  std::memcpy(result, &c, std::min<std::size_t>(size, sizeof c));
  result->size = size;
  return c.status;
}

}  // namespace

extern "C" {

int brineph_speciate(const brineph_state* state, const brineph_options* options,
                     brineph_speciation_result* result) noexcept {
  return compute(&brineph::speciate, kSpeciationTable, brineph::kSpeciationColumns,
                 kSpeciationSize, state, options, result);
}

int brineph_empirical(const brineph_state* state, const brineph_options* options,
                      brineph_empirical_result* result) noexcept {
  return compute(&brineph::empirical, kEmpiricalTable, brineph::kEmpiricalColumns, kEmpiricalSize,
                 state, options, result);
}

const char* brineph_status_string(int status) noexcept {
  return brineph::to_string(static_cast<brineph::Status>(status));
}

const char* brineph_version(void) noexcept {
  return brineph::version();
}

int brineph_suspect_molality(double molality) noexcept {
  return brineph::suspect_molality(molality) ? 1 : 0;
}

// The conversions, each brineph_NAME over brineph::NAME.
#define BRINEPH_CONVERSION(name) \
  double brineph_##name(double x) noexcept { return brineph::name(x); }
BRINEPH_CONVERSION(mNaCl_from_wt_pct)
BRINEPH_CONVERSION(mNaCl_from_g_per_kg_water)
BRINEPH_CONVERSION(mNaCl_from_ppm)
BRINEPH_CONVERSION(P_bar_from_MPa)
BRINEPH_CONVERSION(P_bar_from_psia)
BRINEPH_CONVERSION(T_K_from_C)
BRINEPH_CONVERSION(T_K_from_F)
#undef BRINEPH_CONVERSION

int brineph_column_count(int model) noexcept {
  switch (model) {
    case BRINEPH_EMPIRICAL:
      return static_cast<int>(kEmpiricalTable.size());
    case BRINEPH_SPECIATION:
      return static_cast<int>(kSpeciationTable.size());
  }
  return 0;
}

const brineph_column* brineph_column_at(int model, int i) noexcept {
  if (i < 0 || i >= brineph_column_count(model)) return nullptr;
  const std::size_t k = static_cast<std::size_t>(i);
  return model == BRINEPH_EMPIRICAL ? &kEmpiricalTable[k] : &kSpeciationTable[k];
}

}  // extern "C"
