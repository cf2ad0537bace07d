// What a face (phtable, the Python module, the web module) may include: the
// public API and the core-free headers the faces share.
#include "brineph/brineph.h"
#include "console/output.h"
#include "runner/runner.h"

brineph::Speciation face_public_check() {
  return brineph::speciate(brineph::State{373.15, 100.0, 1.0, 1.0}, brineph::Options{});
}
