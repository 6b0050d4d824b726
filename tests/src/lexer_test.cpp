// The SMT-LIB 1.2 lexer: longest match over runs of identifier characters,
// the stand-alone characters, brace comments, and where lexing fails.
#include "src/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

using Lexer::TokenKind;

namespace {

// Every token of text as "KIND" or "KIND:text", up to the end of input.
std::vector<std::string> lex(const std::string& text) {
  // Indexed by the numeric value of TokenKind, so the order of these names has to follow the
  // declaration order of the enum, or tokens get the wrong label.
  static const char* const names[] = {
      "ADD",    "SUB",    "MUL",      "LPAREN",     "RPAREN",    "TOP",        "BOT",          "OR",
      "AND",    "NOT",    "IFF",      "XOR",        "IMPLIES",   "ITE",        "IF_THEN_ELSE", "LET",
      "FLET",   "GE",     "LE",       "EQ",         "GT",        "LT",         "BENCHMARK",    "LOGIC",
      "STATUS", "SOURCE", "CATEGORY", "DIFFICULTY", "EXTRAFUNS", "EXTRAPREDS", "ASSUMPTION",   "FORMULA",
      "TILDE",  "NUM",    "ID",       "COMMENT",    "EOF"};
  Lexer::Lexbuf lb(text);
  std::vector<std::string> out;
  for (;;) {
    Lexer::Token t = Lexer::token(lb);
    // EOF_ is not added to the result, so input that is only white space gives an empty vector.
    if (t.kind == TokenKind::EOF_) return out;
    std::string s = names[static_cast<int>(t.kind)];
    // Fixed words carry no text and show as the bare kind, while NUM, ID and COMMENT show as
    // "KIND:text".
    if (!t.text.empty()) s += ":" + t.text;
    out.push_back(s);
  }
}

using V = std::vector<std::string>;

TEST(Lexer, LongestMatchOverIdentifierRuns) {
  struct Case {
    const char* input;
    V tokens;
  } cases[] = {
      {"( ) ~", {"LPAREN", "RPAREN", "TILDE"}},
      {"+ - * >= <= = > <", {"ADD", "SUB", "MUL", "GE", "LE", "EQ", "GT", "LT"}},
      {"true false or and not ite if_then_else iff xor implies let flet",
       {"TOP", "BOT", "OR", "AND", "NOT", "ITE", "IF_THEN_ELSE", "IFF", "XOR", "IMPLIES", "LET",
        "FLET"}},
      {"benchmark :logic :status :extrafuns :extrapreds :assumption :formula :category "
       ":source :difficulty",
       {"BENCHMARK", "LOGIC", "STATUS", "EXTRAFUNS", "EXTRAPREDS", "ASSUMPTION", "FORMULA", "CATEGORY",
        "SOURCE", "DIFFICULTY"}},
      // A longer run than a fixed word or a numeral is an identifier.
      {"=> -1 12a 1.5 :notes benchmarks trueish",
       {"ID:=>", "ID:-1", "ID:12a", "ID:1.5", "ID::notes", "ID:benchmarks", "ID:trueish"}},
      {"0 007 123", {"NUM:0", "NUM:007", "NUM:123"}},
      // '~' stands alone; ';' is an identifier character, not a comment.
      {"~x", {"TILDE", "ID:x"}},
      {"x~y", {"ID:x", "TILDE", "ID:y"}},
      {"; c\nx", {"ID:;", "ID:c", "ID:x"}},
      {"(> x 0)", {"LPAREN", "GT", "ID:x", "NUM:0", "RPAREN"}},
      {"?x $p |a| #b1 \x7f\xc3\xa9", {"ID:?x", "ID:$p", "ID:|a|", "ID:#b1", "ID:\x7f\xc3\xa9"}},
      {"{hand made}", {"COMMENT:{hand made}"}},
      {"{a\nb}x", {"COMMENT:{a\nb}", "ID:x"}},
      {"a{b}c", {"ID:a", "COMMENT:{b}", "ID:c"}},
      {" \t\r\n", {}},
  };
  // Compares the whole token list for each input, and the input is printed when the comparison
  // fails.
  for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
}

TEST(Lexer, EmptyToken) {
  // Includes an empty "{}", braces that are never closed, a stray "}", and quotes or commas that
  // appear after a valid token.
  for (const char* input : {"\"", "x,y", "}", "{}", "{", "{abc", "x \"y\""}) {
    try {
      // The tokens are thrown away because only the failure matters. Reaching the next line means
      // no exception was raised.
      lex(input);
      ADD_FAILURE() << "no failure on " << input;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "lexing: empty token") << input;
    }
  }
}

TEST(Lexer, TokensBeforeAFailureAreDelivered) {
  Lexer::Lexbuf lb("x ,");
  // The identifier before the comma is still returned, and the failure comes only on the next
  // call.
  EXPECT_EQ(Lexer::token(lb).text, "x");
  EXPECT_THROW(Lexer::token(lb), platform::Failure);
}

}  // namespace
