// Simplification passes.
//
// The passes read bounds off the top-level assumptions. Each pass builds
// one `Bounds` table from the problem it was given (so every rule of the
// pass sees the bounds as they were before the pass) and answers every
// query from it, which gives the same answers as scanning the assumptions
// afresh per query. Term bounds are computed bottom-up over shared nodes
// with an explicit stack, so deep sums cost no native stack.
//
// Soundness is the rule for every rewrite here: a bound is used only when an
// assumption states it, 64-bit overflow gives no bound, and strict bounds
// are rounded to the next integer only for integer sorts (for the others
// x > c gives the bound c, which holds though it is not reached). Products are bounded above only when
// their factors are known to be non-negative.
#include "src/smtFormula_simplify.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/failure.hpp"
#include "src/debug.hpp"

namespace SmtFormula {

namespace {

// lower and upper return these when a term has no assumed bound.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Overflow yields no value, and callers treat that as "no bound" rather than a wrapped number. For
// example, kMax + 1 gives nullopt.
std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

bool is_var(const SmtArith& t) { return t.kind() == ArithKind::SmtVar; }
bool is_const(const SmtArith& t) { return t.kind() == ArithKind::SmtConst; }
bool is_const(const SmtArith& t, std::int64_t v) { return is_const(t) && t.value() == v; }
bool is_cmp(const SmtProp& a) {
  return a.kind() == PropKind::SmtEq || a.kind() == PropKind::SmtGe || a.kind() == PropKind::SmtGt;
}
// A two-factor product.
bool is_mul2(const SmtArith& t) { return t.kind() == ArithKind::SmtMul && t.terms().size() == 2; }

// Strict bounds move to the next value only where values are integers.
bool integral_sort(const std::string& sort) { return sort == "Int" || sort == "Nat"; }

// The bound that x > c (step +1) or c > x (step -1) gives: the next integer
// for an integer sort (nothing when that overflows), c itself otherwise.
std::optional<std::int64_t> strict_bound(const std::string& sort, std::int64_t c, std::int64_t step) {
  // For an Int x > 5 the lower bound is 6. For any other sort it stays 5. Int x > kMax gives
  // nothing.
  if (!integral_sort(sort)) return c;
  return checked_add(c, step);
}

// A missing v leaves the slot alone, so a strict bound that overflowed never erases a bound
// already found.
void keep_max(std::optional<std::int64_t>& slot, std::optional<std::int64_t> v) {
  if (v && (!slot || *v > *slot)) slot = v;
}
void keep_min(std::optional<std::int64_t>& slot, std::optional<std::int64_t> v) {
  if (v && (!slot || *v < *slot)) slot = v;
}

// The assumed bounds of every declared variable of one problem.
class Bounds {
 public:
  // Only declared variables get bounds, and only from atoms shaped variable-op-constant or
  // constant-op-variable. Every other assumption is ignored. `emplace` keeps the first sort when a
  // name is declared twice.
  explicit Bounds(const SmtProblem& p) {
    for (const auto& [name, sort] : p.extrafuns) sorts_.emplace(name, &sort);
    for (const SmtProp& a : p.assumptions) {
      if (!is_cmp(a)) continue;
      const SmtArith& l = a.terms()[0];
      const SmtArith& r = a.terms()[1];
      const bool strict = a.kind() == PropKind::SmtGt;
      // For example, x >= 3 and x >= 5 together give lo 5, and x = 4 gives both lo 4 and hi 4.
      if (is_var(l) && is_const(r)) {  // x = c, x >= c, x > c: a lower bound
        auto s = sorts_.find(l.name());
        if (s == sorts_.end()) continue;
        std::optional<std::int64_t> lo = r.value();
        if (strict) lo = strict_bound(*s->second, r.value(), 1);
        AssumedBounds& b = vars_[l.name()];
        keep_max(b.lo, lo);
        if (a.kind() == PropKind::SmtEq) keep_min(b.hi, r.value());
      } else if (is_const(l) && is_var(r)) {  // c = x, c >= x, c > x: an upper bound
        auto s = sorts_.find(r.name());
        if (s == sorts_.end()) continue;
        std::optional<std::int64_t> hi = l.value();
        if (strict) hi = strict_bound(*s->second, l.value(), -1);
        keep_min(vars_[r.name()].hi, hi);
      }
    }
  }

  // Throws Not_found for an undeclared name. A declared name with no bounding assumption gets an
  // empty AssumedBounds.
  AssumedBounds var(const std::string& x) const {
    if (!sorts_.count(x)) throw platform::Not_found();
    auto i = vars_.find(x);
    return i == vars_.end() ? AssumedBounds{} : i->second;
  }

  // Not const: queries fill the lo_/hi_ memo, which every later query on this Bounds reuses.
  std::int64_t lower(const SmtArith& t) { return term(t, true).value_or(kMin); }
  std::int64_t upper(const SmtArith& t) { return term(t, false).value_or(kMax); }

 private:
  using Memo = std::unordered_map<const ArithNode*, std::optional<std::int64_t>>;

  // Both bounds of a term bottom-up: a product's upper bound needs its
  // factors' lower bounds too.
  std::optional<std::int64_t> term(const SmtArith& root, bool want_lower) {
    // Each stack entry is a node plus whether its children were already scheduled. lo_ and hi_ are
    // always written together, so lo_ alone marks a finished node.
    std::vector<std::pair<const ArithNode*, bool>> stack{{root.node(), false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (lo_.count(n)) continue;
      SmtArith t(n);
      switch (t.kind()) {
        case ArithKind::SmtConst:
          // A constant bounds itself only when non-negative. A negative constant gets no bound in
          // either direction.
          if (t.value() >= 0) {
            lo_[n] = t.value();
            hi_[n] = t.value();
          } else {
            lo_[n] = std::nullopt;
            hi_[n] = std::nullopt;
          }
          continue;
        case ArithKind::SmtVar: {
          // May throw Not_found when the term uses an undeclared variable.
          AssumedBounds b = var(t.name());
          lo_[n] = b.lo;
          hi_[n] = b.hi;
          continue;
        }
        // Differences and if-then-else terms get no bounds.
        case ArithKind::SmtSub:
        case ArithKind::SmtIte:
          lo_[n] = std::nullopt;
          hi_[n] = std::nullopt;
          continue;
        case ArithKind::SmtAdd:
        case ArithKind::SmtMul: break;
      }
      // On the first visit the node is pushed back as expanded, above its unfinished children. The
      // children are therefore popped and finished first. A child listed twice is skipped by the
      // check at the loop head.
      if (!expanded) {
        stack.push_back({n, true});
        for (const SmtArith& c : t.terms())
          if (!lo_.count(c.node())) stack.push_back({c.node(), false});
        continue;
      }
      std::optional<std::int64_t> lo, hi;
      // A sum's bounds are the sums of its operands' bounds; one missing or overflowing bound
      // drops it. For x in [2,5] and y in [1,3], x+y gets [3,8].
      if (t.kind() == ArithKind::SmtAdd) {
        lo = 0;
        hi = 0;
        for (const SmtArith& c : t.terms()) {
          const auto& cl = lo_.at(c.node());
          const auto& ch = hi_.at(c.node());
          lo = lo && cl ? checked_add(*lo, *cl) : std::nullopt;
          hi = hi && ch ? checked_add(*hi, *ch) : std::nullopt;
        }
      } else {
        // A product's lower bound needs every factor non-negative. Its upper bound also needs
        // every factor's upper bound to be at least 1. For x in [2,5] and y in [0,3], x*y gets lo
        // 0 and hi 15.
        lo = 1;
        hi = 1;
        for (const SmtArith& c : t.terms()) {
          const auto& cl = lo_.at(c.node());
          const auto& ch = hi_.at(c.node());
          const bool nonneg = cl && *cl >= 0;
          lo = lo && nonneg ? checked_mul(*lo, *cl) : std::nullopt;
          hi = hi && nonneg && ch && *ch >= 1 ? checked_mul(*hi, *ch) : std::nullopt;
        }
      }
      lo_[n] = lo;
      hi_[n] = hi;
    }
    // The root has been finished by now, so `at` finds it.
    return want_lower ? lo_.at(root.node()) : hi_.at(root.node());
  }

  // Points into the extrafuns of the problem given to the constructor, so a Bounds must not
  // outlive that problem.
  std::unordered_map<std::string, const std::string*> sorts_;  // first declaration
  std::unordered_map<std::string, AssumedBounds> vars_;
  Memo lo_, hi_;
};

// Copies everything else, including formula and declarations, and replaces only the assumption
// list.
SmtProblem with_assumptions(const SmtProblem& p, std::vector<SmtProp> as) {
  SmtProblem q = p;
  q.assumptions = std::move(as);
  return q;
}

// Maps each assumption to exactly one rewritten atom, in the same order.
template <class F>
SmtProblem map_atoms(const SmtProblem& p, F rule) {
  std::vector<SmtProp> out;
  out.reserve(p.assumptions.size());
  for (const SmtProp& a : p.assumptions) out.push_back(rule(a));
  return with_assumptions(p, std::move(out));
}

// Keeps all assumptions and appends each atom's learned facts after them, in order. Duplicates can
// result; the `unique` pass drops them later.
template <class F>
SmtProblem learn(const SmtProblem& p, F rule) {
  std::vector<SmtProp> out = p.assumptions;
  for (const SmtProp& a : p.assumptions) {
    std::vector<SmtProp> l = rule(a);
    out.insert(out.end(), l.begin(), l.end());
  }
  return with_assumptions(p, std::move(out));
}

// Keeps the first occurrence of each node pointer, preserving order.
std::vector<SmtProp> unique_list(const std::vector<SmtProp>& l) {
  std::unordered_set<const PropNode*> seen;
  std::vector<SmtProp> out;
  for (const SmtProp& a : l)
    if (seen.insert(a.node()).second) out.push_back(a);
  return out;
}

// Lists the declared variables whose lower and upper bounds coincide, in declaration order, paired
// with that value as a constant.
std::vector<std::pair<SmtArith, SmtArith>> tight(const SmtProblem& p, const Bounds& b) {
  std::vector<std::pair<SmtArith, SmtArith>> out;
  std::vector<std::int64_t> values;
  for (const auto& d : p.extrafuns) {
    AssumedBounds v = b.var(d.first);
    if (v.lo && v.hi && *v.lo == *v.hi) {
      out.emplace_back(SmtVar(d.first), SmtConst(*v.lo));
      values.push_back(*v.lo);
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i)
    Debug::debug("bounds learned: " + out[i].first.name() + " = " + std::to_string(values[i]));
  return out;
}

// The one-atom rules over a bounds table.

std::vector<SmtProp> learn_mul_rule(Bounds& b, const SmtProp& a) {
  // x1*x2 > r with r >= 0, or x1*x2 >= r with r >= 1, forces a positive product. With both factors
  // non-negative, that means each factor is positive. An unknown bound of r reads as kMin and
  // stops the rule.
  const bool gt = a.kind() == PropKind::SmtGt;
  if (!(gt || a.kind() == PropKind::SmtGe)) return {};
  const SmtArith& l = a.terms()[0];
  const SmtArith& r = a.terms()[1];
  if (!is_mul2(l)) return {};
  const SmtArith& x1 = l.terms()[0];
  const SmtArith& x2 = l.terms()[1];
  if (b.lower(x1) < 0 || b.lower(x2) < 0) return {};
  if (gt ? b.lower(r) < 0 : b.lower(r) <= 0) return {};
  const SmtProp z1 = SmtGt(x1, SmtConst(0));
  const SmtProp z2 = SmtGt(x2, SmtConst(0));
  // Logged only for the strict form and only when the debug switch is on.
  if (gt && Debug::debug_switch) Debug::debug("learn_mul: " + b_to_string(z1) + " " + b_to_string(z2));
  return {z1, z2};
}

// With x1, x2 >= 1 the product is at least 1 and at least each factor. So x1*x2 >= r holds when r
// <= 0 or r is x1 or x2, and the atom becomes true. An unknown upper bound of r reads as kMax and
// does not count as <= 0.
SmtProp simp_comp_rule(Bounds& b, const SmtProp& a) {
  if (a.kind() != PropKind::SmtGe || !is_mul2(a.terms()[0])) return a;
  const SmtArith& x1 = a.terms()[0].terms()[0];
  const SmtArith& x2 = a.terms()[0].terms()[1];
  const SmtArith& r = a.terms()[1];
  if (b.lower(x1) < 1 || b.lower(x2) < 1) return a;
  if (b.upper(r) <= 0 || r == x1 || r == x2) return SmtTrue();
  return a;
}

// l > t1 + ... + tn with every ti >= 0 gives l > ti for each summand. An example is z > x + y with
// x, y >= 0.
std::vector<SmtProp> learn_comp_rule(Bounds& b, const SmtProp& a) {
  if (a.kind() != PropKind::SmtGt || a.terms()[1].kind() != ArithKind::SmtAdd) return {};
  const SmtArith& l = a.terms()[0];
  const Children<SmtArith>& ts = a.terms()[1].terms();
  for (const SmtArith& t : ts)
    if (b.lower(t) < 0) return {};
  std::vector<SmtProp> out;
  for (const SmtArith& t : ts) out.push_back(SmtGt(l, t));
  return out;
}

// Cancels a shared factor whose lower bound is positive. For example, x*y > x*z with x >= 1
// becomes y > z. The first matching pairing, in the order below, wins.
SmtProp cancel_mul_rule(Bounds& b, const SmtProp& a) {
  const bool gt = a.kind() == PropKind::SmtGt;
  if ((gt || a.kind() == PropKind::SmtGe) && is_mul2(a.terms()[0]) && is_mul2(a.terms()[1])) {
    const SmtArith& a1 = a.terms()[0].terms()[0];
    const SmtArith& a2 = a.terms()[0].terms()[1];
    const SmtArith& b1 = a.terms()[1].terms()[0];
    const SmtArith& b2 = a.terms()[1].terms()[1];
    // The common factor must be positive: with a factor 0 both sides are 0.
    auto rel = [gt](SmtArith x, SmtArith y) { return gt ? SmtGt(x, y) : SmtGe(x, y); };
    if (a1 == b1 && b.lower(a1) > 0) return rel(a2, b2);
    if (a1 == b2 && b.lower(a1) > 0) return rel(a2, b1);
    if (a2 == b1 && b.lower(a2) > 0) return rel(a1, b2);
    if (a2 == b2 && b.lower(a2) > 0) return rel(a1, b1);
    return a;
  }
  if (a.kind() == PropKind::SmtGe && is_const(a.terms()[0], 0) && is_mul2(a.terms()[1])) {
    // 0 >= x1 * x2 with x1 > 0 says x2 <= 0; it says x2 = 0 only when x2 >= 0 too.
    const SmtArith& x1 = a.terms()[1].terms()[0];
    const SmtArith& x2 = a.terms()[1].terms()[1];
    // Per the comment above, the result is x = 0 when x is known non-negative, and 0 >= x
    // otherwise.
    auto non_positive = [&b](const SmtArith& x) {
      return b.lower(x) >= 0 ? SmtEq(x, SmtConst(0)) : SmtGe(SmtConst(0), x);
    };
    if (b.lower(x1) > 0) return non_positive(x2);
    if (b.lower(x2) > 0) return non_positive(x1);
  }
  return a;
}

// Finds atoms that cannot hold. One is x1*x2 = 0 with both factors positive. Another is l > r
// while r > l or r >= l is also assumed. `present` holds node pointers, so the mirrored atom is
// built and looked up by its node.
bool unsat_rule(Bounds& b, const std::unordered_set<const PropNode*>& present, const SmtProp& a) {
  if (a.kind() == PropKind::SmtEq) {
    const SmtArith& l = a.terms()[0];
    const SmtArith& r = a.terms()[1];
    return is_mul2(l) && is_const(r, 0) && b.lower(l.terms()[0]) > 0 && b.lower(l.terms()[1]) > 0;
  }
  if (a.kind() == PropKind::SmtGt) {
    const SmtArith& l = a.terms()[0];
    const SmtArith& r = a.terms()[1];
    return present.count(SmtGt(r, l).node()) || present.count(SmtGe(r, l).node());
  }
  return false;
}

// Applies to a comparison v op r where v is a variable and r's lower bound is exactly 0. For
// example, r >= 3 gives nothing here.
std::vector<SmtProp> learn_nn_rule(Bounds& b, const SmtProp& a) {
  if (!is_cmp(a) || !is_var(a.terms()[0])) return {};
  const SmtArith& v = a.terms()[0];
  const SmtArith& r = a.terms()[1];
  // For v > r it learns v > 0 unless v's lower bound is already positive. For v >= r or v = r it
  // learns v >= 0 unless v is already known non-negative.
  const std::int64_t lv = b.lower(v);
  if (b.lower(r) != 0) return {};
  if (a.kind() == PropKind::SmtGt) {
    if (lv <= 0) return {SmtGt(v, SmtConst(0))};
  } else if (lv < 0) {
    return {SmtGe(v, SmtConst(0))};
  }
  return {};
}

// An equation with a variable on its left counts here only when `count_var` of the atom is below
// 10.
bool eliminable(const SmtProp& e) {
  return e.kind() == PropKind::SmtEq && is_var(e.terms()[0]) && count_var(e) < 10;
}

}  // namespace

// ------------------------------------------------ bounds from assumptions

AssumedBounds assumed_bounds(const SmtProblem& p, const std::string& x) { return Bounds(p).var(x); }

// Each of these entry points builds a fresh Bounds, so nothing is memoised across calls.
std::vector<std::pair<SmtArith, SmtArith>> assumed_tight_bounds(const SmtProblem& p) {
  return tight(p, Bounds(p));
}

std::int64_t assumed_lower(const SmtProblem& p, const SmtArith& t) { return Bounds(p).lower(t); }
std::int64_t assumed_upper(const SmtProblem& p, const SmtArith& t) { return Bounds(p).upper(t); }

// ----------------------------------------------------------- flattening

std::vector<SmtProp> f2cf(const SmtProp& f) {
  // Splits nested conjunctions into a flat list, keeping left-to-right order because children are
  // pushed reversed. For example, and(a, and(b, c), d) gives a, b, c, d. A non-conjunction gives a
  // one-element list.
  std::vector<SmtProp> out;
  std::vector<SmtProp> stack{f};
  while (!stack.empty()) {
    SmtProp g = stack.back();
    stack.pop_back();
    if (g.kind() != PropKind::SmtAnd) {
      out.push_back(g);
      continue;
    }
    for (auto i = g.props().rbegin(); i != g.props().rend(); ++i) stack.push_back(*i);
  }
  return out;
}

namespace {
// Same flattening for nested sums or products of kind k. For example, (x + (y + z)) gives x, y, z.
std::vector<SmtArith> flatten_terms(const SmtArith& t, ArithKind k) {
  std::vector<SmtArith> out;
  std::vector<SmtArith> stack{t};
  while (!stack.empty()) {
    SmtArith u = stack.back();
    stack.pop_back();
    if (u.kind() != k) {
      out.push_back(u);
      continue;
    }
    for (auto i = u.terms().rbegin(); i != u.terms().rend(); ++i) stack.push_back(*i);
  }
  return out;
}
}  // namespace

std::vector<SmtArith> f2af(const SmtArith& t) { return flatten_terms(t, ArithKind::SmtAdd); }
std::vector<SmtArith> f2mf(const SmtArith& t) { return flatten_terms(t, ArithKind::SmtMul); }

// ------------------------------------------------------------- cancelling

std::pair<std::vector<SmtArith>, std::vector<SmtArith>> remove_x(
    const SmtArith& x, std::pair<std::vector<SmtArith>, std::vector<SmtArith>> l) {
  // Drops one occurrence of x from each side, but only when x occurs on both sides.
  auto i = std::find(l.first.begin(), l.first.end(), x);
  auto j = std::find(l.second.begin(), l.second.end(), x);
  if (i != l.first.end() && j != l.second.end()) {
    l.first.erase(i);
    l.second.erase(j);
  }
  return l;
}

std::pair<SmtArith, SmtArith> remove(const std::vector<SmtArith>& l1, const std::vector<SmtArith>& l2) {
  // Removing, for every element of l1, its first occurrence from both lists
  // when it is in both removes the first min(k1, k2) occurrences of each
  // summand that occurs k1 times in l1 and k2 times in l2; counted here in
  // one pass instead of searching the lists again per element.
  std::unordered_map<const ArithNode*, std::size_t> c1, c2;
  // For example, l1 = [x, x, y] and l2 = [x, z] give x counts 2 and 1. One x is dropped from each
  // side, leaving x + y and z. Earliest occurrences go first.
  for (const SmtArith& t : l1) ++c1[t.node()];
  for (const SmtArith& t : l2) ++c2[t.node()];
  std::unordered_map<const ArithNode*, std::size_t> drop1, drop2;
  for (const auto& [n, k] : c1) {
    auto j = c2.find(n);
    if (j == c2.end()) continue;
    drop1[n] = drop2[n] = std::min(k, j->second);
  }
  auto keep = [](const std::vector<SmtArith>& l,
                 std::unordered_map<const ArithNode*, std::size_t>& drop) {
    std::vector<SmtArith> out;
    out.reserve(l.size());
    for (const SmtArith& t : l) {
      auto d = drop.find(t.node());
      if (d != drop.end() && d->second > 0) {
        --d->second;
        continue;
      }
      out.push_back(t);
    }
    return out;
  };
  return {add(keep(l1, drop1)), add(keep(l2, drop2))};
}

// Cancels summands common to both sides. For example, x + y + 3 against y + z gives x + 3 against
// z.
std::pair<SmtArith, SmtArith> ca(const SmtArith& a, const SmtArith& b) {
  return remove(f2af(a), f2af(b));
}

// ------------------------------------------------------------------ passes

SmtProblem cf(const SmtProblem& p) {
  // Replaces each assumption by its conjuncts, in order.
  std::vector<SmtProp> out;
  for (const SmtProp& a : p.assumptions) {
    std::vector<SmtProp> l = f2cf(a);
    out.insert(out.end(), l.begin(), l.end());
  }
  return with_assumptions(p, std::move(out));
}

SmtProblem val_var(const SmtProblem& p) {
  // Appends x = c for every variable the assumptions pin to one value.
  std::vector<std::pair<SmtArith, SmtArith>> t = tight(p, Bounds(p));
  std::vector<SmtProp> out = p.assumptions;
  for (const auto& [x, c] : t) out.push_back(SmtEq(x, c));
  return with_assumptions(p, std::move(out));
}

// Substitutes each pinned value into every other atom. The pin equations themselves are passed
// through unchanged so the values stay stated.
SmtProblem sub_var(const SmtProblem& p) {
  std::vector<std::pair<SmtArith, SmtArith>> t = tight(p, Bounds(p));
  std::unordered_set<const PropNode*> pins;
  for (const auto& [x, c] : t) pins.insert(SmtEq(x, c).node());
  return map_atoms(p, [&](const SmtProp& a) {
    if (pins.count(a.node())) return a;
    SmtProp r = a;
    for (auto i = t.rbegin(); i != t.rend(); ++i) r = sub_ab(i->first, i->second, r);
    return r;
  });
}

// is_cmp admits only =, >= and >, so the default branch is the > case.
SmtProp cancel_add(const SmtProp& a) {
  if (!is_cmp(a)) return a;
  auto [l, r] = ca(a.terms()[0], a.terms()[1]);
  switch (a.kind()) {
    case PropKind::SmtEq: return eq(l, r);
    case PropKind::SmtGe: return ge(l, r);
    default: return gt(l, r);
  }
}

SmtProblem cancel_add(const SmtProblem& p) {
  return map_atoms(p, [](const SmtProp& a) { return cancel_add(a); });
}

std::vector<SmtProp> learn_mul(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  return learn_mul_rule(b, a);
}
SmtProblem learn_mul(const SmtProblem& p) {
  // One Bounds serves the whole pass. Every atom is judged against the bounds from before the
  // pass, and facts learned here are not seen until a later pass.
  Bounds b(p);
  return learn(p, [&b](const SmtProp& a) { return learn_mul_rule(b, a); });
}

SmtProblem unique(const SmtProblem& p) { return with_assumptions(p, unique_list(p.assumptions)); }

SmtProp simp_comp(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  return simp_comp_rule(b, a);
}
SmtProblem simp_comp(const SmtProblem& p) {
  Bounds b(p);
  return map_atoms(p, [&b](const SmtProp& a) { return simp_comp_rule(b, a); });
}

std::vector<SmtProp> learn_comp(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  return learn_comp_rule(b, a);
}
SmtProblem learn_comp(const SmtProblem& p) {
  Bounds b(p);
  return learn(p, [&b](const SmtProp& a) { return learn_comp_rule(b, a); });
}

SmtProp cancel_mul(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  return cancel_mul_rule(b, a);
}
SmtProblem cancel_mul(const SmtProblem& p) {
  Bounds b(p);
  return map_atoms(p, [&b](const SmtProp& a) { return cancel_mul_rule(b, a); });
}

bool unsat(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  std::unordered_set<const PropNode*> present;
  for (const SmtProp& x : p.assumptions) present.insert(x.node());
  return unsat_rule(b, present, a);
}
SmtProblem unsat(const SmtProblem& p) {
  // Any single impossible atom replaces all assumptions with false.
  Bounds b(p);
  std::unordered_set<const PropNode*> present;
  for (const SmtProp& x : p.assumptions) present.insert(x.node());
  for (const SmtProp& a : p.assumptions)
    if (unsat_rule(b, present, a)) return with_assumptions(p, {SmtFalse()});
  return p;
}

// The formula joins the assumptions and becomes true, so every pass treats it as one more fact. cf
// runs first so later rules see single atoms. val_var runs before sub_var so the pins exist when
// sub_var skips them. Each learning pass is followed by `unique` to drop repeats.
SmtProblem simplify(const SmtProblem& p0) {
  SmtProblem p = p0;
  p.assumptions.push_back(p.formula);
  p.formula = SmtTrue();
  p = cf(p);
  p = val_var(p);
  p = sub_var(p);
  p = cancel_add(p);
  p = learn_mul(p);
  p = unique(p);
  p = simp_comp(p);
  p = learn_comp(p);
  p = cancel_mul(p);
  p = unique(p);
  p = unsat(p);
  return p;
}

// ------------------------------------------------ passes not in the pipeline

std::vector<SmtProp> learn_nn(const SmtProblem& p, const SmtProp& a) {
  Bounds b(p);
  return learn_nn_rule(b, a);
}

// Reruns the rule with bounds rebuilt from the latest assumptions until a round leaves the
// deduplicated list unchanged.
SmtProblem learn_nn(const SmtProblem& p0) {
  SmtProblem p = p0;
  for (;;) {
    Bounds b(p);
    SmtProblem q = learn(p, [&b](const SmtProp& a) { return learn_nn_rule(b, a); });
    q.assumptions = unique_list(q.assumptions);
    if (q.assumptions == p.assumptions) return q;
    p = std::move(q);
  }
}

// Works from the back, so acc already holds the later conjuncts. An eliminable x = t is dropped
// and t replaces x in those later conjuncts; any other atom is conjoined. For example, [x = y + 1,
// x > 0] leaves y + 1 > 0 conjoined with true.
SmtProp u2l(const std::vector<SmtProp>& l) {
  SmtProp acc = SmtTrue();
  for (auto i = l.rbegin(); i != l.rend(); ++i) {
    if (eliminable(*i))
      acc = sub_ab(i->terms()[0], i->terms()[1], acc);
    else
      acc = SmtAnd({*i, acc});
  }
  return acc;
}

// Flattens, folds the conjuncts into one formula, then flattens the result back into a list.
SmtProblem unfold_eq(const SmtProblem& p) {
  SmtProblem q = cf(p);
  q.assumptions = {u2l(q.assumptions)};
  q = cf(q);
  Debug::debug("unfold_eq finished");
  return q;
}

// The list form of u2l, working forward: each eliminable equation is dropped and substituted only
// into the elements after it. Elements before it keep x.
std::vector<SmtProp> unfold_eq(const std::vector<SmtProp>& l0) {
  std::vector<SmtProp> l = l0;
  std::vector<SmtProp> out;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (!eliminable(l[i])) {
      out.push_back(l[i]);
      continue;
    }
    const SmtArith x = l[i].terms()[0];
    const SmtArith t = l[i].terms()[1];
    for (std::size_t j = i + 1; j < l.size(); ++j) l[j] = sub_ab(x, t, l[j]);
  }
  return out;
}

}  // namespace SmtFormula
