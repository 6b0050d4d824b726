// Parser of SMT-LIB 2 scripts: the commands of a script around the shared
// parse machine (src/reader_machine.hpp), which reads the formulas.
//
// A position that may hold a term or a formula (a let binding's value and
// the positions inside it that can still be either) is read in "either"
// mode; there a bare identifier is a term unless the next token is "true",
// "false" or "if_then_else".
#include "src/parser2.hpp"

#include <optional>

#include "platform/failure.hpp"
#include "src/reader_machine.hpp"

namespace Parser2 {

using namespace SmtFormula;
using Lexer2::Token;
using K = Lexer2::TokenKind;

SmtProblem add_declaration(const std::pair<std::string, std::string>& decl, SmtProblem p) {
  if (decl.second == "Bool") return add_extrapreds({decl.first}, std::move(p));
  return add_extrafuns({decl}, std::move(p));
}

namespace {
// A binding to a plain identifier is read as a term, but its name may just as
// well stand for a Boolean; such a binding renames both kinds of occurrence.
bool binds_identifier(const Binding& b) {
  return !b.second.is_formula && b.second.term.kind() == ArithKind::SmtVar;
}
}  // namespace

SmtArith ua(const Binding& b, SmtArith t) {
  const LetValue& v = b.second;
  if (v.is_formula) return sub_ba(SmtBoolVar(b.first), v.formula, t);
  if (binds_identifier(b))
    return sub_both(SmtBoolVar(b.first), SmtBoolVar(v.term.name()), SmtVar(b.first), v.term, t);
  return sub_aa(SmtVar(b.first), v.term, t);
}

SmtProp ub(const Binding& b, SmtProp f) {
  const LetValue& v = b.second;
  if (v.is_formula) return sub_bb(SmtBoolVar(b.first), v.formula, f);
  if (binds_identifier(b))
    return sub_both(SmtBoolVar(b.first), SmtBoolVar(v.term.name()), SmtVar(b.first), v.term, f);
  return sub_ab(SmtVar(b.first), v.term, f);
}

SmtArith unfold_a(const std::vector<Binding>& bs, SmtArith t) {
  for (auto i = bs.rbegin(); i != bs.rend(); ++i) t = ua(*i, t);
  return t;
}

SmtProp unfold_b(const std::vector<Binding>& bs, SmtProp f) {
  for (auto i = bs.rbegin(); i != bs.rend(); ++i) f = ub(*i, f);
  return f;
}

SmtProblem add_assertion(SmtProp f, SmtProblem p) { return add_assumptions({f}, std::move(p)); }
SmtProblem set_info(std::string text, SmtProblem p) { return add_info(std::move(text), std::move(p)); }

std::int64_t of_numeral(const std::string& text) { return ReaderMachine::of_numeral(text); }

namespace {

using ReaderMachine::Mode;

// What SMT-LIB 2 adds to the shared machine.
struct Smt2 {
  using K = Lexer2::TokenKind;
  using Token = Lexer2::Token;
  static constexpr bool kLetLists = true;
  static constexpr bool kTermListChecksParen = true;
};

using Machine = ReaderMachine::Machine<Smt2>;

// One command of the script, kept until the whole script has been read.
struct Command {
  enum Kind { Info, Declare, Assert } kind;
  std::string text;
  std::pair<std::string, std::string> decl;
  SmtProp formula;
};

}  // namespace

SmtProblem parse(const TokenFn& token, Lexer2::Lexbuf& lexbuf) {
  Machine m(token, lexbuf);
  if (m.peek().kind == K::EOF_) throw platform::Failure("error when parsing logic");
  m.expect(K::LPAREN);
  m.expect(K::LOGIC);
  std::string logic = m.expect_text(K::ID);
  m.expect(K::RPAREN);

  std::vector<Command> commands;
  while (m.peek().kind != K::EOF_) {
    m.expect(K::LPAREN);
    Token c = m.next();
    switch (c.kind) {
      case K::INFO: {
        std::string key = m.expect_text(K::KEYWORD);
        Token v = m.next();
        if (v.kind != K::NUM && v.kind != K::ID) Machine::error();
        m.expect(K::RPAREN);
        commands.push_back({Command::Info, "(:set-info " + key + " " + v.text + ")", {}, SmtProp()});
        break;
      }
      case K::DECLARE: {
        std::string name = m.expect_text(K::ID);
        m.expect(K::LPAREN);
        m.expect(K::RPAREN);
        std::string sort = m.expect_text(K::ID);
        m.expect(K::RPAREN);
        commands.push_back({Command::Declare, "", {name, sort}, SmtProp()});
        break;
      }
      case K::ASSERT: {
        SmtProp f = m.phrase(Mode::F).b;
        m.expect(K::RPAREN);
        commands.push_back({Command::Assert, "", {}, f});
        break;
      }
      case K::CHECKSAT:
      case K::EXIT: m.expect(K::RPAREN); break;
      default: Machine::error();
    }
  }

  // The commands transform the problem from the last to the first. The
  // prepending setters are handed each field's collected entries at once,
  // which gives the same lists as one call per command without copying a
  // growing list again and again.
  SmtProblem p = add_formula(SmtTrue(), empty());
  std::vector<std::pair<std::string, std::string>> funs;
  std::vector<std::string> preds;
  std::vector<SmtProp> asserts;
  for (auto i = commands.rbegin(); i != commands.rend(); ++i) {
    switch (i->kind) {
      case Command::Info: p = set_info(std::move(i->text), std::move(p)); break;
      case Command::Declare:
        if (i->decl.second == "Bool")
          preds.push_back(i->decl.first);
        else
          funs.push_back(i->decl);
        break;
      case Command::Assert: asserts.push_back(i->formula); break;
    }
  }
  p = add_extrafuns({funs.rbegin(), funs.rend()}, std::move(p));
  p = add_extrapreds({preds.rbegin(), preds.rend()}, std::move(p));
  p = add_assumptions({asserts.rbegin(), asserts.rend()}, std::move(p));
  return set_logic(std::move(logic), std::move(p));
}

}  // namespace Parser2
