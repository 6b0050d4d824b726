// Solver: the common-factor abstraction over the products of a formula.
//
// The factor lists of the products (Formula::get_mulc) are searched for
// factor pairs that occur in several products; each such pair is replaced
// by a new variable with the VarSpec of the pair's first factor, and every
// replacement is printed on standard output as "(x1,x2) -> x7".
#pragma once

#include <utility>
#include <vector>

#include "logic/formula.hpp"
#include "logic/formula_rewrite.hpp"
#include "logic/state.hpp"

namespace Solver {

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
// pair of Formula::foo, from the last to the first, is replaced (sub0) in
// turn. The value is the final lists and the substitution. Lists without
// any factor fail with Failure "hd".
std::pair<std::vector<Formula::Factors>, Substitution> sub(EncodingState& s,
                                                           const Substitution& acc,
                                                           const std::vector<Formula::Factors>& ls);

// The earlier variant of sub: each pass replaces only the most frequent
// pair.
std::pair<std::vector<Formula::Factors>, Substitution> sub_first(
    EncodingState& s, const Substitution& acc, const std::vector<Formula::Factors>& ls);

}  // namespace Solver
