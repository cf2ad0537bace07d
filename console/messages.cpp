/*
 * Prints one line for each condition that holds: a water record can give both of its lines, a
 * speciation status one or none, and a clean run prints nothing.
 */
#include "console/messages.h"

#include <ostream>

namespace brine {

void write_water_messages(std::ostream& out, const QuickphWater& water) {
  if (water.derivative_vanished) out << " ERR\n";
  if (water.vapour || water.vapour_like) out << " ERR , water is a vapour at this T and P\n";
}

void write_speciation_messages(std::ostream& out, SpeciationStatus status) {
  if (status == SpeciationStatus::kPressureBelowSaturation) out << " ERR , pressure is too low!\n";
  if (status == SpeciationStatus::kNotConverged) out << " ERR , the speciation did not converge\n";
}

}  // namespace brine
