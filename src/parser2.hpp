// The SMT-LIB 2 parser: reads the token stream of `Lexer2` (one token ahead,
// pulled only when a decision needs it) and builds a `SmtProblem` through the
// setters and term builders of the problem model.
//
// A syntax error raises platform::Parse_error; the empty script raises
// Failure "error when parsing logic"; a numeral that does not fit in 64 bits
// raises Failure "int_of_string". The parser keeps its own stack, so nesting
// depth is limited by memory only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/lexer2.hpp"
#include "src/smtFormula.hpp"

namespace Parser2 {

using SmtFormula::SmtArith;
using SmtFormula::SmtProblem;
using SmtFormula::SmtProp;

// The value of one let binding: a term or a formula.
struct LetValue {
  bool is_formula = false;
  SmtArith term;
  SmtProp formula;
};
using Binding = std::pair<std::string, LetValue>;

using TokenFn = std::function<Lexer2::Token(Lexer2::Lexbuf&)>;

SmtProblem parse(const TokenFn& token, Lexer2::Lexbuf& lexbuf);

// Grammar-action helpers.
SmtProblem add_declaration(const std::pair<std::string, std::string>& decl, SmtProblem p);
SmtArith ua(const Binding& b, SmtArith t);
SmtProp ub(const Binding& b, SmtProp f);
SmtArith unfold_a(const std::vector<Binding>& bs, SmtArith t);  // last binding first
SmtProp unfold_b(const std::vector<Binding>& bs, SmtProp f);
SmtProblem add_assertion(SmtProp f, SmtProblem p);
SmtProblem set_info(std::string text, SmtProblem p);

// The numeral conversion: decimal digits to a signed 64-bit value, where
// 2^63 wraps to -2^63; anything else raises Failure "int_of_string".
std::int64_t of_numeral(const std::string& text);

}  // namespace Parser2
