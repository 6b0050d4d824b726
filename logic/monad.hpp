// Monad: the encoding monad over `EncodingState`.
//
// A computation of the encoding monad is a function from a state to a value
// and a new state. Here it is written as a plain function that takes the
// state by reference and updates it in place: `Prop fresh_atom(EncodingState&
// s)` is the action `fresh_atom`. Bind is sequencing (one action per
// statement, so the order of effects is the order of the statements),
// return is `return`. The encoders call these functions directly.
//
// `get`, `set`, `update`, `modify`, `run`, `eval` and `execute` are the
// state monad's own operations in this style; a computation given to `run`,
// `eval` or `execute` is any callable taking `EncodingState&`.
#pragma once

#include <utility>

#include "logic/formula.hpp"
#include "logic/state.hpp"

namespace Monad {

// The current state (a shallow copy: the tables are shared).
inline EncodingState get(EncodingState& s) { return s; }
// Makes x the state.
inline void set(EncodingState& s, const EncodingState& x) { s = x; }
// Replaces the state s by f(s).
template <class F>
void update(EncodingState& s, F&& f) {
  EncodingState n = std::forward<F>(f)(s);
  s = std::move(n);
}
// Replaces the state s by f(s) and yields nothing; with the state monad the
// same as update.
template <class F>
void modify(EncodingState& s, F&& f) {
  update(s, std::forward<F>(f));
}
// Runs m from s: its value and its final state.
template <class M>
auto eval(EncodingState s, M&& m) {
  auto v = std::forward<M>(m)(s);
  return std::make_pair(std::move(v), std::move(s));
}
// Runs m from s: its final state.
template <class M>
EncodingState execute(EncodingState s, M&& m) {
  std::forward<M>(m)(s);
  return s;
}
// Runs m from s: its value.
template <class M>
auto run(EncodingState s, M&& m) {
  return std::forward<M>(m)(s);
}

// The encoding actions.

// The current next_id; the state afterwards is incr_id of it.
int fresh_id(EncodingState& s);
// fresh_id, then Atom of it.
Formula::Prop fresh_atom(EncodingState& s);
// fresh_id, then Var of a new ArithVar {id; spec}.
Formula::Arith fresh_arith(EncodingState& s, const Formula::VarSpec& spec);
// fresh_id, then Var of a new ArithVar with the default VarSpec.
Formula::Arith fresh_var(EncodingState& s);
// Stores p as a side constraint (again when already stored).
void add_side_constraint(EncodingState& s, Formula::Prop p);
// The conjunction of the stored side constraints: from Top, each p in order
// of storing combined as p <&> accumulated.
Formula::Prop get_side_constraint(EncodingState& s);
int get_obits(EncodingState& s);
int get_dbits(EncodingState& s);
// Top and Bot unchanged (nothing else happens); any other p: a fresh atom b,
// the side constraint b <<->> p, and b.
Formula::Prop use_fresh_bit(EncodingState& s, Formula::Prop p);

}  // namespace Monad
