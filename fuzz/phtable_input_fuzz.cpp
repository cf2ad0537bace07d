// Fuzz target: phtable's input, the bytes after the first read as CSV text or
// (first byte odd) as --grid specifications, one a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "phtable/states.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  brine::phtable::StateList list;
  if (data[0] & 1u) {
    std::vector<std::string> specs;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
      specs.emplace_back(text.substr(start, end - start));
    }
    specs.emplace_back(text.substr(start));
    list = brine::phtable::expand_grid(specs);
  } else {
    list = brine::phtable::read_states_csv(text);
  }
  // Each fault is reported on one line of its own, at most kMaxReportedFaults
  // of them and a count of the rest; a failed input holds no states.
  std::size_t lines = 0;
  for (std::size_t start = 0; start < list.error.size(); ++lines) {
    const std::size_t end = std::min(list.error.find('\n', start), list.error.size());
    if (end == start || list.error.find('\r', start) < end) std::abort();
    start = end + 1;
  }
  if (lines > brine::phtable::kMaxReportedFaults + 1) std::abort();
  if (!list.error.empty() && !list.states.empty()) std::abort();
  return 0;
}
