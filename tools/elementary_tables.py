#!/usr/bin/python3
"""Derives the tables and polynomial coefficients of the core's elementary
functions (thermo/elementary.cpp) and writes thermo/elementary_tables.h.

Every value is computed with mpmath at 200 bits and rounded once to the nearest
double (hex-float literals, exact). Each polynomial is a Chebyshev fit of the
function it replaces; the script checks the error of the fit with the rounded
coefficients on a dense grid and stops if it exceeds the bound the algorithm
needs. Run with /usr/bin/python3 (Debian python3-mpmath):

  /usr/bin/python3 tools/elementary_tables.py > thermo/elementary_tables.h
"""
import struct
import sys

import mpmath
from mpmath import mp, mpf

mp.prec = 200


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def to_bits(v):
    return struct.unpack("<Q", struct.pack("<d", v))[0]


def d(x):
    """The double nearest to x."""
    return float(mpf(x))


def hexd(x):
    v = float(x)
    return v.hex() if v != 0 else "0x0p+0"


def split_dd(x):
    hi = d(x)
    lo = d(mpf(x) - hi)
    return hi, lo


def round_bits(x, bits):
    """x rounded to a number of significant bits."""
    m, e = mpmath.frexp(mpf(x))
    return float(mpmath.ldexp(mpmath.nint(mpmath.ldexp(m, bits)), e - bits))


def significant_bits(v):
    m, e = mpmath.frexp(mpf(v))
    n = 0
    m = mpf(m)
    while m != mpmath.floor(m):
        m *= 2
        n += 1
    return n


def fit(g, a, b, degree, bound, name, weight=None):
    """Chebyshev fit of g on [a, b], coefficients rounded to doubles, lowest
    first; stops unless the error (absolute, or divided by weight) stays
    below bound. g is evaluated at 1200 bits, since the quotients below
    cancel near 0."""
    def f(x):
        with mp.workprec(1200):
            return +g(mpf(x))
    coeffs, _ = mpmath.chebyfit(f, [a, b], degree + 1, error=True)
    coeffs = [d(c) for c in reversed(coeffs)]
    worst = mpf(0)
    n = 4000
    for i in range(n + 1):
        x = a + (b - a) * mpf(i) / n
        p = mpf(0)
        for c in reversed(coeffs):
            p = p * x + mpf(c)
        err = abs(p - f(x))
        if weight is not None:
            err /= weight(x)
        worst = max(worst, err)
    log2err = float(mpmath.log(worst, 2)) if worst > 0 else -999
    sys.stderr.write(f"{name}: degree {degree}, error 2^{log2err:.1f} (bound 2^{float(mpmath.log(bound, 2)):.1f})\n")
    if worst > bound:
        sys.exit(f"{name}: fit error 2^{log2err:.1f} above its bound")
    return coeffs, log2err


out = []


def emit(line=""):
    out.append(line)


def array(name, rows, per_row, comment):
    emit(f"// {comment}")
    emit("// clang-format off")
    n = len(rows) // per_row
    emit(f"inline constexpr std::array<double, {len(rows)}> {name} = {{")
    for i in range(n):
        emit("    " + ", ".join(hexd(v) for v in rows[i * per_row:(i + 1) * per_row]) + ",")
    emit("};")
    emit("// clang-format on")
    emit()


def const(name, v, comment):
    emit(f"inline constexpr double {name} = {hexd(v)};  // {comment}")


ln2 = mpmath.log(2)

# --- exp: 2^(k/N) * exp(r), |r| <= ln2/(2N) ---------------------------------
EXP_N = 128
exp_rows = []
for j in range(EXP_N):
    hi, lo = split_dd(mpmath.power(2, mpf(j) / EXP_N))
    # hi = hi1 + hi2, hi1 of 26 bits: hi1 times a 27-bit number is exact.
    hi1 = from_bits(to_bits(hi) & ~((1 << 27) - 1))
    exp_rows += [hi, hi1, hi - hi1, lo]
# k = round(x N / ln2) stays below 2^18 in magnitude for every argument that
# reaches the reduction (|x| < 746), so ln2/N keeps 35 bits in its high part
# and k times it is exact.
ln2n = ln2 / EXP_N
ln2n_hi = round_bits(ln2n, 35)
ln2n_lo = d(ln2n - ln2n_hi)
# (the reduced argument's high part may exceed ln2/256 by 2^-26)
exp_rmax = ln2n / 2 + mpf(2) ** -25
exp_poly, _ = fit(lambda r: (mpmath.exp(r) - 1 - r) / r**2 if r != 0 else mpf(1) / 2,
                  -exp_rmax, exp_rmax, 4, mpf(2) ** -56, "exp (e^r-1-r)/r^2")

# --- log: z = 2^-k x in [OFF, 2 OFF), r = z invc - 1 -------------------------
# The index is the top 7 mantissa bits of x - OFF (in bits); OFF puts 1.0 in
# the middle of interval 80, whose invc is 1, so that near 1 r = x - 1 exactly.
LOG_N = 128
LOG_OFF = 0x3fe6000000000000 - (1 << 44)
log_rows = []




log_rmax = mpf(0)
log10_rows = []
for i in range(LOG_N):
    a = from_bits(LOG_OFF + (i << 45))
    b = from_bits(LOG_OFF + ((i + 1) << 45))
    if a <= 1.0 < b:
        invc = 1.0
        log_one = i
    else:
        invc = round_bits(2 / (mpf(a) + mpf(b)), 9)
    assert significant_bits(invc) <= 9
    logc = -mpmath.log(mpf(invc))
    # The high part a multiple of 2^-42, like k ln2_hi, so that their sum
    # is exact.
    hi = float(mpmath.nint(logc * 2**42) / 2**42)
    lo = d(logc - hi)
    log_rows += [invc, hi, lo]
    logc10 = logc / mpmath.log(10)
    hi10 = float(mpmath.nint(logc10 * 2**42) / 2**42)
    log10_rows += [hi10, d(logc10 - hi10)]
    log_rmax = max(log_rmax, abs(mpf(a) * invc - 1), abs(mpf(b) * invc - 1))
ln2_hi = round_bits(ln2, 42)  # times k (|k| < 1100) exact
ln2_lo = d(ln2 - ln2_hi)
log_poly, _ = fit(lambda r: (mpmath.log1p(r) - r + r**2 / 2) / r**3 if r != 0 else mpf(1) / 3,
                  -log_rmax, log_rmax, 5, mpf(2) ** -54, "log (log1p(r)-r+r^2/2)/r^3")
inv_ln10_hi, inv_ln10_lo = split_dd(1 / mpmath.log(10))
# log10: 1/ln10 with a 17-bit high part (times a 36-bit number exact), and
# log10(2) with a 42-bit one.
inv_ln10_17 = round_bits(1 / mpmath.log(10), 17)
inv_ln10_17lo = d(1 / mpmath.log(10) - inv_ln10_17)
log10_2_hi = round_bits(mpmath.log10(2), 42)
log10_2_lo = d(mpmath.log10(2) - log10_2_hi)

# --- cbrt: first guess on [1, 2) ----------------------------------------------
cbrt_poly, _ = fit(lambda t: mpmath.cbrt(t), mpf(1), mpf(2), 6, mpf(2) ** -21, "cbrt on [1,2)")
cbrt_scale = [d(mpmath.cbrt(2) ** k) for k in range(3)]

# --- atan: atan(c_j) + atan(u), c_j = j/16, |u| <= 1/32 ----------------------
ATAN_N = 16
atan_rows = []
for j in range(ATAN_N + 1):
    atan_rows += list(split_dd(mpmath.atan(mpf(j) / ATAN_N)))
atan_umax = mpf(1) / (2 * ATAN_N) * (1 + mpf(2) ** -10)
# (atan(u) - u) / u^3 as a polynomial in s = u^2
atan_poly, _ = fit(lambda s: (mpmath.atan(mpmath.sqrt(s)) - mpmath.sqrt(s)) / s ** mpf(1.5) if s != 0 else -mpf(1) / 3,
                   mpf(0), atan_umax**2, 4, mpf(2) ** -55, "atan (atan(u)-u)/u^3 in u^2")
pi_hi, pi_lo = split_dd(mpmath.pi)
pio2_hi, pio2_lo = split_dd(mpmath.pi / 2)
pio4_hi, pio4_lo = split_dd(mpmath.pi / 4)

# --- sin, cos: r = x - k pi/2, |r| <= pi/4 -----------------------------------
# pi/2 in three parts of 33 bits: k times each part is exact for |k| < 2^20.
p1 = round_bits(mpmath.pi / 2, 33)
p2 = round_bits(mpmath.pi / 2 - p1, 33)
p3 = d(mpmath.pi / 2 - p1 - p2)
two_over_pi = d(2 / mpmath.pi)
trig_smax = (mpmath.pi / 4 * (1 + mpf(2) ** -20)) ** 2
sin_poly, _ = fit(lambda s: (mpmath.sin(mpmath.sqrt(s)) - mpmath.sqrt(s)) / s ** mpf(1.5) if s != 0 else -mpf(1) / 6,
                  mpf(0), trig_smax, 7, mpf(2) ** -55, "sin (sin(r)-r)/r^3 in r^2")
cos_poly, _ = fit(lambda s: (mpmath.cos(mpmath.sqrt(s)) - 1 + s / 2) / s**2 if s != 0 else mpf(1) / 24,
                  mpf(0), trig_smax, 7, mpf(2) ** -55, "cos (cos(r)-1+r^2/2)/r^4 in r^2")

emit("// Generated by tools/elementary_tables.py (mpmath, 200 bits, each value")
emit("// rounded once to the nearest double): the tables and polynomial")
emit("// coefficients of thermo/elementary.cpp. Do not edit; run the script again.")
emit("#pragma once")
emit()
emit("#include <array>")
emit()
emit("namespace brine::elem::tables {")
emit()
emit("// exp: 2^(j/128), j = 0..127, as a high and a low double, and the high")
emit("// part split in two.")
array("kExp2j", exp_rows, 4, "{hi, hi1, hi2, lo}: hi = hi1 + hi2, hi1 of 26 bits")
emit(f"inline constexpr int kExpBits = 7;")
const("kInvLn2N", d(EXP_N / ln2), "128/ln2")
const("kLn2NHi", ln2n_hi, "ln2/128, 35 bits")
const("kLn2NLo", ln2n_lo, "ln2/128 - kLn2NHi")
emit(f"// exp(r) = 1 + r + r^2 (c0 + c1 r + ...), |r| <= ln2/256")
array("kExpPoly", exp_poly, len(exp_poly), "c0..c4")
emit("// log: x = 2^k z, z in [kLogOff, 2 kLogOff) (as bits), interval index i")
emit("// from the 7 bits below the exponent of x - kLogOff; invc has at most 9")
emit("// significant bits, {invc, -log(invc) hi, -log(invc) lo}, the high part a")
emit("// multiple of 2^-42.")
emit(f"inline constexpr unsigned long long kLogOff = 0x{LOG_OFF:016x}ULL;")
emit(f"inline constexpr int kLogBits = 7;")
emit(f"inline constexpr int kLogOne = {log_one};  // the interval around 1, invc = 1")
array("kLog", log_rows, 3, "{invc, logc hi, logc lo} triples")
const("kLn2Hi", ln2_hi, "ln2, 42 bits")
const("kLn2Lo", ln2_lo, "ln2 - kLn2Hi")
emit(f"// log1p(r) = r - r^2/2 + r^3 (c0 + c1 r + ...), |r| <= 2^{float(mpmath.log(log_rmax, 2)):.3f}")
array("kLogPoly", log_poly, len(log_poly), "c0..c5")
const("kInvLn10Hi", inv_ln10_hi, "1/ln10")
const("kInvLn10Lo", inv_ln10_lo, "1/ln10 - kInvLn10Hi")
const("kInvLn10Hi17", inv_ln10_17, "1/ln10, 17 bits")
const("kInvLn10Lo17", inv_ln10_17lo, "1/ln10 - kInvLn10Hi17")
const("kLog10_2Hi", log10_2_hi, "log10(2), 42 bits")
const("kLog10_2Lo", log10_2_lo, "log10(2) - kLog10_2Hi")
emit("// log10: -log10(invc) of each interval, the high part a multiple of 2^-42.")
array("kLog10", log10_rows, 2, "{hi, lo} pairs")
emit()
emit("// cbrt: a first guess of cbrt(t), t in [1, 2), and 2^(k/3), k = 0..2.")
array("kCbrtPoly", cbrt_poly, len(cbrt_poly), "c0..c6")
array("kCbrtScale", cbrt_scale, 3, "2^0, 2^(1/3), 2^(2/3)")
emit("// atan: atan(j/16), j = 0..16, as a high and a low double.")
array("kAtan", atan_rows, 2, "{hi, lo} pairs")
emit("// atan(u) = u + u^3 (c0 + c1 u^2 + ...), |u| <= 1/32")
array("kAtanPoly", atan_poly, len(atan_poly), "c0..c4")
const("kPiHi", pi_hi, "pi")
const("kPiLo", pi_lo, "pi - kPiHi")
const("kPio2Hi", pio2_hi, "pi/2")
const("kPio2Lo", pio2_lo, "pi/2 - kPio2Hi")
const("kPio4Hi", pio4_hi, "pi/4")
const("kPio4Lo", pio4_lo, "pi/4 - kPio4Hi")
emit()
emit("// sin, cos: pi/2 in three parts, the first two of 33 bits.")
const("kTwoOverPi", two_over_pi, "2/pi")
const("kPio2P1", p1, "pi/2, 33 bits")
const("kPio2P2", p2, "next 33 bits")
const("kPio2P3", p3, "the rest")
emit("// sin(r) = r + r^3 (c0 + c1 r^2 + ...), |r| <= pi/4")
array("kSinPoly", sin_poly, len(sin_poly), "c0..c7")
emit("// cos(r) = 1 - r^2/2 + r^4 (c0 + c1 r^2 + ...), |r| <= pi/4")
array("kCosPoly", cos_poly, len(cos_poly), "c0..c7")
emit("}  // namespace brine::elem::tables")
print("\n".join(out))
