// The SAT adapter over CaDiCaL.
//
// CaDiCaL creates variables implicitly when a clause mentions them, so `add`
// passes the literal integers on unchanged; a variable is known to the solver
// once a clause has mentioned it or a larger one.
#include "logic/interface.hpp"

#include <cadical.hpp>

#include "logic/cadicalOptions.hpp"
#include "platform/failure.hpp"

namespace interface {

namespace {
CaDiCaL::Solver* solver_of(Handle s) { return static_cast<CaDiCaL::Solver*>(s); }
}  // namespace

Handle get_solver() {
  auto* s = new CaDiCaL::Solver();
  // CaDiCaL's "sat" configuration: search in stable mode only (rare restarts,
  // target phases) and less effort on elimination and subsumption. Chosen by
  // bench/cadical-study (11 option sets, 88 subset files and 6 generated
  // family members, 10 s, 2 jobs, one run): it solved 41 files sat (22 of
  // them QF_NIA) against 40 (21) for CaDiCaL's default, in 269.5 s in total
  // against 268.3 s, with 58.2 s against 65.8 s on the files that end
  // "unknown". Every set with stable mode only was among the best (41 sat);
  // fewer elimination or subsumption alone, no inprocessing or focused mode
  // only solved 37-38.
  s->configure("sat");
  s->set("quiet", 1);
  // First decisions false: the search starts from small values, which provers
  // prefer. The study measured no gain without it (first decisions true: 39
  // files sat).
  s->set("phase", 0);
  // The seed stays CaDiCaL's fixed default and no limit depends on time, so
  // the same clauses give the same model on every run.
  apply_measuring_options(*s);
  return s;
}

void reserve(Handle s, int vars) {
  if (vars > 0) solver_of(s)->reserve(vars);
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
  void reserve(Handle s, int vars) override { interface::reserve(s, vars); }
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
