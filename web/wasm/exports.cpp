// The web calculator's WebAssembly module is the library with its C interface
// (brineph/brineph_c.h) exported: the worker (site/worker.js) calls
// brineph_speciate, brineph_empirical, brineph_status_string, brineph_version
// and the column tables on structs it lays out in the module's memory, and the
// conversions of inputs in other units and the unit guard. This
// file holds nothing of its own but the layout the worker takes, checked here
// for wasm32 so that a change of the header fails the build, not the page.
#include <cstddef>

#include "brineph/brineph_c.h"

static_assert(sizeof(void*) == 4 && sizeof(std::size_t) == 4, "the worker reads wasm32 pointers");

// worker.js, LAYOUT.column
static_assert(offsetof(brineph_column, name) == 0 && offsetof(brineph_column, unit) == 4 &&
              offsetof(brineph_column, meaning) == 8 && offsetof(brineph_column, offset) == 12);
// LAYOUT.state
static_assert(sizeof(brineph_state) == 40 && offsetof(brineph_state, T_K) == 8 &&
              offsetof(brineph_state, P_bar) == 16 && offsetof(brineph_state, mNaCl) == 24 &&
              offsetof(brineph_state, mCO2) == 32);
// LAYOUT.options: the worker passes the options before derivatives, which the
// interface takes from a caller of that size.
static_assert(offsetof(brineph_options, work_limit) + sizeof(long long) == 24 &&
              offsetof(brineph_options, derivatives) == 24 &&
              offsetof(brineph_options, extrapolate) == 4);
// LAYOUT.result; the worker takes a result as far as its last column before
// the derivatives (derivative_detail and the derivative columns follow).
template <class Result>
constexpr bool result_layout(std::size_t last_column) {
  return offsetof(Result, status) == 4 && offsetof(Result, in_range) == 8 &&
         offsetof(Result, pH) == 16 && offsetof(Result, status_detail) == 24 &&
         offsetof(Result, derivative_detail) == last_column + sizeof(double);
}
static_assert(result_layout<brineph_empirical_result>(
    offsetof(brineph_empirical_result, x3_mol_kg)));
static_assert(result_layout<brineph_speciation_result>(
    offsetof(brineph_speciation_result, newton_steps)));
