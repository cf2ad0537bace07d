// Fuzz target: phtable's input, the bytes after the first read as CSV text or
// (first byte odd) as --grid specifications, one a line.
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
  // A fault is reported on one line.
  if (list.error.find('\n') != std::string::npos) std::abort();
  return 0;
}
