// Tokens of the SMT-LIB 2 lexer: each rule, longest match, ties, failures.
#include "src/lexer2.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

using Lexer2::Lexbuf;
using Lexer2::Token;
using K = Lexer2::TokenKind;

namespace {

// Pulls tokens until the lexer returns EOF_ and keeps that EOF_ token as the last element. Any
// failure thrown by Lexer2::token goes to the caller, and a lexer that never returns EOF_ would
// keep this loop running.
std::vector<Token> lex_all(const std::string& s) {
  Lexbuf lb(s);
  std::vector<Token> out;
  for (;;) {
    Token t = Lexer2::token(lb);
    out.push_back(t);
    if (t.kind == K::EOF_) return out;
  }
}

// Labels any kind that show has no name for as "T" followed by the enum's numeric value, so a kind
// with value 17 prints as "T17".
std::string tok(K k) {
  std::string s = "T";
  s += std::to_string(static_cast<int>(k));
  return s;
}

// Kinds and texts in a compact form: "ID:x NUM:1 ( EOF".
std::string show(const std::vector<Token>& ts) {
  // Tokens are joined with single spaces, and the separator is added before every token except the
  // first.
  std::string r;
  for (const Token& t : ts) {
    if (!r.empty()) r += ' ';
    switch (t.kind) {
      case K::NUM: r += "NUM:" + t.text; break;
      case K::ID: r += "ID:" + t.text; break;
      case K::KEYWORD: r += "KW:" + t.text; break;
      case K::EOF_: r += "EOF"; break;
      case K::LPAREN: r += "("; break;
      case K::RPAREN: r += ")"; break;
      // Fixed words such as GT and EQ reach this branch, so expected strings for them are built
      // with tok rather than written as literals.
      default: r += tok(t.kind); break;
    }
  }
  return r;
}

TEST(Lexer2, FixedWords) {
  const std::pair<const char*, K> cases[] = {{"+", K::ADD},
                                             {"-", K::SUB},
                                             {"*", K::MUL},
                                             {"true", K::TOP},
                                             {"false", K::BOT},
                                             {"or", K::OR},
                                             {"and", K::AND},
                                             {"not", K::NOT},
                                             {"ite", K::ITE},
                                             {"if_then_else", K::IF_THEN_ELSE},
                                             {"iff", K::IFF},
                                             {"xor", K::XOR},
                                             {"implies", K::IMPLIES},
                                             {"let", K::LET},
                                             {">=", K::GE},
                                             {"<=", K::LE},
                                             {"=", K::EQ},
                                             {">", K::GT},
                                             {"<", K::LT},
                                             {"set-logic", K::LOGIC},
                                             {"assert", K::ASSERT},
                                             {"declare-fun", K::DECLARE},
                                             {"check-sat", K::CHECKSAT},
                                             {"set-info", K::INFO},
                                             {"exit", K::EXIT},
                                             {"~", K::TILDE}};
  for (const auto& [text, kind] : cases) {
    std::vector<Token> ts = lex_all(text);
    // A lone fixed word must give exactly two tokens, the word and EOF_. Because this is an ASSERT
    // inside the loop, the first mismatch ends the test and skips the remaining cases.
    ASSERT_EQ(ts.size(), 2u) << text;
    EXPECT_EQ(ts[0].kind, kind) << text;
  }
}

TEST(Lexer2, LongestMatchAndTies) {
  const std::pair<const char*, std::string> cases[] = {
      // a longer symbol run beats a fixed word or a numeral form
      {"=>", "ID:=>"},
      {"-1", "ID:-1"},
      {"~x", "ID:~x"},
      {"#b012", "ID:#b012"},
      {"trueish", "ID:trueish"},
      {"x.y", "ID:x.y"},
      {"-5", "ID:-5"},
      // a lexeme starting with a digit ends where the numeral ends
      {"12ab", "NUM:12 ID:ab"},
      {"01", "NUM:0 NUM:1"},
      {"1.", "NUM:1 ID:."},
      {"1.50", "NUM:1.50"},
      {"0.5x", "NUM:0.5 ID:x"},
      // binary, hexadecimal (capitals only) and quoted-character numerals
      {"#b", "NUM:#b"},
      {"#b101", "NUM:#b101"},
      {"#x1F", "NUM:#x1F"},
      {"#x1f", "ID:#x1f"},
      {"#x1F)", "NUM:#x1F )"},
      {"\"a\"", "NUM:\"a\""},
      {"\" \"", "NUM:\" \""},
      {"\"\n\"", "NUM:\"\n\""},
      {"\"ab\"", "ID:\"ab\""},
      {"\"", "ID:\""},
      // quoted symbols keep their bars, line feeds included
      {"|a b\nc|", "ID:|a b\nc|"},
      {"||", "ID:||"},
      {":status", "KW::status"},
      {":a:b", "KW::a KW::b"},
      {"set-logicx", "ID:set-logicx"},
  };
  // The expected text gets " EOF" appended because lex_all keeps the closing EOF_ token and show
  // prints it.
  for (const auto& [text, expected] : cases) EXPECT_EQ(show(lex_all(text)), expected + " EOF") << text;
}

TEST(Lexer2, WhiteSpaceAndComments) {
  // The comment runs up to its line feed, so the ")" inside it is dropped, while the "(" and ")"
  // after it are still lexed.
  EXPECT_EQ(show(lex_all(" \t\r\n(x ; a comment ) (\n)")), "( ID:x ) EOF");
  EXPECT_EQ(show(lex_all("; only a comment\n")), "EOF");
  EXPECT_EQ(show(lex_all("")), "EOF");
  // Longest match makes ">=>" one identifier, not GE followed by GT.
  EXPECT_EQ(show(lex_all(">=>")), "ID:>=> EOF");
  // A space splits the run, so the same characters give GT then EQ.
  EXPECT_EQ(show(lex_all("> =")), tok(K::GT) + " " + tok(K::EQ) + " EOF");
}

TEST(Lexer2, EmptyToken) {
  const char* bad[] = {"'",    ",",        "/", "[",    "]",    "\\",
                       "`",    "{",        "}", "\x01", "\x0b", "\x0c",
                       "\x7f", "\xc3\xa9", ":", ": x",  "|abc", "x ; comment without line feed",
                       ";"};
  // Every input must raise the exact message "lexing: empty token". An input that reaches EOF_
  // without throwing gets a non-fatal ADD_FAILURE, and the loop moves on to the next input.
  for (const char* text : bad) {
    Lexbuf lb(text);
    try {
      for (;;)
        if (Lexer2::token(lb).kind == K::EOF_) break;
      ADD_FAILURE() << "no failure for " << text;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "lexing: empty token") << text;
    }
  }
  // The NUL byte starts no token either.
  Lexbuf nul(std::string("x\0", 2));
  // The first call still returns "x", and only the next call, which starts at the NUL, throws.
  EXPECT_EQ(Lexer2::token(nul).kind, K::ID);
  EXPECT_THROW(Lexer2::token(nul), platform::Failure);
}

TEST(Lexer2, TokensArePulledOneByOne) {
  // A bad character later in the source does not stop the tokens before it.
  Lexbuf lb("(x ' y");
  // Tokens are produced one call at a time, so the quote throws only on the third call, after "("
  // and "x" have been returned.
  EXPECT_EQ(Lexer2::token(lb).kind, K::LPAREN);
  EXPECT_EQ(Lexer2::token(lb).text, "x");
  EXPECT_THROW(Lexer2::token(lb), platform::Failure);
}

}  // namespace
