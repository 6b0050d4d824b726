// The readers' term builders.
#include "src/ops.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"

using namespace SmtFormula;

namespace {

// Each builder must yield exactly the one node its SmtFormula constructor gives, with no
// simplification: adding constant 0 stays an SmtAdd and iff of p with itself stays an SmtIff.
TEST(Ops, BuildersMakeOneNode) {
  SmtArith x = SmtVar("x"), y = SmtVar("y");
  SmtProp p = SmtBoolVar("p"), q = SmtBoolVar("q");
  EXPECT_EQ(Ops::plus(x, SmtConst(0)), SmtAdd({x, SmtConst(0)}));
  EXPECT_EQ(Ops::minus(x, y), SmtSub({x, y}));
  EXPECT_EQ(Ops::times(x, y), SmtMul({x, y}));
  EXPECT_EQ(Ops::and_(p, q), SmtAnd({p, q}));
  EXPECT_EQ(Ops::or_(p, q), SmtOr({p, q}));
  EXPECT_EQ(Ops::implies(p, q), SmtImplies(p, q));
  EXPECT_EQ(Ops::iff(p, p), SmtIff({p, p}));
  EXPECT_EQ(Ops::const_(7), SmtConst(7));
  EXPECT_EQ(Ops::neg(p), SmtNot(p));
  EXPECT_EQ(Ops::ite(p, x, y), SmtIte(p, x, y));
  EXPECT_EQ(Ops::smt_true(), SmtTrue());
  EXPECT_EQ(Ops::smt_false(), SmtFalse());
}

TEST(Ops, BigFoldsFromTheLeft) {
  SmtArith a = SmtVar("a"), b = SmtVar("b"), c = SmtVar("c");
  SmtProp p = SmtBoolVar("p"), q = SmtBoolVar("q"), r = SmtBoolVar("r");
  // An empty list gives the operator's unit: 0 for sums, 1 for products, true for and and iff,
  // false for or.
  EXPECT_EQ(Ops::big_add({}), SmtConst(0));
  EXPECT_EQ(Ops::big_mul({}), SmtConst(1));
  EXPECT_EQ(Ops::big_and({}), SmtTrue());
  EXPECT_EQ(Ops::big_or({}), SmtFalse());
  EXPECT_EQ(Ops::big_iff({}), SmtTrue());
  EXPECT_EQ(Ops::big_add({a}), a);
  // Longer lists nest to the left, so a, b, c becomes (a + b) + c.
  EXPECT_EQ(Ops::big_add({a, b, c}), SmtAdd({SmtAdd({a, b}), c}));
  EXPECT_EQ(Ops::big_mul({a, b, c}), SmtMul({SmtMul({a, b}), c}));
  EXPECT_EQ(Ops::big_and({p, q, r}), SmtAnd({SmtAnd({p, q}), r}));
  EXPECT_EQ(Ops::big_or({p, q, r}), SmtOr({SmtOr({p, q}), r}));
  EXPECT_EQ(Ops::big_iff({p, q, r}), SmtIff({SmtIff({p, q}), r}));
}

TEST(Ops, BigSub) {
  SmtArith a = SmtVar("a"), b = SmtVar("b");
  EXPECT_EQ(Ops::big_sub({}), SmtConst(0));
  // One operand is a negation, written as 0 minus a; two operands make a plain difference.
  EXPECT_EQ(Ops::big_sub({a}), SmtSub({SmtConst(0), a}));
  EXPECT_EQ(Ops::big_sub({a, b}), SmtSub({a, b}));
  try {
    Ops::big_sub({a, b, a});
    ADD_FAILURE();
  } catch (const platform::Match_failure& m) {
    // The failure names src/ops as its file, which is how the SMT-LIB 2 reader's tests recognize a
    // subtraction of three terms.
    EXPECT_EQ(m.file(), "src/ops");
  }
  EXPECT_THROW(Ops::big_sub({a, b, a, b}), platform::Match_failure);
}

}  // namespace
