// The SAT adapter over CaDiCaL.
//
// CaDiCaL creates variables implicitly when a clause mentions them, so `add`
// passes the literal integers on unchanged; a variable is known to the solver
// once a clause has mentioned it or a larger one.
#include "logic/interface.hpp"

#include <cadical.hpp>

#include "platform/failure.hpp"

namespace interface {

namespace {
CaDiCaL::Solver* solver_of(Handle s) { return static_cast<CaDiCaL::Solver*>(s); }
}  // namespace

Handle get_solver() {
  auto* s = new CaDiCaL::Solver();
  s->set("quiet", 1);
  s->set("phase", 0);
  return s;
}

void add(Handle s, const int* lits, int n) {
  CaDiCaL::Solver* solver = solver_of(s);
  for (int i = 0; i < n; ++i) solver->add(lits[i]);
  solver->add(0);
}

bool is_satisfiable_aux(Handle s) {
  int result = solver_of(s)->solve();
  if (result == 10) return true;
  if (result == 20) return false;
  throw platform::Assert_failure("logic/interface", __LINE__);
}

bool is_sat(Handle s) {
  // CaDiCaL neither blocks signals nor installs handlers of its own, so a
  // handler installed by the caller runs while the search is in progress.
  return is_satisfiable_aux(s);
}

bool val_of(Handle s, int i) {
  CaDiCaL::Solver* solver = solver_of(s);
  KORVEL_ASSERT(i >= 0 && i < solver->vars(), "logic/interface");
  return solver->val(i + 1) > 0;
}

void delete_solver(Handle s) { delete solver_of(s); }

namespace {
// The parked solver; reachable until the process ends, so not a leak.
Handle parked = nullptr;

class Library : public Adapter {
 public:
  void retire(Handle s) override { park(s); }
};
}  // namespace

void park(Handle s) {
  release_parked();
  parked = s;
}

void release_parked() {
  Handle s = parked;
  parked = nullptr;
  delete_solver(s);
}

Adapter& library() {
  static Library adapter;
  return adapter;
}

}  // namespace interface
