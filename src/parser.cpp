// Parser of SMT-LIB 1.2 benchmarks: the attributes of a benchmark around
// the shared parse machine (src/reader_machine.hpp), which reads the
// formulas. Formula and term positions never overlap here ("let" binds one
// term, "flet" one formula), so no phrase needs to be read as either.
#include "src/parser.hpp"

#include <optional>

#include "platform/failure.hpp"
#include "src/reader_machine.hpp"

namespace Parser {

using namespace SmtFormula;
using Lexer::Token;
using K = Lexer::TokenKind;

std::int64_t of_numeral(const std::string& text) { return ReaderMachine::of_numeral(text); }

SmtProblem set_benchmark(const std::string&, SmtProblem p) { return p; }
SmtProblem set_status(const std::string&, SmtProblem p) { return p; }
SmtProblem set_logic(const std::string&, SmtProblem p) { return p; }
SmtProblem add_extrapreds(const std::vector<std::string>&, SmtProblem p) { return p; }
SmtProblem add_extrafuns(const std::vector<std::pair<std::string, std::string>>&, SmtProblem p) {
  return p;
}
SmtProblem add_assumptions(const std::vector<SmtProp>&, SmtProblem p) { return p; }
SmtProblem add_formula(SmtProp, SmtProblem p) { return p; }
SmtProblem set_category(const std::string&, SmtProblem p) { return p; }
SmtProblem set_source(const std::string&, SmtProblem p) { return p; }

namespace {

// What SMT-LIB 1.2 adds to the shared machine.
struct Smt12 {
  using K = Lexer::TokenKind;
  using Token = Lexer::Token;
  static constexpr bool kLetLists = false;
  static constexpr bool kTermListChecksParen = false;
};

using Machine = ReaderMachine::Machine<Smt12>;

}  // namespace

SmtProblem parse(const TokenFn& token, Lexer::Lexbuf& lexbuf) {
  Machine m(token, lexbuf);
  m.expect(K::LPAREN);
  if (m.peek().kind == K::BENCHMARK) {
    m.next();
    m.expect(K::ID);  // the name is read and dropped
  }

  // What the attributes contribute. Acting from the last attribute to the
  // first, a single-valued one set later in that walk (earlier in the
  // source) overrides, and the prepending setters rebuild source order; so
  // keeping the first value of each single-valued attribute and handing each
  // list its entries in source order at once gives the same problem.
  std::optional<std::string> logic, status, difficulty, source, category;
  std::optional<SmtProp> formula;
  std::vector<std::pair<std::string, std::string>> funs;
  std::vector<std::string> preds;
  std::vector<SmtProp> assumptions;
  auto keep_first = [](std::optional<std::string>& slot, std::string v) {
    if (!slot) slot = std::move(v);
  };

  for (;;) {
    K k = m.peek().kind;
    if (k == K::RPAREN) break;
    m.next();
    switch (k) {
      case K::STATUS: keep_first(status, m.expect_text(K::ID)); break;
      case K::LOGIC: keep_first(logic, m.expect_text(K::ID)); break;
      case K::DIFFICULTY: keep_first(difficulty, m.expect_text(K::COMMENT)); break;
      case K::SOURCE: keep_first(source, m.expect_text(K::COMMENT)); break;
      case K::CATEGORY: keep_first(category, m.expect_text(K::COMMENT)); break;
      case K::EXTRAFUNS:
        m.expect(K::LPAREN);
        while (m.peek().kind == K::LPAREN) {
          m.next();
          std::string name = m.expect_text(K::ID);
          std::string sort = m.expect_text(K::ID);
          m.expect(K::RPAREN);
          funs.emplace_back(std::move(name), std::move(sort));
        }
        m.expect(K::RPAREN);
        break;
      case K::EXTRAPREDS:
        m.expect(K::LPAREN);
        while (m.peek().kind == K::LPAREN) {
          m.next();
          preds.push_back(m.expect_text(K::ID));
          m.expect(K::RPAREN);
        }
        m.expect(K::RPAREN);
        break;
      case K::ASSUMPTION: assumptions.push_back(m.formula()); break;
      case K::FORMULA: {
        SmtProp f = m.formula();
        if (!formula) formula = f;
        break;
      }
      default: Machine::error();
    }
  }
  m.expect(K::RPAREN);
  m.expect(K::EOF_);

  SmtProblem p = empty();
  if (formula) p = SmtFormula::add_formula(*formula, std::move(p));
  p = SmtFormula::add_assumptions(assumptions, std::move(p));
  p = SmtFormula::add_extrapreds(preds, std::move(p));
  p = SmtFormula::add_extrafuns(funs, std::move(p));
  if (category) p = SmtFormula::set_category(std::move(*category), std::move(p));
  if (source) p = SmtFormula::set_source(std::move(*source), std::move(p));
  if (difficulty) p = SmtFormula::set_difficulty(std::move(*difficulty), std::move(p));
  if (logic) p = SmtFormula::set_logic(std::move(*logic), std::move(p));
  if (status) p = SmtFormula::set_status(std::move(*status), std::move(p));
  return p;
}

}  // namespace Parser
