// Plain term builders of the readers.
#include "src/ops.hpp"

#include "platform/failure.hpp"

namespace Ops {

using namespace SmtFormula;

// Builds exactly one SmtFormula node per call, without simplification. The big_ builders fold a
// list from the left into nested binary nodes through `big`, giving the neutral constant for an
// empty list; `big_sub` takes at most two operands.
SmtArith plus(SmtArith a, SmtArith b) { return SmtAdd({a, b}); }
SmtArith minus(SmtArith a, SmtArith b) { return SmtSub({a, b}); }
SmtArith times(SmtArith a, SmtArith b) { return SmtMul({a, b}); }
SmtProp and_(SmtProp f, SmtProp g) { return SmtAnd({f, g}); }
SmtProp or_(SmtProp f, SmtProp g) { return SmtOr({f, g}); }
SmtProp implies(SmtProp f, SmtProp g) { return SmtImplies(f, g); }
SmtProp iff(SmtProp f, SmtProp g) { return SmtIff({f, g}); }
SmtArith const_(std::int64_t n) { return SmtConst(n); }
SmtProp neg(SmtProp f) { return SmtNot(f); }
SmtArith ite(SmtProp c, SmtArith a, SmtArith b) { return SmtIte(c, a, b); }
SmtProp smt_true() { return SmtTrue(); }
SmtProp smt_false() { return SmtFalse(); }

// Example: [a; b; c] gives plus(plus(a, b), c), two nested SmtAdd nodes; a single element comes
// back unchanged, with no zero added.
SmtArith big_add(const std::vector<SmtArith>& l) { return big(&plus, SmtConst(0), l); }
SmtArith big_mul(const std::vector<SmtArith>& l) { return big(&times, SmtConst(1), l); }
SmtProp big_and(const std::vector<SmtProp>& l) { return big(&and_, SmtTrue(), l); }
SmtProp big_or(const std::vector<SmtProp>& l) { return big(&or_, SmtFalse(), l); }
// An empty list gives true, and [a; b; c] builds iff(iff(a, b), c).
SmtProp big_iff(const std::vector<SmtProp>& l) { return big(&iff, SmtTrue(), l); }

SmtArith big_sub(const std::vector<SmtArith>& l) {
  switch (l.size()) {
    case 0: return SmtConst(0);
    // Unary minus is built as a subtraction from zero.
    case 1: return SmtSub({SmtConst(0), l[0]});
    case 2: return SmtSub({l[0], l[1]});
    // Three or more operands raise the match failure instead of being folded.
    default: throw platform::Match_failure("src/ops", 44);
  }
}

}  // namespace Ops
