// Formula: propositional formulas (`Prop`) and arithmetic terms (`Arith`).
//
// Every constraint of the logic library is written in these two tree types.
// Both are hash-consed: a node is built at most once, so a `Prop` or an
// `Arith` is a handle to an immutable interned node and structural equality
// of whole trees is handle equality (O(1)). Every node carries a dense
// `node_id()` (Props and Ariths count separately, from 0), so memo tables
// keyed "on whole trees" are vectors or flat hash tables indexed by node id.
//
// Nodes live in one arena for the whole process and are never freed one by
// one: there are no recursive destructors, and a chain of millions of nodes
// costs nothing to drop. A `NodeScope` releases the nodes of one solving
// attempt whole, at its end.
// Builders never recurse; the comparison `P::compare` and the printers walk
// deep trees with explicit stacks.
//
// The interning key of a node is its kind and its fields: children by
// identity, an `Atom` by its id, an `Obits` by its width, a `Const` by the
// number's fields (value before flag, as `Number::t`'s ==), a `Var` by its
// id and its whole `VarSpec`.
//
// Two sets of builders:
// - raw builders (`Atom`, `Not`, `And`, ..., `Var`, `Const`, `Add`, ...,
//   and `prop`, `arith`, `constant`, `obits`) make exactly the node asked
//   for;
// - smart constructors fold constants and equal operands, exactly the folds
//   listed at each one and nothing more (`not_(not_(x))` keeps both
//   negations, `ite(c, a, a)` stays an `Ite`, constant arithmetic is not
//   evaluated).
//
// Symbolic operators and their C++ names:
//   <&>   and_(a, b)        also  a & b
//   <|>   or_(a, b)         also  a | b
//   ~!    not_(a), neg(a)   also  ~a
//   <->>  implies(a, b)     (~! a) <|> b
//   <<->  implied(a, b)     (~! b) <|> a
//   <<->> iff(a, b)
//   xor   xor_(a, b)
//   <+>   add(a, b)         also  a + b
//   <->   sub(a, b)         also  a - b
//   <*>   mul(a, b)         also  a * b
//   <=>   eq(a, b)
//   <>>   gt(a, b)
//   <>=>  ge(a, b)
//   <<>   lt(a, b)          b <>> a
//   <<=>  le(a, b)          b <>=> a
//   <:>   app(f, x)
//   ite_op  ite_op(c, a)    a function still expecting the else-term
// (== and != on handles are identity, that is structural equality.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logic/integer.hpp"
#include "logic/number.hpp"

namespace platform {
class Formatter;
}

namespace Formula {

// How an arithmetic variable is encoded.
struct VarSpec {
  Integer::t bound = 1;       // magnitude bound; its bit count is the width
  bool neg = false;           // negative values allowed
  int rat = 1;                // denominator of the encoding (1 = integers)
  bool real = false;          // a sqrt(2) part allowed
  bool minf_allowed = false;  // minus infinity allowed
  friend bool operator==(const VarSpec&, const VarSpec&) = default;
};

// The VarSpec of a variable made without one: one magnitude bit,
// non-negative, integral.
inline constexpr VarSpec default_spec{};

struct ArithVar {
  int id;
  VarSpec spec;
  friend bool operator==(const ArithVar&, const ArithVar&) = default;
};

int a_id(const ArithVar& v);
VarSpec a_spec(const ArithVar& v);
ArithVar a_build(int id, const VarSpec& spec);

// Node kinds, in declaration order (this order is also the order of
// `P::compare`).
enum class PropKind : std::uint8_t { Top, Bot, Atom, Not, And, Or, Iff, Eq, Gt, Ge, Obits };
enum class ArithKind : std::uint8_t { Var, Const, Fresh, Add, Sub, Mul, Ite, Max, Min };

struct PropNode;
struct ArithNode;
class Arith;

// A propositional formula: a handle to an interned node.
class Prop {
 public:
  // The default handle is `Bot`.
  constexpr Prop() noexcept;
  constexpr explicit Prop(const PropNode* n) noexcept : n_(n) {}

  PropKind kind() const;
  // Dense node id: 0 is Top, 1 is Bot, then in order of creation.
  std::uint32_t node_id() const;
  // The id of an `Atom`.
  int atom_id() const;
  // The width of an `Obits`.
  int width() const;
  // The operand of a `Not` and the subformula of an `Obits`.
  Prop arg() const;
  // The operands of `And`, `Or`, `Iff`.
  Prop left() const;
  Prop right() const;
  // The operands of `Eq`, `Gt`, `Ge`.
  Arith lhs() const;
  Arith rhs() const;

  bool is_top() const { return kind() == PropKind::Top; }
  bool is_bot() const { return kind() == PropKind::Bot; }
  const PropNode* node() const { return n_; }

  friend bool operator==(Prop a, Prop b) { return a.n_ == b.n_; }

 private:
  const PropNode* n_;
};

// An arithmetic term: a handle to an interned node.
class Arith {
 public:
  // The default handle is `zero_term`.
  Arith() noexcept;
  constexpr explicit Arith(const ArithNode* n) noexcept : n_(n) {}

  ArithKind kind() const;
  // Dense node id, in order of creation.
  std::uint32_t node_id() const;
  // The variable of a `Var`.
  const ArithVar& var() const;
  // The number of a `Const`.
  const Number::t& value() const;
  // The operand of a `Fresh`.
  Arith arg() const;
  // The operands of `Add`, `Sub`, `Mul`, `Max`, `Min`; for an `Ite` the
  // then-term and the else-term.
  Arith left() const;
  Arith right() const;
  // The condition of an `Ite`.
  Prop cond() const;
  const ArithNode* node() const { return n_; }

  friend bool operator==(Arith a, Arith b) { return a.n_ == b.n_; }

 private:
  const ArithNode* n_;
};

// The interned nodes. Read them through the handles; the layout is here so
// that the accessors are inline.
struct PropNode {
  std::uint32_t id;
  PropKind kind;
  std::int32_t num;  // Atom: its id; Obits: its width
  const void* c0;    // Not, Obits: the operand; And/Or/Iff: left; Eq/Gt/Ge: lhs
  const void* c1;    // And/Or/Iff: right; Eq/Gt/Ge: rhs
};

struct ArithNode {
  std::uint32_t id;
  ArithKind kind;
  const PropNode* cond;  // Ite
  const ArithNode* a0;   // Fresh: operand; binary: left; Ite: then
  const ArithNode* a1;   // binary: right; Ite: else
  const void* payload;   // Var: const ArithVar*; Const: const Number::t*
};

namespace detail {
inline constexpr PropNode top_node{0, PropKind::Top, 0, nullptr, nullptr};
inline constexpr PropNode bot_node{1, PropKind::Bot, 0, nullptr, nullptr};
}  // namespace detail

inline constexpr Prop Top{&detail::top_node};
inline constexpr Prop Bot{&detail::bot_node};

constexpr Prop::Prop() noexcept : n_(&detail::bot_node) {}

inline PropKind Prop::kind() const { return n_->kind; }
inline std::uint32_t Prop::node_id() const { return n_->id; }
inline int Prop::atom_id() const { return n_->num; }
inline int Prop::width() const { return n_->num; }
inline Prop Prop::arg() const { return Prop(static_cast<const PropNode*>(n_->c0)); }
inline Prop Prop::left() const { return Prop(static_cast<const PropNode*>(n_->c0)); }
inline Prop Prop::right() const { return Prop(static_cast<const PropNode*>(n_->c1)); }
inline Arith Prop::lhs() const { return Arith(static_cast<const ArithNode*>(n_->c0)); }
inline Arith Prop::rhs() const { return Arith(static_cast<const ArithNode*>(n_->c1)); }

inline ArithKind Arith::kind() const { return n_->kind; }
inline std::uint32_t Arith::node_id() const { return n_->id; }
inline const ArithVar& Arith::var() const { return *static_cast<const ArithVar*>(n_->payload); }
inline const Number::t& Arith::value() const { return *static_cast<const Number::t*>(n_->payload); }
inline Arith Arith::arg() const { return Arith(n_->a0); }
inline Arith Arith::left() const { return Arith(n_->a0); }
inline Arith Arith::right() const { return Arith(n_->a1); }
inline Prop Arith::cond() const { return Prop(n_->cond); }

// Node counts so far (one past the largest node id), to size tables indexed
// by node id, and the node of an id below the count.
std::uint32_t prop_count();
std::uint32_t arith_count();
Prop prop_of_id(std::uint32_t id);
Arith arith_of_id(std::uint32_t id);

// The nodes made during a scope (one solving attempt) are released when it
// ends: the pool goes back to its size at the start, and their ids are given
// out again. No handle to such a node may be used after the scope; nodes
// that existed before it stay. Scopes nest.
class NodeScope {
 public:
  NodeScope();
  ~NodeScope();
  NodeScope(const NodeScope&) = delete;
  NodeScope& operator=(const NodeScope&) = delete;

 private:
  std::uint32_t props_, ariths_;
  std::size_t vars_, numbers_;
};

// ---------------------------------------------------------------------------
// Raw builders: exactly the node asked for, no folding.

Prop Atom(int id);
Prop Not(Prop a);
Prop And(Prop a, Prop b);
Prop Or(Prop a, Prop b);
Prop Iff(Prop a, Prop b);
Prop Eq(Arith a, Arith b);
Prop Gt(Arith a, Arith b);
Prop Ge(Arith a, Arith b);
Prop Obits(int width, Prop p);

Arith Var(const ArithVar& v);
Arith Const(const Number::t& n);
Arith Fresh(Arith a);
Arith Add(Arith a, Arith b);
Arith Sub(Arith a, Arith b);
Arith Mul(Arith a, Arith b);
Arith Ite(Prop c, Arith a, Arith b);
Arith Max(Arith a, Arith b);
Arith Min(Arith a, Arith b);

// Accessors and builders of the module's table.
// The ArithVar of a `Var` term; any other kind fails with "value not allowed".
ArithVar unwrap_a(Arith x);
// `Var` term of a new ArithVar {id; spec}; without a spec the default one.
Arith arith(int id);
Arith arith(const VarSpec& spec, int id);
Arith arith(const std::optional<VarSpec>& spec, int id);
// `Atom` id.
Prop prop(int id);
// `Const` n.
Arith constant(const Number::t& n);
// `Obits` (width, p), no folding.
Prop obits(int width, Prop p);

// ---------------------------------------------------------------------------
// Smart constructors; two operands: the left operand first, the tests made
// in the order written.

// Bot if a is Bot; Bot if b is Bot; b if a is Top; a if b is Top; else And.
Prop and_(Prop a, Prop b);
// Top if a is Top; Top if b is Top; b if a is Bot; a if b is Bot; else Or.
Prop or_(Prop a, Prop b);
// Top if a is Bot; Bot if a is Top; else Not a.
Prop not_(Prop a);
inline Prop neg(Prop a) { return not_(a); }
// (~! a) <|> b.
Prop implies(Prop a, Prop b);
// (~! b) <|> a.
Prop implied(Prop a, Prop b);
// Top if a = b; Bot if a = ~! b (only the right operand is negated); else Iff.
Prop iff(Prop a, Prop b);
// ~! (a <<->> b).
Prop xor_(Prop a, Prop b);

// The constant terms (interned once).
Arith zero_term();
Arith one_term();
Arith minf_term();

// b if a = zero_term; a if b = zero_term; else Add.
Arith add(Arith a, Arith b);
// a if b = zero_term; else Sub.
Arith sub(Arith a, Arith b);
// zero_term if a or b (in this order) = zero_term; b if a = one_term;
// a if b = one_term; else Mul.
Arith mul(Arith a, Arith b);
// a if c is Top; b if c is Bot; else Ite.
Arith ite(Prop c, Arith a, Arith b);
// Top if a = b; else Eq.
Prop eq(Arith a, Arith b);
// Bot if a = b; else Gt.
Prop gt(Arith a, Arith b);
// Top if a = b; else Ge.
Prop ge(Arith a, Arith b);
// b <>> a.
Prop lt(Arith a, Arith b);
// b <>=> a.
Prop le(Arith a, Arith b);
// a if a = b; else Max.
Arith max(Arith a, Arith b);
// a if a = b; else Min.
Arith min(Arith a, Arith b);

// f applied to x.
template <class F, class X>
auto app(F&& f, X&& x) -> decltype(std::forward<F>(f)(std::forward<X>(x))) {
  return std::forward<F>(f)(std::forward<X>(x));
}
// The conditional as an operator: ite_op(c, a) still expects the else-term,
// so app(ite_op(c, a), b) is ite(c, a, b).
inline std::function<Arith(Arith)> ite_op(Prop c, Arith a) {
  return [c, a](Arith b) { return ite(c, a, b); };
}

inline Prop operator&(Prop a, Prop b) { return and_(a, b); }
inline Prop operator|(Prop a, Prop b) { return or_(a, b); }
inline Prop operator~(Prop a) { return not_(a); }
inline Arith operator+(Arith a, Arith b) { return add(a, b); }
inline Arith operator-(Arith a, Arith b) { return sub(a, b); }
inline Arith operator*(Arith a, Arith b) { return mul(a, b); }

// Left fold of <&> from Top.
Prop conj_list(const std::vector<Prop>& ps);
// Left fold of <|> from Bot.
Prop disj_list(const std::vector<Prop>& ps);
// Left fold of <+> from zero_term.
Arith sum_list(const std::vector<Arith>& xs);

// ---------------------------------------------------------------------------
// Predicates and sort names.

// Top, Bot and every Atom.
bool is_atom(Prop p);
// An atom, or Not of an atom (Not Top is a literal, Not (Not x) is not).
bool is_literal(Prop p);

// "Real" if real; else "Rat" if rat > 1; else "Int" if neg; else "Nat".
std::string spec(const ArithVar& v);
// "Real" if real; else "Rat" if rat > 1; else "Int".
std::string spec_to_string(const ArithVar& v);

// ---------------------------------------------------------------------------
// Printers: prefix text, "(and %a %a)", "p%d", "x%d", ... `Max` prints as
// (ite (> a b) a b), `Min` as (ite (> b a) a b), `Obits` as its subformula.

void fpfp(platform::Formatter& fmt, const Prop& p);
void fpfa(platform::Formatter& fmt, const Arith& x);
std::string to_string_p(const Prop& p);
std::string to_string_a(const Arith& x);

}  // namespace Formula

// The structural order of formulas: the two constants first (Top before
// Bot), then by kind in declaration order, then field by field from left to
// right (atoms by ascending id). The key order of the Boolean half of an
// assignment.
namespace P {
int compare(Formula::Prop a, Formula::Prop b);
// The same order on terms: Var < Const < Fresh < ... < Min, then the fields.
int compare_a(Formula::Arith a, Formula::Arith b);
}  // namespace P

// Hashes consistent with structural equality: the node id.
template <>
struct std::hash<Formula::Prop> {
  std::size_t operator()(Formula::Prop p) const noexcept { return p.node_id(); }
};
template <>
struct std::hash<Formula::Arith> {
  std::size_t operator()(Formula::Arith x) const noexcept { return x.node_id(); }
};
