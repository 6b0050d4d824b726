// Integer operations whose exact evaluation matters: bit counts in double
// precision, the double-based power with its overflow test, and 2^n - 1 in
// exact arithmetic converted through its decimal text.
#include "util/int.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/failure.hpp"

namespace Tovra::Int {

std::vector<int> binary(int n) {
  std::vector<int> digits;
  while (n > 0) {
    digits.push_back(n % 2);
    n /= 2;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

int gcd(int a, int b) {
  while (b != 0) {
    // Every int is a multiple of -1; the division itself would overflow for
    // the smallest int (and trap), so its remainder is taken as 0 directly.
    int r = b == -1 ? 0 : a % b;
    a = b;
    b = r;
  }
  return a;
}

int lcm(int a, int b) {
  if (a == 0 && b == 0) return 0;
  int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
  return static_cast<int>(product / gcd(a, b));
}

int pow(int a, int b) {
  if (b < 0) throw platform::Failure("negative exponent");
  double r = std::trunc(std::pow(static_cast<double>(a), static_cast<double>(b)));
  // A negative result (odd power of a negative base) is returned as it is,
  // as long as it fits the native range.
  if (!(r <= static_cast<double>(max_int)) || r < static_cast<double>(min_int))
    throw platform::Failure("overflow");
  return static_cast<int>(r);
}

namespace {

// ceil(ln(x + 1) / ln 2) with every step rounded to double; 0 for n < 0.
int bits_of_double(double n) {
  if (!(n >= 0.0)) return 0;
  volatile double x = n + 1.0;
  volatile double num = std::log(x);
  volatile double den = std::log(2.0);
  volatile double q = num / den;
  return static_cast<int>(std::ceil(q));
}

}  // namespace

int bits(int n) { return bits_of_double(static_cast<double>(n)); }

int bits_int64(int64_t n) { return bits_of_double(static_cast<double>(n)); }

int bits_big_int(const mpz_class& n) {
  if (sgn(n) < 0) return 0;
  // Nearest double through the decimal text (mpz_get_d truncates).
  std::string text = n.get_str(10);
  return bits_of_double(std::strtod(text.c_str(), nullptr));
}

int bit_max(int n) { return pow(2, n) - 1; }

mpz_class bit_max_big_int(int n) {
  if (n < 0) throw platform::Invalid_argument("Z.pow");
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, static_cast<unsigned long>(n));
  return r - 1;
}

int64_t bit_max_int64(int n) {
  std::string text = bit_max_big_int(n).get_str(10);
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || end == text.c_str() || *end != '\0') throw platform::Failure("int_of_string");
  return static_cast<int64_t>(v);
}

}  // namespace Tovra::Int
