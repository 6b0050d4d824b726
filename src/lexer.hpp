// The SMT-LIB 1.2 lexer: cuts a benchmark into tokens by longest match, the
// earlier rule winning a tie between two matches of equal length (white
// space, fixed words, numerals, identifiers, brace comments).
//
// An identifier is any run of bytes other than white space and the seven
// characters double quote ( ) , { } ~, so "=>", "-1", "12a" and ":notes"
// are identifiers, ';' starts no comment, and '~' always stands alone.
// A position where no rule matches raises Failure "lexing: empty token".
#pragma once

#include <string>

#include "src/lexbuf.hpp"

namespace Lexer {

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
  FLET,
  GE,
  LE,
  EQ,
  GT,
  LT,
  BENCHMARK,
  LOGIC,
  STATUS,
  SOURCE,
  CATEGORY,
  DIFFICULTY,
  EXTRAFUNS,
  EXTRAPREDS,
  ASSUMPTION,
  FORMULA,
  TILDE,
  NUM,
  ID,
  COMMENT,
  EOF_
};

struct Token {
  TokenKind kind;
  std::string text;  // the lexeme of NUM, ID and COMMENT (braces kept); empty otherwise
};

// The character source and the lexer's position in it.
using Lexbuf = Reader::Lexbuf;

Token token(Lexbuf& lb);

}  // namespace Lexer
