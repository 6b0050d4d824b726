// Integer: the signed 64-bit integers of the logic library.
//
// Every arithmetic operation wraps modulo 2^64 like two's complement; the
// wrapping is done on uint64_t so that no operation has undefined behaviour
// (INT64_MIN / -1 wraps to INT64_MIN, INT64_MIN mod -1 is 0, the negation of
// INT64_MIN is INT64_MIN). A zero divisor raises platform::Division_by_zero.
// `gcd` and `lcm` keep the signs that Euclid on the truncating remainder
// gives (gcd 4 (-6) = -2), so they are written here rather than taken from
// <numeric>.
//
// The arbitrary-precision boundary (`of_big_int`, `to_big_int`, the
// conversions of `Rational`, `Real` and `Minf` from and to big numbers) uses
// GMP's mpz_class and lives in logic/integer_big.cpp.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {
class Formatter;
}

namespace Integer {

using t = std::int64_t;

// The arbitrary-precision integers of the platform, and the pair and triple
// forms in which the number domains hand exact values out.
using big_int = mpz_class;
using big_rat = std::pair<big_int, big_int>;  // (numerator, denominator)
struct big_real {                             // a + b*sqrt(d)
  big_rat a;
  big_rat b;
  int d;
};

inline constexpr t one = 1;
inline constexpr t two = 2;
inline constexpr t zero = 0;

bool is_zero(t x);
bool is_one(t x);

t of_int(int n);
// Through a double: exact only up to 2^53, truncated toward zero.
t of_big_int(const big_int& n);
t of_64_int(t n);
std::string to_string(t n);
// Integers have no real or rational form: fail with "to_real" / "to_rat".
[[noreturn]] big_real to_real(t n);
[[noreturn]] big_rat to_rat(t n);
// Made by parsing `to_string` n.
big_int to_big_int(t n);
// Fails with "of_real".
[[noreturn]] t of_real(std::pair<int, int> a, std::pair<int, int> b, int d = 2);
// The platform's integer text: an optional sign ('-' or '+'), an optional
// base prefix (0x, 0o, 0b, or 0u for an unsigned decimal), at least one digit,
// then digits and '_'. A signed decimal magnitude may reach 2^63, which wraps
// ("9223372036854775808" is INT64_MIN); a prefixed one is a 64-bit pattern up
// to 2^64 - 1. Anything else fails with "int_of_string".
t of_int_string(const std::string& s);
t of_string(const std::string& s);

t add(t a, t b);
t sub(t a, t b);
t mul(t a, t b);
// Quotient truncated toward zero; Division_by_zero for b = 0.
t div(t a, t b);
bool eq(t a, t b);
bool gt(t a, t b);
bool ge(t a, t b);
t min(t a, t b);
t max(t a, t b);
// Euclid on the truncating remainder, sign not normalised.
t gcd(t a, t b);
// (a*b) / gcd a b, 0 when either is 0, sign not normalised.
t lcm(t a, t b);
t minus(t a);
// Remainder of the truncating division (sign of a); Division_by_zero for b = 0.
t mod(t a, t b);
t succ(t a);
// ceil(ln(n + 1) / ln 2) in double precision (not an exact bit length).
t bits(t n);
// 1, 0, -1; this is also the structural order of integers.
int compare(t a, t b);

void fprintf(platform::Formatter& fmt, t n);
void fprintfx(platform::Formatter& fmt, t n);

// Structural three-way compare and hash (for hash-consing keys).
int structural_compare(t a, t b);
std::size_t hash(t n);

namespace detail {
// A double truncated toward zero to 64 bits the way the machine's conversion
// does it: NaN and values out of range give INT64_MIN.
t of_double_truncated(double x);
}  // namespace detail

}  // namespace Integer
