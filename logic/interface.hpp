// The SAT adapter: the functions through which the SAT back end talks to a
// SAT library, over an opaque solver handle.
//
// The library behind it is CaDiCaL. It is kept to these functions so that
// another library could stand behind the same boundary; `Adapter` bundles
// them as virtual members so that a test can put a recording fake in place of
// the library (`MiniSat::solve_aux` takes the adapter to use).
//
// Literal integers follow DIMACS: variable v (0-based) is v + 1 when positive
// and -(v + 1) when negated; 0 never denotes a literal.
#pragma once

namespace interface {

using Handle = void*;

// A new solver: quiet (the library would print on standard output otherwise),
// every variable decided false first.
Handle get_solver();
// Makes the solver hold variables 1..vars before any clause mentions them:
// its tables are then sized once instead of growing with each new variable.
// The variables are the ones the clauses would create, in the same order.
void reserve(Handle s, int vars);
// Adds the clause of the n literal integers lits[0..n-1].
void add(Handle s, const int* lits, int n);
// Runs the search without assumptions: true for a model, false for none; any
// other outcome of the library is an internal failure.
bool is_satisfiable_aux(Handle s);
// The search, run so that signals that arrive meanwhile are acted on at once
// (nothing blocks or defers them while the library searches).
bool is_sat(Handle s);
// The value of variable i (0-based) in the model; i must be below the number
// of variables the solver has received.
bool val_of(Handle s, int i);
// Destroys the solver; a null handle is ignored.
void delete_solver(Handle s);

// Parks a solver that is no longer needed: it is destroyed by the next
// `release_parked` (the start of the next solving attempt) or never, when
// the process ends first. Destroying a large solver takes time, and at the
// end of the process it buys nothing. Parking a second solver destroys the
// first.
void park(Handle s);
// Destroys the parked solver, if any.
void release_parked();

// The boundary as an object, so that a different library (or a test's fake)
// can stand behind it.
class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual Handle get_solver() { return interface::get_solver(); }
  // A sizing hint before the clauses (see `reserve`); an adapter may ignore
  // it, and does by default, since a fake's handle is no solver.
  virtual void reserve(Handle, int) {}
  virtual void add(Handle s, const int* lits, int n) { interface::add(s, lits, n); }
  virtual bool is_sat(Handle s) { return interface::is_sat(s); }
  virtual bool val_of(Handle s, int i) { return interface::val_of(s, i); }
  virtual void delete_solver(Handle s) { interface::delete_solver(s); }
  // Called once the back end is done with a solver: destroys it at once
  // (the library's adapter parks it instead, see `park`).
  virtual void retire(Handle s) { delete_solver(s); }
};

// The adapter over the SAT library: as `Adapter`, but `reserve` sizes the
// solver and `retire` parks.
Adapter& library();

}  // namespace interface
