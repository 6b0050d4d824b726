// Rational: fractions in normal form over wrapping 64-bit integers.
//
// Every result passes through `cancel`, which divides by the signed gcd and
// makes the denominator positive. Comparisons cross-multiply and rely on the
// positive denominators; they wrap like every other product.
#include "logic/rational.hpp"
#include "platform/hash.hpp"

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Rational {

namespace {
[[noreturn]] void denumerator_zero() { throw platform::Failure("denumerator zero"); }
}  // namespace

void fprintf(platform::Formatter& fmt, const t& q) {
  // Zero prints as plain 0 whatever its denominator holds.
  if (q.num == 0 || q.den == 1) {
    Integer::fprintf(fmt, q.num);
    return;
  }
  platform::fprintf(fmt, "%a/%a", platform::pr(Integer::fprintf, q.num),
                    platform::pr(Integer::fprintf, q.den));
}

void fprintfx(platform::Formatter& fmt, const t& q) {
  if (q.num == 0 || q.den == 1) {
    Integer::fprintfx(fmt, q.num);
    return;
  }
  platform::fprintf(fmt, "@{<rational>@{<numerator>%a@}@{<denominator>%a@}@}",
                    platform::pr(Integer::fprintf, q.num), platform::pr(Integer::fprintf, q.den));
}

std::string to_string(const t& q) {
  fprintf(platform::str_formatter(), q);
  return platform::flush_str_formatter();
}

bool is_zero(const t& q) { return q.num == 0; }
// Correct only on normal forms, where the value 1 is always stored as 1/1.
bool is_one(const t& q) { return q.num == q.den; }

// Dividing by g and then flipping both signs when the denominator is negative gives one form for
// either sign of g. cancel(4, -6) with g = 2 gives 2/-3, which is flipped to -2/3; with g = -2 it
// gives -2/3 directly.
t cancel(Integer::t n, Integer::t d) {
  Integer::t g = Integer::gcd(n, d);
  Integer::t n1 = Integer::div(n, g);
  Integer::t d1 = Integer::div(d, g);
  if (0 > d1) return t{Integer::minus(n1), Integer::minus(d1)};
  return t{n1, d1};
}

// The sign of the cross products matches the order only because both denominators are positive; a
// wrapped product can reverse the result.
int compare(const t& a, const t& b) {
  return Integer::compare(Integer::mul(a.num, b.den), Integer::mul(b.num, a.den));
}

t of_int(int n) { return t{n, 1}; }

t of_rat(int a, int b) {
  if (b == 0) denumerator_zero();
  return cancel(a, b);
}

t of_64_int(Integer::t n) { return t{n, 1}; }

t of_64_rat(Integer::t a, Integer::t b) {
  if (b == 0) denumerator_zero();
  return cancel(a, b);
}

t of_int_string(const std::string& s) { return t{Integer::of_int_string(s), 1}; }

t get_minf() { throw platform::Failure("not supported"); }

std::string to_int(const t& q) {
  if (q.den == 1) return Integer::to_string(q.num);
  throw platform::Failure(to_string(q) + " is not an integer");
}

std::pair<t, t> to_real(const t& q) { return {q, zero}; }

// Negating the numerator alone keeps the normal form, since the gcd and the positive denominator
// are unchanged.
t minus(const t& q) { return t{Integer::minus(q.num), q.den}; }

t add(const t& a, const t& b) {
  Integer::t n = Integer::add(Integer::mul(a.num, b.den), Integer::mul(b.num, a.den));
  return cancel(n, Integer::mul(a.den, b.den));
}

// Goes through add, so the result is cancelled there.
t sub(const t& a, const t& b) { return add(a, minus(b)); }

t mul(const t& a, const t& b) { return cancel(Integer::mul(a.num, b.num), Integer::mul(a.den, b.den)); }

t div(const t& a, const t& b) { return cancel(Integer::mul(a.num, b.den), Integer::mul(a.den, b.num)); }

t scale(Integer::t k, const t& q) { return cancel(Integer::mul(k, q.num), q.den); }

bool eq(const t& a, const t& b) { return Integer::mul(a.num, b.den) == Integer::mul(b.num, a.den); }

bool gt(const t& a, const t& b) { return Integer::mul(a.num, b.den) > Integer::mul(b.num, a.den); }

// Costs up to two pairs of cross multiplications: one for eq and one for gt.
bool ge(const t& a, const t& b) {
  if (eq(a, b)) return true;
  return gt(a, b);
}

t min(const t& a, const t& b) { return gt(a, b) ? b : a; }
t max(const t& a, const t& b) { return gt(a, b) ? a : b; }

// Prints i/2 for i from 0 to 9: "0, 1/2, 1, 3/2, 2, ...". It then checks that 0/2, normalised to
// 0, is greater than 4/-5, normalised to -4/5.
void test() {
  platform::printf("Testing module Rat ...@\n");
  std::string line;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) line += ", ";
    line += to_string(of_rat(i, 2));
  }
  platform::printf("%s@\n", line);
  t a = of_rat(4, -5);
  t b = of_rat(0, 2);
  std::string a_text = to_string(a);
  std::string b_text = to_string(b);
  platform::printf("a = %s, b = %s@\n", a_text, b_text);
  if (!gt(b, a)) throw platform::Assert_failure("build/rational", 119);
}

// Compares fields rather than values, which is consistent on normal forms, where equal values have
// equal fields.
int structural_compare(const t& a, const t& b) {
  int c = Integer::structural_compare(a.num, b.num);
  if (c != 0) return c;
  return Integer::structural_compare(a.den, b.den);
}

// Hashes both fields, so it agrees with structural equality.
std::size_t hash(const t& q) {
  std::size_t h = Integer::hash(q.num);
  return platform::hash_combine(h, Integer::hash(q.den));
}

}  // namespace Rational
