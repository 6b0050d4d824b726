// Longest-match lexer of SMT-LIB 2. Each rule reports how long a lexeme it
// can take at the current position; the longest wins and, among equally long
// ones, the rule listed first.
#include "src/lexer2.hpp"

#include <iterator>

#include "platform/failure.hpp"

namespace Lexer2 {

namespace {

struct Fixed {
  const char* text;
  TokenKind kind;
};

const Fixed kFixed[] = {
    {"+", TokenKind::ADD},
    {"-", TokenKind::SUB},
    {"*", TokenKind::MUL},
    {"(", TokenKind::LPAREN},
    {")", TokenKind::RPAREN},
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
    {">=", TokenKind::GE},
    {"<=", TokenKind::LE},
    {"=", TokenKind::EQ},
    {">", TokenKind::GT},
    {"<", TokenKind::LT},
    {"set-logic", TokenKind::LOGIC},
    {"assert", TokenKind::ASSERT},
    {"declare-fun", TokenKind::DECLARE},
    {"check-sat", TokenKind::CHECKSAT},
    {"set-info", TokenKind::INFO},
    {"exit", TokenKind::EXIT},
    {"~", TokenKind::TILDE},
};

// White space is tab, line feed, carriage return and space only; any other control byte starts no
// rule and fails as an empty token.
bool is_white(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Symbol characters include '~' and '"', so "~x" is one symbol of length 2 and beats the
// one-character fixed word "~"; '|' and ':' are not among them.
bool is_symbol_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '.':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '^':
    case '_':
    case '~':
    case '"': return true;
    default: return false;
  }
}

[[noreturn]] void empty_token() { throw platform::Failure("lexing: empty token"); }

// Length of the numeral at i: "0" or a non-zero digit followed by digits.
std::size_t numeral(const std::string& s, std::size_t i) {
  if (i >= s.size() || !is_digit(s[i])) return 0;
  // A leading zero is a numeral by itself: at "012" this returns 1, and "12" becomes the next
  // token.
  if (s[i] == '0') return 1;
  std::size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  return j - i;
}

// Reports the longest numeral-rule lexeme at i: a decimal with an optional fraction, a "#b" binary
// or "#x" hex literal, or one character between double quotes; 0 when none starts here.
std::size_t num_length(const std::string& s, std::size_t i) {
  const std::size_t n = s.size();
  unsigned char c = s[i];
  if (is_digit(c)) {
    std::size_t k = numeral(s, i);
    std::size_t j = i + k;
    // The dot joins the numeral only when a digit follows it: "3.5x" gives length 3, while "3."
    // gives 1 and leaves the dot.
    if (j + 1 < n && s[j] == '.' && is_digit(s[j + 1])) {
      j += 1;
      while (j < n && is_digit(s[j])) ++j;
      return j - i;
    }
    return k;
  }
  if (c == '#' && i + 1 < n && s[i + 1] == 'b') {
    std::size_t j = i + 2;
    while (j < n && (s[j] == '0' || s[j] == '1')) ++j;
    return j - i;
  }
  if (c == '#' && i + 1 < n && s[i + 1] == 'x') {
    std::size_t j = i + 2;
    while (j < n && (is_digit(s[j]) || (s[j] >= 'A' && s[j] <= 'F'))) ++j;
    return j - i;
  }
  // Since '"' is also a symbol character, the symbol rule competes here: for "a") both give 3 and
  // NUM wins the tie, but for "a"b the symbol is 4 long and the lexeme is an ID.
  if (c == '"' && i + 2 < n && s[i + 1] != '"' && s[i + 2] == '"') return 3;
  return 0;
}

std::size_t id_length(const std::string& s, std::size_t i) {
  const std::size_t n = s.size();
  unsigned char c = s[i];
  // A quoted symbol runs to the next bar, both bars included; with no closing bar this rule gives
  // 0.
  if (c == '|') {
    std::size_t close = s.find('|', i + 1);
    return close == std::string::npos ? 0 : close + 1 - i;
  }
  // A symbol never starts with a digit, so a digit run is left to the numeral rule.
  if (!is_symbol_char(c) || is_digit(c)) return 0;
  std::size_t j = i;
  while (j < n && is_symbol_char(s[j])) ++j;
  return j - i;
}

std::size_t keyword_length(const std::string& s, std::size_t i) {
  if (s[i] != ':') return 0;
  std::size_t j = i + 1;
  while (j < s.size() && is_symbol_char(s[j])) ++j;
  // A lone ':' takes no keyword, and with no other rule matching it raises the empty-token
  // failure.
  return j == i + 1 ? 0 : j - i;
}

}  // namespace

Token token(Lexbuf& lb) {
  const std::string& s = lb.contents();
  const std::size_t n = s.size();
  std::size_t& i = lb.pos;
  for (;;) {
    if (i >= n) return Token{TokenKind::EOF_, ""};
    unsigned char c = s[i];
    if (is_white(c)) {
      ++i;
      continue;
    }
    if (c == ';') {
      std::size_t nl = s.find('\n', i + 1);
      if (nl == std::string::npos) empty_token();  // no other rule starts with ';'
      // The newline is consumed with the comment, so the loop goes on skipping white space and
      // further comments.
      i = nl + 1;
      continue;
    }
    break;
  }
  // Fixed words (rule 3), then numerals (4), symbols (5), keywords (6): a
  // later rule wins only with a strictly longer lexeme.
  std::size_t best = 0;
  TokenKind kind = TokenKind::EOF_;
  bool carries_text = false;
  for (const Fixed& f : kFixed) {
    if (f.text[0] != s[i]) continue;  // most tokens start with none of the words
    std::size_t len = std::char_traits<char>::length(f.text);
    // Only a strictly longer match replaces the best, so the first listed of equal words wins; at
    // ">=" the word GE takes 2, and the symbol rule's equal length 2 cannot displace it.
    if (len > best && s.compare(i, len, f.text) == 0) {
      best = len;
      kind = f.kind;
    }
  }
  std::size_t len = num_length(s, i);
  if (len > best) {
    best = len;
    kind = TokenKind::NUM;
    carries_text = true;
  }
  len = id_length(s, i);
  if (len > best) {
    best = len;
    kind = TokenKind::ID;
    carries_text = true;
  }
  len = keyword_length(s, i);
  if (len > best) {
    best = len;
    kind = TokenKind::KEYWORD;
    carries_text = true;
  }
  if (best == 0) empty_token();
  // Only NUM, ID and KEYWORD keep their lexeme; a quoted symbol keeps its bars.
  Token t{kind, carries_text ? s.substr(i, best) : std::string()};
  i += best;
  return t;
}

}  // namespace Lexer2
