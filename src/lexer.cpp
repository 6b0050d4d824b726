// Longest-match lexer of SMT-LIB 1.2.
//
// Every fixed word other than "(", ")" and "~" consists of identifier
// characters, and so does every numeral, so the longest lexeme at a position
// is always the whole run of identifier characters there; the run is a fixed
// word when it spells one, else a numeral when it is all digits (both rules
// come before the identifier rule), else an identifier.
#include "src/lexer.hpp"

#include <string_view>

#include "platform/failure.hpp"

namespace Lexer {

namespace {

struct Fixed {
  std::string_view text;
  TokenKind kind;
};

// The fixed words made of identifier characters.
const Fixed kWords[] = {
    {"+", TokenKind::ADD},
    {"-", TokenKind::SUB},
    {"*", TokenKind::MUL},
    {"true", TokenKind::TOP},
    {"false", TokenKind::BOT},
    {"or", TokenKind::OR},
    {"and", TokenKind::AND},
    {"not", TokenKind::NOT},
    {"ite", TokenKind::ITE},
    {"if_then_else", TokenKind::IF_THEN_ELSE},
    {"iff", TokenKind::IFF},
    {"xor", TokenKind::XOR},
    {"implies", TokenKind::IMPLIES},
    {"let", TokenKind::LET},
    {"flet", TokenKind::FLET},
    {">=", TokenKind::GE},
    {"<=", TokenKind::LE},
    {"=", TokenKind::EQ},
    {">", TokenKind::GT},
    {"<", TokenKind::LT},
    {"benchmark", TokenKind::BENCHMARK},
    {":logic", TokenKind::LOGIC},
    {":status", TokenKind::STATUS},
    {":extrafuns", TokenKind::EXTRAFUNS},
    {":extrapreds", TokenKind::EXTRAPREDS},
    {":assumption", TokenKind::ASSUMPTION},
    {":formula", TokenKind::FORMULA},
    {":category", TokenKind::CATEGORY},
    {":source", TokenKind::SOURCE},
    {":difficulty", TokenKind::DIFFICULTY},
};

bool is_white(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool is_id_char(unsigned char c) {
  if (is_white(c)) return false;
  switch (c) {
    case '"':
    case '(':
    case ')':
    case ',':
    case '{':
    case '}':
    case '~': return false;
    default: return true;
  }
}

[[noreturn]] void empty_token() { throw platform::Failure("lexing: empty token"); }

}  // namespace

Token token(Lexbuf& lb) {
  const std::string& s = lb.contents();
  const std::size_t n = s.size();
  std::size_t& i = lb.pos;
  while (i < n && is_white(static_cast<unsigned char>(s[i]))) ++i;
  if (i >= n) return Token{TokenKind::EOF_, ""};
  switch (s[i]) {
    case '(': ++i; return Token{TokenKind::LPAREN, ""};
    case ')': ++i; return Token{TokenKind::RPAREN, ""};
    case '~': ++i; return Token{TokenKind::TILDE, ""};
    case '{': {
      // '{', at least one character other than '}', then '}'.
      std::size_t close = s.find('}', i + 1);
      if (close == std::string::npos || close == i + 1) empty_token();
      Token t{TokenKind::COMMENT, s.substr(i, close + 1 - i)};
      i = close + 1;
      return t;
    }
    default: break;
  }
  std::size_t j = i;
  while (j < n && is_id_char(static_cast<unsigned char>(s[j]))) ++j;
  if (j == i) empty_token();  // a double quote, a comma or '}'
  std::string_view run(s.data() + i, j - i);
  for (const Fixed& f : kWords)
    if (run == f.text) {
      i = j;
      return Token{f.kind, ""};
    }
  bool digits = true;
  for (char c : run) digits = digits && c >= '0' && c <= '9';
  Token t{digits ? TokenKind::NUM : TokenKind::ID, std::string(run)};
  i = j;
  return t;
}

}  // namespace Lexer
