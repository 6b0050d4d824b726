// Parser of SMT-LIB 1.2 benchmarks.
//
// The grammar is read top-down with one token of lookahead, on a stack of
// frames kept in a vector instead of the native call stack: every phrase
// that nests (parenthesised formulas and terms, operator lists, ite, let,
// flet) is a frame that records how far it has got and resumes when the
// phrase inside it delivers its value. Tokens are pulled only when a
// decision needs one and every value is built as soon as its phrase is
// complete, so a failing action (a numeral that does not fit, a subtraction
// of three terms) is raised before any later token is read, and a syntax
// error is raised at the first token that cannot continue the benchmark.
//
// Formula and term positions never overlap here ("let" binds one term,
// "flet" one formula), so no phrase needs to be read as either.
#include "src/parser.hpp"

#include <optional>

#include "platform/failure.hpp"
#include "src/let_scope.hpp"
#include "src/ops.hpp"

namespace Parser {

using namespace SmtFormula;
using Lexer::Token;
using K = Lexer::TokenKind;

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

enum class Mode { F, T };

struct Val {
  SmtArith a;
  SmtProp b;
};

enum class FK { FParen, FNot, FList, FImplies, FCmp, FLet, FFlet, FIte, TParen, TNeg, TList, TIte };

struct Frame {
  FK kind;
  K op;
  int step = 0;
  std::vector<SmtProp> ps;
  std::vector<SmtArith> as;
  std::string name;
  int mark = -1;  // the scope a let returns to
};

bool first_formula(K k) {
  switch (k) {
    case K::LPAREN: case K::ID: case K::TOP: case K::BOT: case K::LET: case K::FLET:
    case K::IF_THEN_ELSE:
      return true;
    default:
      return false;
  }
}

bool first_term(K k) {
  switch (k) {
    case K::LPAREN: case K::TILDE: case K::NUM: case K::ADD: case K::SUB: case K::MUL:
    case K::ITE: case K::ID:
      return true;
    default:
      return false;
  }
}

// n-ary exclusive or as a left-associated chain of two-operand ones, so that
// it holds when an odd number of its operands hold.
SmtProp xor_chain(const std::vector<SmtProp>& fs) {
  return Ops::big([](SmtProp a, SmtProp b) { return SmtNot(Ops::iff(a, b)); }, SmtFalse(), fs);
}

SmtProp ite_formula(SmtProp c, SmtProp a, SmtProp b) {
  return Ops::or_(Ops::and_(c, a), Ops::and_(SmtNot(c), b));
}

class Machine {
 public:
  Machine(const TokenFn& token, Lexer::Lexbuf& lb) : token_(token), lb_(lb) {}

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

  SmtProp formula() { return phrase(Mode::F).b; }

 private:
  Val phrase(Mode m) {
    const std::size_t base = stack_.size();
    have_ = false;
    start(m);
    while (!(have_ && stack_.size() == base)) resume();
    have_ = false;
    return ret_;
  }

  void yield_b(SmtProp b) {
    have_ = true;
    ret_ = Val{SmtArith(), b};
  }
  void yield_a(SmtArith a) {
    have_ = true;
    ret_ = Val{a, SmtProp()};
  }
  Val take() {
    have_ = false;
    return ret_;
  }
  void push(FK k, K op = K::EOF_) {
    Frame f;
    f.kind = k;
    f.op = op;
    stack_.push_back(std::move(f));
  }
  Frame pop() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return f;
  }

  // Reads the first token of a phrase of mode m and acts on it.
  void start(Mode m) {
    Token t = next();
    if (m == Mode::F) {
      switch (t.kind) {
        case K::LPAREN: return after_paren_formula();
        case K::ID: return yield_b(lets_.bool_var(t.text));
        case K::TOP: return yield_b(SmtTrue());
        case K::BOT: return yield_b(SmtFalse());
        case K::LET: return push(FK::FLet);
        case K::FLET: return push(FK::FFlet);
        case K::IF_THEN_ELSE: return push(FK::FIte);
        default: error();
      }
    }
    switch (t.kind) {
      case K::LPAREN: return push(FK::TParen);
      case K::TILDE: return push(FK::TNeg);
      case K::NUM: return yield_a(SmtConst(of_numeral(t.text)));
      case K::ADD:
      case K::SUB:
      case K::MUL: return push(FK::TList, t.kind);
      case K::ITE: return push(FK::TIte);
      case K::ID: return yield_a(lets_.var(t.text));
      default: error();
    }
  }

  // "(" has been read where a formula is expected.
  void after_paren_formula() {
    K k = peek().kind;
    switch (k) {
      case K::NOT: next(); return push(FK::FNot);
      case K::OR: case K::AND: case K::IFF: case K::XOR: next(); return push(FK::FList, k);
      case K::IMPLIES: next(); return push(FK::FImplies);
      case K::GT: case K::GE: case K::LE: case K::LT: case K::EQ: next(); return push(FK::FCmp, k);
      default:
        if (first_formula(k)) return push(FK::FParen);
        error();
    }
  }

  void resume() {
    Frame& f = stack_.back();
    switch (f.kind) {
      case FK::FParen:
      case FK::TParen:
        if (f.step == 0) {
          f.step = 1;
          return start(f.kind == FK::FParen ? Mode::F : Mode::T);
        } else {
          Val v = take();
          expect(K::RPAREN);
          pop();
          have_ = true;
          ret_ = v;
          return;
        }
      case FK::FNot:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::F);
        } else {
          SmtProp g = take().b;
          expect(K::RPAREN);
          pop();
          return yield_b(SmtNot(g));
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
          case K::OR: return yield_b(Ops::big_or(g.ps));
          case K::AND: return yield_b(Ops::big_and(g.ps));
          case K::IFF: return yield_b(Ops::big_iff(g.ps));
          default: return yield_b(xor_chain(g.ps));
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
          return yield_b(Ops::implies(g.ps[0], b));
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
            case K::GT: return yield_b(SmtGt(a, b));
            case K::GE: return yield_b(SmtGe(a, b));
            case K::LE: return yield_b(SmtGe(b, a));
            case K::LT: return yield_b(SmtGt(b, a));
            default: return yield_b(SmtEq(a, b));
          }
        }
      case FK::FLet:
      case FK::FFlet: {
        const bool term_value = f.kind == FK::FLet;
        if (f.step == 0) {
          expect(K::LPAREN);
          f.name = expect_text(K::ID);
          f.step = 1;
          return start(term_value ? Mode::T : Mode::F);
        } else if (f.step == 1) {
          Val v = take();
          expect(K::RPAREN);
          f.mark = lets_.mark();
          if (term_value)
            lets_.bind_term_only(f.name, v.a);
          else
            lets_.bind_formula(f.name, v.b);
          f.step = 2;
          return start(Mode::F);
        } else {
          SmtProp body = take().b;
          Frame g = pop();
          return yield_b(lets_.close(g.mark, body));
        }
      }
      case FK::FIte:
        if (f.step < 3) {
          if (f.step > 0) f.ps.push_back(take().b);
          f.step += 1;
          return start(Mode::F);
        } else {
          SmtProp b = take().b;
          Frame g = pop();
          return yield_b(ite_formula(g.ps[0], g.ps[1], b));
        }
      case FK::TNeg:
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::T);
        } else {
          SmtArith t = take().a;
          pop();
          return yield_a(Ops::minus(SmtConst(0), t));
        }
      case FK::TList: {
        if (f.step == 0) {
          f.step = 1;
          return start(Mode::T);
        }
        f.as.push_back(take().a);
        if (first_term(peek().kind)) return start(Mode::T);
        Frame g = pop();
        switch (g.op) {
          case K::ADD: return yield_a(Ops::big_add(g.as));
          case K::SUB: return yield_a(Ops::big_sub(g.as));
          default: return yield_a(Ops::big_mul(g.as));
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
          return yield_a(Ops::ite(g.ps[0], g.as[0], b));
        }
    }
  }

  const TokenFn& token_;
  Lexer::Lexbuf& lb_;
  std::optional<Token> la_;
  std::vector<Frame> stack_;
  bool have_ = false;
  Val ret_;
  LetScope::Scope lets_;
};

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
      default:
        Machine::error();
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
