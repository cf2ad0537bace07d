// Numbers of the table as text: 17 significant digits, correctly rounded (to
// even on a tie) from the double's exact binary value, trailing zeros
// dropped, in the form of printf's %.17g: fixed notation for decimal
// exponents -4..16, otherwise d.ddde+XX; "-0" for negative zero, nan, inf
// and -inf where not finite. Such a text re-reads as the same double.
#pragma once

#include <cstddef>

namespace brine::phtable {

// The longest text write_number writes ("-1.2345678901234567e-308").
inline constexpr std::size_t kMaxNumberChars = 24;
// The room it needs: it may write past the text's end, up to here.
inline constexpr std::size_t kNumberRoom = 40;

// Writes x at out, which has room for kNumberRoom bytes, and returns the end
// of its text.
char* write_number(char* out, double x);

}  // namespace brine::phtable
