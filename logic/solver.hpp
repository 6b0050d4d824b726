// Solver: the back-end dispatcher.
//
// Hands a formula to one of the three back ends (SAT, pseudo-Boolean,
// external solver process), checks that a model it returns satisfies the
// formula, and evaluates formulas and terms under a solution with the back
// end that produced it. A model that fails the check is an assertion
// failure, never an answer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/interface.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"

namespace platform {
class Formatter;
}

namespace Solver {

using Formula::Arith;
using Formula::Prop;

struct Backend {
  enum class Kind { SatBackend, PbBackend, ExternalBackend } kind = Kind::SatBackend;
  // ExternalBackend: further command-line arguments of the external solver.
  std::vector<std::string> args;
  friend bool operator==(const Backend&, const Backend&) = default;
};

inline Backend SatBackend() { return {Backend::Kind::SatBackend, {}}; }
inline Backend PbBackend() { return {Backend::Kind::PbBackend, {}}; }
inline Backend ExternalBackend(std::vector<std::string> args) {
  return {Backend::Kind::ExternalBackend, std::move(args)};
}

// The back end that found the model, and the model.
using Solution = std::pair<Backend, Assignment::t>;

// Solves p with the back end (SAT by default; goal is the objective of the
// pseudo-Boolean back end, ignored by the others) and checks the model.
std::optional<Solution> solve(EncodingState& s, const std::optional<Backend>& backend,
                              const std::optional<Arith>& goal, Prop p);
inline std::optional<Solution> solve(EncodingState& s, Prop p) {
  return solve(s, std::nullopt, std::nullopt, p);
}
// The same with the SAT back end behind the given adapter.
std::optional<Solution> solve_with(EncodingState& s, interface::Adapter& sat, Prop p);

// The value of a term / formula under a solution, by its back end.
Number::t eval_a(EncodingState& s, Arith x, const Solution& sol);
bool eval_p(EncodingState& s, Prop p, const Solution& sol);
// The solution's assignment.
void fprintf_assignment(platform::Formatter& fmt, const Solution& sol);

}  // namespace Solver
