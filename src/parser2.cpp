// Parser of SMT-LIB 2 scripts.
//
// The grammar is read top-down with one token of lookahead, on a stack of
// frames kept in a vector instead of the native call stack: every phrase
// that nests (parenthesised formulas and terms, operator lists, ite, let)
// is a frame that records how far it has got and resumes when the phrase
// inside it delivers its value. Tokens are pulled only when a decision needs
// one, and every value is built when its phrase is complete, so a failing
// action (a numeral that does not fit, a subtraction of three terms) is
// raised before any token after it is read, and a syntax error is raised at
// the first token that cannot continue the script.
//
// A position that may hold a term or a formula (a let binding's value and
// the positions inside it that can still be either) is read in "either"
// mode; there a bare identifier is a term unless the next token is "true",
// "false" or "if_then_else".
#include "src/parser2.hpp"

#include <optional>

#include "platform/failure.hpp"
#include "src/let_scope.hpp"
#include "src/ops.hpp"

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

std::int64_t of_numeral(const std::string& text) {
  const std::uint64_t limit = std::uint64_t(1) << 63;
  if (text.empty()) throw platform::Failure("int_of_string");
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw platform::Failure("int_of_string");
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (limit - d) / 10) throw platform::Failure("int_of_string");
    v = v * 10 + d;
  }
  return static_cast<std::int64_t>(v);  // 2^63 wraps to -2^63
}

namespace {

enum class Mode { F, T, E };

struct Val {
  bool is_formula = false;
  SmtArith a;
  SmtProp b;
};

Val term_val(SmtArith a) { return Val{false, a, SmtProp()}; }
Val formula_val(SmtProp b) { return Val{true, SmtArith(), b}; }

enum class FK {
  FNot, FList, FImplies, FCmp, FParen, FIte, Let, TParen, TNeg, TList, TIte, EParen, EIte
};

struct Frame {
  FK kind;
  K op;
  Mode mode;  // the body's mode of a let
  int step = 0;
  std::vector<SmtProp> ps;
  std::vector<SmtArith> as;
  std::string name;
  Val saved;
  int mark = -1;  // the scope a let returns to
};

bool first_formula(K k) {
  switch (k) {
    case K::LPAREN: case K::ID: case K::TOP: case K::BOT: case K::ITE: case K::IF_THEN_ELSE:
    case K::LET:
      return true;
    default:
      return false;
  }
}

bool first_term(K k) {
  switch (k) {
    case K::LPAREN: case K::TILDE: case K::NUM: case K::ADD: case K::SUB: case K::MUL:
    case K::ITE: case K::LET: case K::ID:
      return true;
    default:
      return false;
  }
}

// n-ary exclusive or as a left-associated chain of two-operand ones.
SmtProp xor_chain(const std::vector<SmtProp>& fs) {
  return Ops::big([](SmtProp a, SmtProp b) { return SmtNot(Ops::iff(a, b)); }, SmtFalse(), fs);
}

SmtProp ite_formula(SmtProp c, SmtProp a, SmtProp b) {
  return Ops::or_(Ops::and_(c, a), Ops::and_(SmtNot(c), b));
}

class Machine {
 public:
  Machine(const TokenFn& token, Lexer2::Lexbuf& lb) : token_(token), lb_(lb) {}

  const Token& peek() {
    if (!la_) la_ = token_(lb_);
    return *la_;
  }
  Token next() {
    peek();
    Token t = std::move(*la_);
    la_.reset();
    return t;
  }
  void expect(K k) {
    if (next().kind != k) error();
  }
  std::string expect_text(K k) {
    Token t = next();
    if (t.kind != k) error();
    return std::move(t.text);
  }
  [[noreturn]] static void error() { throw platform::Parse_error(); }

  // Reads one phrase of the given mode and returns its value.
  Val phrase(Mode m) {
    const std::size_t base = stack_.size();
    have_ = false;
    start(m);
    while (!(have_ && stack_.size() == base)) resume();
    have_ = false;
    return ret_;
  }

 private:
  void yield(Val v) {
    have_ = true;
    ret_ = std::move(v);
  }
  Val take() {
    have_ = false;
    return std::move(ret_);
  }
  void push(FK k, K op = K::EOF_, Mode m = Mode::F) {
    Frame f;
    f.kind = k;
    f.op = op;
    f.mode = m;
    stack_.push_back(std::move(f));
  }
  Frame pop() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return f;
  }

  void start(Mode m) {
    Token t = next();
    dispatch(m, t);
  }

  // The first token t of a phrase of mode m has been read.
  void dispatch(Mode m, const Token& t) {
    switch (m) {
      case Mode::F:
        switch (t.kind) {
          case K::LPAREN: return after_paren_formula();
          case K::ID: return yield(formula_val(lets_.bool_var(t.text)));
          case K::TOP: return yield(formula_val(SmtTrue()));
          case K::BOT: return yield(formula_val(SmtFalse()));
          case K::ITE:
          case K::IF_THEN_ELSE: return push(FK::FIte);
          case K::LET: return push(FK::Let, K::EOF_, Mode::F);
          default: error();
        }
      case Mode::T:
        switch (t.kind) {
          case K::LPAREN: return push(FK::TParen);
          case K::TILDE: return push(FK::TNeg);
          case K::NUM: return yield(term_val(SmtConst(of_numeral(t.text))));
          case K::ADD:
          case K::SUB:
          case K::MUL: return push(FK::TList, t.kind);
          case K::ITE: return push(FK::TIte);
          case K::LET: return push(FK::Let, K::EOF_, Mode::T);
          case K::ID: return yield(term_val(lets_.var(t.text)));
          default: error();
        }
      case Mode::E:
        switch (t.kind) {
          case K::ID: {
            K k = peek().kind;
            if (k == K::TOP || k == K::BOT || k == K::IF_THEN_ELSE)
              return yield(formula_val(lets_.bool_var(t.text)));
            if (k == K::RPAREN || first_term(k)) return yield(term_val(lets_.var(t.text)));
            error();
          }
          case K::NUM:
          case K::TILDE:
          case K::ADD:
          case K::SUB:
          case K::MUL: return dispatch(Mode::T, t);
          case K::TOP:
          case K::BOT:
          case K::IF_THEN_ELSE: return dispatch(Mode::F, t);
          case K::ITE: return push(FK::EIte);
          case K::LET: return push(FK::Let, K::EOF_, Mode::E);
          case K::LPAREN: {
            K k = peek().kind;
            switch (k) {
              case K::NUM: case K::TILDE: case K::ADD: case K::SUB: case K::MUL:
                return push(FK::TParen);
              case K::TOP: case K::BOT: case K::IF_THEN_ELSE:
                return push(FK::FParen);
              case K::LPAREN: case K::ID: case K::ITE: case K::LET:
                return push(FK::EParen);
              default:
                return after_paren_formula();
            }
          }
          default: error();
        }
    }
  }

  // "(" has been read where a formula is expected.
  void after_paren_formula() {
    K k = peek().kind;
    switch (k) {
      case K::NOT: next(); return push(FK::FNot);
      case K::OR: case K::AND: case K::IFF: case K::XOR: next(); return push(FK::FList, k);
      case K::IMPLIES: next(); return push(FK::FImplies);
      case K::GT: case K::GE: case K::LE: case K::LT: case K::EQ:
        next();
        return push(FK::FCmp, k);
      default:
        if (first_formula(k)) return push(FK::FParen);
        error();
    }
  }

  void resume() {
    Frame& f = stack_.back();
    switch (f.kind) {
      case FK::FNot:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        } else {
          SmtProp g = take().b;
          expect(K::RPAREN);
          pop();
          return yield(formula_val(SmtNot(g)));
        }
      case FK::FList: {
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        }
        f.ps.push_back(take().b);
        K k = peek().kind;
        if (first_formula(k)) return start(Mode::F);
        if (k != K::RPAREN) error();
        next();
        Frame g = pop();
        switch (g.op) {
          case K::OR: return yield(formula_val(Ops::big_or(g.ps)));
          case K::AND: return yield(formula_val(Ops::big_and(g.ps)));
          case K::IFF: return yield(formula_val(Ops::big_iff(g.ps)));
          default: return yield(formula_val(xor_chain(g.ps)));
        }
      }
      case FK::FImplies:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        } else if (f.step == 1) {
          f.ps.push_back(take().b);
          f.step = 2;
          return start(Mode::F);
        } else {
          SmtProp b = take().b;
          expect(K::RPAREN);
          Frame g = pop();
          return yield(formula_val(SmtImplies(g.ps[0], b)));
        }
      case FK::FCmp:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::T);
        } else if (f.step == 1) {
          f.as.push_back(take().a);
          f.step = 2;
          return start(Mode::T);
        } else {
          SmtArith b = take().a;
          expect(K::RPAREN);
          Frame g = pop();
          SmtArith a = g.as[0];
          switch (g.op) {
            case K::GT: return yield(formula_val(SmtGt(a, b)));
            case K::GE: return yield(formula_val(SmtGe(a, b)));
            case K::LE: return yield(formula_val(SmtGe(b, a)));
            case K::LT: return yield(formula_val(SmtGt(b, a)));
            default: return yield(formula_val(SmtEq(a, b)));
          }
        }
      case FK::FParen:
      case FK::TParen:
      case FK::EParen:
        if (f.step == 0) {
          f.step = 1;
          return start(f.kind == FK::FParen ? Mode::F : f.kind == FK::TParen ? Mode::T : Mode::E);
        } else {
          Val v = take();
          expect(K::RPAREN);
          pop();
          return yield(std::move(v));
        }
      case FK::FIte:
        if (f.step < 3) {
          if (f.step > 0) f.ps.push_back(take().b);
          f.step += 1;
          return start(Mode::F);
        } else {
          SmtProp b = take().b;
          Frame g = pop();
          return yield(formula_val(ite_formula(g.ps[0], g.ps[1], b)));
        }
      case FK::Let:
        switch (f.step) {
          case 0:
            expect(K::LPAREN);
            f.mark = lets_.mark();
            f.step = 1;
            return;
          case 1: {
            K k = peek().kind;
            if (k == K::LPAREN) {
              next();
              f.name = expect_text(K::ID);
              f.step = 2;
              return start(Mode::E);
            }
            if (k != K::RPAREN) error();
            next();
            f.step = 3;
            return start(f.mode);
          }
          case 2: {
            Val v = take();
            expect(K::RPAREN);
            if (v.is_formula)
              lets_.bind_formula(f.name, v.b);
            else
              lets_.bind_term(f.name, v.a);
            f.step = 1;
            return;
          }
          default: {
            Val body = take();
            Frame g = pop();
            if (body.is_formula) return yield(formula_val(lets_.close(g.mark, body.b)));
            return yield(term_val(lets_.close(g.mark, body.a)));
          }
        }
      case FK::TNeg:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::T);
        } else {
          SmtArith t = take().a;
          pop();
          return yield(term_val(Ops::minus(SmtConst(0), t)));
        }
      case FK::TList: {
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::T);
        }
        f.as.push_back(take().a);
        K k = peek().kind;
        if (first_term(k)) return start(Mode::T);
        if (k != K::RPAREN) error();
        Frame g = pop();
        switch (g.op) {
          case K::ADD: return yield(term_val(Ops::big_add(g.as)));
          case K::SUB: return yield(term_val(Ops::big_sub(g.as)));
          default: return yield(term_val(Ops::big_mul(g.as)));
        }
      }
      case FK::TIte:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        } else if (f.step == 1) {
          f.ps.push_back(take().b);
          f.step = 2;
          return start(Mode::T);
        } else if (f.step == 2) {
          f.as.push_back(take().a);
          f.step = 3;
          return start(Mode::T);
        } else {
          SmtArith b = take().a;
          Frame g = pop();
          return yield(term_val(SmtIte(g.ps[0], g.as[0], b)));
        }
      case FK::EIte:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        } else if (f.step == 1) {
          f.ps.push_back(take().b);
          f.step = 2;
          return start(Mode::E);
        } else if (f.step == 2) {
          f.saved = take();
          f.step = 3;
          return start(f.saved.is_formula ? Mode::F : Mode::T);
        } else {
          Val y = take();
          Frame g = pop();
          if (g.saved.is_formula) return yield(formula_val(ite_formula(g.ps[0], g.saved.b, y.b)));
          return yield(term_val(SmtIte(g.ps[0], g.saved.a, y.a)));
        }
    }
  }

  const TokenFn& token_;
  Lexer2::Lexbuf& lb_;
  std::optional<Token> la_;
  std::vector<Frame> stack_;
  bool have_ = false;
  Val ret_;
  LetScope::Scope lets_;
};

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
      case K::EXIT:
        m.expect(K::RPAREN);
        break;
      default:
        Machine::error();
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
      case Command::Info:
        p = set_info(std::move(i->text), std::move(p));
        break;
      case Command::Declare:
        if (i->decl.second == "Bool")
          preds.push_back(i->decl.first);
        else
          funs.push_back(i->decl);
        break;
      case Command::Assert:
        asserts.push_back(i->formula);
        break;
    }
  }
  p = add_extrafuns({funs.rbegin(), funs.rend()}, std::move(p));
  p = add_extrapreds({preds.rbegin(), preds.rend()}, std::move(p));
  p = add_assumptions({asserts.rbegin(), asserts.rend()}, std::move(p));
  return set_logic(std::move(logic), std::move(p));
}

}  // namespace Parser2
