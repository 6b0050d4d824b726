// Exact: the arctic numbers without overflow, for checking a model.
//
// The number domains compute with wrapping 64-bit parts (logic/rational.hpp),
// which is what a model's values are made of, but the sums and products of a
// formula under a model can leave that range: x + 9223372036854775807 wraps
// to a negative number, the square of a fraction with a large denominator
// wraps in both parts. A comparison decided on such values can reject a
// model that satisfies the formula, or accept one that does not. This
// domain mirrors `Minf` operation for operation (the same arctic order, the
// same min and max, the same assertion failures on minus infinity and on
// unequal roots) on exact rationals, so every comparison is decided on the
// true values. Values enter it from `Number` exactly and never leave it: the
// values a model prints stay the `Number` values it was decoded to.
//
// A rational is kept as two 64-bit parts while it fits, and computed in
// 128 bits from them; only a result that does not fit becomes a GMP
// rational (and returns to 64-bit parts when a later result fits again).
// So the check costs about what the wrapping arithmetic costs, and big
// numbers only where they are needed.
#pragma once

#include <gmpxx.h>

#include <memory>

#include "logic/number.hpp"

namespace Exact {

// An exact rational in lowest terms with a positive denominator: small
// (num, den) when both fit in 64 bits, else a shared GMP value.
class Q {
 public:
  Q() = default;
  // n / 1.
  explicit Q(Integer::t n) : num_(n) {}
  // A `Rational` (any sign of the denominator; a zero one is a failure).
  static Q of_rational(const Rational::t& q);

  friend Q operator+(const Q& x, const Q& y);
  friend Q operator-(const Q& x, const Q& y);
  friend Q operator*(const Q& x, const Q& y);
  // -1, 0, 1 as x < y, x = y, x > y.
  friend int compare(const Q& x, const Q& y);
  friend bool operator==(const Q& x, const Q& y) { return compare(x, y) == 0; }
  int sign() const;

 private:
  static Q of_parts(__int128 num, __int128 den);
  static Q of_mpq(mpq_class v);
  mpq_class to_mpq() const;
  bool is_big() const { return big_ != nullptr; }

  Integer::t num_ = 0;
  Integer::t den_ = 1;
  std::shared_ptr<const mpq_class> big_;
};

// a + b*sqrt(d), or minus infinity when minf is set (the value part is then
// ignored by every comparison, as in `Minf`).
struct t {
  Q a;
  Q b;
  int d = 2;
  bool minf = false;
};

t of_number(const Number::t& n);

// As `Minf`: add keeps minus infinity; sub and mul refuse it.
t add(const t& x, const t& y);
t sub(const t& x, const t& y);
t mul(const t& x, const t& y);

// The arctic order of `Minf`, decided exactly.
bool eq(const t& x, const t& y);
bool gt(const t& x, const t& y);
bool ge(const t& x, const t& y);
// y when gt x y, else x / x when gt x y, else y.
const t& min(const t& x, const t& y);
const t& max(const t& x, const t& y);

}  // namespace Exact
