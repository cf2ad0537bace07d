// Input states of the batch program: read from CSV text or expanded from a
// grid given on the command line. Everything is checked before any state is
// calculated; the first fault found is reported with its line and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brine::phtable {

// One state to calculate: T in K, P in bar, molalities in mol/kg H2O.
struct State {
  double T_K = 0;
  double P_bar = 0;
  double mNaCl = 0;
  double mCO2 = 0;
};

// Outcome of reading or expanding states: the states, or one message that
// names where the input is wrong ("line 4, column 2 (P_bar): 'abc' is not a
// number"). error is empty on success.
struct StateList {
  std::vector<State> states;
  std::string error;
};

// Reads CSV text: a header naming the columns T_K, P_bar, mNaCl and,
// optionally, mCO2 (missing means 0), in any order, then one state a line.
// Fields may be padded with blanks; blank lines are skipped; CRLF line ends
// are accepted. Numbers are decimal, with optional exponent, or nan/inf.
StateList read_states_csv(std::string_view text);

// Expands grid specifications such as "T=298.15:523.15:25", "P=100,300",
// "mNaCl=0,1,3" or "mCO2=1". T, P and mNaCl are required, mCO2 defaults to 0.
// A range a:b:step needs step > 0 and a <= b and includes b when it falls on
// the grid (within a millionth of a step). The first variable given varies
// slowest in the output order.
StateList expand_grid(const std::vector<std::string>& specs);

}  // namespace brine::phtable
