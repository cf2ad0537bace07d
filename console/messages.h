// The lines the console programs print about a model run that went wrong, from
// the statuses and flags the library returns (the library prints nothing).
#pragma once

#include <iosfwd>

#include "thermo/QUICKPH.h"
#include "thermo/speciation.h"

namespace brine {

// " ERR" where the density solve of the empirical models met a vanishing
// derivative; " ERR , water is a vapour at this T and P" where the water is
// steam (below Tc and the saturation pressure) or vapour-like (not below Tc
// and less dense than 0.322 g/cm3), states the models' constants are not
// fitted to (the programs still print what the model computes).
void write_water_messages(std::ostream& out, const QuickphWater& water);

// " ERR , pressure is too low!" below the saturation pressure of water;
// " ERR , the speciation did not converge" where the result fails a balance.
void write_speciation_messages(std::ostream& out, SpeciationStatus status);

}  // namespace brine
