// Assignment: a model, as the back ends hand it back.
//
// An assignment binds arithmetic variables (by identifier) to numbers and
// formulas to truth values. It is a value: every binding operation returns
// a new assignment. Pass the old one with std::move when it is no longer
// needed (`a = Assignment::add_p(p, true, std::move(a))`): then a binding
// costs amortised O(1) for a formula and O(log n) for a variable, so reading
// back one value per atom stays linear.
//
// The Boolean half binds atoms by their id (no node is needed to read a SAT
// model back) and every other formula by its node id (a formula is an
// interned node, logic/formula.hpp); its bindings are listed in the
// structural order `P::compare` when asked for. The arithmetic half is
// ordered by ascending identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "logic/formula.hpp"
#include "logic/number.hpp"

namespace platform {
class Formatter;
}

namespace Assignment {

class t {
 public:
  // The arithmetic bindings, by ascending identifier.
  const std::map<int, Number::t>& arith_map() const { return arith_; }
  // The Boolean bindings, in ascending P::compare order of their formulas.
  std::vector<std::pair<Formula::Prop, bool>> bool_map() const;
  std::size_t bool_count() const { return bool_count_; }

  // In-place forms of add_a / add_p / find_p (no checks of the term kind).
  void bind_a(int id, const Number::t& n) { arith_[id] = n; }
  void bind_p(Formula::Prop p, bool b);
  // bind_p of `Atom id`, without making the node.
  void bind_atom(int id, bool b);
  // 0 false, 1 true, -1 unbound.
  int lookup_p(Formula::Prop p) const {
    if (p.kind() == Formula::PropKind::Atom && p.atom_id() >= 0) {
      const auto i = static_cast<std::uint32_t>(p.atom_id());
      return i < atoms_.size() ? atoms_[i] : -1;
    }
    const std::uint32_t i = p.node_id();
    return i < bools_.size() ? bools_[i] : -1;
  }

 private:
  std::map<int, Number::t> arith_;
  std::vector<std::int8_t> atoms_;  // by atom id (>= 0): -1 unbound, 0 false, 1 true
  std::vector<std::int8_t> bools_;  // other formulas, by node id
  std::size_t bool_count_ = 0;
};

// Both halves empty.
inline const t empty{};

// x's identifier bound to n (an earlier binding replaced); x must be a Var,
// else the failure "value not allowed".
t add_a(Formula::Arith x, const Number::t& n, t a);
// p bound to b (an earlier binding replaced).
t add_p(Formula::Prop p, bool b, t a);
// The number bound to x's identifier: "value not allowed" when x is not a
// Var, platform::Not_found when unbound.
Number::t find_a(Formula::Arith x, const t& a);
// The truth value bound to p; platform::Not_found when unbound.
bool find_p(Formula::Prop p, const t& a);
// find_p, but false when p is unbound.
bool val_of(Formula::Prop p, const t& a);

// "%a: %a": the term and the number.
void fpfa(platform::Formatter& fmt, const std::pair<Formula::Arith, Number::t>& b);
// "%a: %b": the formula and the truth value.
void fpfp(platform::Formatter& fmt, const std::pair<Formula::Prop, bool>& b);
// The arithmetic bindings in one box, then the Boolean bindings in another,
// each list separated by "@\n" and nothing between the two boxes.
void fprintf(platform::Formatter& fmt, const t& a);

}  // namespace Assignment
