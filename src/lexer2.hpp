// The SMT-LIB 2 lexer: cuts a character source into tokens by longest
// match, the earlier rule winning a tie between two matches of equal length
// (white space, comments, fixed words, numerals, symbols, keywords).
// A position where no rule matches raises Failure "lexing: empty token".
#pragma once

#include <string>

#include "src/lexbuf.hpp"

namespace Lexer2 {

enum class TokenKind {
  ADD,
  SUB,
  MUL,
  LPAREN,
  RPAREN,
  TOP,
  BOT,
  OR,
  AND,
  NOT,
  IFF,
  XOR,
  IMPLIES,
  ITE,
  IF_THEN_ELSE,
  LET,
  GE,
  LE,
  EQ,
  GT,
  LT,
  LOGIC,
  ASSERT,
  DECLARE,
  CHECKSAT,
  INFO,
  EXIT,
  TILDE,
  NUM,
  ID,
  KEYWORD,
  EOF_
};

struct Token {
  TokenKind kind;
  std::string text;  // the lexeme of NUM, ID and KEYWORD; empty otherwise
};

// The character source and the lexer's position in it.
using Lexbuf = Reader::Lexbuf;

Token token(Lexbuf& lb);

}  // namespace Lexer2
