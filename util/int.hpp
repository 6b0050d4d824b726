// Tovra::Int: operations on the system's native int (31-bit semantics:
// max_int = 1073741823 stands for "unlimited"), among them the bit counts
// that decide the widths of encoded variables. The bit counts are computed in
// IEEE double precision exactly as ceil(ln(n + 1) / ln 2): at some powers of
// two the rounding of that quotient decides the result, so do not "improve"
// them into integer arithmetic.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "platform/format.hpp"

namespace Tovra::Int {

inline constexpr int max_int = 1073741823;
inline constexpr int min_int = -1073741824;

inline int copy(int n) { return n; }
inline int hash(int n) { return n; }
// Binary digits of n, most significant first; [] for n <= 0.
std::vector<int> binary(int n);
inline int next(int n) { return n + 1; }
inline constexpr int zero = 0;
inline constexpr int one = 1;
// Euclid with the truncating remainder; the sign is not normalised.
int gcd(int a, int b);
// 0 for lcm 0 0, else (a * b) / gcd a b, without overflow check.
int lcm(int a, int b);
// a to the power b through the double-precision power, truncated; Failure
// "negative exponent" for b < 0 and "overflow" outside the native range.
int pow(int a, int b);
int bits_big_int(const mpz_class& n);
int bits_int64(int64_t n);
int bits(int n);
// pow 2 n - 1
int bit_max(int n);
// 2^n - 1; Invalid_argument for a negative n.
mpz_class bit_max_big_int(int n);
// 2^n - 1 for 0 <= n <= 63; Failure "int_of_string" for n >= 64.
int64_t bit_max_int64(int n);
inline int square(int n) { return pow(n, 2); }
// The arithmetic negation (not -n - 1).
inline int one_complement(int n) { return -n; }
inline bool even(int n) { return n % 2 == 0; }
inline bool odd(int n) { return !even(n); }
inline bool is_zero(int n) { return n == 0; }
inline int compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
inline bool equal(int a, int b) { return a == b; }
inline bool gt(int a, int b) { return a > b; }
inline bool eq(int a, int b) { return a == b; }
inline bool ge(int a, int b) { return a >= b; }

// The element module (and key module: next, zero) of ints, for the generic
// containers and indexes.
struct Module {
  using t = int;
  static constexpr bool total_order = true;
  static int compare(int a, int b) { return Int::compare(a, b); }
  static int copy(int n) { return n; }
  static int hash(int n) { return n; }
  static int next(int n) { return n + 1; }
  static void fprintf(platform::Formatter& ppf, int n) { platform::fprintf(ppf, "@[%i@]", n); }
  static constexpr int zero = 0;
};

}  // namespace Tovra::Int
