// Exact arithmetic for the model check.
//
// Rationals: two 64-bit parts have products below 2^126 and sums of two
// such products below 2^127, so every operation on small operands is exact
// in signed 128-bit arithmetic; the result is reduced and kept small when it
// fits, else it goes to GMP. Each operation of the arctic layer fails
// exactly where its `Minf` / `Real` twin fails (the same assertion, the same
// order of tests), so an evaluation that raised before raises the same
// failure.
#include "logic/exact.hpp"

#include <cstdint>
#include <numeric>
#include <utility>

#include "platform/failure.hpp"

namespace Exact {

namespace {

using u128 = unsigned __int128;

constexpr __int128 min64 = INT64_MIN;
constexpr __int128 max64 = INT64_MAX;

bool fits64(__int128 v) { return v >= min64 && v <= max64; }

u128 magnitude(__int128 v) { return v < 0 ? u128{0} - static_cast<u128>(v) : static_cast<u128>(v); }

u128 gcd(u128 a, u128 b) {
  if ((a >> 64) == 0 && (b >> 64) == 0)
    return std::gcd(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
  while (b != 0) {
    u128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

mpz_class mpz_of(__int128 v) {
  const u128 m = magnitude(v);
  const std::uint64_t words[2] = {static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(m >> 64)};
  mpz_class r;
  mpz_import(r.get_mpz_t(), 2, -1, sizeof words[0], 0, 0, words);
  if (v < 0) r = -r;
  return r;
}

[[noreturn]] void minf_assertion(int line) { throw platform::Assert_failure("build/minf", line); }
[[noreturn]] void real_assertion(int line) { throw platform::Assert_failure("build/real", line); }

void check_same_d(const t& x, const t& y, int line) {
  if (x.d != y.d) real_assertion(line);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rationals.

Q Q::of_rational(const Rational::t& q) {
  // A denominator 0 only comes out of a division by zero, which no formula
  // of the system contains; refuse it rather than compute with it.
  if (q.den == 0) throw platform::Failure("denumerator zero");
  return of_parts(q.num, q.den);
}

Q Q::of_parts(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  if (den != 1) {
    const u128 g = gcd(magnitude(num), static_cast<u128>(den));
    if (g > 1) {
      num /= static_cast<__int128>(g);
      den /= static_cast<__int128>(g);
    }
  }
  Q r;
  if (fits64(num) && fits64(den)) {
    r.num_ = static_cast<Integer::t>(num);
    r.den_ = static_cast<Integer::t>(den);
    return r;
  }
  mpq_class v;
  v.get_num() = mpz_of(num);
  v.get_den() = mpz_of(den);
  r.big_ = std::make_shared<const mpq_class>(std::move(v));
  return r;
}

Q Q::of_mpq(mpq_class v) {
  Q r;
  if (mpz_fits_slong_p(v.get_num_mpz_t()) && mpz_fits_slong_p(v.get_den_mpz_t())) {
    r.num_ = mpz_get_si(v.get_num_mpz_t());
    r.den_ = mpz_get_si(v.get_den_mpz_t());
    return r;
  }
  r.big_ = std::make_shared<const mpq_class>(std::move(v));
  return r;
}

mpq_class Q::to_mpq() const {
  if (is_big()) return *big_;
  mpq_class v;
  mpz_set_si(v.get_num_mpz_t(), num_);
  mpz_set_si(v.get_den_mpz_t(), den_);
  return v;
}

Q operator+(const Q& x, const Q& y) {
  if (x.is_big() || y.is_big()) return Q::of_mpq(x.to_mpq() + y.to_mpq());
  if (x.den_ == 1 && y.den_ == 1) return Q::of_parts(__int128{x.num_} + y.num_, 1);
  return Q::of_parts(__int128{x.num_} * y.den_ + __int128{y.num_} * x.den_, __int128{x.den_} * y.den_);
}

Q operator-(const Q& x, const Q& y) {
  if (x.is_big() || y.is_big()) return Q::of_mpq(x.to_mpq() - y.to_mpq());
  if (x.den_ == 1 && y.den_ == 1) return Q::of_parts(__int128{x.num_} - y.num_, 1);
  return Q::of_parts(__int128{x.num_} * y.den_ - __int128{y.num_} * x.den_, __int128{x.den_} * y.den_);
}

Q operator*(const Q& x, const Q& y) {
  if (x.is_big() || y.is_big()) return Q::of_mpq(x.to_mpq() * y.to_mpq());
  return Q::of_parts(__int128{x.num_} * y.num_, __int128{x.den_} * y.den_);
}

int compare(const Q& x, const Q& y) {
  if (x.is_big() || y.is_big()) {
    const int c = cmp(x.to_mpq(), y.to_mpq());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const __int128 l = __int128{x.num_} * y.den_;
  const __int128 r = __int128{y.num_} * x.den_;
  return l < r ? -1 : l > r ? 1 : 0;
}

int Q::sign() const {
  if (is_big()) return sgn(*big_);
  return num_ < 0 ? -1 : num_ > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reals and minus infinity.

namespace {

t finite(Q a, Q b, int d) { return t{std::move(a), std::move(b), d, false}; }

// x > y for finite values: the sign of p + q*sqrt(d) = x - y, by the
// decision of `Real.gt` on exact parts.
bool real_gt(const t& x, const t& y) {
  check_same_d(x, y, 72);
  const Q p = x.a - y.a;
  const Q q = x.b - y.b;
  const int sp = p.sign();
  const int sq = q.sign();
  if (sq == 0) return sp > 0;
  if (sp >= 0 && sq > 0) return true;
  if (sp > 0 && sq >= 0) return true;
  const int c = compare(p * p, Q(x.d) * (q * q));  // p^2 against d*q^2
  if (sp >= 0 && sq < 0) return c > 0;
  if (sp < 0 && sq >= 0) return c < 0;
  return false;
}

}  // namespace

t of_number(const Number::t& n) {
  return t{Q::of_rational(n.value.a), Q::of_rational(n.value.b), n.value.d, n.minf};
}

t add(const t& x, const t& y) {
  check_same_d(x, y, 69);
  return t{x.a + y.a, x.b + y.b, x.d, x.minf || y.minf};
}

t sub(const t& x, const t& y) {
  if (x.minf || y.minf) minf_assertion(63);
  check_same_d(x, y, 72);
  return finite(x.a - y.a, x.b - y.b, x.d);
}

t mul(const t& x, const t& y) {
  if (x.minf || y.minf) minf_assertion(64);
  check_same_d(x, y, 75);
  Q b = x.a * y.b + x.b * y.a;
  Q a = x.a * y.a + Q(x.d) * (x.b * y.b);
  return finite(std::move(a), std::move(b), x.d);
}

bool eq(const t& x, const t& y) {
  if (x.minf != y.minf) return false;
  if (x.minf) return true;
  check_same_d(x, y, 85);
  return x.a == y.a && x.b == y.b;
}

bool gt(const t& x, const t& y) {
  if (y.minf) return true;
  if (x.minf) return false;
  return real_gt(x, y);
}

bool ge(const t& x, const t& y) {
  if (gt(x, y)) return true;
  return eq(x, y);
}

const t& min(const t& x, const t& y) { return gt(x, y) ? y : x; }
const t& max(const t& x, const t& y) { return gt(x, y) ? x : y; }

}  // namespace Exact
