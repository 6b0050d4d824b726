// Evaluation of formulas and terms under a model of the SAT back end.
//
// A formula's or term's value is memoised in the state's evaluation tables,
// keyed by the node alone (within one run the model does not change). An
// arithmetic variable's value is decoded from its bit vector, which is made
// on first use if the variable was not part of the solved formula (its atoms
// are then unbound and read false). The operand of an `Obits` node is
// evaluated directly, without the memo. The walk runs on explicit stacks;
// an if-then-else evaluates its condition first and then only the chosen
// branch.
#include "logic/miniSat.hpp"

namespace MiniSat {

using Formula::ArithKind;
using Formula::PropKind;

namespace {

class Evaluator {
 public:
  Evaluator(EncodingState& s, const Assignment::t& a) : s_(s), a_(a) {}

  bool prop(Prop p) {
    push_prop(p, true);
    run();
    bool r = bools_.back();
    bools_.pop_back();
    return r;
  }

  Number::t arith(Arith x) {
    push_arith(x);
    run();
    Number::t r = nums_.back();
    nums_.pop_back();
    return r;
  }

 private:
  struct Frame {
    bool is_prop;
    const void* node;
    bool memo;
    std::uint8_t stage;  // 0: enter; 1: operands done; 2: chosen branch done
  };

  void push_prop(Prop p, bool memo) { frames_.push_back(Frame{true, p.node(), memo, 0}); }
  void push_arith(Arith x) { frames_.push_back(Frame{false, x.node(), true, 0}); }
  void push_stage(Frame f, std::uint8_t stage) {
    f.stage = stage;
    frames_.push_back(f);
  }

  void run() {
    while (!frames_.empty()) {
      Frame f = frames_.back();
      frames_.pop_back();
      if (f.is_prop) {
        step_prop(Prop(static_cast<const Formula::PropNode*>(f.node)), f);
      } else {
        step_arith(Arith(static_cast<const Formula::ArithNode*>(f.node)), f);
      }
    }
  }

  void done_prop(Prop p, const Frame& f, bool v) {
    if (f.memo) s_.eval_p_cache().add(p, v);
    bools_.push_back(v);
  }
  void done_arith(Arith x, Number::t v) {
    s_.eval_a_cache().add(x, v);
    nums_.push_back(std::move(v));
  }

  void step_prop(Prop p, const Frame& f) {
    if (f.stage == 0) {
      if (f.memo) {
        if (const bool* v = s_.eval_p_cache().find(p)) {
          bools_.push_back(*v);
          return;
        }
      }
      switch (p.kind()) {
        case PropKind::Top: done_prop(p, f, true); return;
        case PropKind::Bot: done_prop(p, f, false); return;
        case PropKind::Atom: done_prop(p, f, Assignment::val_of(p, a_)); return;
        case PropKind::Not:
          push_stage(f, 1);
          push_prop(p.arg(), true);
          return;
        case PropKind::And:
        case PropKind::Or:
        case PropKind::Iff:
          push_stage(f, 1);
          push_prop(p.right(), true);
          push_prop(p.left(), true);
          return;
        case PropKind::Eq:
        case PropKind::Gt:
        case PropKind::Ge:
          push_stage(f, 1);
          push_arith(p.rhs());
          push_arith(p.lhs());
          return;
        case PropKind::Obits:
          push_stage(f, 1);
          push_prop(p.arg(), false);
          return;
      }
      return;
    }
    bool v = false;
    switch (p.kind()) {
      case PropKind::Not: v = !pop_bool(); break;
      case PropKind::And:
      case PropKind::Or:
      case PropKind::Iff: {
        bool r = pop_bool();
        bool l = pop_bool();
        v = p.kind() == PropKind::And ? (l && r) : p.kind() == PropKind::Or ? (l || r) : (l == r);
        break;
      }
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge: {
        Number::t y = pop_num();
        Number::t x = pop_num();
        v = p.kind() == PropKind::Eq   ? Number::eq(x, y)
            : p.kind() == PropKind::Gt ? Number::gt(x, y)
                                       : Number::ge(x, y);
        break;
      }
      case PropKind::Obits: v = pop_bool(); break;
      default: break;
    }
    done_prop(p, f, v);
  }

  void step_arith(Arith x, const Frame& f) {
    if (f.stage == 0) {
      if (const Number::t* v = s_.eval_a_cache().find(x)) {
        nums_.push_back(*v);
        return;
      }
      switch (x.kind()) {
        case ArithKind::Var: {
          State::MinfVecRef vec = ta(s_, x);
          done_arith(x, BinNumber::eval(*vec, a_));
          return;
        }
        case ArithKind::Const: done_arith(x, x.value()); return;
        case ArithKind::Fresh:
          push_stage(f, 1);
          push_arith(x.arg());
          return;
        case ArithKind::Add:
        case ArithKind::Sub:
        case ArithKind::Mul:
        case ArithKind::Max:
        case ArithKind::Min:
          push_stage(f, 1);
          push_arith(x.right());
          push_arith(x.left());
          return;
        case ArithKind::Ite:
          push_stage(f, 1);
          push_prop(x.cond(), true);
          return;
      }
      return;
    }
    if (x.kind() == ArithKind::Ite) {
      if (f.stage == 1) {
        bool c = pop_bool();
        push_stage(f, 2);
        push_arith(c ? x.left() : x.right());
        return;
      }
      done_arith(x, pop_num());
      return;
    }
    if (x.kind() == ArithKind::Fresh) {
      done_arith(x, pop_num());
      return;
    }
    Number::t r = pop_num();
    Number::t l = pop_num();
    switch (x.kind()) {
      case ArithKind::Add: done_arith(x, Number::add(l, r)); return;
      case ArithKind::Sub: done_arith(x, Number::sub(l, r)); return;
      case ArithKind::Mul: done_arith(x, Number::mul(l, r)); return;
      case ArithKind::Max: done_arith(x, Number::max(l, r)); return;
      case ArithKind::Min: done_arith(x, Number::min(l, r)); return;
      default: return;
    }
  }

  bool pop_bool() {
    bool b = bools_.back();
    bools_.pop_back();
    return b;
  }
  Number::t pop_num() {
    Number::t n = std::move(nums_.back());
    nums_.pop_back();
    return n;
  }

  EncodingState& s_;
  const Assignment::t& a_;
  std::vector<Frame> frames_;
  std::vector<bool> bools_;
  std::vector<Number::t> nums_;
};

}  // namespace

bool eval_p(EncodingState& s, Prop p, const Assignment::t& a) { return Evaluator(s, a).prop(p); }

Number::t eval_a(EncodingState& s, Arith x, const Assignment::t& a) { return Evaluator(s, a).arith(x); }

}  // namespace MiniSat
