// phtable's CSV input read in pieces on several threads gives what the
// reader gives byte after byte: the same states, carried fields and messages,
// on inputs full of the faults and quoting the reader knows, fed whole and in
// random chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "phtable/states.h"

namespace brine::phtable {
namespace {

void expect_same(const StateList& a, const StateList& b, const std::string& what) {
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(a.carried_header, b.carried_header) << what;
  EXPECT_EQ(a.carried_text, b.carried_text) << what;
  EXPECT_EQ(a.carried_ends, b.carried_ends) << what;
  ASSERT_EQ(a.states.size(), b.states.size()) << what;
  if (!a.states.empty()) {
    EXPECT_EQ(std::memcmp(a.states.data(), b.states.data(), a.states.size() * sizeof(State)), 0)
        << what;
  }
}

// A CSV input of `rows` rows, each cell drawn from what sheets hold, faults
// with a probability of about `fault` per row.
std::string random_csv(std::mt19937_64& rng, int rows, double fault, bool carried) {
  std::uniform_real_distribution<double> u(0, 1);
  const char* eol[] = {"\n", "\r\n", "\r"};
  const auto line_end = [&] { return eol[rng() % (u(rng) < 0.9 ? 1 : 3)]; };
  std::string t = u(rng) < 0.3 ? "\xef\xbb\xbf" : "";
  t += carried ? "\"Well, ID\",T_C,P_bar,NaCl_wt_pct,note,mCO2" : "T_K,P_bar,mNaCl,mCO2";
  t += line_end();
  const auto number = [&] { return std::to_string(u(rng) * 400); };
  const char* bad[] = {"abc", "", "1,5", "sat", "\"1\"x", "1e999x", "\"open\nline\"", " 7 "};
  const char* notes[] = {"plain", "\"quoted, with comma\"", "\"two\nlines\"", "\"say \"\"hi\"\"\"",
                         "", " padded ", "\"\r\n\""};
  for (int r = 0; r < rows; ++r) {
    if (u(rng) < 0.05) {  // a blank row
      t += u(rng) < 0.5 ? " , ," : "";
      t += line_end();
      continue;
    }
    std::vector<std::string> cells;
    if (carried) cells.push_back(notes[rng() % std::size(notes)]);
    for (int c = 0; c < 3; ++c) cells.push_back(number());
    if (carried) cells.push_back(notes[rng() % std::size(notes)]);
    cells.push_back(u(rng) < 0.1 ? "sat" : number());
    if (u(rng) < fault) cells[rng() % cells.size()] = bad[rng() % std::size(bad)];
    if (u(rng) < fault / 4) cells.pop_back();
    for (std::size_t c = 0; c < cells.size(); ++c) t += (c ? "," : "") + cells[c];
    t += line_end();
  }
  if (u(rng) < 0.3) t.resize(t.size() - (t.back() == '\n' && t[t.size() - 2] == '\r' ? 2 : 1));
  return t;
}

StateList read_in_chunks(const std::string& text, unsigned threads, std::size_t min_piece,
                         std::mt19937_64& rng) {
  CsvStateReader reader;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + rng() % 3000);
    if (!reader.feed(std::string_view(text).substr(at, n), threads, min_piece)) break;
    at += n;
  }
  return reader.finish();
}

TEST(PhtableParallelRead, SameAsOneByteAfterAnother) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 120; ++i) {
    const double fault = i % 3 == 0 ? 0.0 : i % 3 == 1 ? 0.01 : 0.3;
    const std::string text = random_csv(rng, 50 + static_cast<int>(rng() % 1500), fault, i % 2);
    const StateList serial = read_states_csv(text);
    const std::string what = "input " + std::to_string(i);
    for (const unsigned threads : {2u, 5u}) {
      for (const std::size_t min_piece : {std::size_t{1}, std::size_t{40}, std::size_t{700}}) {
        expect_same(serial, read_states_csv(text, {}, threads, min_piece),
                    what + ", " + std::to_string(threads) + " threads, pieces of " +
                        std::to_string(min_piece));
      }
      expect_same(serial, read_in_chunks(text, threads, 16, rng), what + " in chunks");
    }
    if (HasFailure()) break;
  }
}

// Faults that end the reading, and the end of the input, in a later piece.
TEST(PhtableParallelRead, FaultsThatEndTheReading) {
  std::string rows;
  for (int i = 0; i < 300; ++i) rows += "373.15,100,1\n";
  const std::string header = "T_K,P_bar,mNaCl\n";
  const std::string cases[] = {
      header + rows + std::string(kMaxRowBytes + 5, '1') + "\n" + rows + "x,1,1\n",
      header + rows + "1,\"never closed\n" + rows,
      header + rows + "abc,1,1\n" + rows + "1,\"never closed\n" + rows,
      header + rows + "373.15,100,1",
      header + rows + "373.15,100,1\r",
  };
  for (const std::string& text : cases) {
    const StateList serial = read_states_csv(text);
    for (const unsigned threads : {2u, 7u}) {
      expect_same(serial, read_states_csv(text, {}, threads, 64), text.substr(0, 80));
    }
  }
}

}  // namespace
}  // namespace brine::phtable
