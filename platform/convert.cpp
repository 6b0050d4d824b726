// Text to number and back; see convert.hpp for the accepted texts.
#include "platform/convert.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/failure.hpp"

namespace platform {

namespace {

// Every rejection in `integer_of_string` ends here, so all of them raise the same
// `Failure("int_of_string")`.
[[noreturn]] void int_failure() { throw Failure("int_of_string"); }

// Letters in either case give 10 to 35; anything else gives 99, which fails the digit check of
// every base.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

int64_t integer_of_string(std::string_view s, int bits) {
  size_t i = 0;
  bool negative = false;
  // Only '-' is taken as a sign; a leading '+' fails as a non-digit.
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  unsigned base = 10;
  // A prefix needs a character after the '0', so "0" alone stays decimal; "0x" with nothing after
  // fails at the next check.
  if (i + 1 < s.size() && s[i] == '0') {
    switch (s[i + 1]) {
      case 'x':
      case 'X':
        base = 16;
        i += 2;
        break;
      case 'o':
      case 'O':
        base = 8;
        i += 2;
        break;
      case 'b':
      case 'B':
        base = 2;
        i += 2;
        break;
      default: break;
    }
  }
  // The first character after sign and prefix must be a digit, so "_1" and "0x_" fail.
  if (i >= s.size() || digit_value(s[i]) >= static_cast<int>(base)) int_failure();
  // The largest magnitude the text may denote: the signed maximum for
  // decimal, the full unsigned pattern with a prefix.
  const uint64_t unsigned_max = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  const uint64_t signed_max = unsigned_max >> 1;
  // Decimal allows one past the signed maximum so the most negative value can be written: at 31
  // bits signed_max is 1073741823 and "-1073741824" passes, while "1073741824" fails below.
  const uint64_t limit = base == 10 ? signed_max + 1 : unsigned_max;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '_') continue;
    int d = digit_value(s[i]);
    if (d >= static_cast<int>(base)) int_failure();
    // Checks v * base + d <= limit before computing it, so the accumulator never wraps.
    if (v > (limit - static_cast<uint64_t>(d)) / base) int_failure();
    v = v * base + static_cast<uint64_t>(d);
  }
  if (base == 10 && !negative && v > signed_max) int_failure();
  if (negative) v = ~v + 1;  // two's complement negation, wrapping
  v &= unsigned_max;
  // sign-extend from `bits` bits
  if (bits < 64 && (v >> (bits - 1)) & 1) v |= ~unsigned_max;
  return static_cast<int64_t>(v);
}

// With 31 bits the sign-extended result always fits an int.
int int_of_string(std::string_view s) { return static_cast<int>(integer_of_string(s, 31)); }

int64_t int64_of_string(std::string_view s) { return integer_of_string(s, 64); }

double float_of_string(std::string_view s) {
  std::string t;
  t.reserve(s.size());
  for (char c : s)
    if (c != '_') t.push_back(c);
  // An empty or all-underscore text fails here.
  if (t.empty()) throw Failure("float_of_string");
  char* end = nullptr;
  errno = 0;
  double x = std::strtod(t.c_str(), &end);
  // The whole text must be consumed; trailing blanks or letters fail, while leading blanks are
  // skipped by strtod.
  if (end != t.c_str() + t.size()) throw Failure("float_of_string");
  return x;
}

bool bool_of_string(std::string_view s) {
  if (s == "true") return true;
  if (s == "false") return false;
  throw Invalid_argument("bool_of_string");
}

// Output longer than 63 characters (e.g. "%f" of 1e300) is printed again into a string of the
// exact length.
std::string format_float(const char* c_format, double x) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, c_format, x);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string r(static_cast<size_t>(n), '\0');
  std::snprintf(r.data(), r.size() + 1, c_format, x);
  return r;
}

// Only a text of digits and '-' gets the dot: 100.0 prints "100.", while "nan", "inf" and "1e+20"
// stay as they are.
std::string string_of_float(double x) {
  std::string s = format_float("%.12g", x);
  for (char c : s)
    if (c != '-' && (c < '0' || c > '9')) return s;
  return s + ".";
}

}  // namespace platform
