// Simplification passes over a parsed problem (`SmtFormula::simplify`, run
// "-simp" times by the driver before the problem is printed or solved).
//
// One application moves the formula into the assumptions, splits
// conjunctions, pins variables whose assumed bounds allow a single value,
// cancels common summands and factors, learns a few consequences of
// products and sums, removes duplicates, and replaces the assumptions by
// [false] when it recognises a contradiction.
//
// Every rewrite must keep the set of models: the bounds that license a
// rewrite are only those the assumptions state (a variable without a bound
// atom is unbounded on that side, a bound that would overflow is no bound),
// and a strict bound is rounded to the next integer only for "Int" and
// "Nat" variables; for any other sort x > c gives the non-strict bound c
// (and c > x the bound c above), which every model keeps.
//
// Every pass is a pure function of the problem; only the assumption list
// (and, in the first step, the formula) changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/smtFormula.hpp"

namespace SmtFormula {

// One application of the whole pipeline.
SmtProblem simplify(const SmtProblem& p);

// ------------------------------------------------ bounds from assumptions

// The bounds that the top-level assumptions state for one declared
// variable; nothing on a side without a bound atom. Not_found for a name
// that is not declared.
struct AssumedBounds {
  std::optional<std::int64_t> lo;
  std::optional<std::int64_t> hi;
};
AssumedBounds assumed_bounds(const SmtProblem& p, const std::string& x);
// (SmtVar x, SmtConst c) for every declared x whose assumed bounds are
// [c, c], in declaration order; each issues the debug message
// "bounds learned: x = c" once all are computed.
std::vector<std::pair<SmtArith, SmtArith>> assumed_tight_bounds(const SmtProblem& p);
// Interval bounds of a term from the assumed bounds of its variables:
// INT64_MIN (INT64_MAX) where none is known. Constants below 0, `SmtSub`
// and `SmtIte` give none; a sum is bounded when every summand is; a product
// has a lower bound when every factor's is at least 0, and an upper bound
// when every factor's lower bound is at least 0 and its upper bound at
// least 1.
std::int64_t assumed_lower(const SmtProblem& p, const SmtArith& t);
std::int64_t assumed_upper(const SmtProblem& p, const SmtArith& t);

// ----------------------------------------------------------- flattening

// The short names:
//   f2cf  formula to its conjuncts (`cf` is the pass that splits them)
//   f2af  term to its addends, `af` for short
//   f2mf  term to its multiplicative factors, `mf` for short
std::vector<SmtProp> f2cf(const SmtProp& f);    // conjuncts, left to right
std::vector<SmtArith> f2af(const SmtArith& t);  // summands
std::vector<SmtArith> f2mf(const SmtArith& t);  // factors
inline std::vector<SmtArith> af(const SmtArith& t) { return f2af(t); }
inline std::vector<SmtArith> mf(const SmtArith& t) { return f2mf(t); }

// ------------------------------------------------------------- cancelling

// The first occurrence of x removed from both lists when it occurs in both.
std::pair<std::vector<SmtArith>, std::vector<SmtArith>> remove_x(
    const SmtArith& x, std::pair<std::vector<SmtArith>, std::vector<SmtArith>> l);
// The common summands of two lists cancelled as a multiset, each side then
// rebuilt with `add`.
std::pair<SmtArith, SmtArith> remove(const std::vector<SmtArith>& l1, const std::vector<SmtArith>& l2);
// ca: cancel the common addends of two terms (`remove` of their summands).
std::pair<SmtArith, SmtArith> ca(const SmtArith& a, const SmtArith& b);

// ------------------------------------------------------------------ passes

SmtProblem cf(const SmtProblem& p);  // conjunctions flattened into the assumptions
SmtProblem val_var(const SmtProblem& p);
SmtProblem sub_var(const SmtProblem& p);
SmtProblem cancel_add(const SmtProblem& p);
SmtProblem learn_mul(const SmtProblem& p);
SmtProblem unique(const SmtProblem& p);
SmtProblem simp_comp(const SmtProblem& p);
SmtProblem learn_comp(const SmtProblem& p);
SmtProblem cancel_mul(const SmtProblem& p);
SmtProblem unsat(const SmtProblem& p);

// One-atom rules (p supplies the bounds).
SmtProp cancel_add(const SmtProp& a);
std::vector<SmtProp> learn_mul(const SmtProblem& p, const SmtProp& a);
SmtProp simp_comp(const SmtProblem& p, const SmtProp& a);
std::vector<SmtProp> learn_comp(const SmtProblem& p, const SmtProp& a);
SmtProp cancel_mul(const SmtProblem& p, const SmtProp& a);
bool unsat(const SmtProblem& p, const SmtProp& a);

// Passes that the pipeline does not run.
std::vector<SmtProp> learn_nn(const SmtProblem& p, const SmtProp& a);
SmtProblem learn_nn(const SmtProblem& p);  // to a fixpoint
// u2l: a list of conjuncts to one formula, each defining equation x = t
// (with fewer than 10 variable occurrences) dropped and x replaced by t in
// the conjuncts after it.
SmtProp u2l(const std::vector<SmtProp>& l);
SmtProblem unfold_eq(const SmtProblem& p);
std::vector<SmtProp> unfold_eq(const std::vector<SmtProp>& l);

}  // namespace SmtFormula
