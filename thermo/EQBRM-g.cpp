#include "thermo/EQBRM-g.h"

#include "thermo/ACTCF.h"

namespace brine {

void EQBRMA(int NSPEC, int NREAC, const int* STOICH, const double* TOTAL, const int* MBAL,
            const double* LOGK, const int* CHARGE, double* CONC, double* GAMMA, double& AW) {
  // The closure type fixes ACTCF at compile time: a direct call, no pointer.
  EQBRMA([](auto&&... a) { ACTCF(a...); }, NSPEC, NREAC, STOICH, TOTAL, MBAL, LOGK, CHARGE, CONC,
         GAMMA, AW);
}

}  // namespace brine
