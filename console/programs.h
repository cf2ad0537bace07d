// The two console programs: their dialogues with their models, and the entry
// each program's main calls. The dialogue fuzz targets run the same
// dialogues.
#pragma once

#include "console/dialogue.h"

namespace brine {

// brinph: H2O-NaCl, from T (K), P (bar) and the NaCl molality (mol/kg).
const Dialogue& brinph_dialogue();

// carbph: H2O-NaCl-CO2, from T (K), P (bar), the CO2 molality and the NaCl
// molality (mol/kg).
const Dialogue& carbph_dialogue();

// A console program run with its command line: with the one argument
// --version it prints "<program> <version>", otherwise it runs the dialogue
// on the standard streams. Returns the exit status.
int run_console_program(const Dialogue& dialogue, int argc, char** argv);

}  // namespace brine
