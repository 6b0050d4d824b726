// The node arena, the interning tables and the builders of Formula.
//
// One process-wide pool holds every node: nodes sit in fixed-size chunks
// (their addresses never move, so handles are plain pointers), and two
// open-addressing tables map a node's key to the node. A builder computes
// the key's hash, probes, and either returns the existing node or appends a
// new one. Nodes are freed only whole, from the newest back to a size the
// pool had before (`NodeScope`); the pool lives until the process ends.
#include "logic/formula.hpp"

#include <compare>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "logic/formula_index.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "platform/hash.hpp"

namespace Formula {

namespace {

// Folds one more field into the running 64-bit key hash; each builder feeds its fields in a fixed
// order, so equal keys always give equal hashes.
inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return platform::hash_combine(h, v); }

// Spreads the 64-bit accumulator with shifts and multiplies before truncating it to the 32-bit
// hash the index stores.
inline std::uint32_t finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

// Hashes all five VarSpec fields that the defaulted == compares, so specs equal under == hash
// alike; rat goes through uint32 so a negative value is not sign-extended.
std::uint64_t hash_spec(std::uint64_t h, const VarSpec& s) {
  h = mix(h, static_cast<std::uint64_t>(s.bound));
  h = mix(h, static_cast<std::uint64_t>(s.neg));
  h = mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.rat)));
  h = mix(h, static_cast<std::uint64_t>(s.real));
  h = mix(h, static_cast<std::uint64_t>(s.minf_allowed));
  return h;
}

// Hashes the number's value parts and then its minf flag, the same fields the probe compares
// through Number::t's ==.
std::uint64_t hash_number(std::uint64_t h, const Number::t& n) {
  h = mix(h, static_cast<std::uint64_t>(n.value.a.num));
  h = mix(h, static_cast<std::uint64_t>(n.value.a.den));
  h = mix(h, static_cast<std::uint64_t>(n.value.b.num));
  h = mix(h, static_cast<std::uint64_t>(n.value.b.den));
  h = mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.value.d)));
  h = mix(h, static_cast<std::uint64_t>(n.minf));
  return h;
}

// A child's node id, read as a PropNode or an ArithNode as the caller says; an absent child hashes
// as a fixed value.
inline std::uint64_t id_of(const void* p, bool prop) {
  if (p == nullptr) return 0xffffffffULL;
  return prop ? static_cast<const PropNode*>(p)->id : static_cast<const ArithNode*>(p)->id;
}

// Chunked storage: stable addresses, O(1) id -> node.
template <class Node>
class NodeChunks {
 public:
  // Each chunk holds 2^14 = 16384 nodes; index i lives in chunk i >> 14 at offset i & 16383, e.g.
  // i = 20000 is chunk 1, offset 3616.
  static constexpr std::uint32_t kShift = 14;
  static constexpr std::uint32_t kChunk = 1u << kShift;

  // A new chunk is allocated only when all existing chunks are full; the slot returned is
  // uninitialised (make_unique_for_overwrite), so the caller must assign the whole node.
  Node* push() {
    if (size_ == chunks_.size() * kChunk)
      chunks_.push_back(std::make_unique_for_overwrite<Node[]>(kChunk));
    Node* n = &chunks_[size_ >> kShift][size_ & (kChunk - 1)];
    ++size_;
    return n;
  }
  // No bounds check: i must be below size().
  const Node* at(std::uint32_t i) const { return &chunks_[i >> kShift][i & (kChunk - 1)]; }
  std::uint32_t size() const { return size_; }
  // Drops the nodes from n on, freeing the chunks no longer used.
  void truncate(std::uint32_t n) {
    size_ = n;
    // Keeps whole chunks only, rounding up: n = 16385 keeps two chunks, n = 0 frees them all;
    // pointers to nodes at or past n dangle afterwards.
    chunks_.resize((n + kChunk - 1) >> kShift);
  }

 private:
  std::vector<std::unique_ptr<Node[]>> chunks_;
  std::uint32_t size_ = 0;
};

using detail::Index;

// Both arenas, their interning indexes, and the deques that own Var and Const payloads; a deque's
// push_back keeps existing elements at their addresses, which the payload pointers in ArithNode
// rely on.
struct Pool {
  NodeChunks<PropNode> props;  // node ids 2, 3, ... (0 and 1 are Top and Bot)
  // Arith node ids start at 0 and equal their chunk index.
  NodeChunks<ArithNode> ariths;
  // Each index maps a 32-bit hash to a chunk index; its entries must be dropped with keep_below
  // before the chunks they name are truncated.
  Index prop_index;
  Index arith_index;
  std::deque<ArithVar> vars;
  std::deque<Number::t> numbers;

  // Children are hashed by id but compared by address; for Eq, Gt and Ge they are Arith nodes, so
  // id_of must read them as ArithNode.
  Prop make_prop(PropKind kind, std::int32_t num, const void* c0, const void* c1) {
    const bool arith_children = kind == PropKind::Eq || kind == PropKind::Gt || kind == PropKind::Ge;
    std::uint64_t h = mix(static_cast<std::uint64_t>(kind), static_cast<std::uint32_t>(num));
    h = mix(h, id_of(c0, !arith_children));
    h = mix(h, id_of(c1, !arith_children));
    const std::uint32_t hash = finish(h);
    // The slot returned is either occupied by a matching node, which is reused, or empty, and then
    // filled with the new node's entry.
    const std::size_t slot = prop_index.probe(hash, [&](std::uint32_t i) {
      const PropNode* n = props.at(i);
      return n->kind == kind && n->num == num && n->c0 == c0 && n->c1 == c1;
    });
    if (!prop_index.empty_at(slot)) return Prop(props.at(prop_index.at(slot)));
    // The id is the chunk index plus 2, because ids 0 and 1 belong to the static Top and Bot
    // nodes: the first pushed node has index 0 and id 2.
    const std::uint32_t index = props.size();
    PropNode* n = props.push();
    *n = PropNode{index + 2, kind, num, c0, c1};
    // The index stores the chunk index, not the id.
    prop_index.fill(slot, hash, index);
    return Prop(n);
  }

  // Every caller passes at most one of var and number; the probe checks var first.
  Arith make_arith(ArithKind kind, const PropNode* cond, const ArithNode* a0, const ArithNode* a1,
                   const ArithVar* var, const Number::t* number) {
    std::uint64_t h = static_cast<std::uint64_t>(kind);
    h = mix(h, id_of(cond, true));
    h = mix(h, id_of(a0, false));
    h = mix(h, id_of(a1, false));
    // A Var hashes its id and its whole spec, matching the ArithVar == the probe uses.
    if (var != nullptr) h = hash_spec(mix(h, static_cast<std::uint32_t>(var->id)), var->spec);
    if (number != nullptr) h = hash_number(h, *number);
    const std::uint32_t hash = finish(h);
    const std::size_t slot = arith_index.probe(hash, [&](std::uint32_t i) {
      const ArithNode* n = ariths.at(i);
      if (n->kind != kind || n->cond != cond || n->a0 != a0 || n->a1 != a1) return false;
      // Payloads compare by value, since each interned node points at its own copy.
      if (var != nullptr) return *static_cast<const ArithVar*>(n->payload) == *var;
      if (number != nullptr) return *static_cast<const Number::t*>(n->payload) == *number;
      return true;
    });
    if (!arith_index.empty_at(slot)) return Arith(ariths.at(arith_index.at(slot)));
    // The payload is copied into the pool only on a miss, so a hit stores nothing; the node points
    // at that copy, never at the caller's argument.
    const void* payload = nullptr;
    if (var != nullptr) {
      vars.push_back(*var);
      payload = &vars.back();
    } else if (number != nullptr) {
      numbers.push_back(*number);
      payload = &numbers.back();
    }
    const std::uint32_t index = ariths.size();
    ArithNode* n = ariths.push();
    *n = ArithNode{index, kind, cond, a0, a1, payload};
    arith_index.fill(slot, hash, index);
    return Arith(n);
  }
};

// Never destroyed: nodes stay valid until the process ends, also for
// objects destroyed at exit.
Pool& pool() {
  // Created on first use, so a builder called during static initialisation still finds the pool.
  static Pool* p = new Pool;
  return *p;
}

// Made through Const, so these are ordinary interned nodes: a later Const(Number::zero) returns
// this same handle, which the == tests in add, mul and the others rely on.
struct Constants {
  Arith zero = Const(Number::zero);
  Arith one = Const(Number::one);
  Arith minf = Const(Number::minus_infinity);
};

const Constants& constants() {
  static const Constants c;
  return c;
}

}  // namespace

NodeScope::NodeScope() {
  // The shared constants are made before the mark, so that they outlive it.
  constants();
  // Records the four sizes to return to; builders only append, so everything past these marks was
  // made inside the scope.
  Pool& p = pool();
  props_ = p.props.size();
  ariths_ = p.ariths.size();
  vars_ = p.vars.size();
  numbers_ = p.numbers.size();
}

NodeScope::~NodeScope() {
  Pool& p = pool();
  // Index entries go before the chunks, so no entry names a freed node; the size tests skip the
  // work when the scope made no nodes.
  if (p.props.size() > props_) {
    p.prop_index.keep_below(props_);
    p.props.truncate(props_);
  }
  if (p.ariths.size() > ariths_) {
    p.arith_index.keep_below(ariths_);
    p.ariths.truncate(ariths_);
  }
  // A deque shrinking from the back leaves older payloads at their addresses.
  p.vars.resize(vars_);
  p.numbers.resize(numbers_);
}

namespace {

// Shared bodies of the binary raw builders; compare_node passes Arith children, which make_prop
// recognises by kind.
Prop binary_p(PropKind k, Prop a, Prop b) { return pool().make_prop(k, 0, a.node(), b.node()); }
Prop compare_node(PropKind k, Arith a, Arith b) { return pool().make_prop(k, 0, a.node(), b.node()); }
Arith binary_a(ArithKind k, Arith a, Arith b) {
  return pool().make_arith(k, nullptr, a.node(), b.node(), nullptr, nullptr);
}

}  // namespace

// A default Arith may itself build the constants on first use.
Arith::Arith() noexcept : n_(constants().zero.node()) {}

int a_id(const ArithVar& v) { return v.id; }
VarSpec a_spec(const ArithVar& v) { return v.spec; }
ArithVar a_build(int id, const VarSpec& spec) { return ArithVar{id, spec}; }

// Counts Top and Bot, which are not in the chunks: three pushed nodes give 5, ids 0 to 4.
std::uint32_t prop_count() { return pool().props.size() + 2; }
std::uint32_t arith_count() { return pool().ariths.size(); }
// id must be below prop_count(); ids from 2 map back to chunk index id - 2.
Prop prop_of_id(std::uint32_t id) {
  if (id == 0) return Top;
  if (id == 1) return Bot;
  return Prop(pool().props.at(id - 2));
}
Arith arith_of_id(std::uint32_t id) { return Arith(pool().ariths.at(id)); }

// Raw builders.
Prop Atom(int id) { return pool().make_prop(PropKind::Atom, id, nullptr, nullptr); }
// Raw: Not(Top) is built as a node, not folded.
Prop Not(Prop a) { return pool().make_prop(PropKind::Not, 0, a.node(), nullptr); }
Prop And(Prop a, Prop b) { return binary_p(PropKind::And, a, b); }
Prop Or(Prop a, Prop b) { return binary_p(PropKind::Or, a, b); }
Prop Iff(Prop a, Prop b) { return binary_p(PropKind::Iff, a, b); }
Prop Eq(Arith a, Arith b) { return compare_node(PropKind::Eq, a, b); }
Prop Gt(Arith a, Arith b) { return compare_node(PropKind::Gt, a, b); }
Prop Ge(Arith a, Arith b) { return compare_node(PropKind::Ge, a, b); }
Prop Obits(int width, Prop p) { return pool().make_prop(PropKind::Obits, width, p.node(), nullptr); }

Arith Var(const ArithVar& v) {
  return pool().make_arith(ArithKind::Var, nullptr, nullptr, nullptr, &v, nullptr);
}
Arith Const(const Number::t& n) {
  return pool().make_arith(ArithKind::Const, nullptr, nullptr, nullptr, nullptr, &n);
}
Arith Fresh(Arith a) {
  return pool().make_arith(ArithKind::Fresh, nullptr, a.node(), nullptr, nullptr, nullptr);
}
Arith Add(Arith a, Arith b) { return binary_a(ArithKind::Add, a, b); }
Arith Sub(Arith a, Arith b) { return binary_a(ArithKind::Sub, a, b); }
Arith Mul(Arith a, Arith b) { return binary_a(ArithKind::Mul, a, b); }
Arith Ite(Prop c, Arith a, Arith b) {
  return pool().make_arith(ArithKind::Ite, c.node(), a.node(), b.node(), nullptr, nullptr);
}
Arith Max(Arith a, Arith b) { return binary_a(ArithKind::Max, a, b); }
Arith Min(Arith a, Arith b) { return binary_a(ArithKind::Min, a, b); }

ArithVar unwrap_a(Arith x) {
  // Only Var terms carry an ArithVar; constants and compound terms are rejected.
  if (x.kind() != ArithKind::Var) throw platform::Failure("value not allowed");
  return x.var();
}
Arith arith(int id) { return Var(ArithVar{id, default_spec}); }
Arith arith(const VarSpec& spec, int id) { return Var(ArithVar{id, spec}); }
Arith arith(const std::optional<VarSpec>& spec, int id) {
  return Var(ArithVar{id, spec.value_or(default_spec)});
}
Prop prop(int id) { return Atom(id); }
Arith constant(const Number::t& n) { return Const(n); }
Prop obits(int width, Prop p) { return Obits(width, p); }

// Smart constructors.
Prop and_(Prop a, Prop b) {
  // Operands are never folded against each other: and_(x, x) and and_(x, not_(x)) still build an
  // And.
  if (a.is_bot()) return Bot;
  if (b.is_bot()) return Bot;
  if (a.is_top()) return b;
  if (b.is_top()) return a;
  return And(a, b);
}

Prop or_(Prop a, Prop b) {
  if (a.is_top()) return Top;
  if (b.is_top()) return Top;
  if (a.is_bot()) return b;
  if (b.is_bot()) return a;
  return Or(a, b);
}

// Only constants fold: not_ of a Not node builds a double negation.
Prop not_(Prop a) {
  if (a.is_bot()) return Top;
  if (a.is_top()) return Bot;
  return Not(a);
}

// implies(Top, b) gives b via or_(Bot, b); implies(Bot, b) gives Top.
Prop implies(Prop a, Prop b) { return or_(not_(a), b); }
Prop implied(Prop a, Prop b) { return or_(not_(b), a); }

namespace {

// a = ~! b, decided without building ~! b: for a non-constant b the smart
// negation is the node Not b, so a must be that node.
bool is_smart_negation(Prop a, Prop b) {
  // Only the Not-wrapped form counts: for a non-constant x that is not a Not,
  // is_smart_negation(Not x, x) holds, but is_smart_negation(x, Not x) does not.
  if (b.is_bot()) return a.is_top();
  if (b.is_top()) return a.is_bot();
  return a.kind() == PropKind::Not && a.arg() == b;
}

}  // namespace

Prop iff(Prop a, Prop b) {
  // Handle equality is structural equality, so equal trees are caught in O(1).
  if (a == b) return Top;
  if (is_smart_negation(a, b)) return Bot;
  return Iff(a, b);
}

// xor_(a, a) gives Bot; xor_(Not x, x) gives Top.
Prop xor_(Prop a, Prop b) { return not_(iff(a, b)); }

Arith zero_term() { return constants().zero; }
Arith one_term() { return constants().one; }
Arith minf_term() { return constants().minf; }

// Folds only against the interned zero node; add(Const 2, Const 3) still builds an Add.
Arith add(Arith a, Arith b) {
  const Arith zero = zero_term();
  if (a == zero) return b;
  if (b == zero) return a;
  return Add(a, b);
}

Arith sub(Arith a, Arith b) {
  if (b == zero_term()) return a;
  return Sub(a, b);
}

// The zero tests come first, so mul(zero, one) gives zero.
Arith mul(Arith a, Arith b) {
  const Arith zero = zero_term();
  const Arith one = one_term();
  if (a == zero) return zero;
  if (b == zero) return zero;
  if (a == one) return b;
  if (b == one) return a;
  return Mul(a, b);
}

Arith ite(Prop c, Arith a, Arith b) {
  if (c.is_top()) return a;
  if (c.is_bot()) return b;
  return Ite(c, a, b);
}

// Only identical handles fold: a term is never greater than itself, so gt gives Bot, while eq and
// ge give Top.
Prop eq(Arith a, Arith b) { return a == b ? Top : Eq(a, b); }
Prop gt(Arith a, Arith b) { return a == b ? Bot : Gt(a, b); }
Prop ge(Arith a, Arith b) { return a == b ? Top : Ge(a, b); }
// Operands are swapped, so lt(a, b) is the node Gt(b, a).
Prop lt(Arith a, Arith b) { return gt(b, a); }
Prop le(Arith a, Arith b) { return ge(b, a); }
Arith max(Arith a, Arith b) { return a == b ? a : Max(a, b); }
Arith min(Arith a, Arith b) { return a == b ? a : Min(a, b); }

// Empty gives Top; once a Bot element is met, acc stays Bot; the nesting leans left: [p, q, r]
// gives And(And(p, q), r).
Prop conj_list(const std::vector<Prop>& ps) {
  Prop acc = Top;
  for (Prop p : ps) acc = and_(acc, p);
  return acc;
}

Prop disj_list(const std::vector<Prop>& ps) {
  Prop acc = Bot;
  for (Prop p : ps) acc = or_(acc, p);
  return acc;
}

// Empty gives zero_term; zero elements are dropped by add.
Arith sum_list(const std::vector<Arith>& xs) {
  Arith acc = zero_term();
  for (Arith x : xs) acc = add(acc, x);
  return acc;
}

bool is_atom(Prop p) {
  const PropKind k = p.kind();
  return k == PropKind::Top || k == PropKind::Bot || k == PropKind::Atom;
}

// Not Top counts as a literal, although not_ would fold it to Bot.
bool is_literal(Prop p) { return is_atom(p) || (p.kind() == PropKind::Not && is_atom(p.arg())); }

// real wins over rat, and rat over neg: rat = 2 with neg set gives "Rat".
std::string spec(const ArithVar& v) {
  if (v.spec.real) return "Real";
  if (v.spec.rat > 1) return "Rat";
  if (v.spec.neg) return "Int";
  return "Nat";
}

// Never "Nat": a non-negative integral variable still gives "Int".
std::string spec_to_string(const ArithVar& v) {
  if (v.spec.real) return "Real";
  if (v.spec.rat > 1) return "Rat";
  return "Int";
}

}  // namespace Formula

// The structural order, walked with an explicit stack of pending field
// pairs: fields are pushed right to left, so they are compared left to right
// and the first difference met decides.
namespace P {

namespace {

using Formula::Arith;
using Formula::ArithKind;
using Formula::is_atom;
using Formula::Prop;
using Formula::PropKind;

// Turns a strong_ordering into -1, 0 or 1, the convention of cmp.
int order(std::strong_ordering o) { return (o > 0) - (o < 0); }

template <class T>
int cmp(const T& a, const T& b) {
  return (a > b) - (a < b);
}

// Id first, then the spec fields in declaration order.
int compare_var(const Formula::ArithVar& a, const Formula::ArithVar& b) {
  if (int c = cmp(a.id, b.id)) return c;
  if (int c = cmp(a.spec.bound, b.spec.bound)) return c;
  if (int c = cmp(a.spec.neg, b.spec.neg)) return c;
  if (int c = cmp(a.spec.rat, b.spec.rat)) return c;
  if (int c = cmp(a.spec.real, b.spec.real)) return c;
  return cmp(a.spec.minf_allowed, b.spec.minf_allowed);
}

// One pair of nodes still to compare; prop says whether both are PropNode or both ArithNode
// pointers.
struct Pending {
  bool prop;
  const void* a;
  const void* b;
};

// Returns at the first non-zero field comparison; an equal pair of pointers skips its whole
// subtree, since interning makes equal pointers equal trees.
int run(std::vector<Pending>& stack) {
  while (!stack.empty()) {
    const Pending w = stack.back();
    stack.pop_back();
    if (w.a == w.b) continue;
    if (w.prop) {
      const Prop a(static_cast<const Formula::PropNode*>(w.a));
      const Prop b(static_cast<const Formula::PropNode*>(w.b));
      // Kinds are compared first, so below this both nodes have the same kind and the same fields.
      if (int c = cmp(static_cast<int>(a.kind()), static_cast<int>(b.kind()))) return c;
      switch (a.kind()) {
        case PropKind::Top:
        case PropKind::Bot: break;
        case PropKind::Atom:
          if (int c = cmp(a.atom_id(), b.atom_id())) return c;
          break;
        case PropKind::Obits:
          // The width decides before the subformula is looked at.
          if (int c = cmp(a.width(), b.width())) return c;
          stack.push_back({true, a.arg().node(), b.arg().node()});
          break;
        case PropKind::Not: stack.push_back({true, a.arg().node(), b.arg().node()}); break;
        case PropKind::And:
        case PropKind::Or:
        case PropKind::Iff:
          // Right is pushed before left so that left is popped and compared first.
          stack.push_back({true, a.right().node(), b.right().node()});
          stack.push_back({true, a.left().node(), b.left().node()});
          break;
        case PropKind::Eq:
        case PropKind::Gt:
        case PropKind::Ge:
          stack.push_back({false, a.rhs().node(), b.rhs().node()});
          stack.push_back({false, a.lhs().node(), b.lhs().node()});
          break;
      }
    } else {
      const Arith a(static_cast<const Formula::ArithNode*>(w.a));
      const Arith b(static_cast<const Formula::ArithNode*>(w.b));
      if (int c = cmp(static_cast<int>(a.kind()), static_cast<int>(b.kind()))) return c;
      switch (a.kind()) {
        case ArithKind::Var:
          if (int c = compare_var(a.var(), b.var())) return c;
          break;
        case ArithKind::Const:
          // Constants order by Number::t's <=>, not by their hashed fields.
          if (int c = order(a.value() <=> b.value())) return c;
          break;
        case ArithKind::Fresh: stack.push_back({false, a.arg().node(), b.arg().node()}); break;
        case ArithKind::Ite:
          // Pushing else, then, cond means the condition is compared first, then the then-term,
          // then the else-term.
          stack.push_back({false, a.right().node(), b.right().node()});
          stack.push_back({false, a.left().node(), b.left().node()});
          stack.push_back({true, a.cond().node(), b.cond().node()});
          break;
        case ArithKind::Add:
        case ArithKind::Sub:
        case ArithKind::Mul:
        case ArithKind::Max:
        case ArithKind::Min:
          stack.push_back({false, a.right().node(), b.right().node()});
          stack.push_back({false, a.left().node(), b.left().node()});
          break;
      }
    }
  }
  return 0;
}

}  // namespace

// The walk's stack, reused from call to call (the walk calls nothing that
// could compare again).
static std::vector<Pending>& pending() {
  // Allocated once and never freed; clear keeps the capacity for the next walk, so a walk must end
  // before another compare starts.
  static std::vector<Pending>* stack = new std::vector<Pending>;
  stack->clear();
  return *stack;
}

int compare(Prop a, Prop b) {
  if (a == b) return 0;
  // Atoms and constants, the keys of most maps, need no walk.
  if (is_atom(a) && is_atom(b)) {
    // Kind first puts Top before Bot before every Atom; two Atoms then order by id, e.g. p3 before
    // p7.
    if (int c = cmp(static_cast<int>(a.kind()), static_cast<int>(b.kind()))) return c;
    return cmp(a.atom_id(), b.atom_id());
  }
  std::vector<Pending>& stack = pending();
  stack.push_back({true, a.node(), b.node()});
  return run(stack);
}

// No atom shortcut here: every pair of distinct terms takes the walk.
int compare_a(Arith a, Arith b) {
  if (a == b) return 0;
  std::vector<Pending>& stack = pending();
  stack.push_back({false, a.node(), b.node()});
  return run(stack);
}

}  // namespace P
