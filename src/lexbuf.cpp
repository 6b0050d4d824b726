// Reading a whole input into a lexing buffer.
#include "src/lexbuf.hpp"

#include <sstream>

namespace Reader {

Lexbuf Lexbuf::from_channel(std::istream& in) {
  std::ostringstream out;
  out << in.rdbuf();
  return Lexbuf(out.str());
}

Lexbuf Lexbuf::from_file(std::FILE* f) {
  std::string s;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return Lexbuf(std::move(s));
}

}  // namespace Reader
