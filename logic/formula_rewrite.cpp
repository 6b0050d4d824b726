// Formula rewriting off the solving path: normal forms, product lists,
// factor-pair counting and substitution, and the generic top-down rewriting.
//
// The rewritings share one engine, `Walker`: an explicit-stack post-order
// walk over terms and formulas with one memo slot per node. A rule set says
// which nodes a node needs first (`expand_*`) and how its result is made
// from theirs (`combine_*`). A node whose walk has begun and which is needed
// again before it is finished is its own ancestor: the rewriting would never
// end, and the walk fails instead of growing without bound.
#include "logic/formula_rewrite.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/failure.hpp"

namespace Formula {

namespace {

[[noreturn]] void match_failure(int line) { throw platform::Match_failure("build/formula", line); }

template <class Rules>
class Walker {
 public:
  explicit Walker(Rules& rules) : rules_(rules) {}

  Arith arith(Arith a) {
    run(Item{false, a.node()});
    return get(a);
  }
  Prop prop(Prop p) {
    run(Item{true, p.node()});
    return get(p);
  }

  // The finished results of nodes that were needed.
  Arith get(Arith a) const {
    return Arith(static_cast<const ArithNode*>(amemo_.at(a.node_id()).result));
  }
  Prop get(Prop p) const { return Prop(static_cast<const PropNode*>(pmemo_.at(p.node_id()).result)); }

  // Called by the rules while a node is expanded: x must be finished before
  // the node is combined.
  void need(Arith a) { need_item(Item{false, a.node()}, amemo_[a.node_id()]); }
  void need(Prop p) { need_item(Item{true, p.node()}, pmemo_[p.node_id()]); }

 private:
  enum : std::uint8_t { Unseen = 0, Open = 1, Done = 2 };
  struct Slot {
    std::uint8_t state = Unseen;
    const void* result = nullptr;
  };
  struct Item {
    bool prop;
    const void* node;
  };

  Slot& slot(const Item& it) {
    if (it.prop) return pmemo_[static_cast<const PropNode*>(it.node)->id];
    return amemo_[static_cast<const ArithNode*>(it.node)->id];
  }

  void need_item(const Item& it, const Slot& s) {
    if (s.state == Done) return;
    if (s.state == Open) {
      throw platform::Failure(it.prop ? "map_b: a rewritten formula contains itself"
                                      : "map_a: a rewritten term contains itself");
    }
    stack_.push_back(it);
  }

  void run(const Item& root) {
    stack_.push_back(root);
    while (!stack_.empty()) {
      const Item it = stack_.back();
      Slot& s = slot(it);  // unordered_map references stay valid
      if (s.state == Done) {
        stack_.pop_back();
        continue;
      }
      if (s.state == Open) {
        if (it.prop) {
          const Prop r = rules_.combine_p(Prop(static_cast<const PropNode*>(it.node)), *this);
          s.result = r.node();
        } else {
          const Arith r = rules_.combine_a(Arith(static_cast<const ArithNode*>(it.node)), *this);
          s.result = r.node();
        }
        s.state = Done;
        stack_.pop_back();
        continue;
      }
      s.state = Open;
      const std::size_t mark = stack_.size();
      if (it.prop) {
        rules_.expand_p(Prop(static_cast<const PropNode*>(it.node)), *this);
      } else {
        rules_.expand_a(Arith(static_cast<const ArithNode*>(it.node)), *this);
      }
      // The first needed node is walked first.
      std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
    }
  }

  Rules& rules_;
  std::unordered_map<std::uint32_t, Slot> amemo_;
  std::unordered_map<std::uint32_t, Slot> pmemo_;
  std::vector<Item> stack_;
};

// Needs and rebuilds the operands of a formula whose terms and subformulas
// are rewritten by the same walk; Obits fails.
template <class W>
void expand_prop_operands(Prop p, W& w) {
  switch (p.kind()) {
    case PropKind::Top:
    case PropKind::Bot:
    case PropKind::Atom: return;
    case PropKind::Not: w.need(p.arg()); return;
    case PropKind::And:
    case PropKind::Or:
    case PropKind::Iff:
      w.need(p.left());
      w.need(p.right());
      return;
    case PropKind::Eq:
    case PropKind::Gt:
    case PropKind::Ge:
      w.need(p.lhs());
      w.need(p.rhs());
      return;
    case PropKind::Obits: match_failure(__LINE__);
  }
  match_failure(__LINE__);
}

template <class W>
Prop rebuild_prop(Prop p, W& w) {
  switch (p.kind()) {
    case PropKind::Top:
    case PropKind::Bot:
    case PropKind::Atom: return p;
    case PropKind::Not: return Not(w.get(p.arg()));
    case PropKind::And: return And(w.get(p.left()), w.get(p.right()));
    case PropKind::Or: return Or(w.get(p.left()), w.get(p.right()));
    case PropKind::Iff: return Iff(w.get(p.left()), w.get(p.right()));
    case PropKind::Eq: return Eq(w.get(p.lhs()), w.get(p.rhs()));
    case PropKind::Gt: return Gt(w.get(p.lhs()), w.get(p.rhs()));
    case PropKind::Ge: return Ge(w.get(p.lhs()), w.get(p.rhs()));
    case PropKind::Obits: match_failure(__LINE__);
  }
  match_failure(__LINE__);
}

// The operands of a term other than a product (Fresh, Add, Sub, Max, Min,
// Ite); leaves have none.
template <class W>
void expand_term_operands(Arith a, W& w) {
  switch (a.kind()) {
    case ArithKind::Var:
    case ArithKind::Const: return;
    case ArithKind::Fresh: w.need(a.arg()); return;
    case ArithKind::Add:
    case ArithKind::Sub:
    case ArithKind::Mul:
    case ArithKind::Max:
    case ArithKind::Min:
      w.need(a.left());
      w.need(a.right());
      return;
    case ArithKind::Ite:
      w.need(a.cond());
      w.need(a.left());
      w.need(a.right());
      return;
  }
}

template <class W>
Arith rebuild_term(Arith a, W& w) {
  switch (a.kind()) {
    case ArithKind::Var:
    case ArithKind::Const: return a;
    case ArithKind::Fresh: return Fresh(w.get(a.arg()));
    case ArithKind::Add: return Add(w.get(a.left()), w.get(a.right()));
    case ArithKind::Sub: return Sub(w.get(a.left()), w.get(a.right()));
    case ArithKind::Mul: return Mul(w.get(a.left()), w.get(a.right()));
    case ArithKind::Max: return Max(w.get(a.left()), w.get(a.right()));
    case ArithKind::Min: return Min(w.get(a.left()), w.get(a.right()));
    case ArithKind::Ite: return Ite(w.get(a.cond()), w.get(a.left()), w.get(a.right()));
  }
  return a;
}

// The product a rewritten one step by distribution or reassociation, or a
// itself when neither applies.
Arith distribute_step(Arith a) {
  const Arith x = a.left();
  const Arith y = a.right();
  if (x.kind() == ArithKind::Add) return Add(Mul(x.left(), y), Mul(x.right(), y));
  if (y.kind() == ArithKind::Add) return Add(Mul(x, y.left()), Mul(x, y.right()));
  if (y.kind() == ArithKind::Mul) return Mul(Mul(x, y.left()), y.right());
  return a;
}

// The two normal forms: distributing (sorted = false) and sorted products.
struct NormalRules {
  bool sorted;

  void expand_a(Arith a, Walker<NormalRules>& w) {
    if (a.kind() != ArithKind::Mul) {
      expand_term_operands(a, w);
      return;
    }
    if (sorted) return;  // mule of the whole product, made when combined
    const Arith next = distribute_step(a);
    if (next == a) {
      w.need(a.left());
      w.need(a.right());
    } else {
      w.need(next);
    }
  }
  Arith combine_a(Arith a, Walker<NormalRules>& w) {
    if (a.kind() != ArithKind::Mul) return rebuild_term(a, w);
    if (sorted) return mule(a);
    const Arith next = distribute_step(a);
    if (next == a) return Mul(w.get(a.left()), w.get(a.right()));
    return w.get(next);
  }
  void expand_p(Prop p, Walker<NormalRules>& w) { expand_prop_operands(p, w); }
  Prop combine_p(Prop p, Walker<NormalRules>& w) { return rebuild_prop(p, w); }
};

// Top-down rewriting: the function's result (kept per node, so that each
// function runs once per node) is rebuilt over the rewritten operands.
struct MapRules {
  const TermFn& fa;
  const PropFn& fb;
  std::unordered_map<std::uint32_t, Arith> aimage;
  std::unordered_map<std::uint32_t, Prop> pimage;

  void expand_a(Arith a, Walker<MapRules>& w) {
    const Arith b = fa(a);
    aimage.emplace(a.node_id(), b);
    expand_term_operands(b, w);
  }
  Arith combine_a(Arith a, Walker<MapRules>& w) { return rebuild_term(aimage.at(a.node_id()), w); }
  void expand_p(Prop p, Walker<MapRules>& w) {
    const Prop q = fb(p);
    pimage.emplace(p.node_id(), q);
    expand_prop_operands(q, w);
  }
  Prop combine_p(Prop p, Walker<MapRules>& w) { return rebuild_prop(pimage.at(p.node_id()), w); }
};

bool is_leaf(Arith a) { return a.kind() == ArithKind::Var || a.kind() == ArithKind::Const; }

// How often each node occurs in l.
std::unordered_map<const ArithNode*, int> occurrences(const Factors& l) {
  std::unordered_map<const ArithNode*, int> c;
  for (const Arith& f : l) ++c[f.node()];
  return c;
}

int pair_count(int cx, int cy, bool same) {
  const int m = std::min(cx, cy);
  return same && m == 1 ? 0 : m;
}

}  // namespace

bool is_muli(Arith a) {
  std::vector<Arith> todo{a};
  while (!todo.empty()) {
    const Arith t = todo.back();
    todo.pop_back();
    if (t.kind() == ArithKind::Mul) {
      todo.push_back(t.left());
      todo.push_back(t.right());
    } else if (!is_leaf(t)) {
      return false;
    }
  }
  return true;
}

Factors mula(const Factors& acc, Arith a) {
  // The leaves left to right; each is put in front of the accumulator in
  // turn, so the result is their reverse followed by acc.
  Factors leaves;
  std::vector<Arith> todo{a};
  while (!todo.empty()) {
    const Arith t = todo.back();
    todo.pop_back();
    if (t.kind() == ArithKind::Mul) {
      todo.push_back(t.right());
      todo.push_back(t.left());
    } else if (is_leaf(t)) {
      leaves.push_back(t);
    } else {
      match_failure(__LINE__);
    }
  }
  Factors r(leaves.rbegin(), leaves.rend());
  r.insert(r.end(), acc.begin(), acc.end());
  return r;
}

int ui(Arith a) { return unwrap_a(a).id; }

Factors m_as_list(Arith a) {
  Factors fs = mula({}, a);
  // A sort of two or more elements compares every one of them.
  if (fs.size() >= 2) {
    for (const Arith& f : fs) (void)ui(f);
  }
  std::stable_sort(fs.begin(), fs.end(),
                   [](const Arith& p, const Arith& q) { return p.var().id < q.var().id; });
  return fs;
}

Arith mule(Arith a) {
  const Factors fs = m_as_list(a);
  Arith r = fs.front();
  for (std::size_t i = 1; i < fs.size(); ++i) r = mul(r, fs[i]);
  return r;
}

Arith nfa(Arith a) {
  NormalRules rules{false};
  Walker<NormalRules> w(rules);
  return w.arith(a);
}
Prop nfb(Prop p) {
  NormalRules rules{false};
  Walker<NormalRules> w(rules);
  return w.prop(p);
}
Arith nf(Arith a) {
  NormalRules rules{true};
  Walker<NormalRules> w(rules);
  return w.arith(a);
}
Prop nf2(Prop p) {
  NormalRules rules{true};
  Walker<NormalRules> w(rules);
  return w.prop(p);
}

namespace {

// The products below the roots, left to right (a tree walk: a product shared
// twice is listed twice).
struct Node {
  bool prop;
  const void* node;
};

std::vector<Arith> products_from(Node root) {
  std::vector<Arith> out;
  std::vector<Node> todo{root};
  while (!todo.empty()) {
    const Node n = todo.back();
    todo.pop_back();
    if (n.prop) {
      const Prop p(static_cast<const PropNode*>(n.node));
      switch (p.kind()) {
        case PropKind::Top:
        case PropKind::Bot:
        case PropKind::Atom: break;
        case PropKind::Not: todo.push_back({true, p.arg().node()}); break;
        case PropKind::And:
        case PropKind::Or:
        case PropKind::Iff:
          todo.push_back({true, p.right().node()});
          todo.push_back({true, p.left().node()});
          break;
        case PropKind::Eq:
        case PropKind::Gt:
        case PropKind::Ge:
          todo.push_back({false, p.rhs().node()});
          todo.push_back({false, p.lhs().node()});
          break;
        case PropKind::Obits: match_failure(__LINE__);
      }
      continue;
    }
    const Arith a(static_cast<const ArithNode*>(n.node));
    switch (a.kind()) {
      case ArithKind::Var:
      case ArithKind::Const: break;
      case ArithKind::Fresh: todo.push_back({false, a.arg().node()}); break;
      case ArithKind::Add:
      case ArithKind::Sub:
      case ArithKind::Max:
      case ArithKind::Min:
        todo.push_back({false, a.right().node()});
        todo.push_back({false, a.left().node()});
        break;
      case ArithKind::Mul: out.push_back(a); break;
      case ArithKind::Ite:
        todo.push_back({false, a.right().node()});
        todo.push_back({false, a.left().node()});
        todo.push_back({true, a.cond().node()});
        break;
    }
  }
  return out;
}

}  // namespace

std::vector<Arith> get_mule(Arith a) { return products_from({false, a.node()}); }
std::vector<Arith> get_mulb(Prop p) { return products_from({true, p.node()}); }

std::vector<Factors> get_mulc(const std::vector<Arith>& products) {
  std::vector<Factors> r;
  r.reserve(products.size());
  for (const Arith& m : products) r.push_back(m_as_list(m));
  return r;
}

int count_one(const FactorPair& pair, const Factors& l) {
  int cx = 0;
  int cy = 0;
  for (const Arith& f : l) {
    if (f == pair.first) ++cx;
    if (f == pair.second) ++cy;
  }
  return pair_count(cx, cy, pair.first == pair.second);
}

int count(const FactorPair& pair, const std::vector<Factors>& ls) {
  int n = 0;
  for (const Factors& l : ls) n += count_one(pair, l);
  return n;
}

std::string to_string_pair(const FactorPair& pair) {
  const std::string x = to_string_a(pair.first);
  const std::string y = to_string_a(pair.second);
  return "(" + x + "," + y + ")";
}

std::vector<CountedPair> foo(const std::vector<Factors>& ls) {
  // The distinct factors in order of first occurrence, and their positions.
  Factors distinct;
  std::unordered_map<const ArithNode*, std::size_t> index;
  for (const Factors& l : ls) {
    for (const Arith& f : l) {
      if (index.emplace(f.node(), distinct.size()).second) distinct.push_back(f);
    }
  }
  const std::size_t n = distinct.size();
  // count of (x, y) = the sum over the lists of count_one; a list adds to
  // the pairs of the factors it holds only.
  std::vector<int> counts(n * n, 0);
  for (const Factors& l : ls) {
    const auto occ = occurrences(l);
    for (const auto& [xn, cx] : occ) {
      const std::size_t i = index.at(xn);
      for (const auto& [yn, cy] : occ) {
        counts[i * n + index.at(yn)] += pair_count(cx, cy, xn == yn);
      }
    }
  }
  std::vector<CountedPair> pairs;
  pairs.reserve(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      pairs.push_back({{distinct[i], distinct[j]}, counts[i * n + j]});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const CountedPair& p, const CountedPair& q) { return p.second < q.second; });
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

namespace {

Factors substitute_one(const FactorPair& pair, Arith v, const Factors& l) {
  const Arith x = pair.first;
  const Arith y = pair.second;
  int cx = 0;
  int cy = 0;
  for (const Arith& f : l) {
    if (f == x) ++cx;
    if (f == y) ++cy;
  }
  const bool replace = x == y ? cx >= 2 : pair_count(cx, cy, false) > 0;
  if (!replace) return l;
  Factors r{v};
  for (const Arith& f : l) {
    if (f != x && f != y) r.push_back(f);
  }
  return r;
}

}  // namespace

std::vector<Factors> substitute(const FactorPair& pair, Arith v, const std::vector<Factors>& ls) {
  std::vector<Factors> r;
  r.reserve(ls.size());
  for (const Factors& l : ls) r.push_back(substitute_one(pair, v, l));
  return r;
}

Prop map_b(const TermFn& fa, const PropFn& fb, Prop p) {
  MapRules rules{fa, fb, {}, {}};
  Walker<MapRules> w(rules);
  return w.prop(p);
}

Arith map_a(const TermFn& fa, const PropFn& fb, Arith a) {
  MapRules rules{fa, fb, {}, {}};
  Walker<MapRules> w(rules);
  return w.arith(a);
}

Prop apply(Arith x, Arith y, Prop p) {
  const TermFn fa = [x, y](Arith t) { return t == x ? y : t; };
  const PropFn fb = [](Prop q) { return q; };
  return map_b(fa, fb, p);
}

}  // namespace Formula
