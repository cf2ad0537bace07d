// Fuzz target: the free-format reader, read after read as the dialogues read,
// with a short bound on the length of a line, and the fields of the results
// table for every value read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "console/dialogue.h"
#include "console/free_format.h"

namespace {

// Aborts, so that the fuzzer reports the input, unless `condition` holds.
void require(bool condition) {
  if (!condition) std::abort();
}

void check_fields(std::span<const double> values) {
  for (double v : values) require(brine::value_field(v).size() == brine::kFieldWidth);
}

template <typename Real>
bool check_read(const brine::ReadResult& r, std::span<Real> values) {
  const int count = static_cast<int>(values.size());
  require(r.index >= 0 && r.index <= count);
  switch (r.status) {
    case brine::ReadStatus::kOk:
      return true;
    case brine::ReadStatus::kNotANumber:
    case brine::ReadStatus::kOutOfRange:
      require(!r.token.empty() && r.index < count);
      // The echo of the token is bounded: at most four bytes a character.
      require(brine::shown_token(r.token).size() <= 4 * brine::kShownTokenChars + 3);
      return false;
    case brine::ReadStatus::kEndOfInput:
    case brine::ReadStatus::kLineTooLong:
      require(r.token.empty() && r.index < count);
      return false;
  }
  std::abort();
}

// The bound on the length of a line, small here so that inputs of the
// fuzzer's usual sizes meet it.
constexpr std::size_t kMaxLineBytes = 48;

}  // namespace

// The first byte chooses the reads: for each read in turn, two bits give the
// count of numbers (1 to 4) and one bit single or double precision.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned schedule = data[0];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  double doubles[brine::kMaxInputs] = {};
  float floats[brine::kMaxInputs] = {};
  for (unsigned read = 0;; ++read) {
    const unsigned bits = (schedule >> (read % 3 * 3)) & 7u;
    const std::size_t count = (bits & 3u) + 1;
    if (bits & 4u) {
      const std::span<float> values(floats, count);
      const brine::ReadResult r = brine::read_free_format(in, values, kMaxLineBytes);
      for (float v : values) require(brine::value_field(v).size() == brine::kFieldWidth);
      if (!check_read(r, values)) break;
    } else {
      const std::span<double> values(doubles, count);
      const brine::ReadResult r = brine::read_free_format(in, values, kMaxLineBytes);
      check_fields(values);
      if (!check_read(r, values)) break;
    }
  }
  return 0;
}
