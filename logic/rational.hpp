// Rational: exact fractions of two `Integer` values.
//
// A value is kept in normal form: both parts divided by `Integer::gcd` of the
// two and the denominator positive. Every constructor and operation returns
// the normal form (the only exception is a zero divisor given to `div`).
// All products and sums are wrapping `Integer` operations: overflow is not
// detected and gives a wrong value.
//
// The arithmetic order (`compare`, `gt`, ...) cross-multiplies; the
// structural order (`structural_compare`, operator<=>, `hash`) compares the
// fields, numerator first, and is the one to key containers with.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "logic/integer.hpp"

namespace Rational {

struct t {
  Integer::t num;
  Integer::t den;
  // Structural: numerator, then denominator.
  friend bool operator==(const t&, const t&) = default;
  friend auto operator<=>(const t&, const t&) = default;
};

inline constexpr t one{1, 1};
inline constexpr t two{2, 1};
inline constexpr t zero{0, 1};

// The numerator alone when it is 0 or the denominator is 1, else "n/d".
void fprintf(platform::Formatter& fmt, const t& q);
// XML form: integer tag, or rational/numerator/denominator tags.
void fprintfx(platform::Formatter& fmt, const t& q);
std::string to_string(const t& q);
bool is_zero(const t& q);  // numerator = 0
bool is_one(const t& q);   // numerator = denominator
// Normal form of (n, d); (0, 0) raises Division_by_zero, (n, 0) gives (1, 0).
t cancel(Integer::t n, Integer::t d);
// -1, 0, 1 of a.num*b.den against b.num*a.den.
int compare(const t& a, const t& b);
t of_int(int n);
// b = 0 fails with "denumerator zero" before any other work.
t of_rat(int a, int b);
t of_big_int(const Integer::big_int& n);
t of_big_rat(const Integer::big_int& a, const Integer::big_int& b);
t of_64_int(Integer::t n);
t of_64_rat(Integer::t a, Integer::t b);
t of_int_string(const std::string& s);
// Fails with "not supported".
[[noreturn]] t get_minf();
// The decimal text of the numerator when the denominator is 1; else fails
// with "<q> is not an integer".
std::string to_int(const t& q);
Integer::big_rat to_rat(const t& q);
// (q, zero): rational part and zero root part.
std::pair<t, t> to_real(const t& q);
t minus(const t& q);
t add(const t& a, const t& b);
t sub(const t& a, const t& b);
t mul(const t& a, const t& b);
// No test of its own for a zero divisor (see cancel).
t div(const t& a, const t& b);
t scale(Integer::t k, const t& q);
bool eq(const t& a, const t& b);
bool gt(const t& a, const t& b);
bool ge(const t& a, const t& b);
t min(const t& a, const t& b);  // equal values give a
t max(const t& a, const t& b);  // equal values give b
// Self-test printing on standard output.
void test();

int structural_compare(const t& a, const t& b);
std::size_t hash(const t& q);

}  // namespace Rational

template <>
struct std::hash<Rational::t> {
  std::size_t operator()(const Rational::t& q) const { return Rational::hash(q); }
};
