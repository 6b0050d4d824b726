// Monad: the encoding monad over `EncodingState`.
//
// A computation of the encoding monad is a function from a state to a value
// and a new state. Here it is written as a plain function that takes the
// state by reference and updates it in place: `Prop fresh_atom(EncodingState&
// s)` is the action `fresh_atom`. Bind is sequencing (one action per
// statement, so the order of effects is the order of the statements),
// return is `return`. The encoders call these functions directly.
//
// `get`, `set`, `update`, `modify`, `adopt`, `map_state`, `with_state`,
// `run`, `eval` and `execute` are the state monad's own operations in this
// style; a computation given to them is any callable taking `EncodingState&`.
//
// Code that builds computations as values with the generic combinators uses
// `Monad::M`, the utility library's state monad over `EncodingState` (the 45
// combinators and the state operations), and crosses between the two styles
// with `action` (a function over the state by reference as a computation of
// M) and `perform` (runs a computation of M on the state in place).
#pragma once

#include <type_traits>
#include <utility>

#include "logic/formula.hpp"
#include "logic/state.hpp"
#include "util/util.hpp"

namespace Monad {

// The generic state monad over the encoding state.
using M = Util::Monad::State<EncodingState>;

// The function f over the state by reference as a computation of M; a
// function returning void yields unit.
template <class F>
auto action(F f) {
  using R = std::invoke_result_t<F&, EncodingState&>;
  if constexpr (std::is_void_v<R>) {
    return Util::Monad::StateM<EncodingState, Util::Monad::unit>::step([f](EncodingState s) {
      f(s);
      return std::pair<Util::Monad::unit, EncodingState>(Util::Monad::unit{}, std::move(s));
    });
  } else {
    return Util::Monad::StateM<EncodingState, R>::step([f](EncodingState s) {
      R v = f(s);
      return std::pair<R, EncodingState>(std::move(v), std::move(s));
    });
  }
}

// Runs the computation m of M from s; s becomes its final state.
template <class A>
A perform(EncodingState& s, const Util::Monad::StateM<EncodingState, A>& m) {
  std::pair<A, EncodingState> r = m(s);
  s = std::move(r.second);
  return std::move(r.first);
}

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
// Replaces the state s by f(s) (f called once) and yields the new state.
template <class F>
EncodingState modify(EncodingState& s, F&& f) {
  EncodingState n = std::forward<F>(f)(s);
  s = n;
  return n;
}
// g maps the state to (value, new state).
template <class G>
auto adopt(EncodingState& s, G&& g) {
  auto r = std::forward<G>(g)(s);
  s = std::move(r.second);
  return std::move(r.first);
}
// m runs on g(s).
template <class C, class G>
auto map_state(EncodingState& s, C&& m, G&& g) {
  EncodingState n = std::forward<G>(g)(s);
  s = std::move(n);
  return std::forward<C>(m)(s);
}
// m runs, then g is applied to its final state; the value is m's.
template <class G, class C>
auto with_state(EncodingState& s, G&& g, C&& m) {
  auto v = std::forward<C>(m)(s);
  EncodingState n = std::forward<G>(g)(s);
  s = std::move(n);
  return v;
}
// Runs m from s: its value and its final state.
template <class C>
auto eval(EncodingState s, C&& m) {
  auto v = std::forward<C>(m)(s);
  return std::make_pair(std::move(v), std::move(s));
}
// Runs m from s: its final state.
template <class C>
EncodingState execute(EncodingState s, C&& m) {
  std::forward<C>(m)(s);
  return s;
}
// Runs m from s: its value.
template <class C>
auto run(EncodingState s, C&& m) {
  return std::forward<C>(m)(s);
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
