// Real: a + b*sqrt(d) over normal-form rationals.
//
// The order is decided exactly: x - y = p + q*sqrt(d) is positive according
// to the signs of p and q and, when they differ, a comparison of p^2 with
// d*q^2. All products are wrapping rational products, so large values can
// compare wrongly; nothing here has undefined behaviour.
#include "logic/real.hpp"
#include "platform/hash.hpp"

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Real {

namespace {

// Every failed check ends here, as a platform::Assert_failure carrying the given number; it never
// returns.
[[noreturn]] void assertion(int line) { throw platform::Assert_failure("build/real", line); }

// Values of this module need d >= 2, so a smaller d (for example 0 in a zero-initialised t) fails
// the assertion.
inline void check_d(const t& x, int line) {
  if (!(x.d >= 2)) assertion(line);
}

// The parts a and b only combine over the same sqrt(d), so operands with different d are rejected
// instead of combined.
inline void check_same_d(const t& x, const t& y, int line) {
  if (x.d != y.d) assertion(line);
}

const Rational::t minus_one{-1, 1};

// The root part b*sqrt(d): "sqrt(d)", "-sqrt(d)" or the coefficient's text
// directly followed by "sqrt(d)".
void fprintf_root(platform::Formatter& fmt, const Rational::t& b, int d) {
  // Unit coefficients print without a number; any other coefficient is followed directly by sqrt,
  // so b = 3, d = 5 gives "3sqrt(5)".
  if (Rational::is_one(b)) {
    platform::fprintf(fmt, "sqrt(%d)", d);
  } else if (Rational::eq(b, minus_one)) {
    platform::fprintf(fmt, "-sqrt(%d)", d);
  } else {
    platform::fprintf(fmt, "%asqrt(%d)", platform::pr(Rational::fprintf, b), d);
  }
}

}  // namespace

// Zero only when both parts are zero; d is asserted before either part is read.
bool is_zero(const t& x) {
  check_d(x, 33);
  return Rational::is_zero(x.a) && Rational::is_zero(x.b);
}

bool is_one(const t& x) {
  check_d(x, 35);
  return Rational::is_one(x.a) && Rational::is_zero(x.b);
}

t of_int(int n) { return t{Rational::of_int(n), Rational::zero, 2}; }

t of_rat(int n, int m) { return t{Rational::of_rat(n, m), Rational::zero, 2}; }

// d is checked before any part is built, and each part comes from its (numerator, denominator)
// pair through Rational::of_rat.
t of_real(std::pair<int, int> a, std::pair<int, int> b, int d) {
  if (!(d >= 2)) assertion(41);
  Rational::t rb = Rational::of_rat(b.first, b.second);
  Rational::t ra = Rational::of_rat(a.first, a.second);
  return t{ra, rb, d};
}

t of_int_string(const std::string& s) { return t{Rational::of_int_string(s), Rational::zero, 2}; }

t of_big_int(const Integer::big_int& n) { return t{Rational::of_big_int(n), Rational::zero, 2}; }

t of_big_rat(const Integer::big_int& n, const Integer::big_int& m) {
  return t{Rational::of_big_rat(n, m), Rational::zero, 2};
}

t of_big_real(const Integer::big_rat& a, const Integer::big_rat& b, int d) {
  if (!(d >= 2)) assertion(47);
  Rational::t rb = Rational::of_big_rat(b.first, b.second);
  Rational::t ra = Rational::of_big_rat(a.first, a.second);
  return t{ra, rb, d};
}

t of_64_int(Integer::t n) { return t{Rational::of_64_int(n), Rational::zero, 2}; }

t of_64_rat(Integer::t n, Integer::t m) { return t{Rational::of_64_rat(n, m), Rational::zero, 2}; }

t of_64_real(std::pair<Integer::t, Integer::t> a, std::pair<Integer::t, Integer::t> b, int d) {
  if (!(d >= 2)) assertion(52);
  Rational::t rb = Rational::of_64_rat(b.first, b.second);
  Rational::t ra = Rational::of_64_rat(a.first, a.second);
  return t{ra, rb, d};
}

t get_minf() { throw platform::Failure("not supported"); }

// Both parts become big rationals; d goes into the triple unchanged.
Integer::big_real to_real(const t& x) {
  Integer::big_rat b = Rational::to_rat(x.b);
  Integer::big_rat a = Rational::to_rat(x.a);
  return Integer::big_real{a, b, x.d};
}

Integer::big_rat to_rat(const t& x) {
  check_d(x, 59);
  // Only a zero root part allows the conversion: 3/4 + 0*sqrt(2) gives 3/4.
  if (Rational::is_zero(x.b)) return Rational::to_rat(x.a);
  throw platform::Failure("number not an integer");
}

t minus(const t& x) { return t{Rational::minus(x.a), Rational::minus(x.b), x.d}; }

// Part by part, a with a and b with b, keeping x.d.
t add(const t& x, const t& y) {
  check_same_d(x, y, 69);
  Rational::t b = Rational::add(x.b, y.b);
  Rational::t a = Rational::add(x.a, y.a);
  return t{a, b, x.d};
}

t sub(const t& x, const t& y) {
  check_same_d(x, y, 72);
  Rational::t a = Rational::sub(x.a, y.a);
  Rational::t b = Rational::sub(x.b, y.b);
  return t{a, b, x.d};
}

// (a1 + b1*sqrt(d))(a2 + b2*sqrt(d)) = (a1*a2 + d*b1*b2) + (a1*b2 + b1*a2)*sqrt(d), since
// sqrt(d)^2 = d. With d = 2, (1 + sqrt(2))^2 gives a = 1 + 2*1 = 3 and b = 1 + 1 = 2, so 3 +
// 2sqrt(2).
t mul(const t& x, const t& y) {
  check_same_d(x, y, 75);
  Rational::t b1a2 = Rational::mul(x.b, y.a);
  Rational::t a1b2 = Rational::mul(x.a, y.b);
  Rational::t b = Rational::add(a1b2, b1a2);
  Rational::t b1b2 = Rational::mul(x.b, y.b);
  // d enters as the rational d/1 so that the product stays a Rational.
  Rational::t db1b2 = Rational::mul(Rational::t{x.d, 1}, b1b2);
  Rational::t a1a2 = Rational::mul(x.a, y.a);
  Rational::t a = Rational::add(a1a2, db1b2);
  return t{a, b, x.d};
}

t div(const t& x, const t& y) {
  check_same_d(x, y, 78);
  // Only operands without a root part are divided; a root part in either fails the assertion, and
  // the quotient keeps x.d.
  if (!(Rational::is_zero(x.b) && Rational::is_zero(y.b))) assertion(79);
  return t{Rational::div(x.a, y.a), Rational::zero, x.d};
}

// Both parts are multiplied by the 64-bit integer k, and d is carried over.
t scale(Integer::t k, const t& x) {
  Rational::t a = Rational::scale(k, x.a);
  Rational::t b = Rational::scale(k, x.b);
  return t{a, b, x.d};
}

// Part-wise equality: values are equal here only when a and b both match exactly.
bool eq(const t& x, const t& y) {
  check_same_d(x, y, 85);
  return Rational::eq(x.a, y.a) && Rational::eq(x.b, y.b);
}

bool gt(const t& x, const t& y) {
  // sub also asserts that the two d agree.
  t diff = sub(x, y);
  const Rational::t& p = diff.a;
  const Rational::t& q = diff.b;
  // Without a root part, the sign of p alone decides.
  if (Rational::is_zero(q)) return Rational::gt(p, Rational::zero);
  // p^2 against d*q^2 compares |p| with |q|*sqrt(d) and matters only when p and q have opposite
  // signs. For x = 3 and y = 2sqrt(2): p = 3, q = -2, p^2 = 9 > 8 = d*q^2, so r1 holds and 3 >
  // 2sqrt(2).
  Rational::t p2 = Rational::mul(p, p);
  Rational::t dq2 = Rational::mul(Rational::t{diff.d, 1}, Rational::mul(q, q));
  bool r1 = Rational::gt(p2, dq2);
  bool r2 = Rational::gt(dq2, p2);
  bool p_ge = Rational::eq(p, Rational::zero) || Rational::gt(p, Rational::zero);
  bool q_ge = Rational::eq(q, Rational::zero) || Rational::gt(q, Rational::zero);
  bool p_gt = Rational::gt(p, Rational::zero);
  bool q_gt = Rational::gt(q, Rational::zero);
  bool p_lt = Rational::gt(Rational::zero, p);
  bool q_lt = Rational::gt(Rational::zero, q);
  // Both parts are non-negative and at least one is positive, so the difference is positive.
  if (p_ge && q_gt) return true;
  if (p_gt && q_ge) return true;
  // p >= 0 and q < 0: positive exactly when p^2 > d*q^2, so p = 0 gives false.
  if (p_ge && q_lt) return r1;
  // Here p < 0 and q > 0, because q is nonzero: positive exactly when d*q^2 > p^2.
  if (p_lt && q_ge) return r2;
  // What is left has both parts non-positive with q nonzero, so the difference is negative.
  return false;
}

bool ge(const t& x, const t& y) {
  // eq runs first, so equal values count as >= without the sign analysis.
  if (eq(x, y)) return true;
  return gt(x, y);
}

// A tie leaves gt false, so min gives x and max gives y.
t min(const t& x, const t& y) { return gt(x, y) ? y : x; }
t max(const t& x, const t& y) { return gt(x, y) ? x : y; }

void fprintf(platform::Formatter& fmt, const t& x) {
  bool a0 = Rational::is_zero(x.a);
  bool b0 = Rational::is_zero(x.b);
  // Each zero part is left out of the text; with both parts zero the text is "0".
  if (a0 && b0) {
    platform::fprintf(fmt, "0");
  } else if (a0) {
    fprintf_root(fmt, x.b, x.d);
  } else if (b0) {
    platform::fprintf(fmt, "%a", platform::pr(Rational::fprintf, x.a));
  } else {
    // A negative root coefficient keeps the "+": 1+-2sqrt(2).
    platform::fprintf(fmt, "%a+", platform::pr(Rational::fprintf, x.a));
    fprintf_root(fmt, x.b, x.d);
  }
}

void fprintfx(platform::Formatter& fmt, const t& x) {
  // Only d = 2 with no root part reaches Rational::fprintfx, which prints the rational part alone.
  if (x.d != 2) assertion(123);
  if (!Rational::is_zero(x.b)) assertion(124);
  Rational::fprintfx(fmt, x.a);
}

std::string to_string(const t& x) {
  // The text goes into the shared string formatter, and flush_str_formatter returns what was
  // collected there.
  fprintf(platform::str_formatter(), x);
  return platform::flush_str_formatter();
}

void test() { platform::printf("Testing module Real ...@\n"); }

// Lexicographic on a, then b, then d; the d step gives 1, 0 or -1.
int structural_compare(const t& x, const t& y) {
  int c = Rational::structural_compare(x.a, y.a);
  if (c != 0) return c;
  c = Rational::structural_compare(x.b, y.b);
  if (c != 0) return c;
  return x.d > y.d ? 1 : (x.d == y.d ? 0 : -1);
}

// a, b and d are hashed in that order, so structurally equal values hash equal.
std::size_t hash(const t& x) {
  std::size_t h = Rational::hash(x.a);
  h = platform::hash_combine(h, Rational::hash(x.b));
  h = platform::hash_combine(h, Integer::hash(x.d));
  return h;
}

}  // namespace Real
