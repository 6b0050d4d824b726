/*
 * Exercises the Logic layer. run builds a fresh EncodingState from two optional widths, hands it
 * to a callback and returns the callback's result. Caching, the term helpers and solve all work on
 * that state. Variables draw their numbers from the state's next_id counter, so the tests read the
 * counter to see whether a call created a variable.
 */
#include "logic/logic.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Formula;

TEST(LogicRun, WidthsDefaultToUnlimited) {
  auto widths = [](EncodingState& s) { return std::make_pair(s.dbits, s.obits); };
  // Without widths, both take the same default value. Given widths are stored in the order dbits,
  // obits.
  EXPECT_EQ(Logic::run(std::nullopt, std::nullopt, widths), std::make_pair(1073741823, 1073741823));
  EXPECT_EQ(Logic::run(5, 9, widths), std::make_pair(5, 9));
  // Each run has its own state.
  auto next = [](EncodingState& s) { return Monad::fresh_id(s); };
  EXPECT_EQ(Logic::run(std::nullopt, std::nullopt, next), 0);
  EXPECT_EQ(Logic::run(std::nullopt, std::nullopt, next), 0);
}

TEST(LogicCaches, OneVariablePerKey) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Tovra::Hashtblx::Table<std::string, Prop> bools(512);
    Tovra::Hashtblx::Table<std::string, Arith> ariths(512);
    Prop a = Logic::cache_bool(s, bools, std::string("a"));
    // The first lookup of a key creates one variable and moves next_id from 0 to 1. A repeated key
    // returns the stored Prop and leaves the counter alone. The keys a, b and x together bring it
    // to 3.
    EXPECT_EQ(s.next_id, 1);
    EXPECT_EQ(Logic::cache_bool(s, bools, std::string("a")), a);
    EXPECT_EQ(s.next_id, 1);
    EXPECT_NE(Logic::cache_bool(s, bools, std::string("b")), a);
    Arith x = Logic::cache_arith(s, ariths, Logic::nat(7), std::string("x"));
    EXPECT_EQ(x.var().spec, Logic::nat(7));
    // A stored variable is returned whatever spec is given.
    EXPECT_EQ(Logic::cache_arith(s, ariths, Logic::int_(3), std::string("x")), x);
    EXPECT_EQ(s.next_id, 3);
  });
}

TEST(LogicTerms, ConstantsAndScaling) {
  Arith x = arith(4);
  // scale builds no product for 0 or 1: it returns the zero term or the term itself. Any other
  // factor gives Mul with the constant on the left.
  EXPECT_EQ(Logic::scale(Number::zero, x), Logic::zero_term());
  EXPECT_EQ(Logic::scale(Number::one, x), x);
  EXPECT_EQ(Logic::scale(Number::two, x), Mul(Const(Number::two), x));
  EXPECT_EQ(Logic::minus_one_term(), Const(Number::of_int(-1)));
  EXPECT_EQ(Logic::minf_term(), Const(Number::minus_infinity));
  EXPECT_EQ(Logic::nat(5), (VarSpec{5, false, 1, false, false}));
  EXPECT_EQ(Logic::int_(5), (VarSpec{5, true, 1, false, false}));
}

TEST(LogicSolve, ModelsSatisfyTheirFormula) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Arith x = Logic::fresh_arith(s, Logic::int_(15));
    Prop b = Logic::fresh_atom(s);
    // With spec int_(15), x*x = 9 allows both 3 and -3. b must be true exactly for the positive
    // root, so the checks accept either model but tie b to it.
    Prop p = and_(iff(b, gt(x, Logic::zero_term())), eq(mul(x, x), Const(Number::of_int(9))));
    auto sol = Logic::solve(s, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Logic::eval_p(s, p, *sol));
    Number::t v = Logic::eval_a(s, x, *sol);
    EXPECT_TRUE(Number::eq(v, Number::of_int(3)) || Number::eq(v, Number::of_int(-3)));
    EXPECT_EQ(Logic::eval_p(s, b, *sol), Number::eq(v, Number::of_int(3)));
  });
}

}  // namespace
