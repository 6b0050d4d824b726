// The parse machine of both SMT-LIB readers.
//
// The grammars are read top-down with one token of lookahead, on a stack of
// frames kept in a vector instead of the native call stack: every phrase
// that nests (parenthesised formulas and terms, operator lists, ite, let) is
// a frame that records how far it has got and resumes when the phrase
// inside it delivers its value, so nesting depth is limited by memory only.
// Tokens are pulled only when a decision needs one and every value is built
// as soon as its phrase is complete, so a failing action (a numeral that
// does not fit, a subtraction of three terms) is raised before any later
// token is read, and a syntax error at the first token that cannot continue.
//
// The two languages share their connectives, comparisons, arithmetic and
// ite; a language is a traits struct (`Lang`) that names its token type and
// says where it differs:
//   kLetLists                   SMT-LIB 2 lets: a list of bindings whose
//                               values are read as a term or a formula
//                               ("either" mode), in formulas and terms, and
//                               "ite" also as a formula; otherwise SMT-LIB
//                               1.2: "let" binds one term and "flet" one
//                               formula, in formulas only
//   kTermListChecksParen        an operator list of terms must end at ")"
//                               before its value is built
// In "either" mode a bare identifier is a term unless the next token is
// "true", "false" or "if_then_else".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "src/let_scope.hpp"
#include "src/lexbuf.hpp"
#include "src/ops.hpp"
#include "src/smtFormula.hpp"

namespace ReaderMachine {

using SmtFormula::SmtArith;
using SmtFormula::SmtProp;

// Decimal digits to a signed 64-bit value, where 2^63 wraps to -2^63;
// anything else raises Failure "int_of_string".
std::int64_t of_numeral(const std::string& text);

// n-ary exclusive or as a left-associated chain of two-operand ones, so that
// it holds when an odd number of its operands hold.
SmtProp xor_chain(const std::vector<SmtProp>& fs);

// The formula if-then-else: (c and a) or ((not c) and b).
SmtProp ite_formula(SmtProp c, SmtProp a, SmtProp b);

enum class Mode { F, T, E };  // formula, term, either

struct Val {
  bool is_formula = false;
  SmtArith a;
  SmtProp b;
};

template <class Lang>
class Machine {
 public:
  using K = typename Lang::K;
  using Token = typename Lang::Token;
  using TokenFn = std::function<Token(Reader::Lexbuf&)>;

  Machine(const TokenFn& token, Reader::Lexbuf& lb) : token_(token), lb_(lb) {}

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
  SmtProp formula() { return phrase(Mode::F).b; }

 private:
  enum class FK {
    Paren,
    Not,
    List,
    Implies,
    Cmp,
    FIte,  // formulas (Paren also terms and either)
    TNeg,
    TList,
    TIte,  // terms
    Let,
    Flet,  // lets
    EIte   // either
  };

  // A frame holds no values of its own: the operands it has read so far are
  // the top of the operand stacks from its bases up, and a let's binding
  // name is the top of the name stack, so that a frame of a nesting
  // 100 000 deep costs a few bytes.
  struct Frame {
    FK kind;
    K op;                          // the operator of a list or comparison
    Mode mode;                     // what a parenthesis or a let body holds
    bool then_is_formula = false;  // ite in "either" mode: the then branch's kind
    int step = 0;
    int mark = -1;  // the let scope to return to
    std::uint32_t ps_base = 0;
    std::uint32_t as_base = 0;
  };

  // ------------------------------------------------------- values and frames

  void yield(Val v) {
    have_ = true;
    ret_ = std::move(v);
  }
  void yield_b(SmtProp b) { yield(Val{true, SmtArith(), b}); }
  void yield_a(SmtArith a) { yield(Val{false, a, SmtProp()}); }
  Val take() {
    have_ = false;
    return std::move(ret_);
  }
  void push(FK k, K op = K::EOF_, Mode m = Mode::F) {
    Frame f;
    f.kind = k;
    f.op = op;
    f.mode = m;
    f.ps_base = static_cast<std::uint32_t>(ps_.size());
    f.as_base = static_cast<std::uint32_t>(as_.size());
    stack_.push_back(f);
  }
  Frame pop() {
    Frame f = stack_.back();
    stack_.pop_back();
    return f;
  }
  // The operands frame g read, taken off the operand stack.
  std::vector<SmtProp> take_props(const Frame& g) {
    std::vector<SmtProp> l(ps_.begin() + g.ps_base, ps_.end());
    ps_.resize(g.ps_base);
    return l;
  }
  std::vector<SmtArith> take_terms(const Frame& g) {
    std::vector<SmtArith> l(as_.begin() + g.as_base, as_.end());
    as_.resize(g.as_base);
    return l;
  }
  // The top of one of the stacks, taken off it.
  template <class T>
  static T pop_top(std::vector<T>& stack) {
    T top = std::move(stack.back());
    stack.pop_back();
    return top;
  }
  SmtProp pop_prop() { return pop_top(ps_); }
  SmtArith pop_term() { return pop_top(as_); }
  std::string pop_name() { return pop_top(names_); }
  // Moves frame f on to step s and reads its next phrase in mode m.
  void read(Frame& f, int s, Mode m) {
    f.step = s;
    start(m);
  }

  // ------------------------------------------------------- first tokens

  void start(Mode m) {
    Token t = next();
    dispatch(m, t);
  }

  // The first token t of a phrase of mode m has been read.
  void dispatch(Mode m, const Token& t) {
    switch (m) {
      case Mode::F: return start_formula(t);
      case Mode::T: return start_term(t);
      case Mode::E: return start_either(t);
    }
  }

  void start_formula(const Token& t) {
    switch (t.kind) {
      case K::LPAREN: return after_paren_formula();
      case K::ID: return yield_b(lets_.bool_var(t.text));
      case K::TOP: return yield_b(SmtFormula::SmtTrue());
      case K::BOT: return yield_b(SmtFormula::SmtFalse());
      case K::IF_THEN_ELSE: return push(FK::FIte);
      case K::LET: return push(FK::Let, K::EOF_, Mode::F);
      default: break;
    }
    if constexpr (Lang::kLetLists) {
      if (t.kind == K::ITE) return push(FK::FIte);
    } else {
      if (t.kind == K::FLET) return push(FK::Flet);
    }
    error();
  }

  void start_term(const Token& t) {
    switch (t.kind) {
      case K::LPAREN: return push(FK::Paren, K::EOF_, Mode::T);
      case K::TILDE: return push(FK::TNeg);
      case K::NUM: return yield_a(SmtFormula::SmtConst(of_numeral(t.text)));
      case K::ADD:
      case K::SUB:
      case K::MUL: return push(FK::TList, t.kind);
      case K::ITE: return push(FK::TIte);
      case K::ID: return yield_a(lets_.var(t.text));
      default: break;
    }
    if constexpr (Lang::kLetLists) {
      if (t.kind == K::LET) return push(FK::Let, K::EOF_, Mode::T);
    }
    error();
  }

  void start_either(const Token& t) {
    if constexpr (Lang::kLetLists) {
      switch (t.kind) {
        case K::ID: {
          K k = peek().kind;
          if (k == K::TOP || k == K::BOT || k == K::IF_THEN_ELSE) return yield_b(lets_.bool_var(t.text));
          if (k == K::RPAREN || first_term(k)) return yield_a(lets_.var(t.text));
          error();
        }
        case K::NUM:
        case K::TILDE:
        case K::ADD:
        case K::SUB:
        case K::MUL: return start_term(t);
        case K::TOP:
        case K::BOT:
        case K::IF_THEN_ELSE: return start_formula(t);
        case K::ITE: return push(FK::EIte);
        case K::LET: return push(FK::Let, K::EOF_, Mode::E);
        case K::LPAREN: return after_paren_either();
        default: error();
      }
    }
    error();
  }

  // "(" has been read where a formula is expected.
  static bool first_formula(K k) {
    switch (k) {
      case K::LPAREN:
      case K::ID:
      case K::TOP:
      case K::BOT:
      case K::IF_THEN_ELSE:
      case K::LET: return true;
      default: break;
    }
    if constexpr (Lang::kLetLists)
      return k == K::ITE;
    else
      return k == K::FLET;
  }
  static bool first_term(K k) {
    switch (k) {
      case K::LPAREN:
      case K::TILDE:
      case K::NUM:
      case K::ADD:
      case K::SUB:
      case K::MUL:
      case K::ITE:
      case K::ID: return true;
      default: break;
    }
    if constexpr (Lang::kLetLists) return k == K::LET;
    return false;
  }

  void after_paren_formula() {
    K k = peek().kind;
    switch (k) {
      case K::NOT: next(); return push(FK::Not);
      case K::OR:
      case K::AND:
      case K::IFF:
      case K::XOR: next(); return push(FK::List, k);
      case K::IMPLIES: next(); return push(FK::Implies);
      case K::GT:
      case K::GE:
      case K::LE:
      case K::LT:
      case K::EQ: next(); return push(FK::Cmp, k);
      default:
        if (first_formula(k)) return push(FK::Paren, K::EOF_, Mode::F);
        error();
    }
  }

  // "(" has been read where a term or a formula may stand.
  void after_paren_either() {
    switch (peek().kind) {
      case K::NUM:
      case K::TILDE:
      case K::ADD:
      case K::SUB:
      case K::MUL: return push(FK::Paren, K::EOF_, Mode::T);
      case K::TOP:
      case K::BOT:
      case K::IF_THEN_ELSE: return push(FK::Paren, K::EOF_, Mode::F);
      case K::LPAREN:
      case K::ID:
      case K::ITE:
      case K::LET: return push(FK::Paren, K::EOF_, Mode::E);
      default: return after_paren_formula();
    }
  }

  // ------------------------------------------------------- frames

  void resume() {
    Frame& f = stack_.back();
    switch (f.kind) {
      case FK::Paren: return paren(f);
      case FK::Not: return not_(f);
      case FK::List: return formula_list(f);
      case FK::Implies: return implies(f);
      case FK::Cmp: return comparison(f);
      case FK::FIte: return ite_of_formulas(f);
      case FK::TNeg: return negation(f);
      case FK::TList: return term_list(f);
      case FK::TIte: return ite_of_terms(f);
      case FK::Let:
        if constexpr (Lang::kLetLists) return let_list(f);
        return let_term(f);
      case FK::Flet: return let_formula(f);
      case FK::EIte: return ite_of_either(f);
    }
  }

  // "(" phrase ")": the phrase's value.
  void paren(Frame& f) {
    enum { kInner, kClose };
    if (f.step == kInner) return read(f, kClose, f.mode);
    Val v = take();
    expect(K::RPAREN);
    pop();
    yield(std::move(v));
  }

  void not_(Frame& f) {
    enum { kOperand, kClose };
    if (f.step == kOperand) return read(f, kClose, Mode::F);
    SmtProp g = take().b;
    expect(K::RPAREN);
    pop();
    yield_b(SmtFormula::SmtNot(g));
  }

  // or, and, iff, xor over formulas up to ")".
  void formula_list(Frame& f) {
    enum { kFirst, kMore };
    if (f.step == kFirst) return read(f, kMore, Mode::F);
    ps_.push_back(take().b);
    K k = peek().kind;
    if (first_formula(k)) return start(Mode::F);
    if (k != K::RPAREN) error();
    next();
    Frame g = pop();
    const std::vector<SmtProp> ops = take_props(g);
    switch (g.op) {
      case K::OR: return yield_b(Ops::big_or(ops));
      case K::AND: return yield_b(Ops::big_and(ops));
      case K::IFF: return yield_b(Ops::big_iff(ops));
      default: return yield_b(xor_chain(ops));
    }
  }

  void implies(Frame& f) {
    enum { kPremise, kConclusion, kClose };
    if (f.step == kPremise) return read(f, kConclusion, Mode::F);
    if (f.step == kConclusion) {
      ps_.push_back(take().b);
      return read(f, kClose, Mode::F);
    }
    SmtProp b = take().b;
    expect(K::RPAREN);
    pop();
    SmtProp a = pop_prop();
    yield_b(Ops::implies(a, b));
  }

  void comparison(Frame& f) {
    enum { kLeft, kRight, kClose };
    if (f.step == kLeft) return read(f, kRight, Mode::T);
    if (f.step == kRight) {
      as_.push_back(take().a);
      return read(f, kClose, Mode::T);
    }
    SmtArith b = take().a;
    expect(K::RPAREN);
    Frame g = pop();
    SmtArith a = pop_term();
    switch (g.op) {
      case K::GT: return yield_b(SmtFormula::SmtGt(a, b));
      case K::GE: return yield_b(SmtFormula::SmtGe(a, b));
      case K::LE: return yield_b(SmtFormula::SmtGe(b, a));
      case K::LT: return yield_b(SmtFormula::SmtGt(b, a));
      default: return yield_b(SmtFormula::SmtEq(a, b));
    }
  }

  // if_then_else (or ite) over three formulas.
  void ite_of_formulas(Frame& f) {
    enum { kCondition, kThen, kElse, kDone };
    if (f.step != kDone) {
      if (f.step != kCondition) ps_.push_back(take().b);
      return read(f, f.step + 1, Mode::F);
    }
    SmtProp b = take().b;
    pop();
    SmtProp a = pop_prop();
    SmtProp c = pop_prop();
    yield_b(ite_formula(c, a, b));
  }

  // "~" term.
  void negation(Frame& f) {
    enum { kOperand, kDone };
    if (f.step == kOperand) return read(f, kDone, Mode::T);
    SmtArith t = take().a;
    pop();
    yield_a(Ops::minus(SmtFormula::SmtConst(0), t));
  }

  // +, -, * over as many terms as follow.
  void term_list(Frame& f) {
    enum { kFirst, kMore };
    if (f.step == kFirst) return read(f, kMore, Mode::T);
    as_.push_back(take().a);
    K k = peek().kind;
    if (first_term(k)) return start(Mode::T);
    if constexpr (Lang::kTermListChecksParen) {
      if (k != K::RPAREN) error();
    }
    Frame g = pop();
    const std::vector<SmtArith> ops = take_terms(g);
    switch (g.op) {
      case K::ADD: return yield_a(Ops::big_add(ops));
      case K::SUB: return yield_a(Ops::big_sub(ops));
      default: return yield_a(Ops::big_mul(ops));
    }
  }

  // ite over a formula and two terms.
  void ite_of_terms(Frame& f) {
    enum { kCondition, kThen, kElse, kDone };
    if (f.step == kCondition) return read(f, kThen, Mode::F);
    if (f.step == kThen) {
      ps_.push_back(take().b);
      return read(f, kElse, Mode::T);
    }
    if (f.step == kElse) {
      as_.push_back(take().a);
      return read(f, kDone, Mode::T);
    }
    SmtArith b = take().a;
    pop();
    SmtArith a = pop_term();
    SmtProp c = pop_prop();
    yield_a(Ops::ite(c, a, b));
  }

  // ite where a term or a formula may stand: the then branch decides.
  void ite_of_either(Frame& f) {
    enum { kCondition, kThen, kElse, kDone };
    if (f.step == kCondition) return read(f, kThen, Mode::F);
    if (f.step == kThen) {
      ps_.push_back(take().b);
      return read(f, kElse, Mode::E);
    }
    if (f.step == kElse) {
      Val then = take();
      f.then_is_formula = then.is_formula;
      if (then.is_formula)
        ps_.push_back(then.b);
      else
        as_.push_back(then.a);
      return read(f, kDone, then.is_formula ? Mode::F : Mode::T);
    }
    Val y = take();
    Frame g = pop();
    if (g.then_is_formula) {
      SmtProp a = pop_prop();
      SmtProp c = pop_prop();
      return yield_b(ite_formula(c, a, y.b));
    }
    SmtArith a = pop_term();
    SmtProp c = pop_prop();
    yield_a(Ops::ite(c, a, y.a));
  }

  // SMT-LIB 1.2: let "(" name term ")" formula.
  void let_term(Frame& f) { let_one(f, Mode::T); }
  // SMT-LIB 1.2: flet "(" name formula ")" formula.
  void let_formula(Frame& f) { let_one(f, Mode::F); }

  void let_one(Frame& f, Mode value) {
    enum { kName, kValue, kBody };
    if (f.step == kName) {
      expect(K::LPAREN);
      names_.push_back(expect_text(K::ID));
      return read(f, kValue, value);
    }
    if (f.step == kValue) {
      Val v = take();
      expect(K::RPAREN);
      f.mark = lets_.mark();
      const std::string name = pop_name();
      if (value == Mode::T)
        lets_.bind_term_only(name, v.a);
      else
        lets_.bind_formula(name, v.b);
      return read(f, kBody, Mode::F);
    }
    SmtProp body = take().b;
    Frame g = pop();
    yield_b(lets_.close(g.mark, body));
  }

  // SMT-LIB 2: let "(" ("(" name either ")")* ")" body, the body of the
  // frame's mode.
  void let_list(Frame& f) {
    enum { kOpen, kBinding, kValue, kBody };
    switch (f.step) {
      case kOpen:
        expect(K::LPAREN);
        f.mark = lets_.mark();
        f.step = kBinding;
        return;
      case kBinding: {
        K k = peek().kind;
        if (k == K::LPAREN) {
          next();
          names_.push_back(expect_text(K::ID));
          return read(f, kValue, Mode::E);
        }
        if (k != K::RPAREN) error();
        next();
        return read(f, kBody, f.mode);
      }
      case kValue: {
        Val v = take();
        expect(K::RPAREN);
        const std::string name = pop_name();
        if (v.is_formula)
          lets_.bind_formula(name, v.b);
        else
          lets_.bind_term(name, v.a);
        f.step = kBinding;
        return;
      }
      default: {
        Val body = take();
        Frame g = pop();
        if (body.is_formula) return yield_b(lets_.close(g.mark, body.b));
        return yield_a(lets_.close(g.mark, body.a));
      }
    }
  }

  const TokenFn& token_;
  Reader::Lexbuf& lb_;
  std::optional<Token> la_;
  std::deque<Frame> stack_;  // grows without moving the frames in it
  std::vector<SmtProp> ps_;  // the operands read by open frames
  std::vector<SmtArith> as_;
  std::vector<std::string> names_;  // the names of bindings whose values are being read
  bool have_ = false;
  Val ret_;
  LetScope::Scope lets_;
};

}  // namespace ReaderMachine
