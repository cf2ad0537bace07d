// One state through one model of the library: with mCO2 = 0 the H2O-NaCl
// form, otherwise the H2O-NaCl-CO2 form.
#pragma once

#include "brineph/brineph.h"
#include "states.h"
#include "table.h"

namespace brine::phtable {

// Empirical closed-form model; in range for 373.15-973.15 K, 0 < P <= 4000 bar.
Row evaluate_empirical(const State& s, const brineph::Options& options = {});
// Speciation model; in range for 273.15-523.15 K, CPSAT(T) <= P <= 1000 bar.
Row evaluate_speciation(const State& s, const brineph::Options& options = {});

}  // namespace brine::phtable
