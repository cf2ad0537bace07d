// Activity-coefficient front end of the speciation model: maps the solver's
// species slots onto the Pitzer ion and neutral slots and returns plain
// activity coefficients and the activity of water.
#pragma once

#include <array>

#include "thermo/PITZER_C.h"

namespace brine {

// The temperature and pressure of the call, TP_STATE, are declared with the
// Pitzer model that reads them. The records of this module are
// constant-initialised (constinit), so every module reads them directly,
// without a TLS wrapper.

// Activity coefficients of the solver's species. CONC holds molalities
// (mol/kg H2O) by solver slot (index 0 = slot 1), MAXDIM >= 12 entries; CHARGE
// and NSPEC are part of the call and not read. Writes GAMMA slots 1-8, 11 and
// 12 (plain coefficients) and AW, the activity of water.
void ACTCF(int MAXDIM, const double* CONC, const int* CHARGE, int NSPEC, double* GAMMA, double& AW);

// Pitzer molalities (mol/kg H2O) and natural logarithms of the activity
// coefficients by ion and neutral slot, as the last ACTCF call left them;
// slots without a species stay zero.
extern constinit thread_local std::array<double, kNumIonSlots> MION;
extern constinit thread_local std::array<double, kNumNeutralSlots> MNEUT;
extern constinit thread_local std::array<double, kNumIonSlots> LNGION;
extern constinit thread_local std::array<double, kNumNeutralSlots> LNGNEUT;

}  // namespace brine
