// carbph: pH of an H2O-NaCl-CO2 solution at the temperature, pressure, CO2
// molality and NaCl molality typed at the console, from the empirical model or
// the speciation model. The dialogue and its models: console/programs.cpp.
#include "console/programs.h"

int main(int argc, char** argv) {
  return brine::run_console_program(brine::carbph_dialogue(), argc, argv);
}
