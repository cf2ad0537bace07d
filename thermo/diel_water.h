// Static dielectric constant of water for the HKF carbonate equilibria.
#pragma once

namespace brine {

// Relative static dielectric constant of water, the same function as D.
// T in K, P in bar.
double DIEL_WATER(double T, double P);

}  // namespace brine
