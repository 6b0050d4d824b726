// Logic: the facade of the logic library. The front end and the driver
// reach the logic library only through this header (and the `Solver`
// results it hands back).
//
// Entries, in the order of the facade's table:
//   State, the monad view (Monad), the Number view (Number), >>= and
//   return (sequencing and `return`: an encoding action is a function taking
//   the EncodingState by reference), run, Bot, Top, zero_term, one_term,
//   minus_one_term, minf_term, constant, ~! (not_), xor_, min, max, ite,
//   scale, conj_list, disj_list, sum_list, obits, fpfa, fpfp, fprintf_smt,
//   fresh_atom, fresh_arith, fresh, cache_bool, cache_arith, solve, eval_a,
//   eval_p, nat, int_, fprintf_assignment, Operators, Formula, Assignment,
//   MiniSat, BinNumber, MiniSatP, hash tables (Hashtbl), lists (Lists).
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "logic/assignment.hpp"
#include "logic/binNumber.hpp"
#include "logic/formula.hpp"
#include "logic/miniSat.hpp"
#include "logic/miniSatP.hpp"
#include "logic/monad.hpp"
#include "logic/number.hpp"
#include "logic/operators.hpp"
#include "logic/formula_smt.hpp"
#include "logic/solver.hpp"
#include "logic/state.hpp"
#include "util/util.hpp"

namespace Logic {

// Modules offered whole.
namespace State = ::State;
namespace Monad = ::Monad;
namespace Number = ::Minf;
namespace Operators = ::Operators;
namespace Formula = ::Formula;
namespace Assignment = ::Assignment;
namespace MiniSat = ::MiniSat;
namespace BinNumber = ::BinNumber;
namespace MiniSatP = ::MiniSatP;
namespace Solver = ::Solver;
namespace Hashtbl = ::Util::Hashtblx;
namespace Lists = ::Util::Listx;

using ::EncodingState;
using Formula::Arith;
using Formula::ArithVar;
using Formula::Prop;
using Formula::VarSpec;
using Solver::Backend;
using Solver::Solution;

// The width that stands for "unlimited".
inline constexpr int unlimited = 1073741823;

// Whether a run's value may hold formula nodes (which end with the run).
template <class T>
inline constexpr bool holds_nodes =
    std::is_same_v<T, Prop> || std::is_same_v<T, Arith> || std::is_same_v<T, Solution> ||
    std::is_same_v<T, std::optional<Solution>> || std::is_same_v<T, Assignment::t>;

// Runs the computation m (any callable taking EncodingState&) on a fresh
// state with the widths dbits and obits (a missing one is unlimited) and
// returns its value. The state, all its tables and every formula node made
// during the run end with it (one run is one solving attempt, and the next
// starts with the memory of this one free); the solver of the previous run
// is destroyed at the start. So the value must hold no node made in the run.
template <class M>
auto run(std::optional<int> dbits, std::optional<int> obits, M&& m) {
  using Value = std::invoke_result_t<M, EncodingState&>;
  static_assert(!holds_nodes<std::decay_t<Value>>, "a run's value outlives its nodes");
  interface::release_parked();
  Formula::NodeScope nodes;
  int d = dbits.value_or(unlimited);
  int o = obits.value_or(unlimited);
  EncodingState s = State::init(d, o);
  return std::forward<M>(m)(s);
}

inline constexpr Prop Bot = Formula::Bot;
inline constexpr Prop Top = Formula::Top;
inline Arith zero_term() { return Formula::zero_term(); }
inline Arith one_term() { return Formula::one_term(); }
Arith minus_one_term();
inline Arith minf_term() { return Formula::minf_term(); }
inline Arith constant(const Number::t& n) { return Formula::constant(n); }

using Formula::conj_list;
using Formula::disj_list;
using Formula::ite;
using Formula::max;
using Formula::min;
using Formula::not_;
using Formula::obits;
using Formula::sum_list;
using Formula::xor_;
// (Const k) <*> a.
Arith scale(const Number::t& k, Arith a);

using Formula::fpfa;
using Formula::fpfp;
using Formula::fprintf_smt;

using Monad::fresh_arith;
using Monad::fresh_atom;
inline Arith fresh(Arith a) { return Formula::Fresh(a); }

// The atom stored under key in the caller's table; a missing key gets a
// fresh atom, which is stored and returned.
template <class Table, class Key>
Prop cache_bool(EncodingState& s, Table& tbl, const Key& key) {
  if (const Prop* p = tbl.find_opt(key)) return *p;
  Prop p = Monad::fresh_atom(s);
  tbl.add(key, p);
  return p;
}

// The variable stored under key in the caller's table (spec is then not
// looked at); a missing key gets a fresh variable of that spec.
template <class Table, class Key>
Arith cache_arith(EncodingState& s, Table& tbl, const VarSpec& spec, const Key& key) {
  if (const Arith* x = tbl.find_opt(key)) return *x;
  Arith x = Monad::fresh_arith(s, spec);
  tbl.add(key, x);
  return x;
}

using Solver::eval_a;
using Solver::eval_p;
using Solver::fprintf_assignment;
using Solver::solve;

// {bound n, neg false, rat 1, real false, minf_allowed false}.
VarSpec nat(int n);
// {bound n, neg true, rat 1, real false, minf_allowed false}.
VarSpec int_(int n);

}  // namespace Logic
