// The character source of both SMT-LIB lexers: the whole input held in
// memory and the lexer's position in it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>

namespace Reader {

class Lexbuf {
 public:
  explicit Lexbuf(std::string contents) : s_(std::move(contents)) {}
  static Lexbuf from_channel(std::istream& in);
  static Lexbuf from_file(std::FILE* f);
  const std::string& contents() const { return s_; }
  std::size_t pos = 0;

 private:
  std::string s_;
};

}  // namespace Reader
