// brinph: pH of an H2O-NaCl solution at the temperature, pressure and NaCl
// molality typed at the console, from the empirical model or the speciation
// model. The dialogue and its models: console/programs.cpp.
#include "console/programs.h"

int main(int argc, char** argv) {
  return brine::run_console_program(brine::brinph_dialogue(), argc, argv);
}
