// A face that includes a core header: it must not compile.
#include "brineph/brineph.h"
#include "thermo/speciation.h"

brine::SpeciationResult face_core_check() {
  return brine::solve_speciation(373.15, 100.0, 1.0, 1.0);
}
