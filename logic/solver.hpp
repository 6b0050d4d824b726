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
#include "logic/formula_rewrite.hpp"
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

// The common-factor abstraction over the factor lists of products
// (Formula::get_mulc); every replacement is printed on standard output as
// "(x1,x2) -> x7". Defined in logic/solver_sub.cpp.

// The replacements made so far, the newest first: pair (x, y) became v.
using Substitution = std::vector<std::pair<Formula::FactorPair, Formula::Arith>>;

// One replacement: a new variable v with the VarSpec of x's variable (a
// constant x fails with "value not allowed"), the line "(x,y) -> v" on
// standard output, and the value (((x, y), v) followed by acc, the lists
// with the pair replaced by v). n, the pair's count, is not used.
std::pair<Substitution, std::vector<Formula::Factors>> sub0(EncodingState& s,
                                                            const Formula::FactorPair& pair, int n,
                                                            const Substitution& acc,
                                                            const std::vector<Formula::Factors>& ls);
// While the most frequent pair of the lists occurs at least twice: every
// pair of Formula::foo (the factor pairs by descending count), from the
// last to the first, is replaced (sub0) in turn. The value is the final lists and the substitution.
// Lists without any factor fail with Failure "hd".
std::pair<std::vector<Formula::Factors>, Substitution> sub(EncodingState& s, const Substitution& acc,
                                                           const std::vector<Formula::Factors>& ls);
// The earlier variant of sub: each pass replaces only the most frequent
// pair.
std::pair<std::vector<Formula::Factors>, Substitution> sub_first(
    EncodingState& s, const Substitution& acc, const std::vector<Formula::Factors>& ls);

}  // namespace Solver
