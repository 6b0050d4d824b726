// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Charx: plain ASCII character classes over bytes, plus the
// platform's character operations.
#pragma once

#include <string>

namespace Tovra::Charx {

// The platform's character operations.
char chr(int code);  // Invalid_argument("Char.chr") outside 0..255
inline int code(char c) { return static_cast<unsigned char>(c); }
std::string escaped(char c);
inline char lowercase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char uppercase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// The difference of the two codes.
inline int compare(char a, char b) { return code(a) - code(b); }

inline bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_alpha(char c) { return is_lower(c) || is_upper(c); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
inline bool equal(char a, char b) { return a == b; }

}  // namespace Tovra::Charx
