// Minf: the arctic numbers, a `Real` extended by minus infinity.
//
// A value is (value, minf); with minf set it stands for minus infinity
// whatever its value part holds (`add` adds the value parts also when a flag
// is set), and equality and printing ignore the value part then.
//
// The arithmetic order is arctic: gt x y holds whenever y is minus infinity
// (also when x is too), minus infinity is greater than nothing else, and any
// two minus infinities are equal. That gt is not a strict weak order, so
// containers are keyed with the structural order instead (operator<=>,
// `structural_compare`, `hash`: value before flag, false before true).
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "logic/real.hpp"

namespace Minf {

struct t {
  Real::t value;
  bool minf;
  // Structural: value, then flag.
  friend bool operator==(const t&, const t&) = default;
  friend auto operator<=>(const t&, const t&) = default;
};

inline constexpr t one{Real::one, false};
inline constexpr t two{Real::two, false};
inline constexpr t zero{Real::zero, false};
inline constexpr t minus_infinity{Real::zero, true};

t get_minf();
bool is_zero(const t& x);
bool is_one(const t& x);
bool is_minf(const t& x);
t of_int(int n);
t of_rat(int n, int m);
t of_real(std::pair<int, int> a, std::pair<int, int> b, int d = 2);
t of_int_string(const std::string& s);
t of_big_int(const Integer::big_int& n);
t of_big_rat(const Integer::big_int& n, const Integer::big_int& m);
t of_big_real(const Integer::big_rat& a, const Integer::big_rat& b, int d = 2);
t of_64_int(Integer::t n);
t of_64_rat(Integer::t n, Integer::t m);
t of_64_real(std::pair<Integer::t, Integer::t> a, std::pair<Integer::t, Integer::t> b, int d = 2);
// Minus infinity fails with "number not a real".
Integer::big_real to_real(const t& x);
Integer::big_rat to_rat(const t& x);
// minus, sub, mul, div and scale refuse minus infinity (assertion failures
// naming "build/minf").
t minus(const t& x);
t add(const t& x, const t& y);
t sub(const t& x, const t& y);
t mul(const t& x, const t& y);
t div(const t& x, const t& y);
t scale(const Integer::big_int& k, const t& x);
bool eq(const t& x, const t& y);
bool gt(const t& x, const t& y);
bool ge(const t& x, const t& y);
// 0 when eq, else 1 when gt, else -1 (arithmetic, not a strict weak order).
int compare(const t& x, const t& y);
t min(const t& x, const t& y);  // y when gt x y, else x
t max(const t& x, const t& y);  // x when gt x y, else y
// "-&" for minus infinity, else the real's number text.
void fprintf(platform::Formatter& fmt, const t& x);
// "<minusInfinity/>" for minus infinity, else the real's XML form.
void fprintfx(platform::Formatter& fmt, const t& x);
std::string to_string(const t& x);
// Printers of interpretations that were never written: they print a fixed
// notice instead of their argument.
void fprintf_complicated(platform::Formatter& fmt);
template <class Any>
void fprintf_complicated(platform::Formatter& fmt, const Any&) {
  fprintf_complicated(fmt);
}
template <class Intp>
void fprintf_intp(platform::Formatter& fmt, const Intp& intp) {
  fprintf_complicated(fmt, intp);
}
void fprintfx_intp(platform::Formatter& fmt);
template <class Any1, class Any2>
void fprintfx_intp(const Any1&, platform::Formatter& fmt, const Any2&) {
  fprintfx_intp(fmt);
}
// Prints the self-test banner on standard output.
void test();

int structural_compare(const t& x, const t& y);
std::size_t hash(const t& x);

}  // namespace Minf

template <>
struct std::hash<Minf::t> {
  std::size_t operator()(const Minf::t& x) const { return Minf::hash(x); }
};
