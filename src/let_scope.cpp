// The one-pass application of let bindings; see let_scope.hpp.
//
// Why the result of k substitutions can be computed in one walk. A
// substitution rebuilds every node bottom-up: connectives and `SmtSub` /
// `SmtIte` keep their kind, comparisons go through `eq`, `ge`, `gt`, and sums
// and products through `add`, `mul`. Constants never change once a node has
// become one, and a comparison that once had equal operands stays true (or
// false) ever after, so a comparison's result needs only its operands'
// final values. A sum of two operands swaps them at every rebuild and turns
// into the other operand when one is 0, at whatever rebuild that happens; so
// it needs the final values and the parity of k. A product also swaps, but
// what happens when an operand becomes 0 or 1 depends on which side it is
// on at that rebuild (a 0 on the right gives (* 0 x) first and 0 one rebuild
// later), so a term's result carries the substitution at which it first
// became a constant. The readers build sums and products of two operands
// only, and the rebuilds keep them that way.
//
// Substitutions are numbered by depth: the bindings of the outermost let
// have depth 1 (applied last), a binding list counts one depth per binding.
// A node read under bindings up to depth D undergoes substitutions D, D-1,
// ..., 1 in that order.
#include "src/let_scope.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/memory.hpp"

namespace LetScope {

using namespace SmtFormula;

namespace {

bool is_const(SmtArith a, std::int64_t c) { return a.kind() == ArithKind::SmtConst && a.value() == c; }

}  // namespace

// One walk over a phrase under its bindings, applying the substitutions of
// depth above `floor` (0 for the whole let; a binding's own depth when only
// the lets inside its value are wanted).
class Evaluate {
 public:
  Evaluate(const Scope& s, int floor) : s_(s), floor_(floor) {}

  SmtProp run(SmtProp root, int env) {
    walk(Item{true, root.node(), env});
    return SmtProp(static_cast<const PropNode*>(result(Item{true, root.node(), env}).node));
  }
  SmtArith run(SmtArith root, int env) {
    walk(Item{false, root.node(), env});
    return SmtArith(static_cast<const ArithNode*>(result(Item{false, root.node(), env}).node));
  }

 private:
  struct Item {
    bool is_prop;
    const void* node;
    int env;  // the innermost binding in scope, -1 for none
  };
  // A node under an environment; subtrees without references or
  // placeholders depend on the depth only, and share entries by it.
  struct Key {
    const void* node;
    int env;
    bool operator==(const Key& o) const { return node == o.node && env == o.env; }
  };
  using Stack = platform::memory::LargeVector<std::pair<Item, bool>>;  // item, children scheduled
  struct Result {
    const void* node;
    int since;  // the depth at which a term first became a constant (D+1: it was one), 0: never
  };

  // The results by key: open addressing with linear probing in one flat
  // array kept at most three quarters full.
  class Memo {
    // 24 bytes: the key's node, the result's node, then both integers.
    struct Slot {
      const void* node = nullptr;  // nullptr: free
      const void* result;
      int env;
      int since;
      Key key() const { return Key{node, env}; }
    };

   public:
    const Slot* find(const Key& k) const {
      if (slots_.empty()) return nullptr;
      for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
        const Slot& sl = slots_[i];
        if (!sl.node) return nullptr;
        if (sl.key() == k) return &sl;
      }
    }
    bool contains(const Key& k) const { return find(k) != nullptr; }
    Result at(const Key& k) const {
      const Slot* sl = find(k);
      return Result{sl->result, sl->since};
    }
    void emplace(const Key& k, Result r) {
      if (4 * (count_ + 1) > 3 * slots_.size()) grow();
      place(Slot{k.node, r.node, k.env, r.since});
      ++count_;
    }

   private:
    std::size_t slot(const Key& k) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.node);
      h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.env)) << 32;
      h ^= h >> 33;
      h *= 0xff51afd7ed558ccdULL;
      h ^= h >> 33;
      return static_cast<std::size_t>(h) & mask_;
    }
    void place(const Slot& s) {
      std::size_t i = slot(s.key());
      while (slots_[i].node) i = (i + 1) & mask_;
      slots_[i] = s;
    }
    void grow() {
      platform::memory::LargeVector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
      mask_ = slots_.size() - 1;
      for (const Slot& sl : old)
        if (sl.node) place(sl);
    }
    platform::memory::LargeVector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
  };

  int depth(int env) const { return env < 0 ? 0 : s_.passes_[env].depth; }
  std::uint64_t vars(const Item& it) const {
    return it.is_prop ? static_cast<const PropNode*>(it.node)->vars
                      : static_cast<const ArithNode*>(it.node)->vars;
  }
  Key key(const Item& it) const {
    if ((vars(it) & s_.special_vars_) == 0) return Key{it.node, -2 - depth(it.env)};
    return Key{it.node, it.env};
  }
  static bool special(const Item& it, Scope::Special& out) {
    return it.is_prop ? Scope::special_of(static_cast<const PropNode*>(it.node), out)
                      : Scope::special_of(static_cast<const ArithNode*>(it.node), out);
  }

  // The item a placeholder or reference stands for; none when a reference's
  // binding lies at or below the floor.
  bool target(const Item& it, const Scope::Special& sp, Item& out) const {
    if (sp.is_let) {
      const Scope::Let& l = s_.lets_[sp.index];
      out = l.is_formula ? Item{true, l.formula.node(), l.env} : Item{false, l.term.node(), l.env};
      return true;
    }
    const Scope::Pass& p = s_.passes_[sp.index];
    if (p.depth <= floor_) return false;
    out = it.is_prop ? Item{true, p.formula.node(), p.parent} : Item{false, p.term.node(), p.parent};
    return true;
  }

  // A constant, variable or truth value that is not a placeholder or
  // reference stays itself under every substitution; its result needs no
  // entry (a constant's is the depth at which it is one).
  bool plain_leaf(const Item& it, Result& out) const {
    const bool childless = it.is_prop ? static_cast<const PropNode*>(it.node)->props.empty() &&
                                            static_cast<const PropNode*>(it.node)->terms.empty()
                                      : static_cast<const ArithNode*>(it.node)->props.empty() &&
                                            static_cast<const ArithNode*>(it.node)->terms.empty();
    Scope::Special sp;
    if (!childless || special(it, sp)) return false;
    const bool constant =
        !it.is_prop && static_cast<const ArithNode*>(it.node)->kind == ArithKind::SmtConst;
    out = Result{it.node, constant ? depth(it.env) + 1 : 0};
    return true;
  }
  Result result(const Item& it) const {
    Result r;
    if (plain_leaf(it, r)) return r;
    return memo_.at(key(it));
  }

  void walk(Item root) {
    Stack stack;  // item, children scheduled
    stack.push_back({root, false});
    while (!stack.empty()) {
      auto [it, expanded] = stack.back();
      stack.pop_back();
      if (Result leaf; !expanded && plain_leaf(it, leaf)) continue;
      const Key k = key(it);
      if (memo_.contains(k)) continue;
      if (!expanded) {
        if (Scope::Special sp; special(it, sp)) {
          Item t{};
          if (!target(it, sp, t)) {
            const std::string& name = s_.name_of(s_.passes_[sp.index]);
            memo_.emplace(k, Result{it.is_prop ? static_cast<const void*>(SmtBoolVar(name).node())
                                               : static_cast<const void*>(SmtVar(name).node()),
                                    0});
            continue;
          }
          stack.push_back({it, true});
          stack.push_back({t, false});
          continue;
        }
        stack.push_back({it, true});
        schedule_children(it, stack);
        continue;
      }
      if (Scope::Special sp; special(it, sp)) {
        Item t{};
        target(it, sp, t);
        memo_.emplace(k, result(t));
        continue;
      }
      memo_.emplace(k, combine(it));
    }
  }

  template <class Node>
  void schedule(const Node* n, int env, Stack& stack) {
    for (auto i = n->terms.rbegin(); i != n->terms.rend(); ++i)
      stack.push_back({Item{false, i->node(), env}, false});
    for (auto i = n->props.rbegin(); i != n->props.rend(); ++i)
      stack.push_back({Item{true, i->node(), env}, false});
  }
  void schedule_children(const Item& it, Stack& stack) {
    if (it.is_prop)
      schedule(static_cast<const PropNode*>(it.node), it.env, stack);
    else
      schedule(static_cast<const ArithNode*>(it.node), it.env, stack);
  }

  template <class Node>
  void children(const Node* n, int env, std::vector<SmtProp>& ps, std::vector<SmtArith>& as) const {
    ps.reserve(n->props.size());
    as.reserve(n->terms.size());
    for (const SmtProp& p : n->props)
      ps.push_back(SmtProp(static_cast<const PropNode*>(result(Item{true, p.node(), env}).node)));
    for (const SmtArith& a : n->terms)
      as.push_back(SmtArith(static_cast<const ArithNode*>(result(Item{false, a.node(), env}).node)));
  }

  // The node after the substitutions of depth D down to floor + 1, from
  // its operands' results. Comparisons, sums and products, the bulk of a
  // let chain, read their two operands' results directly; only the kinds
  // that are rebuilt as they are gather their operands in vectors.
  Result combine(const Item& it) const {
    const int d = depth(it.env);
    const int passes = d - floor_;
    if (it.is_prop) {
      SmtProp p(static_cast<const PropNode*>(it.node));
      if (passes > 0) {
        switch (p.kind()) {
          case PropKind::SmtFalse:
          case PropKind::SmtTrue:
          case PropKind::SmtBoolVar: return prop(p);
          case PropKind::SmtEq:
            return prop(eq(operand(p.node(), 0, it.env), operand(p.node(), 1, it.env)));
          case PropKind::SmtGe:
            return prop(ge(operand(p.node(), 0, it.env), operand(p.node(), 1, it.env)));
          case PropKind::SmtGt:
            return prop(gt(operand(p.node(), 0, it.env), operand(p.node(), 1, it.env)));
          default: break;
        }
      }
      std::vector<SmtProp> ps;
      std::vector<SmtArith> as;
      children(p.node(), it.env, ps, as);
      return prop(rebuild(p, std::move(ps), std::move(as)));
    }
    SmtArith a(static_cast<const ArithNode*>(it.node));
    switch (a.kind()) {
      case ArithKind::SmtConst: return Result{a.node(), d + 1};
      case ArithKind::SmtVar: return term(a, 0);
      case ArithKind::SmtAdd:
      case ArithKind::SmtMul:
        if (passes > 0) {
          const Result l = result(Item{false, a.terms()[0].node(), it.env});
          const Result r = result(Item{false, a.terms()[1].node(), it.env});
          const SmtArith la(static_cast<const ArithNode*>(l.node));
          const SmtArith ra(static_cast<const ArithNode*>(r.node));
          if (a.kind() == ArithKind::SmtAdd) return sum(la, l.since, ra, r.since, d, passes);
          return product(la, l.since, ra, r.since, d);
        }
        break;
      default: break;
    }
    std::vector<SmtProp> ps;
    std::vector<SmtArith> as;
    children(a.node(), it.env, ps, as);
    return term(rebuild(a, std::move(ps), std::move(as)), 0);
  }

  // Operand i of a comparison after the substitutions.
  SmtArith operand(const PropNode* n, std::size_t i, int env) const {
    return SmtArith(static_cast<const ArithNode*>(result(Item{false, n->terms[i].node(), env}).node));
  }

  static Result prop(SmtProp p) { return Result{p.node(), 0}; }
  static Result term(SmtArith a, int since) { return Result{a.node(), since}; }

  // (+ a b) after `passes` rebuilds from depth d: it swaps each time until an
  // operand is 0, and from then on is the other operand.
  static Result sum(SmtArith a, int ta, SmtArith b, int tb, int d, int passes) {
    const bool za = is_const(a, 0);
    const bool zb = is_const(b, 0);
    if (!za && !zb) return term(passes % 2 == 1 ? SmtAdd({b, a}) : SmtAdd({a, b}), 0);
    if (za && zb) return term(a, std::min({ta, tb, d}));
    const int at = std::min(za ? ta : tb, d);
    const SmtArith other = za ? b : a;
    const int tother = za ? tb : ta;
    return term(other, tother == 0 ? 0 : std::min(at, tother));
  }

  // (* a b) from depth d: it swaps each time until, at the first rebuild
  // where an operand is 0 or 1, `mul` decides by the operands' sides then.
  Result product(SmtArith a, int ta, SmtArith b, int tb, int d) const {
    const bool ea = is_const(a, 0) || is_const(a, 1);
    const bool eb = is_const(b, 0) || is_const(b, 1);
    if (!ea && !eb) return term((d - floor_) % 2 == 1 ? SmtMul({b, a}) : SmtMul({a, b}), 0);
    const int at = std::min(std::max(ea ? ta : 0, eb ? tb : 0), d);
    const bool a_left = (d - at) % 2 == 0;
    const SmtArith f = a_left ? a : b, s = a_left ? b : a;
    const int tf = a_left ? ta : tb, ts = a_left ? tb : ta;
    const bool f_decides = (a_left ? ea : eb) && tf >= at;
    if (f_decides) {
      if (is_const(f, 0)) return term(f, at);
      return term(s, ts == 0 ? 0 : std::min(at, ts));  // 1 on the left: the other operand
    }
    if (is_const(s, 0)) {
      if (at > floor_ + 1) return term(s, at - 1);  // (* 0 f), then 0 one rebuild later
      return term(SmtMul({s, f}), 0);
    }
    return term(f, tf == 0 ? 0 : std::min(at, tf));  // 1 on the right: the other operand
  }

  const Scope& s_;
  int floor_;
  Memo memo_;
};

template <class T>
T Scope::leaf(const std::string& name, const Names& scope, T (*make)(const std::string&)) {
  const int p = scope.find(name);
  if (p < 0) return make(name);
  T ref = make(special_name(false, p));
  special_vars_ |= ref.node()->vars;
  return ref;
}

SmtArith Scope::var(const std::string& name) { return leaf(name, term_scope_, &SmtVar); }
SmtProp Scope::bool_var(const std::string& name) { return leaf(name, formula_scope_, &SmtBoolVar); }

std::string Scope::special_name(bool is_let, int index) {
  return (is_let ? "(let " : "(ref ") + std::to_string(index) + ")";
}

void Scope::push(const std::string& name, Pass p) {
  p.parent = top_;
  p.depth = top_ < 0 ? 1 : passes_[top_].depth + 1;
  top_ = static_cast<int>(passes_.size());
  if (p.binds_term) p.term_entry = term_scope_.bind(name, top_, p.shadowed_term);
  if (p.binds_formula) p.formula_entry = formula_scope_.bind(name, top_, p.shadowed_formula);
  passes_.push_back(std::move(p));
}

int Scope::Names::bind(const std::string& name, int binding, int& shadowed) {
  const std::size_t h = std::hash<std::string>()(name);
  if (!index_.empty()) {
    for (std::size_t i = h & mask_; index_[i] >= 0; i = (i + 1) & mask_) {
      Entry& e = entries_[static_cast<std::size_t>(index_[i])];
      if (e.hash == h && e.name == name) {
        shadowed = std::exchange(e.binding, binding);
        return index_[i];
      }
    }
  }
  if (2 * (entries_.size() + 1) > index_.size()) grow();
  std::size_t i = h & mask_;
  while (index_[i] >= 0) i = (i + 1) & mask_;
  const int entry = static_cast<int>(entries_.size());
  entries_.push_back(Entry{h, name, binding});
  index_[i] = entry;
  taken_.push_back(i);
  shadowed = -1;
  return entry;
}

void Scope::Names::grow() {
  index_.assign(index_.empty() ? 64 : 2 * index_.size(), -1);
  mask_ = index_.size() - 1;
  taken_.clear();
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    std::size_t i = entries_[e].hash & mask_;
    while (index_[i] >= 0) i = (i + 1) & mask_;
    index_[i] = static_cast<int>(e);
    taken_.push_back(i);
  }
}

// Only the slots in use are reset, so that a table grown by one large let
// does not make every later small one pay for its size.
void Scope::Names::clear() {
  for (std::size_t i : taken_) index_[i] = -1;
  taken_.clear();
  entries_.clear();
}

// The identifier a term value stands for before the bindings around it
// apply: "" unless it reads as a plain variable.
std::string Scope::term_name_of(SmtArith value) {
  Special sp;
  if (!special_of(value.node(), sp)) return value.kind() == ArithKind::SmtVar ? value.name() : "";
  if (!sp.is_let) return name_of(passes_[sp.index]);
  SmtArith image = Evaluate(*this, top_ < 0 ? 0 : passes_[top_].depth).run(value, top_);
  return image.kind() == ArithKind::SmtVar ? image.name() : "";
}

void Scope::bind_term(const std::string& name, SmtArith value) {
  const std::string ident = term_name_of(value);
  if (ident.empty()) return bind_term_only(name, value);
  SmtProp formula = bool_var(ident);
  push(name, Pass{0, 0, true, true, value, formula});
}

void Scope::bind_term_only(const std::string& name, SmtArith value) {
  push(name, Pass{0, 0, true, false, value, SmtProp()});
}

void Scope::bind_formula(const std::string& name, SmtProp value) {
  push(name, Pass{0, 0, false, true, SmtArith(), value});
}

int Scope::let_record(int mark, Let l) {
  l.env = top_;
  while (top_ != mark) {
    const Pass& p = passes_[top_];
    if (p.binds_term) term_scope_.restore(p.term_entry, p.shadowed_term);
    if (p.binds_formula) formula_scope_.restore(p.formula_entry, p.shadowed_formula);
    top_ = p.parent;
  }
  lets_.push_back(std::move(l));
  return static_cast<int>(lets_.size()) - 1;
}

void Scope::reset() {
  passes_.clear();
  lets_.clear();
  term_scope_.clear();
  formula_scope_.clear();
  special_vars_ = 0;
}

// A let's value: a placeholder while another let is open, else the body
// under all the bindings, after which the scope starts afresh.
template <class T>
T Scope::close_as(int mark, T body, Let let, T (*leaf)(const std::string&)) {
  if (top_ == mark) return body;  // no bindings
  const int l = let_record(mark, std::move(let));
  if (top_ >= 0) {
    T placeholder = leaf(special_name(true, l));
    special_vars_ |= placeholder.node()->vars;
    return placeholder;
  }
  T r = Evaluate(*this, 0).run(body, lets_[l].env);
  reset();
  return r;
}

SmtProp Scope::close(int mark, SmtProp body) {
  return close_as(mark, body, Let{0, true, SmtArith(), body}, &SmtBoolVar);
}

SmtArith Scope::close(int mark, SmtArith body) {
  return close_as(mark, body, Let{0, false, body, SmtProp()}, &SmtVar);
}

}  // namespace LetScope
