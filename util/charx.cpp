// The platform's character operations that need more than one line.
#include "util/charx.hpp"

#include "platform/failure.hpp"

namespace Tovra::Charx {

char chr(int n) {
  if (n < 0 || n > 255) throw platform::Invalid_argument("Char.chr");
  return static_cast<char>(static_cast<unsigned char>(n));
}

// Escapes as the platform writes a character literal: \\ \' \n \t \r \b,
// printable bytes as themselves, every other byte as \DDD.
std::string escaped(char c) {
  switch (c) {
    case '\\': return "\\\\";
    case '\'': return "\\'";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\b': return "\\b";
    default: break;
  }
  int n = code(c);
  if (n >= 32 && n <= 126) return std::string(1, c);
  std::string s = "\\";
  s += static_cast<char>('0' + n / 100);
  s += static_cast<char>('0' + (n / 10) % 10);
  s += static_cast<char>('0' + n % 10);
  return s;
}

}  // namespace Tovra::Charx
