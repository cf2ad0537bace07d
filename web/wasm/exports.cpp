// The library's two models as C functions for the web calculator's worker,
// which calls them on the WebAssembly instance. A result is written to the
// caller's array of doubles: [status, in_range, pH, then the model's columns
// in the order of the public header's column table]; names, units and
// meanings of the columns come from that table too, so the page lists
// exactly what the library returns.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "brineph/brineph.h"

namespace {

enum Model { kEmpirical = 0, kSpeciation = 1 };

constexpr std::size_t kLeading = 3;  // status, in_range, pH

template <class Result, std::size_t N>
int write(const Result& r, const brineph::Column<Result> (&columns)[N], double* out) {
  out[0] = static_cast<double>(r.status);
  out[1] = r.in_range ? 1.0 : 0.0;
  out[2] = r.pH;
  for (std::size_t i = 0; i < N; ++i) out[kLeading + i] = r.*columns[i].value;
  return static_cast<int>(N);
}

// The status detail of the last computation, read by the caller right after it.
char last_detail[brineph::kDetailSize];

template <class Result>
void keep_detail(const Result& r) {
  std::memcpy(last_detail, r.status_detail, sizeof last_detail);
  last_detail[sizeof last_detail - 1] = '\0';
}

template <class Result, std::size_t N>
const char* text(const brineph::Column<Result> (&columns)[N], int i, int field) {
  if (i < 0 || static_cast<std::size_t>(i) >= N) return nullptr;
  const brineph::Column<Result>& c = columns[i];
  return field == 0 ? c.name : field == 1 ? c.unit : field == 2 ? c.meaning : nullptr;
}

}  // namespace

extern "C" {

const char* web_version() { return brineph::version(); }

const char* web_status_name(int status) {
  return brineph::to_string(static_cast<brineph::Status>(status));
}

// Number of columns of a model; its result array holds 3 more doubles.
int web_column_count(int model) {
  return model == kEmpirical ? static_cast<int>(std::size(brineph::kEmpiricalColumns))
                             : static_cast<int>(std::size(brineph::kSpeciationColumns));
}

// field: 0 name, 1 unit, 2 meaning; null for a column that does not exist.
const char* web_column_text(int model, int i, int field) {
  return model == kEmpirical ? text(brineph::kEmpiricalColumns, i, field)
                             : text(brineph::kSpeciationColumns, i, field);
}

// Computes one state; returns the number of columns written after the three
// leading values.
int web_compute(int model, double T_K, double P_bar, double mNaCl, double mCO2, int extrapolate,
                double* out) {
  const brineph::State state{T_K, P_bar, mNaCl, mCO2};
  brineph::Options options;
  options.extrapolate = extrapolate != 0;
  if (model == kEmpirical) {
    const brineph::Empirical r = brineph::empirical(state, options);
    keep_detail(r);
    return write(r, brineph::kEmpiricalColumns, out);
  }
  const brineph::Speciation r = brineph::speciate(state, options);
  keep_detail(r);
  return write(r, brineph::kSpeciationColumns, out);
}

const char* web_last_detail() { return last_detail; }

}  // extern "C"
