// Minf: reals extended by minus infinity, with the arctic order.
//
// The flag decides: a flagged value is minus infinity whatever its value part
// holds, so equality and printing look at the value part only when both
// operands are finite. Subtraction, multiplication, division, negation and
// scaling are defined on finite values only.
#include "logic/minf.hpp"

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Minf {

namespace {

// Throws an assertion failure tagged "build/minf" with the number the caller passes, so each
// refusing operation is told apart by that number.
[[noreturn]] void assertion(int line) { throw platform::Assert_failure("build/minf", line); }

// Every constructor and finite-only operation builds its result here, so the flag is always
// cleared on their results.
inline t finite(const Real::t& v) { return t{v, false}; }

[[noreturn]] void not_a_real() { throw platform::Failure("number not a real"); }

}  // namespace

t get_minf() { return minus_infinity; }
// The flag is checked as well because minus_infinity keeps a zero value part and would otherwise
// read as zero.
bool is_zero(const t& x) { return Real::is_zero(x.value) && !x.minf; }
bool is_one(const t& x) { return Real::is_one(x.value) && !x.minf; }
bool is_minf(const t& x) { return x.minf; }

t of_int(int n) { return finite(Real::of_int(n)); }
t of_rat(int n, int m) { return finite(Real::of_rat(n, m)); }
t of_real(std::pair<int, int> a, std::pair<int, int> b, int d) { return finite(Real::of_real(a, b, d)); }
t of_int_string(const std::string& s) { return finite(Real::of_int_string(s)); }
t of_big_int(const Integer::big_int& n) { return finite(Real::of_big_int(n)); }
t of_big_rat(const Integer::big_int& n, const Integer::big_int& m) {
  return finite(Real::of_big_rat(n, m));
}
t of_big_real(const Integer::big_rat& a, const Integer::big_rat& b, int d) {
  return finite(Real::of_big_real(a, b, d));
}
t of_64_int(Integer::t n) { return finite(Real::of_64_int(n)); }
t of_64_rat(Integer::t n, Integer::t m) { return finite(Real::of_64_rat(n, m)); }
t of_64_real(std::pair<Integer::t, Integer::t> a, std::pair<Integer::t, Integer::t> b, int d) {
  return finite(Real::of_64_real(a, b, d));
}

Integer::big_real to_real(const t& x) {
  if (x.minf) not_a_real();
  return Real::to_real(x.value);
}

Integer::big_rat to_rat(const t& x) {
  if (x.minf) not_a_real();
  return Real::to_rat(x.value);
}

t minus(const t& x) {
  if (x.minf) assertion(61);
  return finite(Real::minus(x.value));
}

// The value parts are added even when a flag is set, and the result is flagged if either operand
// is: adding -& and 3 gives {3, true}, which eq and printing still treat as minus infinity.
t add(const t& x, const t& y) {
  Real::t v = Real::add(x.value, y.value);
  return t{v, x.minf || y.minf};
}

t sub(const t& x, const t& y) {
  if (x.minf || y.minf) assertion(63);
  return finite(Real::sub(x.value, y.value));
}

t mul(const t& x, const t& y) {
  if (x.minf || y.minf) assertion(64);
  return finite(Real::mul(x.value, y.value));
}

t div(const t& x, const t& y) {
  if (x.minf || y.minf) assertion(65);
  return finite(Real::div(x.value, y.value));
}

t scale(const Integer::big_int& k, const t& x) {
  if (x.minf) assertion(66);
  // k is narrowed to a 64-bit integer before Real::scale uses it.
  Integer::t k64 = Integer::of_big_int(k);
  return finite(Real::scale(k64, x.value));
}

// Two flagged values are equal whatever their value parts hold, so {0, true} and {3, true} are eq.
bool eq(const t& x, const t& y) {
  if (x.minf != y.minf) return false;
  if (x.minf) return true;
  return Real::eq(x.value, y.value);
}

// The y check comes first, so gt(-&, -&) holds; two minus infinities are both greater than and
// equal to each other.
bool gt(const t& x, const t& y) {
  if (y.minf) return true;
  if (x.minf) return false;
  return Real::gt(x.value, y.value);
}

bool ge(const t& x, const t& y) {
  if (gt(x, y)) return true;
  return eq(x, y);
}

int compare(const t& x, const t& y) {
  // eq is tried before gt, so two minus infinities compare as 0 although gt holds for them.
  if (eq(x, y)) return 0;
  if (gt(x, y)) return 1;
  return -1;
}

// min(5, -&): gt(5, -&) holds, so y, minus infinity, is returned; min(-&, 5) returns x, also minus
// infinity.
t min(const t& x, const t& y) { return gt(x, y) ? y : x; }
t max(const t& x, const t& y) { return gt(x, y) ? x : y; }

void fprintf(platform::Formatter& fmt, const t& x) {
  if (x.minf) {
    platform::fprintf(fmt, "-&");
    return;
  }
  Real::fprintf(fmt, x.value);
}

void fprintfx(platform::Formatter& fmt, const t& x) {
  if (x.minf) {
    platform::fprintf(fmt, "<minusInfinity/>");
    return;
  }
  Real::fprintfx(fmt, x.value);
}

std::string to_string(const t& x) {
  fprintf(platform::str_formatter(), x);
  return platform::flush_str_formatter();
}

void fprintf_complicated(platform::Formatter& fmt) {
  platform::fprintf(fmt, "%s", "Logic.Number.fprintf_intp: to implement");
}

void fprintfx_intp(platform::Formatter& fmt) {
  platform::fprintf(fmt, "%s", "Logic.Number.fprintfx_intp: to implement");
}

void test() { platform::printf("Testing module Minf ...@\n"); }

// Unlike eq, this orders by value part first, so {0, true} and {3, true} differ here; an unflagged
// value sorts before a flagged one with the same value part.
int structural_compare(const t& x, const t& y) {
  int c = Real::structural_compare(x.value, y.value);
  if (c != 0) return c;
  return x.minf == y.minf ? 0 : (x.minf ? 1 : -1);
}

// A flagged value's hash is the complement of its value part's hash, so it differs from the hash
// of the finite value with the same value part.
std::size_t hash(const t& x) {
  std::size_t h = Real::hash(x.value);
  return x.minf ? ~h : h;
}

}  // namespace Minf
