// The back-end dispatcher: every returned model is checked against the
// formula it is a model of before anyone sees it.
#include "logic/solver.hpp"

#include "logic/externalSolver.hpp"
#include "logic/miniSat.hpp"
#include "logic/miniSatP.hpp"
#include "platform/failure.hpp"

namespace Solver {

namespace {

std::optional<Solution> checked(EncodingState& s, const Backend& b, std::optional<Assignment::t> a,
                                Prop p) {
  // No assignment stays nullopt and is passed on without any evaluation.
  if (!a) return std::nullopt;
  Solution sol{b, std::move(*a)};
  // The model is evaluated by the back end that produced it, through eval_p's dispatch on
  // sol.first.kind.
  bool holds = eval_p(s, p, sol);
  // A model that falsifies p throws instead of being returned.
  if (!holds) throw platform::Assert_failure("build/solver", 114, 53);
  return sol;
}

}  // namespace

std::optional<Solution> solve(EncodingState& s, const std::optional<Backend>& backend,
                              const std::optional<Arith>& goal, Prop p) {
  // With no back end given, SAT is used.
  Backend b = backend.value_or(SatBackend());
  std::optional<Assignment::t> a;
  switch (b.kind) {
    case Backend::Kind::SatBackend: a = MiniSat::solve(s, p); break;
    // goal reaches only the pseudo-Boolean back end.
    case Backend::Kind::PbBackend: a = MiniSatP::solve(s, p, goal); break;
    // The external back end receives b.args as its extra solver arguments.
    case Backend::Kind::ExternalBackend: a = Korvel::solve(s, b.args, p); break;
  }
  return checked(s, b, std::move(a), p);
}

std::optional<Solution> solve_with(EncodingState& s, interface::Adapter& sat, Prop p) {
  std::optional<Assignment::t> a = MiniSat::solve(s, p, sat);
  // The solution is tagged SatBackend, so later eval_a and eval_p calls on it go to MiniSat.
  return checked(s, SatBackend(), std::move(a), p);
}

Number::t eval_a(EncodingState& s, Arith x, const Solution& sol) {
  switch (sol.first.kind) {
    case Backend::Kind::SatBackend: return MiniSat::eval_a(s, x, sol.second);
    case Backend::Kind::PbBackend: return MiniSatP::eval_a(x, sol.second);
    case Backend::Kind::ExternalBackend: return Korvel::eval_a(s, x, sol.second);
  }
  // Reached only for a kind outside the three enumerators.
  return Number::zero;
}

bool eval_p(EncodingState& s, Prop p, const Solution& sol) {
  switch (sol.first.kind) {
    case Backend::Kind::SatBackend: return MiniSat::eval_p(s, p, sol.second);
    case Backend::Kind::PbBackend: return MiniSatP::eval_p(p, sol.second);
    case Backend::Kind::ExternalBackend: return Korvel::eval_p(s, p, sol.second);
  }
  return false;
}

void fprintf_assignment(platform::Formatter& fmt, const Solution& sol) {
  // Only the assignment is printed; the back end in sol.first is not.
  Assignment::fprintf(fmt, sol.second);
}

}  // namespace Solver
