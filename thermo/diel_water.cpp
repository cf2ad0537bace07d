/*
 * Forwards to D, which takes pressure in bar, unlike VM2's pascal.
 */
#include "thermo/diel_water.h"

#include "thermo/PITZER_C_water.h"

namespace brine {

double DIEL_WATER(double T, double P) {
  return D(T, P);
}

}  // namespace brine
