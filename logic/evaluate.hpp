// Evaluate: the value of a formula or a term under a model, for all three
// back ends.
//
// The SAT back end (logic/miniSat_eval.cpp), the external back end
// (logic/externalSolver.cpp) and the pseudo-Boolean back end
// (logic/miniSatP.cpp) evaluate the same trees in the same post-order: the
// operands from left to right, an if-then-else its condition first and then
// only the chosen branch. They differ only in what `Rules` holds: where a
// variable's value comes from, which nodes they evaluate at all, whether a
// conjunction stops at a false left operand, and whether values are kept in
// the encoding state's memo tables beyond one call.
//
// Comparisons are decided exactly (logic/exact.hpp): a model is checked
// against the formula with the true values of its sums and products, which
// wrapping 64-bit parts would get wrong. A term's value asked for as a
// `Number` (`value`) is computed in the number domain itself, so the values
// that a model prints are the ones its variables decode to.
//
// The walk runs on explicit stacks (formulas may be deep), and each call
// memoises by node, so a shared subtree is evaluated once.
#pragma once

#include <functional>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"

namespace Evaluate {

using Formula::Arith;
using Formula::Prop;

// The truth value of an atom under a model: its binding, false when unbound.
bool atom_value(Prop atom, const Assignment::t& a);

// What a back end's evaluation is made of.
struct Rules {
  // The value of a variable (a `Var` term) under the model.
  std::function<Number::t(Arith)> var;
  // Called on each node before its operands are looked at; throws for a
  // node the back end does not evaluate. Empty: every node is evaluated.
  std::function<void(Prop)> admit_prop;
  std::function<void(Arith)> admit_arith;
  // A conjunction with a false left operand is false without its right one.
  bool and_stops_at_false = false;
  // Memo tables that outlive the call (the SAT back end's state): formula
  // values, and term values in the number domain (variables included). Null:
  // values are kept for the one call only. The operand of an `Obits` node
  // is neither looked up in nor stored into prop_memo.
  State::Table<Prop, bool>* prop_memo = nullptr;
  State::Table<Arith, Number::t>* value_memo = nullptr;
};

// The truth value of p; comparisons on exact values.
bool holds(const Rules& rules, const Assignment::t& a, Prop p);
// The value of x in the number domain (its conditions decided exactly).
Number::t value(const Rules& rules, const Assignment::t& a, Arith x);

}  // namespace Evaluate
