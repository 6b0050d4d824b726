// The translation of a formula into a bit-level formula: every term becomes
// its bit vector through the encoder interface `BinNumber`, every comparison
// the encoder's formula over the bits.
//
// Operands are translated from left to right, so atoms and side constraints
// are created in that order; every subformula and subterm below the top is
// looked up in the state's memo tables when it is reached and stored after
// its translation (the key is the node alone, not the width). The operand
// of an `Obits` or `Fresh` node is translated directly, without the memo.
// The walk runs on explicit stacks: a frame is entered (memo lookup, leaves,
// operands pushed right to left) and, once its operands are done, finished.
#include <memory>

#include "logic/miniSat.hpp"

namespace MiniSat {

using Formula::ArithKind;
using Formula::PropKind;

namespace {

// Translates one formula or term per call of prop or arith. It works with three stacks: frames_
// holds pending work, and props_ and vecs_ hold finished results in the order they completed. The
// public calls read their single result from the top of props_ or vecs_ once frames_ is empty.
class Translator {
 public:
  explicit Translator(EncodingState& s) : s_(s) {}

  // The memo flag covers only this top node. Every operand pushed below it gets memo set, except
  // the direct operand of Obits or Fresh.
  Prop prop(Prop p, int ob, bool memo) {
    frames_.push_back(Frame{true, p.node(), ob, memo, false});
    run();
    Prop r = props_.back();
    props_.pop_back();
    return r;
  }

  State::MinfVecRef arith(Arith x, int ob, bool memo) {
    frames_.push_back(Frame{false, x.node(), ob, memo, false});
    run();
    State::MinfVecRef r = std::move(vecs_.back());
    vecs_.pop_back();
    return r;
  }

 private:
  // is_prop tells run whether node is cast back to a PropNode or an ArithNode. ob is the width
  // handed to the Add, Sub and Mul encoders. operands_done marks the second visit, made once the
  // operand results sit on props_ or vecs_.
  struct Frame {
    bool is_prop;
    const void* node;
    int ob;
    bool memo;
    bool operands_done;
  };

  // An inner node's frame is popped twice: once to enter it, and once more after push_finish put
  // it back beneath its operand frames. The finish visit therefore always sees all operand results
  // on the value stacks.
  void run() {
    while (!frames_.empty()) {
      Frame f = frames_.back();
      frames_.pop_back();
      if (f.is_prop) {
        Prop p(static_cast<const Formula::PropNode*>(f.node));
        if (f.operands_done) {
          finish_prop(p, f);
        } else {
          enter_prop(p, f);
        }
      } else {
        Arith x(static_cast<const Formula::ArithNode*>(f.node));
        if (f.operands_done) {
          finish_arith(x, f);
        } else {
          enter_arith(x, f);
        }
      }
    }
  }

  void push_prop(Prop p, int ob, bool memo) {
    frames_.push_back(Frame{true, p.node(), ob, memo, false});
  }
  void push_arith(Arith x, int ob, bool memo) {
    frames_.push_back(Frame{false, x.node(), ob, memo, false});
  }
  // Must be pushed before the operand frames: the stack is last-in first-out, so this frame is
  // popped only after all of them.
  void push_finish(Frame f) {
    f.operands_done = true;
    frames_.push_back(f);
  }

  // The result is cached after translation, so a node shared by later parts of the formula is
  // translated once per state.
  void done_prop(Prop p, const Frame& f, Prop r) {
    if (f.memo) s_.prop_cache().add(p, r);
    props_.push_back(r);
  }
  void done_arith(Arith x, const Frame& f, State::MinfVecRef r) {
    if (f.memo) s_.arith_cache().add(x, r);
    vecs_.push_back(std::move(r));
  }

  // On a memo hit the stored result is pushed and the whole subtree is skipped; no encoder is
  // called for it again.
  void enter_prop(Prop p, const Frame& f) {
    if (f.memo) {
      if (const Prop* r = s_.prop_cache().find(p)) {
        props_.push_back(*r);
        return;
      }
    }
    switch (p.kind()) {
      case PropKind::Top:
      case PropKind::Bot:
      // Leaves translate to themselves and still go through done_prop, so they are cached when
      // memo is set.
      case PropKind::Atom: done_prop(p, f, p); return;
      case PropKind::Not:
        push_finish(f);
        push_prop(p.arg(), f.ob, true);
        return;
      case PropKind::And:
      case PropKind::Or:
      case PropKind::Iff:
        push_finish(f);
        // Right is pushed before left, so left is popped and translated first. Its result then
        // lies below the right one, which is why finish_prop pops b before a.
        push_prop(p.right(), f.ob, true);
        push_prop(p.left(), f.ob, true);
        return;
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge:
        push_finish(f);
        push_arith(p.rhs(), f.ob, true);
        push_arith(p.lhs(), f.ob, true);
        return;
      case PropKind::Obits:
        push_finish(f);
        // Obits sets the width for its whole operand to its own width and skips the memo for that
        // operand. Its finish simply passes the operand's translation through.
        push_prop(p.arg(), p.width(), false);
        return;
    }
  }

  void finish_prop(Prop p, const Frame& f) {
    Prop r;
    switch (p.kind()) {
      case PropKind::Not: r = Formula::Not(pop_prop()); break;
      case PropKind::And:
      case PropKind::Or:
      case PropKind::Iff: {
        Prop b = pop_prop();
        Prop a = pop_prop();
        r = p.kind() == PropKind::And  ? Formula::And(a, b)
            : p.kind() == PropKind::Or ? Formula::Or(a, b)
                                       : Formula::Iff(a, b);
        break;
      }
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge: {
        State::MinfVecRef b = pop_vec();
        State::MinfVecRef a = pop_vec();
        if (p.kind() == PropKind::Eq) {
          r = BinNumber::eq(s_, *a, *b);
        } else if (p.kind() == PropKind::Gt) {
          r = BinNumber::gt(s_, std::nullopt, *a, *b);
        } else {
          r = BinNumber::ge(s_, std::nullopt, *a, *b);
        }
        break;
      }
      case PropKind::Obits: r = pop_prop(); break;
      // Top, Bot and Atom never reach here, since enter_prop finishes them without a finish frame.
      default: break;
    }
    done_prop(p, f, r);
  }

  void enter_arith(Arith x, const Frame& f) {
    if (f.memo) {
      // The memo for terms works like the one in enter_prop: a hit pushes the shared vector and
      // skips the subterm.
      if (const State::MinfVecRef* r = s_.arith_cache().find(x)) {
        vecs_.push_back(*r);
        return;
      }
    }
    switch (x.kind()) {
      case ArithKind::Var: {
        // A variable's bit vector comes from BinNumber::cache for its var; the shared pointer lets
        // the memo and the result stack hold the same vector.
        auto v = std::make_shared<const BinMinf::MinfVec>(BinNumber::cache(s_, x.var()));
        done_arith(x, f, std::move(v));
        return;
      }
      case ArithKind::Const: {
        auto v = std::make_shared<const BinMinf::MinfVec>(BinNumber::of_number(x.value()));
        done_arith(x, f, std::move(v));
        return;
      }
      // Fresh has one operand, translated without the memo; finish_arith then passes its vector
      // through BinNumber::use_fresh_bits.
      case ArithKind::Fresh:
        push_finish(f);
        push_arith(x.arg(), f.ob, false);
        return;
      case ArithKind::Add:
      case ArithKind::Sub:
      case ArithKind::Mul:
      case ArithKind::Max:
      case ArithKind::Min:
        push_finish(f);
        push_arith(x.right(), f.ob, true);
        push_arith(x.left(), f.ob, true);
        return;
      case ArithKind::Ite:
        push_finish(f);
        push_arith(x.right(), f.ob, true);
        push_arith(x.left(), f.ob, true);
        // The condition is pushed last, so it is translated before both branches. At finish, vecs_
        // holds a below b and props_ holds the condition.
        push_prop(x.cond(), f.ob, true);
        return;
    }
  }

  void finish_arith(Arith x, const Frame& f) {
    // Only Add, Sub and Mul take this width; Max, Min and Ite are encoded without it.
    BinNumber::Width w(f.ob);
    State::MinfVecRef r;
    // Fresh is handled before the two pops because it leaves only one vector on vecs_.
    if (x.kind() == ArithKind::Fresh) {
      State::MinfVecRef a = pop_vec();
      r = std::make_shared<const BinMinf::MinfVec>(BinNumber::use_fresh_bits(s_, *a));
      done_arith(x, f, std::move(r));
      return;
    }
    State::MinfVecRef b = pop_vec();
    State::MinfVecRef a = pop_vec();
    BinMinf::MinfVec v;
    switch (x.kind()) {
      case ArithKind::Add: v = BinNumber::add(s_, w, *a, *b); break;
      case ArithKind::Sub: v = BinNumber::sub(s_, w, *a, *b); break;
      case ArithKind::Mul: v = BinNumber::mul(s_, w, *a, *b); break;
      case ArithKind::Max: v = BinNumber::max(s_, *a, *b); break;
      case ArithKind::Min: v = BinNumber::min(s_, *a, *b); break;
      case ArithKind::Ite: {
        // The condition sits on props_, not vecs_, so it is popped separately after both branch
        // vectors.
        Prop c = pop_prop();
        v = BinNumber::ite(s_, c, *a, *b);
        break;
      }
      default: break;
    }
    done_arith(x, f, std::make_shared<const BinMinf::MinfVec>(std::move(v)));
  }

  Prop pop_prop() {
    Prop p = props_.back();
    props_.pop_back();
    return p;
  }
  State::MinfVecRef pop_vec() {
    State::MinfVecRef v = std::move(vecs_.back());
    vecs_.pop_back();
    return v;
  }

  EncodingState& s_;
  std::vector<Frame> frames_;
  std::vector<Prop> props_;
  std::vector<State::MinfVecRef> vecs_;
};

}  // namespace

// Uses the state's obits as the width and no memo for the top node.
Prop tp(EncodingState& s, Prop p) {
  int ob = Monad::get_obits(s);
  return Translator(s).prop(p, ob, false);
}

State::MinfVecRef ta(EncodingState& s, Arith x) {
  int ob = Monad::get_obits(s);
  return Translator(s).arith(x, ob, false);
}

// Unlike tp, the width is given by the caller and the top node is looked up and cached too. A node
// already cached is returned as first translated, whatever ob is now.
Prop tpc(EncodingState& s, int ob, Prop p) { return Translator(s).prop(p, ob, true); }

State::MinfVecRef tac(EncodingState& s, int ob, Arith x) { return Translator(s).arith(x, ob, true); }

}  // namespace MiniSat
