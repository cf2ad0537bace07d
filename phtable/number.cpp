#include "number.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sse2.h"

namespace brine::phtable {
namespace {

__extension__ using Uint128 = unsigned __int128;

// An unsigned integer of up to kLimbs 32-bit limbs, least significant first:
// the exact arithmetic behind the table of powers of ten and the rare state
// that lies within the fast product's error of a rounding tie. 10^350, the
// largest it holds, has 1163 bits.
class Big {
 public:
  explicit Big(std::uint64_t x) {
    limb_[0] = static_cast<std::uint32_t>(x);
    limb_[1] = static_cast<std::uint32_t>(x >> 32);
    size_ = limb_[1] != 0 ? 2 : limb_[0] != 0 ? 1 : 0;
  }

  void mul(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t p = std::uint64_t{limb_[i]} * f + carry;
      limb_[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void mul_pow5(int n) {
    constexpr std::uint32_t kPow5_13 = 1220703125;  // 5^13, the largest below 2^32
    for (; n >= 13; n -= 13) mul(kPow5_13);
    std::uint32_t f = 1;
    for (; n > 0; --n) f *= 5;
    mul(f);
  }

  void shift_left(int bits) {
    if (size_ == 0) return;
    const int words = bits / 32;
    const int b = bits % 32;
    limb_[size_] = 0;
    if (b != 0) {
      for (int i = size_; i > 0; --i) {
        limb_[i] = (limb_[i] << b) | (limb_[i - 1] >> (32 - b));
      }
      limb_[0] <<= b;
      if (limb_[size_] != 0) ++size_;
    }
    if (words != 0) {
      for (int i = size_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
      for (int i = 0; i < words; ++i) limb_[i] = 0;
      size_ += words;
    }
  }

  // this = floor(this / d).
  void divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t x = (rest << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(x / d);
      rest = x % d;
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  int bit_length() const {
    return size_ == 0 ? 0 : 32 * size_ - std::countl_zero(limb_[size_ - 1]);
  }

  bool bit(int i) const {
    return i >= 0 && i / 32 < size_ && ((limb_[i / 32] >> (i % 32)) & 1) != 0;
  }

  friend int compare(const Big& a, const Big& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr int kLimbs = 40;
  std::array<std::uint32_t, kLimbs + 1> limb_{};
  int size_ = 0;
};

// 10^q, from below, as a 128-bit mantissa with its top bit set: 10^q lies in
// [mantissa, mantissa + 1) * 2^exp2.
struct Power {
  Uint128 mantissa;
  int exp2;
};
// q = 16 - k for every decimal exponent k of a double (-324..308) and one
// on either side.
constexpr int kMinQ = -300;
constexpr int kMaxQ = 350;

// The 128 bits of `b` from bit `low` up (below bit 0: zeros).
Uint128 bits_from(const Big& b, int low) {
  Uint128 m = 0;
  for (int i = 127; i >= 0; --i) m = (m << 1) | (b.bit(low + i) ? 1 : 0);
  return m;
}

struct PowerTable {
  std::array<Power, kMaxQ - kMinQ + 1> power;

  // Out of line: its big integers would weigh on the frame of every call.
  [[gnu::noinline]] PowerTable() {
    Big p(1);
    for (int q = 0; q <= kMaxQ; ++q) {
      const int length = p.bit_length();
      power[static_cast<std::size_t>(q - kMinQ)] = {bits_from(p, length - 128), length - 128};
      p.mul(10);
    }
    // 10^-n = 2^-C (2^C / 10^n): the first 128 bits of floor(2^C / 10^n),
    // each quotient the one before divided by 10 (the floor of a floor's
    // quotient is the quotient's floor).
    constexpr int kC = 1152;  // 2^C / 10^300 keeps 155 bits
    Big quotient(1);
    quotient.shift_left(kC);
    for (int n = 1; n <= -kMinQ; ++n) {
      quotient.divide(10);
      const int length = quotient.bit_length();
      power[static_cast<std::size_t>(-n - kMinQ)] = {bits_from(quotient, length - 128),
                                                     length - 128 - kC};
    }
  }
};

const Power& power_of_ten(int q) {
  static const PowerTable table;
  return table.power[static_cast<std::size_t>(q - kMinQ)];
}

// Whether m * 2^e2 * 10^q, of integer part F, rounds to F + 1: above
// F + 1/2, or on it with F odd. Exact, on big integers.
bool exact_round_up(std::uint64_t m, int e2, int q, std::uint64_t F) {
  // 2 m 2^e2 10^q against 2F + 1, as m 5^q 2^(e2 + 1 + q).
  const int a = e2 + 1 + q;
  Big lhs(m);
  Big rhs(2 * F + 1);
  if (q > 0) lhs.mul_pow5(q);
  if (q < 0) rhs.mul_pow5(-q);
  if (a > 0) lhs.shift_left(a);
  if (a < 0) rhs.shift_left(-a);
  const int c = compare(lhs, rhs);
  return c > 0 || (c == 0 && (F & 1) != 0);
}

constexpr std::uint64_t kPow10_16 = 10000000000000000;
constexpr std::uint64_t kPow10_17 = 100000000000000000;
// The fraction's first 64 bits: one half, and the error they allow for.
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
constexpr std::uint64_t kSlack = 1024;

// v = m 2^e2 10^q, in [1e16, 1e18), as the 192-bit m * 10^q over 2^s, at
// most 2^64 too small (10^q's mantissa is less than one unit low): its
// integer part and the first 64 bits of its fraction, less than 2 units low.
struct Scaled {
  std::uint64_t integer;
  std::uint64_t fraction_bits;
};

inline Scaled scaled(std::uint64_t m, int e2, int q) {
  const Power& p = power_of_ten(q);
  const Uint128 low = Uint128{m} * static_cast<std::uint64_t>(p.mantissa);
  const Uint128 high = Uint128{m} * static_cast<std::uint64_t>(p.mantissa >> 64);
  const Uint128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
  const auto p1 = static_cast<std::uint64_t>(middle);
  const auto p2 = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64);
  const int w = -(e2 + p.exp2) - 128;  // 2..11: the fraction bits in p2
  return {p2 >> w, (p2 << (64 - w)) | (p1 >> w)};
}

// The 17 digits of m 2^e2 (m in [2^63, 2^64)) from the decimal exponent k
// or the one above it, to which k is set: the whole search, for the values
// the common case in write_number leaves (an 18-digit product whose
// fraction is near a whole number, or a fraction near 1/2).
[[gnu::noinline]] std::uint64_t digits_rare(std::uint64_t m, int e2, int& k) {
  std::uint64_t digits = 0;
  for (;;) {
    const int q = 16 - k;
    const auto [integer, fraction_bits] = scaled(m, e2, q);
    if (integer >= kPow10_17) {
      // 18 digits: the 17 of v / 10, rounded on the last digit and the
      // fraction, unless the fraction is that close to 0 or 1 where the last
      // digit is 5 or 4: then from 10^(q - 1).
      const std::uint64_t last = integer % 10;
      const bool near_whole = fraction_bits < kSlack || fraction_bits > ~kSlack;
      if (!(near_whole && (last == 4 || last == 5))) {
        digits = integer / 10 + (last > 5 || (last == 5 && fraction_bits >= kSlack) ? 1 : 0);
        ++k;
        break;
      }
      ++k;
      continue;
    }
    // Only a fraction within the error of 1/2 needs the exact comparison.
    bool up = fraction_bits > kHalf;
    if (fraction_bits - (kHalf - kSlack) <= 2 * kSlack) up = exact_round_up(m, e2, q, integer);
    digits = integer + (up ? 1 : 0);
    break;
  }
  return digits;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void write_pair(char* out, std::uint32_t v) {
  std::memcpy(out, kDigitPairs + 2 * v, 2);
}

#if BRINE_PHTABLE_SSE2
// The 8 decimal digits of v < 10^8 as eight 16-bit lanes, most significant
// first: abcd and efgh = v divmod 10^4 (by the reciprocal 2^45 / 10^4,
// rounded up), each then divided by 10^3, 10^2, 10 and 1 at once by
// fixed-point reciprocals (8389 / 2^23, 5243 / 2^19, 13108 / 2^17, exact
// for every quotient of a 4-digit number), and each quotient less ten times
// the one before it.
__m128i eight_digits(std::uint32_t v) {
  const __m128i abcdefgh = _mm_cvtsi32_si128(static_cast<int>(v));
  const __m128i abcd = _mm_srli_epi64(_mm_mul_epu32(abcdefgh, _mm_set1_epi32(-776530087)), 45);
  const __m128i efgh = _mm_sub_epi32(abcdefgh, _mm_mul_epu32(abcd, _mm_set1_epi32(10000)));
  // [abcd * 4, efgh * 4] in the low 16-bit lanes, then each four times.
  const __m128i both = _mm_slli_epi64(_mm_unpacklo_epi16(abcd, efgh), 2);
  const __m128i pairs = _mm_unpacklo_epi16(both, both);
  const __m128i spread = _mm_unpacklo_epi32(pairs, pairs);
  // [a, ab, abc, abcd, e, ef, efg, efgh]
  const __m128i scaled = _mm_mulhi_epu16(spread, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389,
                                                                 5243, 13108, -32768));
  const __m128i heads = _mm_mulhi_epu16(
      scaled, _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(heads, _mm_set1_epi16(10)), 16);
  return _mm_sub_epi16(heads, tens);
}

// The 16 digits of v < 10^16 at d, most significant first; returns how many
// of them end the text as zeros.
int sixteen_digits(std::uint64_t v, char* d) {
  const __m128i text = _mm_add_epi8(
      _mm_packus_epi16(eight_digits(static_cast<std::uint32_t>(v / 100000000)),
                       eight_digits(static_cast<std::uint32_t>(v % 100000000))),
      _mm_set1_epi8('0'));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), text);
  const auto zeros =
      static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))));
  return std::countl_one(zeros);
}
#else
int sixteen_digits(std::uint64_t v, char* d) {
  for (int i = 15; i >= 0; --i) {
    d[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  int zeros = 0;
  while (zeros < 16 && d[15 - zeros] == '0') ++zeros;
  return zeros;
}
#endif

char* copy(char* out, const char* from, int n) {
  std::memcpy(out, from, static_cast<std::size_t>(n));
  return out + n;
}

}  // namespace

char* write_number(char* out, double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0x7ff) {
    if (fraction != 0) return copy(out, "nan", 3);
    return (bits >> 63) != 0 ? copy(out, "-inf", 4) : copy(out, "inf", 3);
  }
  if ((bits >> 63) != 0) *out++ = '-';
  if (biased == 0 && fraction == 0) {
    *out++ = '0';
    return out;
  }
  // x = m 2^e2 with m in [2^63, 2^64).
  std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  int e2 = biased == 0 ? -1074 : biased - 1075;
  const int shift = std::countl_zero(m);
  m <<= shift;
  e2 -= shift;
  // The decimal exponent k is floor((e2 + 63) log10 2) or one more.
  int k = ((e2 + 63) * 78913) >> 18;
  std::uint64_t digits;
  {
    // The search of digits_rare, its first pass, where it decides at once.
    const auto [integer, fraction_bits] = scaled(m, e2, 16 - k);
    if (integer >= kPow10_17) {
      const std::uint64_t tenth = integer / 10;
      const std::uint64_t last = integer - 10 * tenth;
      const bool near_whole = fraction_bits < kSlack || fraction_bits > ~kSlack;
      if (near_whole && (last == 4 || last == 5)) {
        digits = digits_rare(m, e2, k);
      } else {
        digits = tenth + (last > 5 || (last == 5 && fraction_bits >= kSlack) ? 1 : 0);
        ++k;
      }
    } else if (fraction_bits - (kHalf - kSlack) <= 2 * kSlack) {
      digits = digits_rare(m, e2, k);
    } else {
      digits = integer + (fraction_bits > kHalf ? 1 : 0);
    }
  }
  if (digits == kPow10_17) {
    digits = kPow10_16;
    ++k;
  }

  // The 17 digits, then zeros: fixed-size copies of 16 or 17 bytes place
  // them, writing past the text's end into the room the caller gives.
  char d[48];
  std::memset(d + 16, '0', 32);
  d[0] = static_cast<char>('0' + digits / kPow10_16);
  const std::uint64_t rest = digits % kPow10_16;
  // The digits but the trailing zeros (the first is never 0).
  const int n = 17 - sixteen_digits(rest, d + 1);

  if (k >= 0 && k < 17) {
    std::memcpy(out, d, 17);
    if (n <= k + 1) return out + k + 1;
    out[k + 1] = '.';
    std::memcpy(out + k + 2, d + k + 1, 16);
    return out + n + 1;
  }
  if (k < 0 && k >= -4) {
    std::memcpy(out, "0.000", 5);
    std::memcpy(out + 1 - k, d, 17);
    return out + 1 - k + n;
  }
  out[0] = d[0];
  out[1] = '.';
  std::memcpy(out + 2, d + 1, 16);
  out += n > 1 ? n + 1 : 1;
  *out++ = 'e';
  *out++ = k < 0 ? '-' : '+';
  const int e = k < 0 ? -k : k;
  if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
  write_pair(out, static_cast<std::uint32_t>(e % 100));
  return out + 2;
}

}  // namespace brine::phtable
