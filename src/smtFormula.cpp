// Node store, constructors, setters, simplifying constructors and
// substitution of the problem model.
//
// The store hash-conses: a constructor first looks its node up by kind,
// payload and child handles, so a tree is built once however often it is
// spelled. Substitution walks a term as a graph, with an explicit stack and a
// table from node to result, so shared subterms are rebuilt once per call and
// deep chains cost no native stack.
#include "src/smtFormula.hpp"

#include <deque>
#include <initializer_list>
#include <memory>
#include <functional>
#include <algorithm>
#include "platform/hash.hpp"
#include "platform/memory.hpp"
#include "src/smtFormula_intern.hpp"

namespace SmtFormula {

namespace {

inline std::size_t mix(std::size_t h, std::size_t v) { return platform::hash_combine(h, v); }

// What a node is made of, before it is looked up or stored.
template <class Kind>
struct Parts {
  Kind kind;
  std::int64_t value;
  const std::string& name;
  Children<SmtProp> props;
  Children<SmtArith> terms;
};

template <class Kind>
std::size_t parts_hash(const Parts<Kind>& n, std::size_t extra) {
  std::size_t h = static_cast<std::size_t>(n.kind) * 1000003u;
  h = mix(h, extra);
  h = mix(h, std::hash<std::string>()(n.name));
  for (const SmtProp& p : n.props) h = mix(h, p.id() * 2 + 1);
  for (const SmtArith& a : n.terms) h = mix(h, a.id() * 2);
  return h;
}

bool same(const PropNode* a, const Parts<PropKind>& b) {
  return a->kind == b.kind && a->name() == b.name && a->props == b.props && a->terms == b.terms;
}
bool same(const ArithNode* a, const Parts<ArithKind>& b) {
  return a->kind == b.kind && a->value == b.value && a->name() == b.name && a->props == b.props &&
         a->terms == b.terms;
}
// Final mixing, so that the low bits that pick a slot depend on every input.
std::size_t finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}
std::size_t hash_of(const Parts<PropKind>& n) { return finish(parts_hash(n, 0)); }
std::size_t hash_of(const Parts<ArithKind>& n) {
  return finish(parts_hash(n, static_cast<std::size_t>(n.value)));
}

using detail::InternTable;

// Nodes live in an arena (on huge pages once there are many) and are never
// freed; the ids count them per kind. Names are kept on the ordinary heap:
// a long name's characters are a heap block of its own, which a leak
// checker must be able to reach from a heap object (it does not scan the
// arena's mapped blocks).
struct Store {
  platform::memory::Arena nodes;
  std::deque<std::string> names;
  std::size_t props = 0;
  std::size_t ariths = 0;
  InternTable<PropNode> prop_table;
  InternTable<ArithNode> arith_table;
};

Store& store() {
  static Store* s = new Store();  // lives for the whole process
  return *s;
}

// The summary bit of a variable: Boolean and arithmetic variables of one
// name get different bits.
std::uint64_t var_bit(const std::string& name, bool boolean) {
  std::size_t h = mix(std::hash<std::string>()(name), boolean ? 0x51ed27 : 0x2545f4);
  return std::uint64_t(1) << (h % 64);
}

std::uint64_t children_vars(Children<SmtProp> ps, Children<SmtArith> as) {
  std::uint64_t v = 0;
  for (const SmtProp& p : ps) v |= p.node()->vars;
  for (const SmtArith& a : as) v |= a.node()->vars;
  return v;
}

// A copy of a list of operands (or of a name) in the store.
template <class T>
Children<T> stored(Store& s, Children<T> l) {
  if (l.empty()) return Children<T>();
  T* data = static_cast<T*>(s.nodes.allocate(l.size() * sizeof(T), alignof(T)));
  std::uninitialized_copy(l.begin(), l.end(), data);
  return Children<T>(data, l.size());
}
const std::string* stored(Store& s, const std::string& name) {
  static const std::string* const none = new std::string();
  return name.empty() ? none : &s.names.emplace_back(name);
}

SmtProp intern(PropKind k, const std::string& name, Children<SmtProp> ps, Children<SmtArith> as) {
  Store& s = store();
  const Parts<PropKind> parts{k, 0, name, ps, as};
  const std::size_t h = hash_of(parts);
  if (const PropNode* found = s.prop_table.find(parts, h)) return SmtProp(found);
  std::uint64_t vars = children_vars(ps, as);
  if (k == PropKind::SmtBoolVar) vars |= var_bit(name, true);
  const PropNode* n = s.nodes.make<PropNode>(PropNode{
      k, static_cast<std::uint32_t>(s.props++), stored(s, name), stored(s, ps), stored(s, as), vars});
  s.prop_table.insert(n, h);
  return SmtProp(n);
}

SmtArith intern(ArithKind k, std::int64_t v, const std::string& name, Children<SmtProp> ps,
                Children<SmtArith> as) {
  Store& s = store();
  const Parts<ArithKind> parts{k, v, name, ps, as};
  const std::size_t h = hash_of(parts);
  if (const ArithNode* found = s.arith_table.find(parts, h)) return SmtArith(found);
  std::uint64_t vars = children_vars(ps, as);
  if (k == ArithKind::SmtVar) vars |= var_bit(name, false);
  const ArithNode* n =
      s.nodes.make<ArithNode>(ArithNode{k, static_cast<std::uint32_t>(s.ariths++), v, stored(s, name),
                                        stored(s, ps), stored(s, as), vars});
  s.arith_table.insert(n, h);
  return SmtArith(n);
}

// The operand lists of the constructors below, as views.
template <class T>
Children<T> view(const std::vector<T>& l) {
  return Children<T>(l.data(), l.size());
}
template <class T>
Children<T> view(std::initializer_list<T> l) {
  return Children<T>(l.begin(), l.size());
}
const std::string kNoName;

}  // namespace

SmtProp::SmtProp() : n_(SmtFalse().node()) {}
// Handles are made by the million while reading (frames, values): the
// default constant is looked up once.
SmtArith::SmtArith() {
  static const ArithNode* const zero = SmtConst(0).node();
  n_ = zero;
}

SmtProp SmtFalse() {
  static const SmtProp f = intern(PropKind::SmtFalse, kNoName, {}, {});
  return f;
}
SmtProp SmtTrue() {
  static const SmtProp t = intern(PropKind::SmtTrue, kNoName, {}, {});
  return t;
}
SmtProp SmtBoolVar(const std::string& name) { return intern(PropKind::SmtBoolVar, name, {}, {}); }
SmtProp SmtNot(SmtProp f) { return intern(PropKind::SmtNot, kNoName, view({f}), {}); }
SmtProp SmtOr(std::vector<SmtProp> l) { return intern(PropKind::SmtOr, kNoName, view(l), {}); }
SmtProp SmtAnd(std::vector<SmtProp> l) { return intern(PropKind::SmtAnd, kNoName, view(l), {}); }
SmtProp SmtImplies(SmtProp f, SmtProp g) {
  return intern(PropKind::SmtImplies, kNoName, view({f, g}), {});
}
SmtProp SmtIff(std::vector<SmtProp> l) { return intern(PropKind::SmtIff, kNoName, view(l), {}); }
SmtProp SmtEq(SmtArith a, SmtArith b) { return intern(PropKind::SmtEq, kNoName, {}, view({a, b})); }
SmtProp SmtGe(SmtArith a, SmtArith b) { return intern(PropKind::SmtGe, kNoName, {}, view({a, b})); }
SmtProp SmtGt(SmtArith a, SmtArith b) { return intern(PropKind::SmtGt, kNoName, {}, view({a, b})); }

SmtArith SmtConst(std::int64_t n) { return intern(ArithKind::SmtConst, n, kNoName, {}, {}); }
SmtArith SmtVar(const std::string& name) { return intern(ArithKind::SmtVar, 0, name, {}, {}); }
SmtArith SmtAdd(std::vector<SmtArith> l) { return intern(ArithKind::SmtAdd, 0, kNoName, {}, view(l)); }
SmtArith SmtSub(std::vector<SmtArith> l) { return intern(ArithKind::SmtSub, 0, kNoName, {}, view(l)); }
SmtArith SmtMul(std::vector<SmtArith> l) { return intern(ArithKind::SmtMul, 0, kNoName, {}, view(l)); }
SmtArith SmtIte(SmtProp c, SmtArith a, SmtArith b) {
  return intern(ArithKind::SmtIte, 0, kNoName, view({c}), view({a, b}));
}

SmtProp rebuild(SmtProp p, std::vector<SmtProp> props, std::vector<SmtArith> terms) {
  return intern(p.kind(), p.name(), view(props), view(terms));
}
SmtArith rebuild(SmtArith a, std::vector<SmtProp> props, std::vector<SmtArith> terms) {
  return intern(a.kind(), a.value(), a.name(), view(props), view(terms));
}

// ---------------------------------------------------------------- problem

SmtProblem empty() { return SmtProblem(); }

SmtProblem set_benchmark(std::string v, SmtProblem p) {
  p.benchmark = std::move(v);
  return p;
}
SmtProblem set_difficulty(std::string v, SmtProblem p) {
  p.difficulty = std::move(v);
  return p;
}
SmtProblem set_logic(std::string v, SmtProblem p) {
  p.logic = std::move(v);
  return p;
}
SmtProblem set_status(std::string v, SmtProblem p) {
  p.status = std::move(v);
  return p;
}
SmtProblem set_source(std::string v, SmtProblem p) {
  p.source = std::move(v);
  return p;
}
SmtProblem set_category(std::string v, SmtProblem p) {
  p.category = std::move(v);
  return p;
}
SmtProblem add_info(std::string v, SmtProblem p) {
  p.info.push_back(std::move(v));
  return p;
}

namespace {
template <class T>
void prepend(const std::vector<T>& l, std::vector<T>& old) {
  old.insert(old.begin(), l.begin(), l.end());
}
}  // namespace

SmtProblem add_extrafuns(const std::vector<std::pair<std::string, std::string>>& l, SmtProblem p) {
  prepend(l, p.extrafuns);
  return p;
}
SmtProblem add_extrapreds(const std::vector<std::string>& l, SmtProblem p) {
  prepend(l, p.extrapreds);
  return p;
}
SmtProblem add_assumptions(const std::vector<SmtProp>& l, SmtProblem p) {
  prepend(l, p.assumptions);
  return p;
}
SmtProblem add_formula(SmtProp f, SmtProblem p) {
  p.formula = f;
  return p;
}

// ------------------------------------------------- simplifying constructors

namespace {
// x followed by r1 ... rn gives op [r1; op [r2; ... op [rn; x]]].
SmtArith nest(const std::vector<SmtArith>& l, SmtArith (*op)(std::vector<SmtArith>)) {
  SmtArith acc = l[0];
  for (std::size_t i = l.size() - 1; i >= 1; --i) acc = op({l[i], acc});
  return acc;
}
bool is_const(SmtArith a, std::int64_t c) { return a.kind() == ArithKind::SmtConst && a.value() == c; }
}  // namespace

SmtArith add(const std::vector<SmtArith>& l) {
  std::vector<SmtArith> kept;
  kept.reserve(l.size());
  for (const SmtArith& a : l)
    if (!is_const(a, 0)) kept.push_back(a);
  if (kept.empty()) return SmtConst(0);
  return nest(kept, &SmtAdd);
}

SmtArith mul(const std::vector<SmtArith>& l) {
  std::vector<SmtArith> kept;
  kept.reserve(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (is_const(l[i], 0)) {
      kept.push_back(l[i]);
      break;
    }
    if (is_const(l[i], 1)) {
      kept.insert(kept.end(), l.begin() + static_cast<std::ptrdiff_t>(i) + 1, l.end());
      break;
    }
    kept.push_back(l[i]);
  }
  if (kept.empty()) return SmtConst(1);
  return nest(kept, &SmtMul);
}

SmtProp gt(SmtArith a, SmtArith b) { return a == b ? SmtFalse() : SmtGt(a, b); }
SmtProp ge(SmtArith a, SmtArith b) { return a == b ? SmtTrue() : SmtGe(a, b); }
SmtProp eq(SmtArith a, SmtArith b) { return a == b ? SmtTrue() : SmtEq(a, b); }

// ------------------------------------------------------------ substitution

namespace {

// Results of one walk by node id: slots stamped with the walk's generation,
// so that starting a walk costs nothing and no slot is allocated per node.
// Two pools exist, one for plain rebuilds and one for substitutions, since a
// substitution may start a plain rebuild in the middle of its walk.
template <class Node, class Handle>
class NodeMemo {
 public:
  explicit NodeMemo(bool plain) : pool_(pools()[plain ? 1 : 0]) { gen_ = ++pool_.gen; }
  bool count(const Node* n) const { return n->id < pool_.stamp.size() && pool_.stamp[n->id] == gen_; }
  Handle at(const Node* n) const { return Handle(pool_.result[n->id]); }
  void emplace(const Node* n, Handle h) {
    if (n->id >= pool_.stamp.size()) {
      std::size_t size = std::max<std::size_t>(n->id + 1, 2 * pool_.stamp.size());
      pool_.stamp.resize(size, 0);
      pool_.result.resize(size, nullptr);
    }
    pool_.stamp[n->id] = gen_;
    pool_.result[n->id] = h.node();
  }

 private:
  struct Pool {
    std::uint64_t gen = 0;
    std::vector<std::uint64_t> stamp;
    std::vector<const Node*> result;
  };
  static Pool* pools() {
    static Pool* p = new Pool[2];
    return p;
  }
  Pool& pool_;
  std::uint64_t gen_;
};

// One substitution run: optional Boolean target (bx -> by) and optional term
// target (ax -> ay). Results are kept per node for the length of the run.
//
// Below a node that cannot contain a target (its variable summary lacks a
// bit of the target's) the result is the plain rebuild of the node, which
// depends on the node alone; it is computed once per node for the whole
// process and cached in the node. A run without targets is that rebuild.
class Subst {
 public:
  Subst(const SmtProp* bx, SmtProp by, const SmtArith* ax, SmtArith ay)
      : bx_(bx), by_(by), ax_(ax), ay_(ay), plain_(!bx && !ax), pdone_(plain_), adone_(plain_) {
    if (bx_) need_.push_back(bx_->node()->vars);
    if (ax_) need_.push_back(ax_->node()->vars);
  }

  SmtProp run(SmtProp t) {
    walk(Item{true, t.node(), nullptr});
    return pdone_.at(t.node());
  }
  SmtArith run(SmtArith t) {
    walk(Item{false, nullptr, t.node()});
    return adone_.at(t.node());
  }

 private:
  struct Item {
    bool is_prop;
    const PropNode* p;
    const ArithNode* a;
  };

  bool known(const Item& it) const {
    return it.is_prop ? pdone_.count(it.p) != 0 : adone_.count(it.a) != 0;
  }

  // Whether no target can occur below the node. A target without variables
  // (a constant, true, ...) may occur anywhere.
  bool clear_of_targets(std::uint64_t vars) const {
    if (plain_) return false;
    for (std::uint64_t need : need_)
      if (need == 0 || (need & ~vars) == 0) return false;
    return true;
  }

  static SmtProp plain(SmtProp p) {
    if (!p.node()->rebuilt)
      p.node()->rebuilt = Subst(nullptr, SmtProp(), nullptr, SmtArith()).run(p).node();
    return SmtProp(p.node()->rebuilt);
  }
  static SmtArith plain(SmtArith a) {
    if (!a.node()->rebuilt)
      a.node()->rebuilt = Subst(nullptr, SmtProp(), nullptr, SmtArith()).run(a).node();
    return SmtArith(a.node()->rebuilt);
  }

  void walk(Item root) {
    // Each entry is an item and whether its children have been scheduled.
    std::vector<std::pair<Item, bool>> stack;
    stack.push_back({root, false});
    while (!stack.empty()) {
      auto [it, expanded] = stack.back();
      stack.pop_back();
      if (known(it)) continue;
      if (!expanded) {
        if (plain_ && (it.is_prop ? it.p->rebuilt != nullptr : it.a->rebuilt != nullptr)) {
          if (it.is_prop)
            pdone_.emplace(it.p, SmtProp(it.p->rebuilt));
          else
            adone_.emplace(it.a, SmtArith(it.a->rebuilt));
          continue;
        }
        if (clear_of_targets(it.is_prop ? it.p->vars : it.a->vars)) {
          if (it.is_prop)
            pdone_.emplace(it.p, plain(SmtProp(it.p)));
          else
            adone_.emplace(it.a, plain(SmtArith(it.a)));
          continue;
        }
        if (it.is_prop && bx_ && SmtProp(it.p) == *bx_) {
          pdone_.emplace(it.p, by_);
          continue;
        }
        if (!it.is_prop && ax_ && SmtArith(it.a) == *ax_) {
          adone_.emplace(it.a, ay_);
          continue;
        }
        stack.push_back({it, true});
        const auto& ps = it.is_prop ? it.p->props : it.a->props;
        const auto& as = it.is_prop ? it.p->terms : it.a->terms;
        for (auto i = as.rbegin(); i != as.rend(); ++i) {
          Item c{false, nullptr, i->node()};
          if (!known(c)) stack.push_back({c, false});
        }
        for (auto i = ps.rbegin(); i != ps.rend(); ++i) {
          Item c{true, i->node(), nullptr};
          if (!known(c)) stack.push_back({c, false});
        }
        continue;
      }
      const auto& ps = it.is_prop ? it.p->props : it.a->props;
      const auto& as = it.is_prop ? it.p->terms : it.a->terms;
      std::vector<SmtProp> nps;
      nps.reserve(ps.size());
      for (const SmtProp& c : ps) nps.push_back(pdone_.at(c.node()));
      std::vector<SmtArith> nas;
      nas.reserve(as.size());
      for (const SmtArith& c : as) nas.push_back(adone_.at(c.node()));
      if (it.is_prop) {
        SmtProp r = build(SmtProp(it.p), std::move(nps), std::move(nas));
        pdone_.emplace(it.p, r);
        if (plain_) it.p->rebuilt = r.node();
      } else {
        SmtArith r = build(SmtArith(it.a), std::move(nps), std::move(nas));
        adone_.emplace(it.a, r);
        if (plain_) it.a->rebuilt = r.node();
      }
    }
  }

  static SmtProp build(SmtProp p, std::vector<SmtProp> ps, std::vector<SmtArith> as) {
    switch (p.kind()) {
      case PropKind::SmtFalse:
      case PropKind::SmtTrue:
      case PropKind::SmtBoolVar: return p;
      case PropKind::SmtEq: return eq(as[0], as[1]);
      case PropKind::SmtGe: return ge(as[0], as[1]);
      case PropKind::SmtGt: return gt(as[0], as[1]);
      default: return rebuild(p, std::move(ps), std::move(as));
    }
  }
  static SmtArith build(SmtArith a, std::vector<SmtProp> ps, std::vector<SmtArith> as) {
    switch (a.kind()) {
      case ArithKind::SmtConst:
      case ArithKind::SmtVar: return a;
      case ArithKind::SmtAdd: return add(as);
      case ArithKind::SmtMul: return mul(as);
      default: return rebuild(a, std::move(ps), std::move(as));
    }
  }

  const SmtProp* bx_;
  SmtProp by_;
  const SmtArith* ax_;
  SmtArith ay_;
  bool plain_;
  std::vector<std::uint64_t> need_;
  NodeMemo<PropNode, SmtProp> pdone_;
  NodeMemo<ArithNode, SmtArith> adone_;
};

}  // namespace

SmtProp sub_bb(SmtProp x, SmtProp y, SmtProp t) { return Subst(&x, y, nullptr, SmtArith()).run(t); }
SmtArith sub_ba(SmtProp x, SmtProp y, SmtArith t) { return Subst(&x, y, nullptr, SmtArith()).run(t); }
SmtProp sub_ab(SmtArith x, SmtArith y, SmtProp t) { return Subst(nullptr, SmtProp(), &x, y).run(t); }
SmtArith sub_aa(SmtArith x, SmtArith y, SmtArith t) { return Subst(nullptr, SmtProp(), &x, y).run(t); }
SmtProp sub_both(SmtProp bx, SmtProp by, SmtArith ax, SmtArith ay, SmtProp t) {
  return Subst(&bx, by, &ax, ay).run(t);
}
SmtArith sub_both(SmtProp bx, SmtProp by, SmtArith ax, SmtArith ay, SmtArith t) {
  return Subst(&bx, by, &ax, ay).run(t);
}

// ------------------------------------------------------------------ copies

SmtProp unfold_b(SmtProp p) { return p; }
SmtArith unfold_let(SmtArith a) { return a; }
SmtProblem unfold(const SmtProblem& p) {
  SmtProblem q = p;
  for (SmtProp& f : q.assumptions) f = unfold_b(f);
  q.formula = unfold_b(q.formula);
  return q;
}

}  // namespace SmtFormula
