// The arbitrary-precision boundary of the number domains, on GMP.
//
// Big integers enter through a double (correctly rounded from the decimal
// text, then truncated toward zero), so they are exact only up to 2^53; they
// leave through the decimal text of the 64-bit value.
#include <cstdlib>
#include <string>

#include "logic/integer.hpp"
#include "logic/rational.hpp"
#include "platform/failure.hpp"

namespace Integer {

t of_big_int(const big_int& n) {
  // mpz_get_d truncates; the platform's conversion rounds to nearest, which
  // strtod of the exact decimal text gives.
  std::string text = n.get_str(10);
  double x = std::strtod(text.c_str(), nullptr);
  return detail::of_double_truncated(x);
}

big_int to_big_int(t n) { return big_int(to_string(n), 10); }

}  // namespace Integer

namespace Rational {

t of_big_int(const Integer::big_int& n) { return t{Integer::of_big_int(n), 1}; }

t of_big_rat(const Integer::big_int& a, const Integer::big_int& b) {
  Integer::t den = Integer::of_big_int(b);
  if (den == 0) throw platform::Failure("denumerator zero");
  Integer::t num = Integer::of_big_int(a);
  return cancel(num, den);
}

Integer::big_rat to_rat(const t& q) {
  Integer::big_int num = Integer::to_big_int(q.num);
  Integer::big_int den = Integer::to_big_int(q.den);
  return {num, den};
}

}  // namespace Rational
