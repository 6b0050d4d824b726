// Not called by a korvel run: library code, built and tested with the rest.
// MiniSatP: the pseudo-Boolean back end.
//
// Solves a conjunction of linear comparisons between sums of arithmetic
// variables and an integer constant, optionally minimising a linear
// objective. Every arithmetic variable becomes k 0/1 variables with the
// weights 1, 2, 4, ... (k the bit count of its magnitude bound; its sign,
// denominator and root part are ignored), every comparison one
// pseudo-Boolean constraint; the constraints go to MiniSat+ through the
// adapter `accessMinisatP`, and the true 0/1 variables of the best model are
// decoded into values of the arithmetic variables.
//
// A term list is a list of (coefficient, variable number) pairs; the 0/1
// variables are numbered by the state's `pb_counter`, and `pb_table` keeps
// the terms of each arithmetic variable for the rest of the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"

namespace MiniSatP {

using Formula::Arith;
using Formula::Prop;
using PbTerm = std::pair<int, int>;  // (coefficient, variable number)
using PbTerms = State::PbTerms;

struct PbConstraint {
  // Relation codes -2, -1, 0, 1, 2; the objective is sent with code 3.
  enum class Kind { PbLt, PbLe, PbEq, PbGe, PbGt, PbMinimize } kind;
  PbTerms terms;
  int rhs;  // 0 for the objective
};

// 0 * x0 >= 0 and 0 * x0 >= 1.
extern const PbConstraint true_;
extern const PbConstraint false_;

PbConstraint eq(PbTerms ts, int rhs);
PbConstraint gt(PbTerms ts, int rhs);
PbConstraint ge(PbTerms ts, int rhs);
// mn: the objective to minimise (relation code 3, rhs 0).
PbConstraint mn(PbTerms ts);
// The terms of a constraint.
const PbTerms& termlist(const PbConstraint& c);
// The relation code of a constraint.
int code(const PbConstraint& c);

// Every coefficient negated / multiplied by k.
PbTerms invert(PbTerms ts);
PbTerms scale(int k, PbTerms ts);
// The terms of an arithmetic variable, made on first use:
// [(2^0, c), (2^1, c + 1), ...] from the current counter c.
PbTerms gen(EncodingState& s, const Formula::ArithVar& v);
// The terms of a linear term: variables, the zero constant, +, -, and
// products with a constant left factor.
PbTerms t(EncodingState& s, Arith a);
// The constraints of a conjunction of comparisons with a constant right side.
std::vector<PbConstraint> tf(EncodingState& s, Prop p);
// An integer constant as a machine integer; other numbers fail with
// "int_of_string".
int to_int(const Number::t& n);
// The failure "%a operator not suppored" with the printed formula or term.
[[noreturn]] void fail(Prop p);
[[noreturn]] void fail(Arith a);

// The number of distinct variables in the terms of all constraints.
int variables(const std::vector<PbConstraint>& cs);
// The terms with the coefficients of each variable summed (wrapping like
// the coefficients themselves), in the order of each variable's first
// occurrence, and every term with coefficient 0 dropped: MiniSat+ refuses a
// variable that occurs twice in one constraint.
PbTerms merged(const PbTerms& ts);
// Hands the merged terms (an empty sum is the adapter's to write) to the
// adapter.
void send(const PbTerms& ts, int rhs, int code);
void send_constraint(const PbConstraint& c);

// Reading a model back. `truth` binds the atom n to true for every 0/1
// variable n that is true in the model (an unbound atom counts as false).
// val_of_pb: the sum of the coefficients of the terms whose variable is
// true, as a machine integer (wrapping); val_of_a: that sum as a number.
int val_of_pb(const PbTerms& ts, const Assignment::t& truth);
Number::t val_of_a(const PbTerms& ts, const Assignment::t& truth);
// a extended with the value of the variable v, whose terms are ts.
Assignment::t add_a(const Assignment::t& truth, Assignment::t a, const Formula::ArithVar& v,
                    const PbTerms& ts);
// The values of the arithmetic variables of pb_table, in its order, from the
// names of the true 0/1 variables; the truth values themselves are not kept.
Assignment::t build_ass(EncodingState& s, const std::vector<std::string>& names);

// The model of p (minimising goal when given), or none.
std::optional<Assignment::t> solve(EncodingState& s, Prop p,
                                   const std::optional<Arith>& goal = std::nullopt);

// Evaluation under a solution of this back end.
bool eval_p(Prop p, const Assignment::t& a);
// xt: the value of a linear term (variables, constants, +, -, constant
// multiples) under the model; other terms fail as unsupported.
Number::t xt(Arith a, const Assignment::t& ass);
Number::t eval_a(Arith a, const Assignment::t& ass);

// Evaluation in the encoding monad, under the truth values of the 0/1
// variables (as for val_of_pb): a variable's value is the sum of its terms
// (made on first use, as the translation makes them). val_of2 takes what `t`
// translates (variables, the zero constant, +, -, constant multiples);
// val_of what `tf` translates, a conjunction being the logical and of both
// values. Anything else fails with "operator %a not suppored". Nothing in
// the back end calls them.
Number::t val_of2(EncodingState& s, Arith a, const Assignment::t& truth);
bool val_of(EncodingState& s, Prop p, const Assignment::t& truth);

}  // namespace MiniSatP
