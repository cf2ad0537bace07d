/*
 * Turns the outcome of a model run into console lines; a clear flag, or a status other than the
 * two tested, prints nothing.
 */
#include "console/messages.h"

#include <ostream>

namespace brine {

void write_density_messages(std::ostream& out, const QuickphWater& water) {
  if (water.derivative_vanished) out << " ERR\n";
}

void write_speciation_messages(std::ostream& out, SpeciationStatus status) {
  if (status == SpeciationStatus::kPressureBelowSaturation) out << " ERR , pressure is too low!\n";
  if (status == SpeciationStatus::kNotConverged) out << " ERR , the speciation did not converge\n";
}

}  // namespace brine
