// Integer: wrapping 64-bit arithmetic without undefined behaviour.
//
// Sums, differences, products and negations are computed on uint64_t and
// cast back, which is two's-complement wrapping. The two cases where C++
// division itself is undefined, INT64_MIN / -1 and INT64_MIN % -1, are
// answered directly (INT64_MIN and 0). The text parse follows the platform's
// integer conversion; the big-integer conversions are in integer_big.cpp.
#include "logic/integer.hpp"

#include <cmath>
#include <limits>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Integer {

namespace {

constexpr t kMin = std::numeric_limits<t>::min();

inline std::uint64_t u(t x) { return static_cast<std::uint64_t>(x); }
inline t s(std::uint64_t x) { return static_cast<t>(x); }

[[noreturn]] void int_of_string() { throw platform::Failure("int_of_string"); }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace detail {

t of_double_truncated(double x) {
  if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) return kMin;
  return static_cast<t>(x);
}

}  // namespace detail

bool is_zero(t x) { return x == 0; }
bool is_one(t x) { return x == 1; }

t of_int(int n) { return n; }
t of_64_int(t n) { return n; }

std::string to_string(t n) {
  // Built by hand from the magnitude so INT64_MIN needs no special case.
  std::uint64_t m = n < 0 ? 0 - u(n) : u(n);
  char buf[24];
  int i = sizeof buf;
  do {
    buf[--i] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) buf[--i] = '-';
  return std::string(buf + i, sizeof buf - i);
}

big_real to_real(t) { throw platform::Failure("to_real"); }
big_rat to_rat(t) { throw platform::Failure("to_rat"); }
t of_real(std::pair<int, int>, std::pair<int, int>, int) { throw platform::Failure("of_real"); }

t of_int_string(const std::string& str) {
  std::size_t i = 0, n = str.size();
  bool negative = false;
  if (i < n && (str[i] == '-' || str[i] == '+')) {
    negative = str[i] == '-';
    ++i;
  }
  unsigned base = 10;
  bool signed_decimal = true;
  if (i + 1 < n && str[i] == '0') {
    switch (str[i + 1]) {
      case 'x':
      case 'X':
        base = 16;
        signed_decimal = false;
        i += 2;
        break;
      case 'o':
      case 'O':
        base = 8;
        signed_decimal = false;
        i += 2;
        break;
      case 'b':
      case 'B':
        base = 2;
        signed_decimal = false;
        i += 2;
        break;
      case 'u':
      case 'U':
        base = 10;
        signed_decimal = false;
        i += 2;
        break;
      default: break;
    }
  }
  if (i >= n) int_of_string();
  int d = digit_value(str[i]);
  if (d < 0 || static_cast<unsigned>(d) >= base) int_of_string();
  std::uint64_t value = static_cast<std::uint64_t>(d);
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  for (++i; i < n; ++i) {
    char c = str[i];
    if (c == '_') continue;
    d = digit_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) int_of_string();
    if (value > (limit - static_cast<std::uint64_t>(d)) / base) int_of_string();
    value = value * base + static_cast<std::uint64_t>(d);
  }
  // A signed decimal may reach 2^63, which wraps to INT64_MIN; a bit pattern
  // (base prefix or "0u") may use all 64 bits.
  if (signed_decimal && value > (std::uint64_t{1} << 63)) int_of_string();
  if (negative) value = 0 - value;
  return s(value);
}

t of_string(const std::string& str) { return of_int_string(str); }

t add(t a, t b) { return s(u(a) + u(b)); }
t sub(t a, t b) { return s(u(a) - u(b)); }
t mul(t a, t b) { return s(u(a) * u(b)); }

t div(t a, t b) {
  if (b == 0) throw platform::Division_by_zero();
  if (b == -1) return minus(a);
  return a / b;
}

bool eq(t a, t b) { return a == b; }
bool gt(t a, t b) { return a > b; }
bool ge(t a, t b) { return a >= b; }
t min(t a, t b) { return a <= b ? a : b; }
t max(t a, t b) { return a >= b ? a : b; }

t gcd(t a, t b) {
  while (b != 0) {
    t r = mod(a, b);
    a = b;
    b = r;
  }
  return a;
}

t lcm(t a, t b) {
  if (a == 0 && b == 0) return 0;
  t product = mul(a, b);
  return div(product, gcd(a, b));
}

t minus(t a) { return s(0 - u(a)); }

t mod(t a, t b) {
  if (b == 0) throw platform::Division_by_zero();
  if (b == -1) return 0;
  return a % b;
}

t succ(t a) { return add(a, 1); }

t bits(t n) {
  double x = static_cast<double>(n) + 1.0;
  double q = std::log(x) / std::log(2.0);
  return detail::of_double_truncated(std::ceil(q));
}

int compare(t a, t b) { return a > b ? 1 : (a == b ? 0 : -1); }

void fprintf(platform::Formatter& fmt, t n) { platform::fprintf(fmt, "%s", to_string(n)); }

void fprintfx(platform::Formatter& fmt, t n) { platform::fprintf(fmt, "@{<integer>%s@}", to_string(n)); }

int structural_compare(t a, t b) { return compare(a, b); }

std::size_t hash(t n) {
  std::uint64_t x = u(n);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

}  // namespace Integer
