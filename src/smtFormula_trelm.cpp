// Reduced non-linear output: translation, distribution of products over
// sums, resolution of disjunctions into 0/1 indicators, and the printers.
//
// Nodes are interned, so each walk memoises by node and visits a shared
// subterm once; every walk keeps an explicit stack, since a conjunction of
// many assumptions or a long sum folds into a deep chain.
#include "src/smtFormula_trelm.hpp"

#include <deque>
#include <unordered_set>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace SmtFormula {

namespace {

// File name reported with every `Match_failure` thrown below.
constexpr const char* kFile = "src/smtFormula";

// The SMT-LIB 1.2 printer of a formula (the unsupported message).
void (*const smt_b2f)(platform::Formatter&, const SmtProp&) = &SmtFormula::b2f;

// A `std::deque` keeps element addresses stable on `push_back`, so a `TrelmArith` pointer handed
// out earlier stays valid as the arena grows; nodes live until the program ends.
std::deque<TrelmArithNode>& arith_arena() {
  static std::deque<TrelmArithNode> a;
  return a;
}
std::deque<TrelmPropNode>& prop_arena() {
  static std::deque<TrelmPropNode> a;
  return a;
}
// Structural key to node: two structurally equal terms get the same pointer, so comparing pointers
// compares structure (the fixpoint test in `simp` relies on this).
std::unordered_map<std::string, TrelmArith>& arith_index() {
  static std::unordered_map<std::string, TrelmArith> m;
  return m;
}
std::unordered_map<std::string, TrelmProp>& prop_index() {
  static std::unordered_map<std::string, TrelmProp> m;
  return m;
}

// The key is the kind as one character followed by the constant, the name, or the ids of both
// children; for example a sum of the nodes with ids 3 and 5 ends in "3,5". Child ids are unique,
// so the key identifies the node.
TrelmArith intern(TrelmArithKind k, int value, const std::string& name, TrelmArith a, TrelmArith b) {
  std::string key;
  key.push_back(static_cast<char>('0' + static_cast<int>(k)));
  switch (k) {
    case TrelmArithKind::TrelmConst: key += std::to_string(value); break;
    case TrelmArithKind::TrelmVar: key += name; break;
    default: key += std::to_string(a->id) + "," + std::to_string(b->id); break;
  }
  // Emplacing a null placeholder finds or reserves the slot in one lookup; only a new key builds a
  // node, whose id is the arena size before the push (0, 1, 2, …).
  auto [it, fresh] = arith_index().emplace(std::move(key), nullptr);
  if (fresh) {
    auto& arena = arith_arena();
    arena.push_back(TrelmArithNode{k, arena.size(), value, name, a, b});
    it->second = &arena.back();
  }
  return it->second;
}

// Same scheme for formulas: each child id is followed by a comma, then for a comparison '|' and
// both side ids; a non-null `l` requires a non-null `r`.
TrelmProp intern(TrelmPropKind k, std::vector<TrelmProp> ps, TrelmArith l, TrelmArith r) {
  std::string key;
  key.push_back(static_cast<char>('0' + static_cast<int>(k)));
  for (TrelmProp p : ps) key += std::to_string(p->id) + ",";
  if (l) {
    key += '|';
    key += std::to_string(l->id);
    key += ',';
    key += std::to_string(r->id);
  }
  auto [it, fresh] = prop_index().emplace(std::move(key), nullptr);
  if (fresh) {
    auto& arena = prop_arena();
    arena.push_back(TrelmPropNode{k, arena.size(), std::move(ps), l, r});
    it->second = &arena.back();
  }
  return it->second;
}

// A comparison of the same kind as `f` (`Ge`, `Gt` or `Eq`) over new sides.
TrelmProp cmp_like(TrelmProp f, TrelmArith l, TrelmArith r) { return intern(f->kind, {}, l, r); }

// Left fold: [a, b, c] gives op(op(a, b), c), so sums, products and conjunctions built with it
// nest to the left; a single element is returned as is.
template <class T, class Op>
T fold1(const std::vector<T>& l, Op op) {
  if (l.empty()) throw platform::Failure("empty list");
  T acc = l[0];
  for (std::size_t i = 1; i < l.size(); ++i) acc = op(acc, l[i]);
  return acc;
}

// Term distribution over one step with a memo shared by all terms of it.
class TermStep {
 public:
  // Post-order walk: `a` is pushed last, so it pops and finishes before `b`, and both children
  // finish before their parent is computed; constants and variables map to themselves.
  TrelmArith run(TrelmArith root) {
    std::vector<std::pair<TrelmArith, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (done_.count(n)) continue;
      if (n->kind == TrelmArithKind::TrelmConst || n->kind == TrelmArithKind::TrelmVar) {
        done_.emplace(n, n);
        continue;
      }
      if (!expanded) {
        stack.push_back({n, true});
        stack.push_back({n->b, false});
        stack.push_back({n->a, false});
        continue;
      }
      done_.emplace(n, compute(n));
    }
    return done_.at(root);
  }

 private:
  TrelmArith at(TrelmArith n) const { return done_.at(n); }
  // One distribution step per node: x*(y+z) becomes x*y + x*z, and (y+z)*x becomes x*y + x*z,
  // built from the children's results. The new products are not distributed again here, so `simp`
  // repeats the step until nothing changes.
  TrelmArith compute(TrelmArith n) const {
    if (n->kind == TrelmArithKind::TrelmAdd) return TrelmAdd(at(n->a), at(n->b));
    if (n->b->kind == TrelmArithKind::TrelmAdd) {
      TrelmArith a = at(n->a);
      return TrelmAdd(TrelmMul(a, at(n->b->a)), TrelmMul(a, at(n->b->b)));
    }
    if (n->a->kind == TrelmArithKind::TrelmAdd) {
      TrelmArith b = at(n->b);
      return TrelmAdd(TrelmMul(b, at(n->a->a)), TrelmMul(b, at(n->a->b)));
    }
    return TrelmMul(at(n->a), at(n->b));
  }
  // Memo by node, kept across `run` calls of one `TermStep`, so a subterm shared by several atoms
  // is stepped once.
  std::unordered_map<TrelmArith, TrelmArith> done_;
};

// A bottom-up rebuild of the connectives of a formula: children (in the
// given order) before their parent, each node once; leaf turns a node that
// is not descended into into its result.
template <class Leaf>
TrelmProp rebuild(TrelmProp root, bool right_first, Leaf leaf, bool descend_or) {
  // `right_first` pushes the children in order, so the last child pops first and the children are
  // handled right to left; this order decides which atom the `leaf` callbacks of `resolve` and
  // `trelm` number first. Only `And` (and `Or` when `descend_or` is set) is rebuilt; every other
  // node goes to `leaf`.
  std::unordered_map<TrelmProp, TrelmProp> done;
  std::vector<std::pair<TrelmProp, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (done.count(n)) continue;
    const bool inner =
        n->kind == TrelmPropKind::TrelmAnd || (descend_or && n->kind == TrelmPropKind::TrelmOr);
    if (!inner) {
      done.emplace(n, leaf(n));
      continue;
    }
    if (!expanded) {
      stack.push_back({n, true});
      if (right_first)
        for (TrelmProp c : n->ps) stack.push_back({c, false});
      else
        for (auto i = n->ps.rbegin(); i != n->ps.rend(); ++i) stack.push_back({*i, false});
      continue;
    }
    std::vector<TrelmProp> ps;
    for (TrelmProp c : n->ps) ps.push_back(done.at(c));
    // `TrelmAnd` always builds two children, so `ps[0]` and `ps[1]` cover an `And`; an `Or` keeps
    // any count.
    done.emplace(n, n->kind == TrelmPropKind::TrelmAnd ? TrelmAnd(ps[0], ps[1]) : TrelmOr(ps));
  }
  return done.at(root);
}

// Maximal subformulas not of kind `k`, left to right: children are pushed reversed so the first
// pops first; for example Or(Or(a, b), c) gives [a, b, c].
std::vector<TrelmProp> flatten(TrelmProp f, TrelmPropKind k) {
  std::vector<TrelmProp> out;
  std::vector<TrelmProp> stack{f};
  while (!stack.empty()) {
    TrelmProp g = stack.back();
    stack.pop_back();
    if (g->kind != k) {
      out.push_back(g);
      continue;
    }
    for (auto i = g->ps.rbegin(); i != g->ps.rend(); ++i) stack.push_back(*i);
  }
  return out;
}

}  // namespace

TrelmArith TrelmConst(int n) { return intern(TrelmArithKind::TrelmConst, n, "", nullptr, nullptr); }
TrelmArith TrelmVar(const std::string& x) {
  return intern(TrelmArithKind::TrelmVar, 0, x, nullptr, nullptr);
}
TrelmArith TrelmAdd(TrelmArith a, TrelmArith b) { return intern(TrelmArithKind::TrelmAdd, 0, "", a, b); }
TrelmArith TrelmMul(TrelmArith a, TrelmArith b) { return intern(TrelmArithKind::TrelmMul, 0, "", a, b); }
TrelmProp TrelmFalse() { return intern(TrelmPropKind::TrelmFalse, {}, nullptr, nullptr); }
TrelmProp TrelmOr(std::vector<TrelmProp> l) {
  return intern(TrelmPropKind::TrelmOr, std::move(l), nullptr, nullptr);
}
TrelmProp TrelmAnd(TrelmProp a, TrelmProp b) {
  return intern(TrelmPropKind::TrelmAnd, {a, b}, nullptr, nullptr);
}
TrelmProp TrelmEq(TrelmArith a, TrelmArith b) { return intern(TrelmPropKind::TrelmEq, {}, a, b); }
TrelmProp TrelmGe(TrelmArith a, TrelmArith b) { return intern(TrelmPropKind::TrelmGe, {}, a, b); }
TrelmProp TrelmGt(TrelmArith a, TrelmArith b) { return intern(TrelmPropKind::TrelmGt, {}, a, b); }

// Keeps the low 31 bits and reads bit 30 as the sign, giving a value in [-2^30, 2^30-1]: 5 stays
// 5, -1 gives 0x7fffffff - 2^31 = -1, and 2^30 wraps to -2^30.
TrelmArith const2(std::int64_t c) {
  std::uint64_t low = static_cast<std::uint64_t>(c) & 0x7fffffffu;
  std::int64_t v = static_cast<std::int64_t>(low);
  if (low & 0x40000000u) v -= std::int64_t(1) << 31;
  return TrelmConst(static_cast<int>(v));
}

// ------------------------------------------------------------ translation

TrelmArith tfa(const SmtArith& root) {
  std::unordered_map<const ArithNode*, TrelmArith> done;
  std::vector<std::pair<SmtArith, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.count(t.node())) continue;
    switch (t.kind()) {
      case ArithKind::SmtConst: done.emplace(t.node(), const2(t.value())); continue;
      case ArithKind::SmtVar: done.emplace(t.node(), TrelmVar(t.name())); continue;
      case ArithKind::SmtAdd:
      case ArithKind::SmtMul:
        // Only binary sums and products translate; any other arity, or `SmtSub` or `SmtIte`,
        // throws.
        if (t.terms().size() == 2) break;
        [[fallthrough]];
      default: throw platform::Match_failure(kFile, 1128);
    }
    if (!expanded) {
      stack.push_back({t, true});
      stack.push_back({t.terms()[1], false});
      stack.push_back({t.terms()[0], false});
      continue;
    }
    TrelmArith a = done.at(t.terms()[0].node());
    TrelmArith b = done.at(t.terms()[1].node());
    done.emplace(t.node(), t.kind() == ArithKind::SmtAdd ? TrelmAdd(a, b) : TrelmMul(a, b));
  }
  return done.at(root.node());
}

TrelmProp tfb(const SmtProp& root) {
  std::unordered_map<const PropNode*, TrelmProp> done;
  std::vector<std::pair<SmtProp, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [f, expanded] = stack.back();
    stack.pop_back();
    if (done.count(f.node())) continue;
    switch (f.kind()) {
      case PropKind::SmtFalse: done.emplace(f.node(), TrelmFalse()); continue;
      case PropKind::SmtGe: {
        // The left side is translated before the right in a separate statement, because argument
        // evaluation order is unspecified and interning order fixes the node ids.
        TrelmArith a = tfa(f.terms()[0]);
        done.emplace(f.node(), TrelmGe(a, tfa(f.terms()[1])));
        continue;
      }
      case PropKind::SmtGt: {
        TrelmArith a = tfa(f.terms()[0]);
        done.emplace(f.node(), TrelmGt(a, tfa(f.terms()[1])));
        continue;
      }
      case PropKind::SmtOr:
      // Any other kind, an equation included, prints the SMT-LIB form and fails; an `And` with no
      // children would make `big_and2` throw "empty list".
      case PropKind::SmtAnd: break;
      default:
        platform::eprintf("%a unsupported@\n%!", platform::pr(smt_b2f, f));
        throw platform::Failure("effi");
    }
    if (!expanded) {
      stack.push_back({f, true});
      for (auto i = f.props().rbegin(); i != f.props().rend(); ++i) stack.push_back({*i, false});
      continue;
    }
    std::vector<TrelmProp> ps;
    for (const SmtProp& g : f.props()) ps.push_back(done.at(g.node()));
    done.emplace(f.node(), f.kind() == PropKind::SmtOr ? TrelmOr(std::move(ps)) : big_and2(ps));
  }
  return done.at(root.node());
}

TrelmProp big_and2(const std::vector<TrelmProp>& l) { return fold1(l, &TrelmAnd); }
TrelmArith big_sum2(const std::vector<TrelmArith>& l) { return fold1(l, &TrelmAdd); }
TrelmArith big_mul2(const std::vector<TrelmArith>& l) { return fold1(l, &TrelmMul); }

// ----------------------------------------------------------- distribution

TrelmArith sa(TrelmArith t) { return TermStep().run(t); }

// One distribution step over both sides of every comparison under `And` and `Or`. An `Eq` reaching
// `leaf` throws, so this runs only on output of `tfb`, which has none.
TrelmProp simpl(TrelmProp f) {
  TermStep step;
  return rebuild(
      f, false,
      [&step](TrelmProp n) -> TrelmProp {
        switch (n->kind) {
          case TrelmPropKind::TrelmFalse: return n;
          case TrelmPropKind::TrelmGe:
          case TrelmPropKind::TrelmGt: {
            TrelmArith l = step.run(n->l);
            return cmp_like(n, l, step.run(n->r));
          }
          default: throw platform::Match_failure(kFile, 1165);
        }
      },
      true);
}

TrelmProp simp(TrelmProp f) {
  for (;;) {
    TrelmProp g = simpl(f);
    // Pointer equality means no node changed in the last step.
    if (g == f) return f;
    f = g;
  }
}

std::vector<TrelmProp> max_or(TrelmProp f) { return flatten(f, TrelmPropKind::TrelmOr); }
std::vector<TrelmProp> max_and(TrelmProp f) { return flatten(f, TrelmPropKind::TrelmAnd); }

// v*v = v holds only for 0 and 1; the two bounds state the same range as linear facts.
TrelmProp one_or_zero(TrelmArith v) {
  return TrelmAnd(TrelmAnd(TrelmEq(TrelmMul(v, v), v), TrelmGe(v, TrelmConst(0))),
                  TrelmGe(TrelmConst(1), v));
}

// ------------------------------------------------------------- resolution

TrelmArith cache(AuxTable& t, TrelmProp atom) {
  auto [it, fresh] = t.numbers.emplace(atom, t.counter);
  if (fresh) t.counter += 1;
  return TrelmVar("aux_" + std::to_string(it->second));
}

// Each comparison of a disjunct (through its conjunctions) gets an indicator v. `Ge` becomes v*l
// >= v*r, which is l >= r when v = 1 and 0 >= 0 when v = 0. `Gt` becomes v*l + 1 > v*r + v, which
// is l+1 > r+1 for v = 1 and 1 > 0 for v = 0. Any other leaf throws.
TrelmProp resolve(AuxTable& t, TrelmProp d) {
  return rebuild(
      d, true,
      [&t](TrelmProp n) -> TrelmProp {
        if (n->kind == TrelmPropKind::TrelmGe) {
          TrelmArith v = cache(t, n);
          return TrelmAnd(one_or_zero(v), simp(TrelmGe(TrelmMul(v, n->l), TrelmMul(v, n->r))));
        }
        if (n->kind == TrelmPropKind::TrelmGt) {
          TrelmArith v = cache(t, n);
          return TrelmAnd(one_or_zero(v), simp(TrelmGt(TrelmAdd(TrelmMul(v, n->l), TrelmConst(1)),
                                                       TrelmAdd(TrelmMul(v, n->r), v))));
        }
        throw platform::Match_failure(kFile, 1215);
      },
      false);
}

// The product of the disjunct's indicators is 1 exactly when every conjunct's indicator is 1;
// `max_and` yields the same atoms that `resolve` numbered, so the names match.
TrelmArith alternative_mul(AuxTable& t, TrelmProp d) {
  std::vector<TrelmArith> vs;
  for (TrelmProp c : max_and(d)) vs.push_back(cache(t, c));
  return big_mul2(vs);
}

TrelmProp alternative_add(AuxTable& t, const std::vector<TrelmProp>& ds) {
  std::vector<TrelmArith> ms;
  for (TrelmProp d : ds) ms.push_back(alternative_mul(t, d));
  // At least one disjunct has all of its indicators at 1.
  return TrelmGe(big_sum2(ms), TrelmConst(1));
}

// `Or` nodes are leaves here (`descend_or` false), and conjunctions are walked right to left, so
// the rightmost disjunction's atoms are numbered first.
TrelmProp trelm(AuxTable& t, TrelmProp f) {
  return rebuild(
      f, true,
      [&t](TrelmProp n) -> TrelmProp {
        switch (n->kind) {
          // An arithmetic statement that no model satisfies.
          case TrelmPropKind::TrelmFalse: return TrelmGe(TrelmConst(0), TrelmConst(1));
          case TrelmPropKind::TrelmOr: {
            std::vector<TrelmProp> ds = max_or(n);
            // The first slot is filled only after every disjunct is resolved, so the atom
            // numbering follows `resolve` and not `alternative_mul`. For example Or(x >= 1, y >=
            // 1) gives And(And(aux_0 + aux_1 >= 1, …x part…), …y part…).
            std::vector<TrelmProp> all{TrelmFalse()};  // the place of alt
            for (TrelmProp d : ds) all.push_back(resolve(t, d));
            all[0] = alternative_add(t, ds);
            return big_and2(all);
          }
          default: return n;
        }
      },
      false);
}

// Translate, distribute to a fixpoint, then replace disjunctions.
TrelmProp trelm(AuxTable& t, const SmtProp& f) { return trelm(t, simp(tfb(f))); }

// A fresh table, so the names start again at aux_0.
TrelmProp trelm(const SmtProp& f) {
  AuxTable t;
  return trelm(t, f);
}

// --------------------------------------------------------------- printers

namespace {

// Text pieces and subterms, printed from an explicit stack.
struct Piece {
  // `Open` and `Close` bracket a formatter box; `Arith` and `Prop` expand into further pieces when
  // popped.
  enum Kind { Text, Newline, Open, Close, Arith, Prop } kind;
  const char* text = nullptr;
  TrelmArith a = nullptr;
  TrelmProp p = nullptr;
};

class Printer {
 public:
  Printer(platform::Formatter& ppf, bool infix) : ppf_(ppf), infix_(infix) {}

  // LIFO: pieces are pushed last first, so they print in reading order.
  void run(Piece first) {
    todo_.push_back(first);
    while (!todo_.empty()) {
      Piece x = todo_.back();
      todo_.pop_back();
      switch (x.kind) {
        case Piece::Text: ppf_.print_string(x.text); break;
        case Piece::Newline: ppf_.force_newline(); break;
        case Piece::Open: ppf_.open_box(0); break;
        case Piece::Close: ppf_.close_box(); break;
        case Piece::Arith: arith(x.a); break;
        case Piece::Prop: prop(x.p); break;
      }
    }
  }

 private:
  void text(const char* s) { todo_.push_back(Piece{Piece::Text, s, nullptr, nullptr}); }
  void sub(TrelmArith a) { todo_.push_back(Piece{Piece::Arith, nullptr, a, nullptr}); }
  void sub(TrelmProp p) { todo_.push_back(Piece{Piece::Prop, nullptr, nullptr, p}); }
  // "(op a b)" in prefix, "a op b" in infix; pieces are pushed last first.
  template <class T>
  void two(const char* prefix_op, const char* infix_op, T a, T b) {
    if (infix_) {
      sub(b);
      text(infix_op);
      sub(a);
    } else {
      text(")");
      sub(b);
      text(" ");
      sub(a);
      text(prefix_op);
    }
  }

  void arith(TrelmArith t) {
    switch (t->kind) {
      // Leaves print at once instead of being queued.
      case TrelmArithKind::TrelmConst: return ppf_.print_string(std::to_string(t->value));
      case TrelmArithKind::TrelmVar: return va2f(ppf_, t->name);
      case TrelmArithKind::TrelmAdd: return two("(+ ", " + ", t->a, t->b);
      case TrelmArithKind::TrelmMul: return two("(* ", ".", t->a, t->b);
    }
  }

  void prop(TrelmProp f) {
    switch (f->kind) {
      case TrelmPropKind::TrelmFalse: return ppf_.print_string("false");
      case TrelmPropKind::TrelmAnd:
        // Infix conjunctions print the left part, then ";" and a forced newline, then the right
        // part, one conjunct per line.
        if (infix_) {
          sub(f->ps[1]);
          todo_.push_back(Piece{Piece::Newline, nullptr, nullptr, nullptr});
          text(";");
          sub(f->ps[0]);
          return;
        }
        return two("(and ", "", f->ps[0], f->ps[1]);
      case TrelmPropKind::TrelmEq: return two("(=  ", " = ", f->l, f->r);
      case TrelmPropKind::TrelmGe: return two("(>= ", " >= ", f->l, f->r);
      case TrelmPropKind::TrelmGt: return two("(> ", " > ", f->l, f->r);
      case TrelmPropKind::TrelmOr:
        // Prefix printing has no form for a disjunction and throws.
        if (!infix_) throw platform::Match_failure(kFile, 1266);
        // The disjuncts in a box of their own, joined by " | ".
        todo_.push_back(Piece{Piece::Close, nullptr, nullptr, nullptr});
        // Disjuncts are pushed from the last to the first, with " | " pushed before each except
        // the first, so the separators fall between them.
        for (std::size_t i = f->ps.size(); i-- > 0;) {
          sub(f->ps[i]);
          if (i > 0) text(" | ");
        }
        todo_.push_back(Piece{Piece::Open, nullptr, nullptr, nullptr});
        return;
    }
  }

  platform::Formatter& ppf_;
  bool infix_;
  std::vector<Piece> todo_;
};

}  // namespace

void a2f(platform::Formatter& ppf, TrelmArith t) {
  Printer(ppf, false).run(Piece{Piece::Arith, nullptr, t, nullptr});
}
void b2f(platform::Formatter& ppf, TrelmProp f) {
  Printer(ppf, false).run(Piece{Piece::Prop, nullptr, nullptr, f});
}

namespace Infix {
void a2f(platform::Formatter& ppf, TrelmArith t) {
  Printer(ppf, true).run(Piece{Piece::Arith, nullptr, t, nullptr});
}
void b2f(platform::Formatter& ppf, TrelmProp f) {
  Printer(ppf, true).run(Piece{Piece::Prop, nullptr, nullptr, f});
}
}  // namespace Infix

void fprintf_b2(platform::Formatter& ppf, AuxTable& t, const SmtProp& f) { b2f(ppf, trelm(t, f)); }

namespace {

template <class T, class F>
void list(platform::Formatter& ppf, const std::vector<T>& l, const char* sep, F element) {
  // Separators go only between elements; an empty list prints an empty box.
  platform::fprintf(ppf, "@[");
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) platform::fprintf(ppf, sep);
    element(ppf, l[i]);
  }
  platform::fprintf(ppf, "@]");
}

}  // namespace

void fprintf_trelm2(platform::Formatter& ppf, const SmtProblem& p) {
  // Shared by every assumption and the formula, so an atom that recurs gets the same aux name and
  // different atoms never share a name.
  AuxTable t;  // one numbering for the whole problem
  auto b2 = [&t](platform::Formatter& f, const SmtProp& g) { fprintf_b2(f, t, g); };
  auto ass = [&b2](platform::Formatter& f, const SmtProp& g) {
    platform::fprintf(f, ":assumption %a", platform::pr(b2, g));
  };
  platform::fprintf(ppf, "(");
  platform::fprintf(ppf, "benchmark %s\n", p.benchmark);
  platform::fprintf(ppf, ":logic %s\n", p.logic);
  platform::fprintf(ppf, ":status %s\n", p.status);
  if (!p.extrafuns.empty()) {
    auto funs = [](platform::Formatter& f, const std::vector<std::pair<std::string, std::string>>& l) {
      list(f, l, "@\n", [](platform::Formatter& g, const std::pair<std::string, std::string>& d) {
        fprintf_ef(g, d);
      });
    };
    platform::fprintf(ppf, ":extrafuns (%a)\n", platform::pr(funs, p.extrafuns));
  }
  if (!p.extrapreds.empty()) {
    auto preds = [](platform::Formatter& f, const std::vector<std::string>& l) {
      list(f, l, "\n", [](platform::Formatter& g, const std::string& x) { fprintf_ep(g, x); });
    };
    platform::fprintf(ppf, ":extrapreds (%a)\n", platform::pr(preds, p.extrapreds));
  }
  auto asss = [&ass](platform::Formatter& f, const std::vector<SmtProp>& l) { list(f, l, "\n", ass); };
  platform::fprintf(ppf, "%a\n", platform::pr(asss, p.assumptions));
  platform::fprintf(ppf, ":formula %a", platform::pr(b2, p.formula));
  platform::fprintf(ppf, ")");
}

// The whole problem as one conjunction with the formula last, printed infix with a numbering of
// its own.
void fprintf_trelm(platform::Formatter& ppf, const SmtProblem& q) {
  std::vector<SmtProp> all = q.assumptions;
  all.push_back(q.formula);
  TrelmProp f = trelm(SmtAnd(all));
  platform::fprintf(ppf, "%a", platform::pr(&Infix::b2f, f));
}

}  // namespace SmtFormula
