// The public header on its own, as C++17 with the pedantic warnings: the
// build fails if it needs anything else.
#include "brineph/brineph.h"

brineph::Speciation header_cxx17_check() {
  const brineph::State s{373.15, 100.0, 1.0, 1.0};
  return brineph::speciate(s, brineph::Options{});
}
