/*
 * Checks the path from input text to table rows. CSV text or grid specifications become lists of
 * states, the two models turn a state into a row, rows become CSV text, and a runner hands out
 * work to threads and writes the results in index order. Readers return their faults as text in an
 * error field instead of throwing, and the tests compare that wording, so a reworded message fails
 * here. Values are mostly compared with plain equality, because the conversions and models must
 * give the same bits as the library functions called directly. Each test builds its own inputs and
 * can run alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "brineph/brineph.h"
#include "phtable/evaluate.h"
#include "phtable/parallel.h"
#include "phtable/states.h"
#include "phtable/table.h"
#include "thermo/PHEQ_CO2_Cg.h"
#include "thermo/QUICKPH.h"
#include "thermo/QUICKPHC.h"
#include "thermo/speciation.h"

namespace brine::phtable {
namespace {

// Spaces around names and numbers are dropped, LF and CRLF line ends may be mixed, and the empty
// line between the two rows gives no state, so the input yields two states and not three. Without
// an mCO2 column every state gets 0.
TEST(PhtableCsv, ColumnsInAnyOrderAndMissingCO2) {
  const StateList a = read_states_csv("mNaCl, T_K ,P_bar\n1,373.15,100\r\n\n  3 ,298.15, 1e3\n");
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(a.states.size(), 2u);
  EXPECT_EQ(a.states[0].T_K, 373.15);
  EXPECT_EQ(a.states[0].P_bar, 100.0);
  EXPECT_EQ(a.states[0].mNaCl, 1.0);
  EXPECT_EQ(a.states[0].mCO2, 0.0);
  EXPECT_EQ(a.states[1].P_bar, 1000.0);

  // A negative molality and nan are numbers to the reader, which only converts text. Whether a
  // state makes sense is decided later by the models, which answer such values with the status
  // undefined.
  const StateList b = read_states_csv("mCO2,P_bar,mNaCl,T_K\n0.5,200,-1,nan\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.states[0].mCO2, 0.5);
  EXPECT_EQ(b.states[0].mNaCl, -1.0);
  EXPECT_TRUE(std::isnan(b.states[0].T_K));
}

TEST(PhtableCsv, FaultsNameLineAndColumn) {
  struct Case {
    // A std::string made from a plain literal ends at the first zero byte, so the UTF-16 case
    // holds only its two mark bytes and the letter T, and has to be recognised from those.
    std::string text;
    std::string error;
  };
  // Quoted cell text is shortened in messages: the cell of two control characters and 70 letters
  // is shown as two escapes, 58 letters and three dots, so 60 characters of the cell are kept and
  // an escape counts as one of them.
  const std::vector<Case> cases = {
      {"", "the input is empty: a header line is needed"},
      {"\n ,, \r\n", "the input is empty: a header line is needed"},
      {"T_K,P_bar\n373,100\n",
       "line 1: the header has no NaCl column: 'mNaCl' (mol/kg), 'NaCl_wt_pct' (wt%), "
       "'NaCl_g_per_kg_water' (g/kg) or 'NaCl_ppm' (mg/kg)"},
      {"T,P_bar,mNaCl\n",
       "line 1: the header has no temperature column: 'T_K' (K), 'T_C' (degC) or 'T_F' (degF); "
       "column 1 (T) looks like one: --map 'T_K=T' (K), 'T_C=T' (degC) or 'T_F=T' (degF)"},
      {"t_k,P_bar,mNaCl\n",
       "line 1, column 1 (t_k): unknown column: did you mean 'T_K'? (names are case-sensitive)"},
      {"T_K,P_bar,mNaCl,mco2\n",
       "line 1, column 4 (mco2): unknown column: did you mean 'mCO2'? (names are "
       "case-sensitive)"},
      {"T_K;P_bar;mNaCl\n",
       "line 1: the fields are separated by semicolons: phtable reads CSV separated by commas "
       "(save the sheet as CSV with commas and decimal points)"},
      {"\"T_K\";\"P_bar\";\"mNaCl\"\n373;100;1\n",
       "line 1: the fields are separated by semicolons: phtable reads CSV separated by commas "
       "(save the sheet as CSV with commas and decimal points)"},
      {"T_K\tP_bar\tmNaCl\n",
       "line 1: the fields are separated by tabs: phtable reads CSV separated by commas "
       "(save the sheet as CSV with commas and decimal points)"},
      {"T_K,T_C,P_bar,mNaCl\n",
       "line 1: the temperature is given more than once, by column 1 (T_K) and column 2 (T_C): "
       "give it once, in one unit"},
      {"T_K,P_bar,T_K,mNaCl\n",
       "line 1: the temperature is given more than once, by column 1 (T_K) and column 3 (T_K): "
       "give it once, in one unit"},
      {"T_C,P_MPa,NaCl_wt_pct,P_bar,NaCl_ppm,mNaCl\n",
       "line 1: the pressure is given more than once, by column 2 (P_MPa) and column 4 (P_bar): "
       "give it once, in one unit\n"
       "line 1: the NaCl is given more than once, by column 3 (NaCl_wt_pct), column 5 "
       "(NaCl_ppm) and column 6 (mNaCl): give it once, in one unit"},
      {"ID,T_K,P_bar,mNaCl,ID\n", "line 1, column 5 (ID): the column appears twice (also column 1)"},
      {"T_K,P_bar,mNaCl,pH\n",
       "line 1, column 4 (pH): the column would clash with the output column of that name; "
       "rename it (for example to 'pH_input')"},
      {"T_K,P_psig,mNaCl\n",
       "line 1, column 2 (P_psig): a gauge pressure is not read: give the absolute pressure, as "
       "P_psia (psig plus the local atmospheric pressure, 14.696 psi at sea level), P_bar or "
       "P_MPa"},
      {"T_K,P_bar,mNaCl\n373,100,1\n\n373,1O0,1\n",
       "line 4, column 2 (P_bar): '1O0' is not a number"},
      {"T_K,P_bar,mNaCl\n373,100\n", "line 2: 2 fields where the header has 3"},
      {"T_K,P_bar,mNaCl\n373,100,1,5\n", "line 2: 4 fields where the header has 3"},
      {"T_K,P_bar,mNaCl\n373,100,\n", "line 2, column 3 (mNaCl): the cell is empty"},
      {"T_K,P_bar,mNaCl,mCO2\n373,100,1, \n",
       "line 2, column 4 (mCO2): the cell is empty: give 0 for no CO2 (--blank-co2-zero reads "
       "every empty mCO2 cell as 0)"},
      {"T_K,P_bar,mNaCl\n373,100,sat\n",
       "line 2, column 3 (mNaCl): 'sat' is not a number (only mCO2 may be sat)"},
      {"T_K,P_bar,mNaCl\n373,+-1,1\n", "line 2, column 2 (P_bar): '+-1' is not a number"},
      {"T_C,P_bar,mNaCl\n\"99,5\",100,1\n",
       "line 2, column 1 (T_C): '99,5' is not a number (the decimal point is '.')"},
      {"ID,T_K,P_bar,mNaCl\n\"a\nb\"c,373,100,1\n",
       "line 3, column 1 (ID): text after the closing quote of a field"},
      {"ID,T_K,P_bar,mNaCl\n1,373,100,1\n\"open,373,100,1\n2,373,100,1\n",
       "line 3, column 1: the quote opened here is not closed"},
      {"ID,T_K,P_bar,mNaCl\n\x01\x7f" + std::string(70, 'x') + ",3x3,100,1\n",
       "line 2, column 2 (T_K): '3x3' is not a number"},
      {"ID,T_K,P_bar,mNaCl\n1,\"\x01\x7f" + std::string(70, 'x') + "\",100,1\n",
       "line 2, column 2 (T_K): '\\x01\\x7f" + std::string(58, 'x') + "...' is not a number"},
      {"\xff\xfeT\0_\0", "the input is UTF-16 text: save it as CSV in UTF-8"},
      {"ID,T_K,P_bar,mNaCl\n" + std::string(kMaxRowBytes, 'x') + ",1,1,1\n",
       "line 2: a row longer than 1048576 bytes, the most phtable reads"},
  };
  for (const Case& c : cases) {
    // The trace shows only the start of the input, since the case with the overlong row is more
    // than a megabyte of text.
    SCOPED_TRACE(c.text.substr(0, 80));
    const StateList r = read_states_csv(c.text);
    EXPECT_EQ(r.error, c.error);
    // A fault leaves nothing behind: the good rows read before it are dropped too, and so are the
    // carried columns. A caller can't use part of a faulty input by mistake.
    EXPECT_TRUE(r.states.empty());
    EXPECT_TRUE(r.carried_text.empty() && r.carried_header.empty());
  }
}

// A sheet as a new user brings it: names with their units in brackets, quoted,
// a well ID, a measured pH, blanks. Every fault of the file comes in one run,
// each with its line, column and name; the header's names are not guessed but
// the --map that reads them suggested, and with those maps the sheet reads.
TEST(PhtableCsv, EveryFaultOfASheetInOneRun) {
  const std::string sheet =
      "\xef\xbb\xbf\"Well ID\",\"Temperature (\xc2\xb0" "C)\",\"Pressure (bar)\",NaCl (mol/kg),"
      "Measured pH\r\n"
      "W-1,60,150,0.5,4.1\r\n"
      "\"W-2, north\",80,,1,\r\n"
      ",,,,\r\n"
      "W-3,abc,200,2,3.9\r\n";
  // No input column is accepted from this header, yet the cells are checked all the same: the
  // columns that look like the pressure and the temperature are read as such for this purpose.
  // That is how the faults of the header and those of the rows come out in one run.
  EXPECT_EQ(read_states_csv(sheet).error,
            "line 1: the header has no temperature column: 'T_K' (K), 'T_C' (degC) or 'T_F' "
            "(degF); column 2 (Temperature (\xc2\xb0" "C)) looks like one: --map 'T_C=Temperature "
            "(\xc2\xb0" "C)'\n"
            "line 1: the header has no pressure column: 'P_bar' (bar), 'P_MPa' (MPa) or 'P_psia' "
            "(psia); column 3 (Pressure (bar)) looks like one: --map 'P_bar=Pressure (bar)'\n"
            "line 1: the header has no NaCl column: 'mNaCl' (mol/kg), 'NaCl_wt_pct' (wt%), "
            "'NaCl_g_per_kg_water' (g/kg) or 'NaCl_ppm' (mg/kg); column 4 (NaCl (mol/kg)) looks "
            "like one: --map 'mNaCl=NaCl (mol/kg)'\n"
            "line 3, column 3 (Pressure (bar)): the cell is empty\n"
            "line 5, column 2 (Temperature (\xc2\xb0" "C)): 'abc' is not a number");
  CsvOptions options;
  // The last specification has spaces around its column name. They must be trimmed, or the name
  // would not match the header's.
  for (const char* spec :
       {"T_C=Temperature (\xc2\xb0" "C)", "P_bar=Pressure (bar)", "mNaCl= NaCl (mol/kg) "}) {
    ASSERT_EQ(add_map(spec, options), "");
  }
  EXPECT_EQ(read_states_csv(sheet, options).error,
            "line 3, column 3 (Pressure (bar)): the cell is empty\n"
            "line 5, column 2 (Temperature (\xc2\xb0" "C)): 'abc' is not a number");
  const StateList ok = read_states_csv(
      "\"Well ID\",\"Temperature (\xc2\xb0" "C)\",\"Pressure (bar)\",NaCl (mol/kg),Measured pH\n"
      "W-1,60,150,0.5,4.1\n\"W-2, north\",80,100,1,\n",
      options);
  ASSERT_EQ(ok.error, "");
  ASSERT_EQ(ok.states.size(), 2u);
  EXPECT_EQ(ok.states[1].T_K, brineph::T_K_from_C(80));
  EXPECT_EQ(ok.states[1].P_bar, 100);
  // Each carried field is followed by a comma, the last one too, so the carried text can stand
  // directly in front of the table's own columns. The second row's measured pH is empty and leaves
  // just its comma.
  EXPECT_EQ(ok.carried_header, "Well ID,Measured pH,");
  EXPECT_EQ(ok.carried(1), "\"W-2, north\",,");

  // The first kMaxReportedFaults faults, then their count.
  std::string many = "T_K,P_bar,mNaCl\n";
  for (int i = 0; i < 25; ++i) many += "373.15,x" + std::to_string(i) + ",1\n";
  const std::string error = read_states_csv(many).error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 20);
  EXPECT_EQ(error.substr(0, error.find('\n')), "line 2, column 2 (P_bar): 'x0' is not a number");
  EXPECT_EQ(error.substr(error.rfind('\n') + 1), "and 5 more problems");
}

// A header name with its unit, or a lone word, is suggested with the input
// names it may be; a gauge pressure and a CO2 column the header does not read
// are refused (the brine would silently hold no CO2).
TEST(PhtableCsv, NamesThatLookLikeAnInput) {
  struct Case {
    std::string header;
    std::string error;
  };
  const Case cases[] = {
      {"T [K],P_bar,mNaCl", "--map 'T_K=T [K]'"},
      {"Temp (deg F),P_bar,mNaCl", "--map 'T_F=Temp (deg F)'"},
      {"T_K,Pressure (MPa),mNaCl", "--map 'P_MPa=Pressure (MPa)'"},
      {"T_K,P (psia),mNaCl", "--map 'P_psia=P (psia)'"},
      {"T_K,P_bar,Salinity (wt%)", "--map 'NaCl_wt_pct=Salinity (wt%)'"},
      {"T_K,P_bar,NaCl (ppm)", "--map 'NaCl_ppm=NaCl (ppm)'"},
      {"T_K,P_bar,NaCl (g/kg H2O)", "--map 'NaCl_g_per_kg_water=NaCl (g/kg H2O)'"},
      {"T_K,P_bar,NaCl (mg/L)",
       "--map 'mNaCl=NaCl (mg/L)' (mol/kg), 'NaCl_wt_pct=NaCl (mg/L)' (wt%), "
       "'NaCl_g_per_kg_water=NaCl (mg/L)' (g/kg) or 'NaCl_ppm=NaCl (mg/L)' (mg/kg)"},
      {"T_K,Pressure (psig),mNaCl",
       "line 1: the header has no pressure column: 'P_bar' (bar), 'P_MPa' (MPa) or 'P_psia' "
       "(psia); column 2 (Pressure (psig)) looks like it, but a gauge pressure is not read: give "
       "the absolute pressure, as P_psia (psig plus the local atmospheric pressure, 14.696 psi at "
       "sea level), P_bar or P_MPa"},
      {"T_K,P_bar,mNaCl,CO2 (mol/kg)",
       "line 1: the header has no 'mCO2' column, so no CO2 is added; column 4 (CO2 (mol/kg)) "
       "looks like one: --map 'mCO2=CO2 (mol/kg)' (or rename the column to keep it as it is)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // The input is a header without rows. That is no fault by itself, so the message must be a
    // single line holding the expected part.
    const std::string error = read_states_csv(c.header + "\n").error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;  // one fault
  }
  // Other columns of those names are carried where the input is given.
  EXPECT_EQ(
      read_states_csv("T_K,P_bar,mNaCl,mCO2,T (degC),CO2 (ppm)\n300,1,0,0,26.85,4\n").carried(0),
      "26.85,4,");

  struct MapCase {
    const char* spec;
    const char* error;
  };
  const MapCase maps[] = {
      {"T_C", "--map 'T_C': expected NAME=COLUMN, for example --map 'T_C=Temperature (degC)'"},
      {"t_c=x", "--map 't_c=x': unknown input 't_c': did you mean 'T_C'? (names are case-sensitive)"},
      {"depth=x",
       "--map 'depth=x': unknown input 'depth' (T_K, T_C, T_F, P_bar, P_MPa, P_psia, mNaCl, "
       "NaCl_wt_pct, NaCl_g_per_kg_water, NaCl_ppm, mCO2)"},
      {"P_psig=P", "--map 'P_psig=P': a gauge pressure is not read: give the absolute pressure, "
                   "as P_psia (psig plus the local atmospheric pressure, 14.696 psi at sea level), "
                   "P_bar or P_MPa"},
      {"T_K=", "--map 'T_K=': no column name after '='"},
      {"T_F=A", "--map 'T_F=A': the temperature is mapped twice (also --map 'T_C=B')"},
      {"P_bar=B", "--map 'P_bar=B': the column 'B' is mapped twice"},
  };
  for (const MapCase& m : maps) {
    // Each specification is added to options that already map the column B to T_C. The last two
    // cases need this: T_F=A then gives the temperature a second time, and P_bar=B uses the column
    // B a second time.
    CsvOptions options;
    ASSERT_EQ(add_map("T_C=B", options), "");
    EXPECT_EQ(add_map(m.spec, options), m.error);
  }
  // A map to a column that the header lacks gives two faults: one for the map itself, and one
  // because the temperature is still missing. The lone T is then suggested with all three units,
  // since nothing in its name tells them apart.
  CsvOptions options;
  ASSERT_EQ(add_map("T_C=Temp", options), "");
  EXPECT_EQ(read_states_csv("T,P_bar,mNaCl\n", options).error,
            "line 1: --map 'T_C=Temp': the header has no column 'Temp'\n"
            "line 1: the header has no temperature column: 'T_K' (K), 'T_C' (degC) or 'T_F' "
            "(degF); column 1 (T) looks like one: --map 'T_K=T' (K), 'T_C=T' (degC) or 'T_F=T' "
            "(degF)");
  // A mapped column is the input, whatever its own name.
  ASSERT_EQ(add_map("P_psia=P_bar", options), "");
  // The options still hold the map from Temp, which this header does have. The column named P_bar
  // is now read in psia, so 14.5 is converted and not taken as bar.
  const StateList r = read_states_csv("Temp,P_bar,mNaCl\n20,14.5,1\n", options);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.states[0].P_bar, brineph::P_bar_from_psia(14.5));
}

// Each unit is converted by the library, bit for bit; mCO2 takes sat (and
// inf) for a CO2-saturated brine, and an empty mCO2 cell is 0 only when asked.
TEST(PhtableCsv, UnitsSaturationAndBlankCO2) {
  // The last line looks like a second header. Its field count is wrong, and that is its only
  // fault: the cells of such a row are not checked one by one, otherwise three more messages would
  // follow.
  const StateList r = read_states_csv(
      "T_F,P_psia,NaCl_ppm,mCO2\n140,2175.5,35000,sat\n212,14.5,0,inf\n"
      "T_C,P_MPa,NaCl_wt_pct\n");
  ASSERT_EQ(r.error, "line 4: 3 fields where the header has 4");
  // The third row is accepted although its values make no sense as a brine: 1e6 ppm is all salt,
  // with no water to refer the molality to, and gives NaN, while -inf stays a negative infinity
  // and is not taken for saturation.
  const StateList a = read_states_csv(
      "T_F,P_psia,NaCl_ppm,mCO2\n140,2175.5,35000,sat\n212,14.5,0,inf\n98.6,0,1e6,-inf\n");
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.states[0].T_K, brineph::T_K_from_F(140));
  EXPECT_EQ(a.states[0].P_bar, brineph::P_bar_from_psia(2175.5));
  EXPECT_EQ(a.states[0].mNaCl, brineph::mNaCl_from_ppm(35000));
  EXPECT_EQ(a.states[0].mCO2, brineph::kCO2Saturated);
  EXPECT_EQ(a.states[1].mCO2, brineph::kCO2Saturated);
  EXPECT_TRUE(std::isnan(a.states[2].mNaCl));  // 1e6 ppm: undefined
  EXPECT_EQ(a.states[2].mCO2, -brineph::kCO2Saturated);
  // NaCl_g resembles an input name but is not one. As the NaCl is already given by another column,
  // it is carried along, and its cell x need not be a number.
  const StateList b = read_states_csv("T_C,P_MPa,NaCl_wt_pct,NaCl_g\n60,15,3,x\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.states[0].T_K, brineph::T_K_from_C(60));
  EXPECT_EQ(b.states[0].P_bar, 150);
  EXPECT_EQ(b.states[0].mNaCl, brineph::mNaCl_from_wt_pct(3));
  // 58.443 g is one mole of NaCl, so the conversion must give exactly 1.
  const StateList c = read_states_csv("T_K,P_bar,NaCl_g_per_kg_water\n300,1,58.443\n");
  EXPECT_EQ(c.states[0].mNaCl, 1);

  // A bare empty cell and a quoted empty one count as the same blank. The option turns both into
  // 0, but only in the mCO2 column: an empty mNaCl cell remains a fault below.
  const std::string blanks = "T_K,P_bar,mNaCl,mCO2\n300,1,0,\n300,1,0,\"\"\n300,1,0,1\n";
  EXPECT_EQ(read_states_csv(blanks).error,
            "line 2, column 4 (mCO2): the cell is empty: give 0 for no CO2 (--blank-co2-zero "
            "reads every empty mCO2 cell as 0)\n"
            "line 3, column 4 (mCO2): the cell is empty: give 0 for no CO2 (--blank-co2-zero "
            "reads every empty mCO2 cell as 0)");
  CsvOptions zero;
  zero.blank_co2_zero = true;
  const StateList d = read_states_csv(blanks, zero);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.states[0].mCO2, 0);
  EXPECT_EQ(d.states[1].mCO2, 0);
  EXPECT_EQ(d.states[2].mCO2, 1);
  EXPECT_EQ(read_states_csv("T_K,P_bar,mNaCl\n300,1,\n", zero).error,
            "line 2, column 3 (mNaCl): the cell is empty");
}

// As a spreadsheet saves it: byte-order mark, quoted names and fields, CRLF,
// an ID column, temperature in Celsius, empty rows and columns at the end.
TEST(PhtableCsv, SpreadsheetFileWithCarriedColumns) {
  // The header has eight columns, of which three are inputs and five are carried. The last two
  // have no name, and being nameless twice does not count as a duplicate column. The row of commas
  // and the empty line after it give no states.
  const std::string text =
      "\xef\xbb\xbf\"Sample ID\",\"T_C\",P_bar,\"well, \"\"north\"\"\",mNaCl,depth,,\r\n"
      "S-1,100,100,\"W 4, deep\",1, 1200 ,,\r\n"
      "\"S-2\r\nbis\",25.5,1,  plain ,0,,,\r\n"
      ",,,,,,,\r\n"
      "\r\n";
  const StateList r = read_states_csv(text);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0].T_K, 373.15);  // the same bits as T_K = 373.15
  EXPECT_EQ(r.states[1].T_K, 25.5 + 273.15);
  EXPECT_EQ(r.states[0].P_bar, 100.0);
  EXPECT_EQ(r.states[1].mNaCl, 0.0);
  // Quotes are written again only where a field needs them: Sample ID loses its quotes, while the
  // name with a comma and the ID with a line end keep theirs. Outer spaces are trimmed. The five
  // carried fields of a row always give five closing commas, with the empty ones included.
  EXPECT_EQ(r.carried_header, "Sample ID,\"well, \"\"north\"\"\",depth,,,");
  EXPECT_EQ(r.carried(0), "S-1,\"W 4, deep\",1200,,,");
  EXPECT_EQ(r.carried(1), "\"S-2\r\nbis\",plain,,,,");
}

// Read in pieces split anywhere (inside the byte-order mark, a CRLF, a quoted
// field), the text gives the same states and fields as read whole.
TEST(PhtableCsv, PiecesSplitAnywhereReadAsWhole) {
  // The line end after the second row is a lone CR followed by a CRLF, which makes an empty line
  // and not a fault. The last row has no line end, so it is only complete once finish() is called.
  const std::string text =
      "\xef\xbb\xbfID,T_K,P_bar,mNaCl\r\n\"a,\"\"b\"\"\r\nc\",373.15,100,1\r\nx,298,1,0\r\r\ny,1,2,3";
  const StateList whole = read_states_csv(text);
  ASSERT_EQ(whole.error, "");
  ASSERT_EQ(whole.states.size(), 3u);
  EXPECT_EQ(whole.carried(0), "\"a,\"\"b\"\"\r\nc\",");
  EXPECT_EQ(whole.states[2].mNaCl, 3.0);
  // The middle piece is 0 to 3 bytes long. Length 0 tests an empty feed, and length 3 can hold the
  // whole byte-order mark or straddle a CRLF, so the reader has to keep its state over two joins
  // close together.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= std::min(text.size(), cut + 3); ++cut2) {
      SCOPED_TRACE(::testing::Message() << "cut at " << cut << " and " << cut2);
      CsvStateReader reader;
      ASSERT_TRUE(reader.feed(std::string_view(text).substr(0, cut)));
      ASSERT_TRUE(reader.feed(std::string_view(text).substr(cut, cut2 - cut)));
      ASSERT_TRUE(reader.feed(std::string_view(text).substr(cut2)));
      const StateList r = reader.finish();
      ASSERT_EQ(r.error, "");
      ASSERT_EQ(r.states.size(), 3u);
      EXPECT_EQ(r.carried_text, whole.carried_text);
      EXPECT_EQ(r.carried_ends, whole.carried_ends);
      EXPECT_EQ(r.states[0].T_K, 373.15);
      EXPECT_EQ(r.states[2].mNaCl, 3.0);
    }
  }
  // Line numbers count CRLF, LF and CR line ends once each, and a line end
  // inside quotes; the error stops the reading.
  CsvStateReader reader;
  EXPECT_TRUE(reader.feed("ID,T_K,P_bar,mNaCl\r\n\"1\n2\",1,1,1\r3,1,1,1\n4,"));
  EXPECT_TRUE(reader.feed("x,1,1\n5,1,1,1\n"));
  EXPECT_TRUE(reader.feed("6,1,y,1\n"));
  EXPECT_EQ(reader.finish().error,
            "line 5, column 2 (T_K): 'x' is not a number\n"
            "line 7, column 3 (P_bar): 'y' is not a number");
}

// The first specification varies slowest and the last fastest. With two salinities and four
// temperatures, the temperature index is i % 4, and the salinity changes at i = 4.
TEST(PhtableGrid, ExpandsRangesAndListsFirstVariableSlowest) {
  const StateList g = expand_grid({"mNaCl=0,1", "T=298.15:523.15:75", "P=100"});
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.states.size(), 8u);
  const std::vector<double> T = {298.15, 373.15, 448.15, 523.15};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.states[i].mNaCl, i < 4 ? 0.0 : 1.0);
    // The inner points are computed from start and step and may differ by rounding, so they are
    // compared within a few units in the last place. The end point is checked for equality below.
    EXPECT_DOUBLE_EQ(g.states[i].T_K, T[i % 4]);
    EXPECT_EQ(g.states[i].P_bar, 100.0);
    EXPECT_EQ(g.states[i].mCO2, 0.0);
  }
  EXPECT_EQ(g.states[3].T_K, 523.15);  // the end point is exact

  // Three temperatures times two CO2 loads make six states. The last one holds the last value of
  // both: 308 K and a load of 1.
  const StateList h = expand_grid({"T=300:310:4", "P=1", "mNaCl=0", "mCO2=0.5,1"});
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(h.states.size(), 6u);  // 300, 304, 308 (310 is off the grid)
  EXPECT_EQ(h.states[5].T_K, 308.0);
  EXPECT_EQ(h.states[5].mCO2, 1.0);
}

// A grid is held as its axes: the last of 2^40 states is computed directly.
TEST(PhtableGrid, LargestGridAndCelsius) {
  // Two axes of 1048576 values, 2^20 each, give exactly the permitted 2^40 states, which could not
  // be held as a list. P comes first and is slowest, so index 1048576 is the first state with P =
  // 1, and its temperature is back at the start of its axis.
  const Grid g = parse_grid({"P=0:1048575:1", "T_C=0:1048575:1", "mNaCl=0.5"});
  ASSERT_EQ(g.error, "");
  EXPECT_EQ(g.size, kMaxGridStates);
  const State last = g.state(g.size - 1);
  EXPECT_EQ(last.P_bar, 1048575.0);
  EXPECT_EQ(last.T_K, 1048575.0 + 273.15);
  EXPECT_EQ(last.mNaCl, 0.5);
  EXPECT_EQ(g.state(1048576).P_bar, 1.0);
  EXPECT_EQ(g.state(1048576).T_K, 273.15);
  // The values of a list keep the order given; they are not sorted.
  const StateList c = expand_grid({"T_C=100,25", "P=1", "mNaCl=0"});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.states[0].T_K, 373.15);
  EXPECT_EQ(c.states[1].T_K, 298.15);
}

TEST(PhtableGrid, UnitsAndSaturation) {
  // Three salinities times two CO2 loads: state 2k has salinity k without CO2, and state 2k + 1
  // has the same salinity saturated. State 4 is therefore 6 wt% without CO2.
  const StateList g = expand_grid({"T_F=212", "P_MPa=15", "NaCl_wt_pct=0:6:3", "mCO2=0,sat"});
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.states.size(), 6u);
  EXPECT_EQ(g.states[0].T_K, brineph::T_K_from_F(212));
  EXPECT_EQ(g.states[0].P_bar, 150);
  EXPECT_EQ(g.states[2].mNaCl, brineph::mNaCl_from_wt_pct(3));
  EXPECT_EQ(g.states[5].mNaCl, brineph::mNaCl_from_wt_pct(6));
  EXPECT_EQ(g.states[4].mCO2, 0);
  EXPECT_EQ(g.states[5].mCO2, brineph::kCO2Saturated);
  const StateList h = expand_grid({"T=300", "P_psia=14.5", "NaCl_g_per_kg_water=58.443",
                                   "mCO2=inf"});
  ASSERT_EQ(h.error, "");
  EXPECT_EQ(h.states[0].P_bar, brineph::P_bar_from_psia(14.5));
  EXPECT_EQ(h.states[0].mNaCl, 1);
  EXPECT_EQ(h.states[0].mCO2, brineph::kCO2Saturated);
}

// Names with different units stand for the same variable, so T_C and T_F together are a duplicate,
// reported at the later specification. The size cases sit where plain arithmetic would mislead:
// 65536 to the fourth power is 2^64, which wraps to 0 in 64 bits, and 1e300 / 1e-300 overflows a
// double. The last case is over the limit by a single value on one axis.
TEST(PhtableGrid, Faults) {
  struct Case {
    std::vector<std::string> specs;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"T=300:400:0", "P=1", "mNaCl=0"}, "--grid 'T=300:400:0': the step must be positive"},
      {{"T=300:400:-5", "P=1", "mNaCl=0"}, "--grid 'T=300:400:-5': the step must be positive"},
      {{"T=400:300:5", "P=1", "mNaCl=0"},
       "--grid 'T=400:300:5': the range is empty (start above end)"},
      {{"T=300", "P=1"}, "--grid: mNaCl is missing"},
      {{"T=300", "P=1", "mNaCl=0", "x=1"},
       "--grid 'x=1': unknown variable 'x' (use T, P, mNaCl or mCO2, or a name with its unit: "
       "T_C, T_F, P_MPa, P_psia, NaCl_wt_pct, NaCl_g_per_kg_water, NaCl_ppm)"},
      {{"T_C=300", "T_F=300", "P=1", "mNaCl=0"}, "--grid 'T_F=300': T is given twice"},
      {{"T=300", "P_MPa=1", "NaCl_ppm=10", "NaCl_wt_pct=1"},
       "--grid 'NaCl_wt_pct=1': mNaCl is given twice"},
      {{"T=300", "P=1", "mNaCl=0,sat"},
       "--grid 'mNaCl=0,sat': 'sat' is not a number (only mCO2 may be sat)"},
      {{"T=300", "P_psig=100", "mNaCl=0"},
       "--grid 'P_psig=100': a gauge pressure is not read: give the absolute pressure, as P_psia "
       "(psig plus the local atmospheric pressure, 14.696 psi at sea level), P_bar or P_MPa"},
      {{"T=300", "P=1", "mNaCl=0", "mCO2=0:sat:1"},
       "--grid 'mCO2=0:sat:1': 'sat' is not a finite number"},
      {{"T=300", "T=310", "P=1", "mNaCl=0"}, "--grid 'T=310': T is given twice"},
      {{"T300"}, "--grid 'T300': expected NAME=VALUES, for example T=298.15:523.15:25"},
      {{"T=300,abc", "P=1", "mNaCl=0"}, "--grid 'T=300,abc': 'abc' is not a number"},
      {{"T=1:2", "P=1", "mNaCl=0"}, "--grid 'T=1:2': a range is START:END:STEP"},
      {{"T_C=20", "T=300", "P=1", "mNaCl=0"}, "--grid 'T=300': T is given twice"},
      {{"T=0:1e300:1e-300", "P=1", "mNaCl=0"},
       "--grid 'T=0:1e300:1e-300': more than 1099511627776 values (2^40), the most a grid may "
       "have"},
      {{"T=0:65535:1", "P=0:65535:1", "mNaCl=0:65535:1", "mCO2=0:65535:1"},
       "--grid: 65536 x 65536 x 65536 x 65536 is more than 1099511627776 states (2^40), the most "
       "a grid may have"},
      {{"P=0:1048575:1", "T=0:1048576:1", "mNaCl=0"},
       "--grid: 1048576 x 1048577 x 1 x 1 is more than 1099511627776 states (2^40), the most a "
       "grid may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(expand_grid(c.specs).error, c.error);
  }
}

// Outputs come in index order, each as soon as every item before it is done:
// the last item waits until the first has been written, which deadlocks a
// runner that holds outputs back. At most a window of items is held.
TEST(PhtableParallel, WritesInOrderAsSoonAsThePrefixIsDone) {
  constexpr std::uint64_t kCount = 300;
  constexpr std::size_t kWindow = 5;
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::mutex mutex;
    // The mutex guards first_written, which the writing side sets and the last item waits for. The
    // string out is appended to without a lock, so the test also relies on the runner making one
    // write call at a time, in order.
    std::condition_variable first_out;
    bool first_written = false;
    bool released = false;
    // Counts the items already handed to the write function. With 20 written and a window of 5,
    // items up to 29 may be in work: five in the batch being written and five waiting behind it.
    // Item 30 would mean that too many are held.
    std::atomic<std::uint64_t> lines_written{0};
    std::atomic<bool> held_too_many{false};
    std::string out;
    std::atomic<std::uint64_t> done{0};
    run_in_order(
        kCount, threads,
        [&](std::uint64_t i, std::string& text) {
          // A batch being written holds at most another window of items.
          if (i >= lines_written.load() + 2 * kWindow) held_too_many = true;
          // The wait has a limit, so a runner that keeps back its output fails the test after a
          // minute instead of hanging it. The flag released records whether the first write came
          // in time.
          if (i == kCount - 1) {
            std::unique_lock lock(mutex);
            released = first_out.wait_for(lock, std::chrono::seconds(60),
                                          [&] { return first_written; });
          }
          // Items 3, 10, 17 and so on are slowed down, so that with several threads later items
          // tend to finish first and the runner has something to put back in order.
          if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
          text += std::to_string(i) + "\n";
        },
        [&](std::string_view text, std::span<const std::size_t>) {
          out += text;
          lines_written += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
          // The flag is set under the mutex that the waiting item holds while it tests the flag.
          // Otherwise the notification could fall between that test and the start of the wait, and
          // be missed.
          std::lock_guard lock(mutex);
          first_written = true;
          first_out.notify_all();
        },
        done, kWindow);
    std::string expected;
    for (std::uint64_t i = 0; i < kCount; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(released);
    EXPECT_FALSE(held_too_many);
    EXPECT_EQ(done.load(), kCount);
  }
}

// A stop asked for while item kStopAt is computed: no worker takes a new item,
// the items in hand are finished and the outputs done in order are written,
// whole items, each write told where its items end.
TEST(PhtableParallel, StopWritesTheItemsDoneInOrder) {
  constexpr std::uint64_t kCount = 100000;
  constexpr std::uint64_t kStopAt = 500;
  for (const std::size_t window : {std::size_t{5}, kOrderedWindow}) {
    for (const unsigned threads : {1u, 3u, 8u}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, window " << window);
      std::atomic<bool> stop{false};
      std::atomic<std::uint64_t> done{0};
      std::string out;
      bool ends_match = true;
      // This form of the runner also takes a function that says whether to stop, and it returns
      // false if the run ended before all items were done.
      const bool complete = run_in_order(
          kCount, threads,
          [&](std::uint64_t i, std::string& text) {
            if (i == kStopAt) stop = true;
            text += std::to_string(i) + "\n";
          },
          [&](std::string_view text, std::span<const std::size_t> ends) {
            // Each end is the offset just past an item. For the text of items 0 and 1, two bytes
            // each, the ends are 2 and 4. Every slice must be non-empty, finish with its line end
            // and hold no other, and the last end must be the text's length. Then no write can cut
            // an item or leave bytes unaccounted for.
            std::size_t from = 0;
            for (const std::size_t end : ends) {
              ends_match = ends_match && end > from && text[end - 1] == '\n' &&
                           text.substr(from, end - from - 1).find('\n') == std::string::npos;
              from = end;
            }
            ends_match = ends_match && from == text.size();
            out += text;
          },
          [&] { return stop.load(); }, done, window);
      EXPECT_FALSE(complete);
      EXPECT_TRUE(ends_match);
      const auto lines = static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n'));
      std::string expected;
      for (std::uint64_t i = 0; i < lines; ++i) expected += std::to_string(i) + "\n";
      EXPECT_EQ(out, expected);
      // Item 500 raises the stop while it is in hand, and it is still finished. The items before
      // it were taken earlier and are finished as well, so at least items 0 to 500 are written,
      // which is 501 lines.
      EXPECT_GT(lines, kStopAt);
      // Each worker may have taken one item more as the stop came.
      EXPECT_LE(done.load(), kStopAt + 1 + 2 * threads);
    }
  }
}

// Every result column is one of the library's, with a unit and a meaning.
TEST(PhtableTable, HelpColumnsDescribesEveryColumn) {
  const std::string help = columns_help();
  for (std::size_t k = 0; k < kResultColumnCount; ++k) {
    const std::string name(result_column_name(k));
    SCOPED_TRACE(name);
    // The entry: "  name unit meaning", or, for a name and unit too wide for
    // their fields, "  name unit" with the meaning on the lines below.
    std::size_t at = help.find("\n  " + name + " ");
    // The character after the name is part of the search. Without it, pH would also match the
    // entry of pH_activity.
    if (at == std::string::npos) at = help.find("\n  " + name + "\n");
    ASSERT_NE(at, std::string::npos);
    std::size_t end = help.find('\n', at + 1);
    // Lines indented by more than two spaces continue the entry, while exactly two spaces start
    // the next one. The loop moves the end past all continuation lines, so a meaning printed below
    // the name still counts.
    while (end + 3 < help.size() && help.compare(end, 3, "\n  ") == 0 && help[end + 3] == ' ')
      end = help.find('\n', end + 1);
    const std::string entry = help.substr(at + 1, end - at - 1);
    EXPECT_GT(entry.size(), 34u);  // a meaning after the name and unit
  }
  EXPECT_NE(help.find("\n  rho_g_cm3              g/cm3   empirical: IAPWS-95 density of pure "
                      "water"),
            std::string::npos);
}

// Seventeen significant digits are enough to tell any two doubles apart, so reading the text gives
// back the same value. The price is texts longer than what was typed, as for 0.1.
TEST(PhtableTable, NumbersReReadExactly) {
  for (const double x : {0.1, 1.0 / 3.0, 373.15, 6.0221e23, -2.5e-300, 0.0}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(std::stod(format_number(x)), x);
  }
  EXPECT_EQ(format_number(0.0), "0");
  EXPECT_EQ(format_number(0.1), "0.10000000000000001");
  EXPECT_EQ(format_number(std::nan("")), "nan");
  EXPECT_EQ(format_number(-INFINITY), "-inf");
}

TEST(PhtableTable, HeaderAndRowHaveTheSameColumns) {
  // The comma counts below would not notice a column without a name, so the names are checked on
  // their own.
  for (const std::string_view name : kColNames) EXPECT_FALSE(name.empty());
  const std::string header = csv_header();
  EXPECT_EQ(header.rfind("T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,", 0), 0u);
  // Only some fields are set. The model and status shown in the expected line come from the row's
  // defaults, and result values that are not set become empty cells, so the row has as many commas
  // as the header however few results it holds.
  Row row;
  row.state = {373.15, 100, 1, 0};
  row.pH = 6.5;
  row.in_range = true;
  row.set(Col::aw, 0.97);
  std::string line;
  append_csv_row(line, row);
  EXPECT_EQ(line.rfind("373.14999999999998,100,1,0,empirical,ok,1,6.5,,", 0), 0u);
  const auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
  EXPECT_EQ(commas(line), commas(header));
  EXPECT_NE(line.find(",0.96999999999999997,"), std::string::npos);
}

// A row gives exactly what the console programs compute for the same state,
// which they compute inside the models' ranges or not.
TEST(PhtableModels, RowsEqualTheConsoleModels) {
  // Both kinds of state are needed, since the console functions differ with and without CO2. Some
  // lie outside a model's range, such as 573.15 K, which is above the speciation model's limit of
  // 523.15 K.
  const std::vector<State> states = {
      {373.15, 100, 1, 0}, {573.15, 200, 3, 0}, {298.15, 1, 0, 0.5},
      {423.15, 300, 2, 1}, {298.15, 1, 8, 0},   {473.15, 500, 3, 2},
  };
  for (const State& s : states) {
    SCOPED_TRACE(::testing::Message() << s.T_K << " K, " << s.P_bar << " bar, " << s.mNaCl
                                      << " NaCl, " << s.mCO2 << " CO2");
    double pH = -1, mH = -1, gammaH = -1;
    double x1 = 0, x2 = 0, x3 = 0;
    if (s.mCO2 == 0) {
      QUICKPH(s.T_K, s.P_bar, s.mNaCl, pH);
    } else {
      // The console functions take the CO2 load before the salinity, while State holds the
      // salinity first. All arguments are doubles, so a swap would compile and give wrong
      // references.
      QUICKPHC(s.T_K, s.P_bar, s.mCO2, s.mNaCl, x1, x2, x3, pH);
    }
    // Without this option the comparison would not hold for the states outside a range, because
    // the console functions compute a pH there as well.
    const brineph::Options extrapolate{true};
    const Row e = evaluate_empirical(s, extrapolate);
    EXPECT_EQ(e.pH, pH);
    EXPECT_EQ(e.status, "ok");
    if (s.mCO2 != 0) {
      EXPECT_EQ(e.values[static_cast<std::size_t>(Col::x1_mol_kg)], x1);
    }

    if (s.mCO2 == 0) {
      SPECIES_10(s.T_K, s.P_bar, s.mNaCl, pH, mH, gammaH);
    } else {
      SPECIES_10(s.T_K, s.P_bar, s.mCO2, s.mNaCl, pH, mH, gammaH);
    }
    const Row r = evaluate_speciation(s, extrapolate);
    EXPECT_EQ(r.pH, pH);
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::mH_mol_kg)], mH);
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::gammaH)], gammaH);
    // The row's second pH is based on activity: it is derived from the molality and the activity
    // coefficient of H+ returned by the same call, and must match to the bit.
    EXPECT_EQ(r.values[static_cast<std::size_t>(Col::pH_activity)], -std::log10(mH * gammaH));
  }
}

// A CO2-saturated row: sat in its mCO2 column, the speciation model's gas
// amounts empty (an unlimited load has none), its water fraction given.
TEST(PhtableModels, SaturatedRow) {
  const State s{373.15, 100, 1, brineph::kCO2Saturated};
  const Row r = evaluate_speciation(s);
  EXPECT_EQ(r.status, "ok");
  EXPECT_FALSE(r.values[static_cast<std::size_t>(Col::CO2_gas_mol_kg)].has_value());
  EXPECT_FALSE(r.values[static_cast<std::size_t>(Col::CO2gas_mol_kg)].has_value());
  EXPECT_TRUE(r.values[static_cast<std::size_t>(Col::yH2O_gas)].has_value());
  std::string line;
  append_csv_row(line, r);
  EXPECT_EQ(line.rfind("373.14999999999998,100,1,sat,speciation,ok,1,", 0), 0u);
  // The empirical model has no finite load to work with here. Its result must equal that of a
  // state whose mCO2 is the dissolved CO2 found by the speciation model, so the two models are
  // tied together at saturation.
  const Row e = evaluate_empirical(s);
  EXPECT_EQ(e.status, "ok");
  EXPECT_EQ(e.pH, evaluate_empirical({373.15, 100, 1,
                                      *r.values[static_cast<std::size_t>(
                                          Col::CO2_dissolved_mol_kg)]})
                      .pH);
}

// Pure water boils at 373.15 K at about 1.01 bar, so 1.0 bar is just below saturation. The output
// is captured because the table itself goes to standard output, where a message from the model
// would land between the rows. No partial results may remain: the pH is NaN and every other value
// is empty.
TEST(PhtableModels, PressureBelowSaturationIsAStatusAndPrintsNothing) {
  ::testing::internal::CaptureStdout();
  const Row r = evaluate_speciation({373.15, 1.0, 1, 0.1});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(r.status, "pressure_below_saturation");
  EXPECT_FALSE(r.in_range);
  EXPECT_TRUE(std::isnan(r.pH));
  for (const auto& v : r.values) EXPECT_FALSE(v.has_value());
}

// Limits belong to the range. The pairs step just over them: 1000 and 1000.5 bar or 523.15 and
// 523.2 K for the speciation model, and 973.15 and 973.2 K for the empirical one. At 273.15 K only
// the speciation model is in range, and the lower pressure limit is tested at the saturation
// pressure itself.
TEST(PhtableModels, AdvertisedRanges) {
  const double psat = CPSAT(373.15);
  struct Case {
    State s;
    bool empirical, speciation;
  };
  const std::vector<Case> cases = {
      {{373.15, psat, 0, 0}, true, true},     {{373.15, 1000, 0, 0}, true, true},
      {{373.15, 1000.5, 0, 0}, true, false},  {{273.15, 10, 0, 0}, false, true},
      {{523.15, 100, 0, 0}, true, true},      {{523.2, 100, 0, 0}, true, false},
      {{973.15, 4000, 0, 0}, true, false},    {{973.2, 4000, 0, 0}, false, false},
      {{773.15, 4000.5, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.s.T_K << " K, " << c.s.P_bar << " bar");
    EXPECT_EQ(evaluate_empirical(c.s).in_range, c.empirical);
    EXPECT_EQ(evaluate_speciation(c.s).in_range, c.speciation);
  }
}

// A negative salinity, a NaN temperature and a negative CO2 load can all come through the CSV
// reader as valid numbers. Both models must turn them into a status, so that one bad row does not
// end a whole table.
TEST(PhtableModels, UndefinedInputsGetAStatus) {
  for (const State& s :
       {State{373.15, 100, -1, 0}, State{NAN, 100, 1, 0}, State{373.15, 100, 1, -0.5}}) {
    SCOPED_TRACE(::testing::Message() << s.T_K << " K, " << s.mNaCl << " NaCl");
    EXPECT_EQ(evaluate_empirical(s).status, "undefined");
    EXPECT_EQ(evaluate_speciation(s).status, "undefined");
  }
}

}  // namespace
}  // namespace brine::phtable
