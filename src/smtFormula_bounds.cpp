// Node counters and constant bounds of variables and terms.
//
// The counters fold a tree; with shared nodes each distinct node is counted
// once and its count reused wherever it occurs, which gives the tree count
// without walking a shared subterm twice. Bounds come from single top-level
// atoms that compare a variable with a constant. All 64-bit arithmetic wraps
// (done on unsigned values, so it is defined behaviour).
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/failure.hpp"
#include "src/debug.hpp"
#include "src/smtFormula.hpp"
#include "util/util.hpp"

namespace SmtFormula {

namespace {

// The sum is taken on unsigned values and converted back, so it wraps modulo 2^64 instead of
// overflowing: INT64_MAX plus 1 gives INT64_MIN.
std::int64_t wadd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wsub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wmul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// Negation as 0 - a with wrapping, so wneg(INT64_MIN) is INT64_MIN again.
std::int64_t wneg(std::int64_t a) { return wsub(0, a); }

using FA = std::function<std::int64_t(const SmtArith&)>;
using FB = std::function<std::int64_t(const SmtProp&)>;

// Tree count of the node at root (a formula when is_prop), iteratively.
std::int64_t count(const FA& fa, const FB& fb, bool is_prop, const PropNode* rp, const ArithNode* ra) {
  // One memo per node type. A shared node is counted once, but its value is added at every parent,
  // so the result is the count of the unshared tree: for a sum whose two operands are the same
  // variable node, the variable counts 1 and the sum counts fa(sum) + 1 + 1.
  std::unordered_map<const PropNode*, std::int64_t> pc;
  std::unordered_map<const ArithNode*, std::int64_t> ac;
  struct Item {
    bool is_prop;
    const PropNode* p;
    const ArithNode* a;
    bool expanded;
  };
  // Each node is visited in two phases. The first visit pushes the node back as expanded and then
  // its children, so every child is finished before the node is popped again.
  std::vector<Item> stack{{is_prop, rp, ra, false}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    // A shared child can be pushed by two parents before it is finished; the later copy is skipped
    // here.
    if (it.is_prop ? pc.count(it.p) != 0 : ac.count(it.a) != 0) continue;
    const auto& ps = it.is_prop ? it.p->props : it.a->props;
    const auto& as = it.is_prop ? it.p->terms : it.a->terms;
    if (!it.expanded) {
      stack.push_back({it.is_prop, it.p, it.a, true});
      for (const SmtProp& c : ps)
        if (!pc.count(c.node())) stack.push_back({true, c.node(), nullptr, false});
      for (const SmtArith& c : as)
        if (!ac.count(c.node())) stack.push_back({false, nullptr, c.node(), false});
      continue;
    }
    // Every child is in its memo by now, so the at() calls below cannot miss.
    std::int64_t n = it.is_prop ? fb(SmtProp(it.p)) : fa(SmtArith(it.a));
    for (const SmtProp& c : ps) n = wadd(n, pc.at(c.node()));
    for (const SmtArith& c : as) n = wadd(n, ac.at(c.node()));
    if (it.is_prop)
      pc.emplace(it.p, n);
    else
      ac.emplace(it.a, n);
  }
  // The root is finished last, so its entry is in the memo on return.
  return is_prop ? pc.at(rp) : ac.at(ra);
}

std::int64_t count_kind(const SmtProp& p, ArithKind k) {
  // Formula nodes add nothing, so the result is the number of term nodes of kind k in the tree,
  // with each occurrence of a shared node counted.
  return count_b([k](const SmtArith& t) -> std::int64_t { return t.kind() == k ? 1 : 0; },
                 [](const SmtProp&) -> std::int64_t { return 0; }, p);
}

// 2^bits - 1, the largest magnitude of a width. From 64 bits on the value
// does not fit, which the 64-bit conversion reports as Failure
// "int_of_string"; the width is checked first, because building 2^bits for a
// width near 2^30 takes minutes and a gigabyte before that same failure.
std::int64_t width_max(int bits) {
  if (bits >= 64) throw platform::Failure("int_of_string");
  return Util::Int::bit_max_int64(bits);
}

// Matches an Eq, Ge or Gt atom whose two sides are x and a constant. var_first asks for x on the
// left (x >= 3); otherwise x must be on the right (3 >= x).
bool var_const(const SmtProp& a, const std::string& x, bool var_first) {
  if (a.kind() != PropKind::SmtEq && a.kind() != PropKind::SmtGe && a.kind() != PropKind::SmtGt)
    return false;
  const SmtArith& l = a.terms()[var_first ? 0 : 1];
  const SmtArith& r = a.terms()[var_first ? 1 : 0];
  return l.kind() == ArithKind::SmtVar && l.name() == x && r.kind() == ArithKind::SmtConst;
}

}  // namespace

std::int64_t count_b(const FA& fa, const FB& fb, const SmtProp& p) {
  return count(fa, fb, true, p.node(), nullptr);
}
std::int64_t count_a(const FA& fa, const FB& fb, const SmtArith& t) {
  return count(fa, fb, false, nullptr, t.node());
}
std::int64_t count_add(const SmtProp& p) { return count_kind(p, ArithKind::SmtAdd); }
std::int64_t count_sub(const SmtProp& p) { return count_kind(p, ArithKind::SmtSub); }
std::int64_t count_mul(const SmtProp& p) { return count_kind(p, ArithKind::SmtMul); }
std::int64_t count_var(const SmtProp& p) { return count_kind(p, ArithKind::SmtVar); }
std::int64_t count_large_const(const SmtProp& p) {
  return count_b(
      [](const SmtArith& t) -> std::int64_t {
        return t.kind() == ArithKind::SmtConst && t.value() > 100 ? 1 : 0;
      },
      [](const SmtProp&) -> std::int64_t { return 0; }, p);
}
std::int64_t count_sub(const SmtProblem& p) {
  std::int64_t n = count_sub(p.formula);
  // Each assumption's count is added to the running total; wrapping addition gives the same result
  // in any order.
  for (auto i = p.assumptions.rbegin(); i != p.assumptions.rend(); ++i) n = wadd(count_sub(*i), n);
  return n;
}

// x = c, x >= c and x > c all bound x from below.
bool is_lower(const std::string& x, const SmtProp& a) { return var_const(a, x, true); }

// x = c bounds from both sides, so it counts as an upper atom as well. Constant-first atoms c = x,
// c >= x and c > x count only as upper atoms.
bool is_upper(const std::string& x, const SmtProp& a) {
  if (a.kind() == PropKind::SmtEq && var_const(a, x, true)) return true;
  return var_const(a, x, false);
}

std::int64_t lower_of_atom(const std::string& x, const SmtProp& a) {
  if (!var_const(a, x, true)) throw platform::Failure("SmtFormula.lower: illegal case");
  std::int64_t c = a.terms()[1].value();
  // A strict bound moves by one: x > 4 gives lower bound 5.
  return a.kind() == PropKind::SmtGt ? wadd(c, 1) : c;
}

std::int64_t upper_of_atom(const std::string& x, const SmtProp& a) {
  // The x = c case is tested first, because var_const with the variable second rejects it.
  if (a.kind() == PropKind::SmtEq && var_const(a, x, true)) return a.terms()[1].value();
  if (!var_const(a, x, false)) throw platform::Failure("SmtFormula.upper: illegal case");
  std::int64_t c = a.terms()[0].value();
  // c > x gives c - 1: 4 > x gives upper bound 3.
  return a.kind() == PropKind::SmtGt ? wsub(c, 1) : c;
}

std::int64_t lower(std::int64_t m, const std::string& x, const std::vector<SmtProp>& atoms) {
  // The default lower bound is -(m + 1): at width 2, m = 3 and lo = -4.
  std::int64_t lo = wneg(wadd(m, 1));
  for (const SmtProp& a : atoms)
    if (is_lower(x, a)) lo = std::max(lo, lower_of_atom(x, a));
  return lo;
}

std::int64_t upper(std::int64_t m, const std::string& x, const std::vector<SmtProp>& atoms) {
  std::int64_t hi = m;
  for (const SmtProp& a : atoms)
    if (is_upper(x, a)) hi = std::min(hi, upper_of_atom(x, a));
  return hi;
}

VarBounds bounds(bool neg, int bits, const std::vector<SmtProp>& atoms, const std::string& x) {
  // width_max runs first, so a width of 64 or more fails even when the atoms bound x.
  std::int64_t m = width_max(bits);
  std::int64_t lo = lower(m, x, atoms);
  std::int64_t hi = upper(m, x, atoms);
  // neg stays true only when the range reaches below zero: with neg set and x >= 0 among the
  // atoms, neg becomes false.
  return VarBounds{lo, hi, neg && lo < 0};
}

BoundIndex::BoundIndex(const std::vector<SmtProp>& atoms) {
  auto stronger = [](std::optional<std::int64_t>& have, std::int64_t c, bool is_lo) {
    if (!have)
      have = c;
    else
      have = is_lo ? std::max(*have, c) : std::min(*have, c);
  };
  // Keeps, for each name, the tightest bound that its atoms state. The width defaults are applied
  // at query time, because the width is not known yet.
  for (const SmtProp& a : atoms) {
    if (a.kind() != PropKind::SmtEq && a.kind() != PropKind::SmtGe && a.kind() != PropKind::SmtGt)
      continue;
    const SmtArith& l = a.terms()[0];
    const SmtArith& r = a.terms()[1];
    if (l.kind() == ArithKind::SmtVar && r.kind() == ArithKind::SmtConst) {
      Stated& st = by_name_[l.name()];
      // A variable-first atom is always a lower atom, so lower_of_atom cannot throw here; only an
      // Eq also gives an upper bound.
      stronger(st.lo, lower_of_atom(l.name(), a), true);
      if (is_upper(l.name(), a)) stronger(st.hi, upper_of_atom(l.name(), a), false);
    } else if (l.kind() == ArithKind::SmtConst && r.kind() == ArithKind::SmtVar) {
      // A constant-first atom is only ever an upper atom.
      stronger(by_name_[r.name()].hi, upper_of_atom(r.name(), a), false);
    }
  }
}

VarBounds BoundIndex::bounds(bool neg, int bits, const std::string& x) const {
  // The stated bounds are clamped by the width defaults exactly as in lower and upper, and the
  // same width failure is raised.
  std::int64_t m = width_max(bits);
  std::int64_t lo = wneg(wadd(m, 1));
  std::int64_t hi = m;
  auto it = by_name_.find(x);
  if (it != by_name_.end()) {
    if (it->second.lo) lo = std::max(lo, *it->second.lo);
    if (it->second.hi) hi = std::min(hi, *it->second.hi);
  }
  return VarBounds{lo, hi, neg && lo < 0};
}

std::int64_t abs(std::int64_t v) { return v >= 0 ? v : wneg(v); }

// Example: [-4, 3] gives max(|-3|, |3|) = 3, which fits 2 magnitude bits; [-5, 2] gives 4.
std::int64_t magnitude(const VarBounds& b) { return std::max(abs(wadd(b.lo, 1)), abs(b.hi)); }

std::pair<std::int64_t, bool> max_val(bool neg, int bits, const std::vector<SmtProp>& atoms,
                                      const std::string& x) {
  VarBounds b = bounds(neg, bits, atoms, x);
  return {magnitude(b), b.neg};
}

VarBounds bound2(const SmtProblem& p, const std::string& x) {
  for (const auto& [name, sort] : p.extrafuns)
    if (name == x) return bounds(sort != "Nat", 2, p.assumptions, x);
  throw platform::Not_found();
}

std::vector<std::pair<SmtArith, SmtArith>> tight_bounds(const SmtProblem& p) {
  std::vector<VarBounds> all;
  all.reserve(p.extrafuns.size());
  // Names are bounded in declaration order; a name declared twice is computed twice, both times
  // with its first declaration's sort.
  for (const auto& d : p.extrafuns) all.push_back(bound2(p, d.first));
  std::vector<std::pair<SmtArith, SmtArith>> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Only pinned variables are kept. x = 2 gives [2, 2], and at width 2, x >= 3 alone also gives
    // [3, 3], because the default upper bound is 3.
    if (all[i].lo != all[i].hi) continue;
    const std::string& name = p.extrafuns[i].first;
    Debug::debug("bounds learned: " + name + " = " + std::to_string(all[i].lo));
    out.emplace_back(SmtVar(name), SmtConst(all[i].lo));
  }
  return out;
}

namespace {

// The inner interval bound of a term: nothing when the rules know no bound.
// Operands are taken left to right and the first unknown one ends the walk.
std::optional<std::int64_t> bound_of(const SmtProblem& p, const SmtArith& root, bool is_lower) {
  std::unordered_map<const ArithNode*, std::int64_t> done;
  std::vector<std::pair<const ArithNode*, bool>> stack{{root.node(), false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (done.count(n)) continue;
    SmtArith t(n);
    switch (t.kind()) {
      case ArithKind::SmtConst:
        // A negative constant gives no bound.
        if (t.value() < 0) return std::nullopt;
        done.emplace(n, t.value());
        continue;
      case ArithKind::SmtVar: {
        // An undeclared variable makes bound2 throw Not_found, which escapes this function.
        VarBounds b = bound2(p, t.name());
        done.emplace(n, is_lower ? b.lo : b.hi);
        continue;
      }
      case ArithKind::SmtSub:
      // Differences and if-then-else terms are never bounded.
      case ArithKind::SmtIte: return std::nullopt;
      case ArithKind::SmtAdd:
      case ArithKind::SmtMul: break;
    }
    if (!expanded) {
      stack.push_back({n, true});
      // Operands are pushed in reverse so that they are popped left to right; the first unbounded
      // one then returns before any later operand is looked at.
      for (auto i = t.terms().rbegin(); i != t.terms().rend(); ++i)
        if (!done.count(i->node())) stack.push_back({i->node(), false});
      continue;
    }
    std::int64_t v;
    if (t.kind() == ArithKind::SmtAdd) {
      v = 0;
      for (const SmtArith& c : t.terms()) v = wadd(v, done.at(c.node()));
    } else {
      // A product is bounded only when every factor's bound reaches the limit: at least 0 for a
      // lower bound, at least 1 for an upper bound. The lower bound of 2 * x with x >= -4 has
      // none.
      const std::int64_t least = is_lower ? 0 : 1;
      for (const SmtArith& c : t.terms())
        if (done.at(c.node()) < least) return std::nullopt;
      v = 1;
      for (const SmtArith& c : t.terms()) v = wmul(v, done.at(c.node()));
    }
    done.emplace(n, v);
  }
  return done.at(root.node());
}

}  // namespace

std::int64_t lower2(const SmtProblem& p, const SmtArith& t) {
  // INT64_MIN stands for no known lower bound; upper2 uses INT64_MAX in the same way.
  return bound_of(p, t, true).value_or(std::numeric_limits<std::int64_t>::min());
}

std::int64_t upper2(const SmtProblem& p, const SmtArith& t) {
  return bound_of(p, t, false).value_or(std::numeric_limits<std::int64_t>::max());
}

}  // namespace SmtFormula
