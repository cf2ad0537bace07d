// One state through one model, as the console programs compute it: with
// mCO2 = 0 the H2O-NaCl models, otherwise the H2O-NaCl-CO2 models.
#pragma once

#include "phtable/states.h"
#include "phtable/table.h"

namespace brine::phtable {

// Empirical closed-form model; in range for 373.15-973.15 K, 0 < P <= 4000 bar.
Row evaluate_empirical(const State& s);
// Speciation model; in range for 273.15-523.15 K, CPSAT(T) <= P <= 1000 bar.
Row evaluate_speciation(const State& s);

}  // namespace brine::phtable
