/*
 * Forwards to EOSW and VM, and derives the density from VM's volume.
 */
#include "thermo/dens_water.h"

#include "thermo/PITZER_C_water.h"
#include "thermo/VIRIAL_EOS.h"

namespace brine {

namespace {

constexpr double kCm3PerM3 = 1000000;

}  // namespace

double EOSW2(double T, double P, double V) {
  return EOSW(T, P, V);
}

double VM2(double T, double P) {
  return VM(T, P);
}

// About 18 g/mol over 1.8e-5 m^3/mol is 1e6 g/m^3, which the last division turns into 1 g/cm^3.
double DENS_WATER(double T, double P) {
  return kMolarMassWater / VM2(T, P) / kCm3PerM3;
}

}  // namespace brine
