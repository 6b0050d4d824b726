// Evaluation of formulas and terms under a model of the SAT back end.
//
// The shared evaluator (logic/evaluate.hpp) with the SAT back end's rules:
// every node is evaluated, both operands of every connective; values are
// memoised in the state's evaluation tables, keyed by the node alone
// (within one run the model does not change). An arithmetic variable's value
// is decoded from its bit vector, which is made on first use if the variable
// was not part of the solved formula (its atoms are then unbound and read
// false).
#include "logic/evaluate.hpp"
#include "logic/miniSat.hpp"

namespace MiniSat {

namespace {

Evaluate::Rules rules(EncodingState& s, const Assignment::t& a) {
  Evaluate::Rules r;
  r.var = [&s, &a](Arith x) {
    State::MinfVecRef vec = ta(s, x);
    return BinNumber::eval(*vec, a);
  };
  r.prop_memo = &s.eval_p_cache();
  r.value_memo = &s.eval_a_cache();
  return r;
}

}  // namespace

bool eval_p(EncodingState& s, Prop p, const Assignment::t& a) {
  return Evaluate::holds(rules(s, a), a, p);
}

Number::t eval_a(EncodingState& s, Arith x, const Assignment::t& a) {
  return Evaluate::value(rules(s, a), a, x);
}

}  // namespace MiniSat
