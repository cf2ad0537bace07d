// The Pitzer record as the activity tests set it up, shared by them.
#pragma once

#include "thermo/PITZER_C.h"

namespace brine {

// Empties every parameter table of this thread's Pitzer record, so that a
// test sees only the entries it fills or the set-up writes.
inline void clear_parameter_tables() {
  PZDATA.CAPAR.fill(0.0);
  PZDATA.THETA_TAB.fill(0.0);
  PZDATA.PSI_TAB.fill(0.0);
  PZDATA.LAMDA_ION.fill(0.0);
  PZDATA.LAMDA_NN.fill(0.0);
  PZDATA.ZETA_TAB.fill(0.0);
}

}  // namespace brine
