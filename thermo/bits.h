// The bit pattern of a double, for memo keys that must match only identical
// values. std::bit_cast would do, but not every standard library in use has
// it (the WebAssembly build's libc++ does not); a memcpy of the eight bytes is
// the same pattern everywhere.
#pragma once

#include <cstdint>
#include <cstring>

namespace brine {

inline std::uint64_t bits_of(double x) noexcept {
  static_assert(sizeof(double) == sizeof(std::uint64_t));
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace brine
