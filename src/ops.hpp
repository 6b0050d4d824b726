// Plain term builders for the readers' grammar actions: each builds exactly
// one node, without simplification.
//
// Operator names: <+> plus, <-> minus, <*> times, <&> and_, <|> or_,
// <->> implies, <<->> iff.
#pragma once

#include <cstdint>
#include <vector>

#include "src/smtFormula.hpp"

namespace Ops {

using SmtFormula::SmtArith;
using SmtFormula::SmtProp;

SmtArith plus(SmtArith a, SmtArith b);   // SmtAdd [a; b]
SmtArith minus(SmtArith a, SmtArith b);  // SmtSub [a; b]
SmtArith times(SmtArith a, SmtArith b);  // SmtMul [a; b]
SmtProp and_(SmtProp f, SmtProp g);      // SmtAnd [f; g]
SmtProp or_(SmtProp f, SmtProp g);       // SmtOr [f; g]
SmtProp implies(SmtProp f, SmtProp g);   // SmtImplies (f, g)
SmtProp iff(SmtProp f, SmtProp g);       // SmtIff [f; g]
SmtArith const_(std::int64_t n);
SmtProp neg(SmtProp f);
SmtArith ite(SmtProp c, SmtArith a, SmtArith b);
SmtProp smt_true();
SmtProp smt_false();

// neutral for an empty list, else the list folded from the left starting
// from its first element: [a; b; c] gives op (op a b) c.
template <class T, class Op>
T big(Op op, T neutral, const std::vector<T>& l) {
  if (l.empty()) return neutral;
  T acc = l[0];
  for (std::size_t i = 1; i < l.size(); ++i) acc = op(acc, l[i]);
  return acc;
}

SmtArith big_add(const std::vector<SmtArith>& l);
SmtArith big_mul(const std::vector<SmtArith>& l);
SmtProp big_and(const std::vector<SmtProp>& l);
SmtProp big_or(const std::vector<SmtProp>& l);
SmtProp big_iff(const std::vector<SmtProp>& l);
// [] gives 0, [x] gives 0 - x, [x; y] gives x - y; longer lists are a match
// failure.
SmtArith big_sub(const std::vector<SmtArith>& l);

}  // namespace Ops
