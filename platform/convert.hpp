// Conversions between text and numbers, with the platform's exact rules.
//
// Integers: an optional '-', an optional base prefix ("0x"/"0X", "0o"/"0O",
// "0b"/"0B"), at least one digit, then digits or underscores; the whole text,
// no blanks. A decimal value must lie in the range of the integer type; a
// prefixed one may use the full unsigned bit pattern, which wraps (on the
// 31-bit native int, "0x7FFFFFFF" is -1). The failure is
// Failure("int_of_string").
//
// Floats: every '_' removed, then C's strtod on the whole rest (leading
// blanks skipped, "inf", "nan", hexadecimal floats accepted). The failure is
// Failure("float_of_string").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The system's native int has 31 bits.
constexpr int max_int = 1073741823;
constexpr int min_int = -1073741824;

// Reads an integer of `bits` bits (2..64) and returns it sign-extended.
int64_t integer_of_string(std::string_view s, int bits);
// The native 31-bit int.
int int_of_string(std::string_view s);
// A 64-bit integer.
int64_t int64_of_string(std::string_view s);

double float_of_string(std::string_view s);

// "true" or "false" exactly; anything else is Invalid_argument("bool_of_string").
bool bool_of_string(std::string_view s);

// C's printf of one double with a conversion such as "%g", "%f", "%.3e".
std::string format_float(const char* c_format, double x);

// The platform's plain float-to-text: "%.12g", then "." when the text has
// only digits and '-' (1.0 -> "1.", 0.1 -> "0.1", 1e20 -> "1e+20").
std::string string_of_float(double x);

}  // namespace platform
