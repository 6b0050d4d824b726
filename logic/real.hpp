// Real: exact numbers a + b*sqrt(d) with rational a and b.
//
// d is a native int >= 2; constructors without an explicit d, and the
// constants, use d = 2. Operations on two numbers require equal d (an
// assertion failure naming "build/real" otherwise). Nothing keeps d
// square-free. Products of rationals are formed directly as
// `Rational::cancel` of the wrapping products of the parts, so overflow gives
// a wrong value or a wrong comparison, never undefined behaviour.
//
// `gt` decides x > y exactly from the signs of p and q in x - y = p + q*sqrt(d)
// and a comparison of p^2 with d*q^2. The structural order (operator<=>,
// `structural_compare`: a, then b, then d) is separate and is the one to key
// containers with.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "logic/rational.hpp"

namespace Real {

struct t {
  Rational::t a;
  Rational::t b;
  int d;
  // Structural: a, then b, then d.
  friend bool operator==(const t&, const t&) = default;
  friend auto operator<=>(const t&, const t&) = default;
};

inline constexpr t one{Rational::one, Rational::zero, 2};
inline constexpr t two{Rational::two, Rational::zero, 2};
inline constexpr t zero{Rational::zero, Rational::zero, 2};

bool is_zero(const t& x);
bool is_one(const t& x);
t of_int(int n);
t of_rat(int n, int m);
// a + b*sqrt(d) from native-int pairs (numerator, denominator); b is made
// before a; d < 2 is an assertion failure.
t of_real(std::pair<int, int> a, std::pair<int, int> b, int d = 2);
t of_int_string(const std::string& s);
t of_big_int(const Integer::big_int& n);
t of_big_rat(const Integer::big_int& n, const Integer::big_int& m);
t of_big_real(const Integer::big_rat& a, const Integer::big_rat& b, int d = 2);
t of_64_int(Integer::t n);
t of_64_rat(Integer::t n, Integer::t m);
t of_64_real(std::pair<Integer::t, Integer::t> a, std::pair<Integer::t, Integer::t> b, int d = 2);
// Fails with "not supported".
[[noreturn]] t get_minf();
Integer::big_real to_real(const t& x);
// The rational part when there is no root part; else fails with
// "number not an integer".
Integer::big_rat to_rat(const t& x);
t minus(const t& x);
t add(const t& x, const t& y);
t sub(const t& x, const t& y);
t mul(const t& x, const t& y);
// Both operands without root part: (a1 / a2, 0, d).
t div(const t& x, const t& y);
t scale(Integer::t k, const t& x);
bool eq(const t& x, const t& y);
bool gt(const t& x, const t& y);
bool ge(const t& x, const t& y);
t min(const t& x, const t& y);  // equal values give x
t max(const t& x, const t& y);  // equal values give y
// The number text: 0, 7, -3/4, sqrt(2), -sqrt(2), 3sqrt(2), 1/2sqrt(2),
// 1+sqrt(2), 1+-2sqrt(2).
void fprintf(platform::Formatter& fmt, const Real::t& x);
// XML form of a value without root part and with d = 2.
void fprintfx(platform::Formatter& fmt, const Real::t& x);
std::string to_string(const t& x);
// Prints the self-test banner on standard output.
void test();

int structural_compare(const t& x, const t& y);
std::size_t hash(const t& x);

}  // namespace Real

template <>
struct std::hash<Real::t> {
  std::size_t operator()(const Real::t& x) const { return Real::hash(x); }
};
