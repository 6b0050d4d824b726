// The post-order evaluator behind every back end's eval_p and eval_a.
//
// One loop over a stack of frames; each frame is a formula, a term in the
// exact domain (under a comparison) or a term in the number domain (a value
// asked for), with a stage that says which operands are done. Operand values
// wait on one stack per domain. Both domains share the step of a term, which
// is written once over the domain's operations.
#include "logic/evaluate.hpp"

#include <cstdint>
#include <type_traits>
#include <vector>

#include "logic/exact.hpp"

namespace Evaluate {

using Formula::ArithKind;
using Formula::PropKind;

// holds and value each build a Walker that pushes the root frame, runs the loop until the frame
// stack is empty and pops the one result left on the bool or number stack. A frame that needs
// operands is pushed back with a higher stage beneath them, so it runs again once they are done;
// operands go on in reverse, so the left one is evaluated first and its value lies below the right
// one's. Formula and number results go to the rules' memo tables when the rules give them and
// otherwise to tables of the one call; exact values always stay per call.
bool atom_value(Prop atom, const Assignment::t& a) { return Assignment::val_of(atom, a); }

namespace {

// The operations of a term's two domains.
struct ExactDomain {
  using V = Exact::t;
  static V of(const Number::t& n) { return Exact::of_number(n); }
  static V add(const V& x, const V& y) { return Exact::add(x, y); }
  static V sub(const V& x, const V& y) { return Exact::sub(x, y); }
  static V mul(const V& x, const V& y) { return Exact::mul(x, y); }
  static V max(const V& x, const V& y) { return Exact::max(x, y); }
  static V min(const V& x, const V& y) { return Exact::min(x, y); }
};

// The number domain takes constants and variable values as they are, where the exact domain
// converts them with Exact::of_number.
struct NumberDomain {
  using V = Number::t;
  static V of(const Number::t& n) { return n; }
  static V add(const V& x, const V& y) { return Number::add(x, y); }
  static V sub(const V& x, const V& y) { return Number::sub(x, y); }
  static V mul(const V& x, const V& y) { return Number::mul(x, y); }
  static V max(const V& x, const V& y) { return Number::max(x, y); }
  static V min(const V& x, const V& y) { return Number::min(x, y); }
};

class Walker {
 public:
  Walker(const Rules& rules, const Assignment::t& a) : rules_(rules), a_(a) {}

  bool prop(Prop p) {
    push(p, true);
    run();
    return pop(bools_);
  }

  Number::t number(Arith x) {
    push<NumberDomain>(x);
    run();
    return pop(numbers_);
  }

 private:
  enum class Sort : std::uint8_t { Prop, Exact, Number };
  struct Frame {
    Sort sort;
    bool memo;           // formulas: use the memo (off for an Obits operand)
    std::uint8_t stage;  // 0: enter; then which operands are done
    // The node of a Prop or Arith; run casts it back according to sort.
    const void* node;
  };

  // --- the frame stack

  void push(Prop p, bool memo) { frames_.push_back({Sort::Prop, memo, 0, p.node()}); }
  template <class D>
  void push(Arith x) {
    frames_.push_back({std::is_same_v<D, ExactDomain> ? Sort::Exact : Sort::Number, true, 0, x.node()});
  }
  // The frame goes back on the stack before its operands, so it is popped again only after they
  // have left their values.
  void again(Frame f, std::uint8_t stage) {
    f.stage = stage;
    frames_.push_back(f);
  }

  void run() {
    while (!frames_.empty()) {
      // The frame is copied before the pop because step pushes new frames onto the same vector.
      const Frame f = frames_.back();
      frames_.pop_back();
      switch (f.sort) {
        case Sort::Prop: step(Prop(static_cast<const Formula::PropNode*>(f.node)), f); break;
        case Sort::Exact:
          step<ExactDomain>(Arith(static_cast<const Formula::ArithNode*>(f.node)), f);
          break;
        case Sort::Number:
          step<NumberDomain>(Arith(static_cast<const Formula::ArithNode*>(f.node)), f);
          break;
      }
    }
  }

  template <class T>
  static T pop(std::vector<T>& stack) {
    T v = std::move(stack.back());
    stack.pop_back();
    return v;
  }
  // vector<bool> stores packed bits, so this overload copies the value instead of moving from the
  // element.
  static bool pop(std::vector<bool>& stack) {
    bool v = stack.back();
    stack.pop_back();
    return v;
  }

  // --- memo tables and value stacks by domain

  State::Table<Prop, bool>& prop_memo() { return rules_.prop_memo ? *rules_.prop_memo : local_props_; }
  State::Table<Arith, Number::t>& number_memo() {
    return rules_.value_memo ? *rules_.value_memo : local_numbers_;
  }
  template <class D>
  State::Table<Arith, typename D::V>& memo() {
    // Exact values are kept only in this call's table, whatever the rules hold.
    if constexpr (std::is_same_v<D, ExactDomain>) {
      return local_exacts_;
    } else {
      return number_memo();
    }
  }
  template <class D>
  std::vector<typename D::V>& values() {
    if constexpr (std::is_same_v<D, ExactDomain>) {
      return exacts_;
    } else {
      return numbers_;
    }
  }

  // The variable's value, decoded once per memo.
  Number::t var_value(Arith x) {
    // The number memo serves both domains, so a variable met under a comparison and again as a
    // value calls rules_.var once per memo.
    if (const Number::t* v = number_memo().find(x)) return *v;
    Number::t v = rules_.var(x);
    number_memo().add(x, v);
    return v;
  }

  // --- formulas

  void done(Prop p, const Frame& f, bool v) {
    // An Obits operand frame has memo off, so its value is neither looked up nor stored; its own
    // operands still are.
    if (f.memo) prop_memo().add(p, v);
    bools_.push_back(v);
  }

  void step(Prop p, const Frame& f) {
    if (f.stage == 0) {
      enter(p, f);
      return;
    }
    switch (p.kind()) {
      case PropKind::Not: done(p, f, !pop(bools_)); return;
      case PropKind::And:
        // Without and_stops_at_false, And falls through and both sides have been evaluated, as
        // with Or and Iff.
        if (rules_.and_stops_at_false) {
          and_stopping(p, f);
          return;
        }
        [[fallthrough]];
      case PropKind::Or:
      case PropKind::Iff: {
        // The right value is on top because the left operand was pushed last and so evaluated
        // first.
        const bool r = pop(bools_);
        const bool l = pop(bools_);
        const bool v = p.kind() == PropKind::And  ? (l && r)
                       : p.kind() == PropKind::Or ? (l || r)
                                                  : (l == r);
        done(p, f, v);
        return;
      }
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge: {
        const Exact::t y = pop(exacts_);
        const Exact::t x = pop(exacts_);
        const bool v = p.kind() == PropKind::Eq   ? Exact::eq(x, y)
                       : p.kind() == PropKind::Gt ? Exact::gt(x, y)
                                                  : Exact::ge(x, y);
        done(p, f, v);
        return;
      }
      case PropKind::Obits: done(p, f, pop(bools_)); return;
      // Top, Bot and Atom finish in enter, so they never reach this switch.
      default: return;
    }
  }

  // A conjunction that stops at a false left operand: stage 1 has the left
  // value, stage 2 the right one.
  void and_stopping(Prop p, const Frame& f) {
    const bool v = pop(bools_);
    // Stage 1 with a false left value ends as false without evaluating the right side, so
    // admit_prop never sees it and nothing of it is memoized; at stage 2 the left was true and the
    // right value is the result.
    if (f.stage == 2 || !v) {
      done(p, f, v);
      return;
    }
    again(f, 2);
    push(p.right(), true);
  }

  void enter(Prop p, const Frame& f) {
    if (f.memo) {
      // A memo hit pushes the stored value and skips admit_prop.
      if (const bool* v = prop_memo().find(p)) {
        bools_.push_back(*v);
        return;
      }
    }
    if (rules_.admit_prop) rules_.admit_prop(p);
    switch (p.kind()) {
      case PropKind::Top: done(p, f, true); return;
      case PropKind::Bot: done(p, f, false); return;
      case PropKind::Atom: done(p, f, atom_value(p, a_)); return;
      case PropKind::Not:
        again(f, 1);
        push(p.arg(), true);
        return;
      case PropKind::And:
        if (rules_.and_stops_at_false) {
          again(f, 1);
          push(p.left(), true);
          return;
        }
        [[fallthrough]];
      case PropKind::Or:
      case PropKind::Iff:
        again(f, 1);
        push(p.right(), true);
        push(p.left(), true);
        return;
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge:
        again(f, 1);
        // Comparison operands are evaluated in the exact domain, with its own value stack and
        // memo, even when reached from value.
        push<ExactDomain>(p.rhs());
        push<ExactDomain>(p.lhs());
        return;
      case PropKind::Obits:
        again(f, 1);
        // Obits passes its operand's value on unchanged; only the operand's own frame has memo
        // off.
        push(p.arg(), false);
        return;
    }
  }

  // --- terms, in either domain

  template <class D>
  void done(Arith x, typename D::V v) {
    // Terms are always memoized, with no flag like the one formulas have.
    memo<D>().add(x, v);
    values<D>().push_back(std::move(v));
  }

  template <class D>
  void step(Arith x, const Frame& f) {
    if (f.stage == 0) {
      enter<D>(x, f);
      return;
    }
    std::vector<typename D::V>& vs = values<D>();
    switch (x.kind()) {
      case ArithKind::Ite:
        if (f.stage == 1) {
          // Only the chosen branch is pushed, so the other is never evaluated or admitted. With a
          // true condition and a left branch worth 3, stage 2 pops 3 as the value of the Ite.
          const bool c = pop(bools_);
          again(f, 2);
          push<D>(c ? x.left() : x.right());
          return;
        }
        done<D>(x, pop(vs));
        return;
      case ArithKind::Fresh: done<D>(x, pop(vs)); return;
      default: break;
    }
    // Right is popped before left; for Sub with left 5 and right 2 this gives D::sub(5, 2) = 3.
    const typename D::V r = pop(vs);
    const typename D::V l = pop(vs);
    switch (x.kind()) {
      case ArithKind::Add: done<D>(x, D::add(l, r)); return;
      case ArithKind::Sub: done<D>(x, D::sub(l, r)); return;
      case ArithKind::Mul: done<D>(x, D::mul(l, r)); return;
      case ArithKind::Max: done<D>(x, D::max(l, r)); return;
      case ArithKind::Min: done<D>(x, D::min(l, r)); return;
      default: return;
    }
  }

  template <class D>
  void enter(Arith x, const Frame& f) {
    if (const typename D::V* v = memo<D>().find(x)) {
      values<D>().push_back(*v);
      return;
    }
    if (rules_.admit_arith) rules_.admit_arith(x);
    switch (x.kind()) {
      // Variables are decoded through var_value in the number domain and then converted with
      // D::of.
      case ArithKind::Var: done<D>(x, D::of(var_value(x))); return;
      case ArithKind::Const: done<D>(x, D::of(x.value())); return;
      case ArithKind::Fresh:
        again(f, 1);
        push<D>(x.arg());
        return;
      case ArithKind::Ite:
        again(f, 1);
        // The condition is a formula: its value lands on bools_, where stage 1 of the Ite pops it.
        push(x.cond(), true);
        return;
      case ArithKind::Add:
      case ArithKind::Sub:
      case ArithKind::Mul:
      case ArithKind::Max:
      case ArithKind::Min:
        again(f, 1);
        push<D>(x.right());
        push<D>(x.left());
        return;
    }
  }

  const Rules& rules_;
  const Assignment::t& a_;
  std::vector<Frame> frames_;
  std::vector<bool> bools_;
  std::vector<Exact::t> exacts_;
  std::vector<Number::t> numbers_;
  // The memo tables of this call where the rules give none.
  State::Table<Prop, bool> local_props_{16};
  State::Table<Arith, Number::t> local_numbers_{16};
  State::Table<Arith, Exact::t> local_exacts_{16};
};

}  // namespace

bool holds(const Rules& rules, const Assignment::t& a, Prop p) { return Walker(rules, a).prop(p); }

Number::t value(const Rules& rules, const Assignment::t& a, Arith x) {
  return Walker(rules, a).number(x);
}

}  // namespace Evaluate
