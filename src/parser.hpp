// The SMT-LIB 1.2 parser: reads the token stream of `Lexer` (one token ahead,
// pulled only when a decision needs it) and builds a `SmtProblem` through the
// setters and term builders of the problem model.
//
// The attributes act on the problem from the last to the first, starting
// from the empty problem: the first ":logic", ":status", ":difficulty",
// ":source", ":category" and ":formula" win, the declarations and the
// assumptions keep their source order, and a benchmark without ":formula"
// keeps the formula false.
//
// A syntax error raises platform::Parse_error; a numeral that does not fit
// in 64 bits raises Failure "int_of_string". The parser keeps its own stack,
// so nesting depth is limited by memory only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/lexer.hpp"
#include "src/smtFormula.hpp"

namespace Parser {

using SmtFormula::SmtProblem;

using TokenFn = std::function<Lexer::Token(Lexer::Lexbuf&)>;

SmtProblem parse(const TokenFn& token, Lexer::Lexbuf& lexbuf);

// The numeral conversion: decimal digits to a signed 64-bit value, where
// 2^63 wraps to -2^63; anything else raises Failure "int_of_string".
std::int64_t of_numeral(const std::string& text);

// Setter stand-ins kept in the parser's table; each returns the problem
// unchanged (the grammar calls the setters of the problem model itself).
SmtProblem set_benchmark(const std::string& v, SmtProblem p);
SmtProblem set_status(const std::string& v, SmtProblem p);
SmtProblem set_logic(const std::string& v, SmtProblem p);
SmtProblem add_extrapreds(const std::vector<std::string>& l, SmtProblem p);
SmtProblem add_extrafuns(const std::vector<std::pair<std::string, std::string>>& l, SmtProblem p);
SmtProblem add_assumptions(const std::vector<SmtFormula::SmtProp>& l, SmtProblem p);
SmtProblem add_formula(SmtFormula::SmtProp f, SmtProblem p);
SmtProblem set_category(const std::string& v, SmtProblem p);
SmtProblem set_source(const std::string& v, SmtProblem p);

}  // namespace Parser
