// The shared evaluator behind the three back ends: exact comparisons, the
// rules in which the back ends differ, memo tables and deep trees.
#include "logic/evaluate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "logic/externalSolver.hpp"
#include "logic/logic.hpp"
#include "logic/miniSatP.hpp"
#include "platform/failure.hpp"
#include "tests/failure_text.hpp"

namespace {

using namespace Formula;

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

Arith num(std::int64_t n) { return Const(Number::of_64_int(n)); }
const VarSpec nat15{15, false, 1, false, false};

Assignment::t model(Arith x, const Number::t& v) { return Assignment::add_a(x, v, Assignment::empty); }

// Models that satisfy a formula only on the true values of its sums and
// products, and models that wrapping arithmetic would wrongly accept. The
// external and pseudo-Boolean back ends evaluate models they are given
// (the latter only linear formulas).
TEST(EvaluateExactly, ComparisonsOnTrueValues) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(nat15, 1);
  struct Case {
    const char* what;
    Prop formula;
    Number::t x;
    bool holds;
    bool linear;
  } cases[] = {
      {"x > 0 - max with x = 14", Gt(x, Sub(zero_term(), num(max64))), Number::of_int(14), true, false},
      {"x + max > 0 with x = 14", Gt(Add(x, num(max64)), zero_term()), Number::of_int(14), true, true},
      {"2^62 * x > 0 with x = 2", Gt(Mul(num(std::int64_t{1} << 62), x), zero_term()), Number::of_int(2),
       true, true},
      {"x * x = 0 with x = 2^32", Eq(Mul(x, x), zero_term()), Number::of_64_int(std::int64_t{1} << 32),
       false, false},
      {"x * x > max with x = 2^32", Gt(Mul(x, x), num(max64)), Number::of_64_int(std::int64_t{1} << 32),
       true, false},
      {"x0 < x0 * x0 with x0 = 8388608 sqrt(2)", Gt(Mul(x, x), Mul(num(127), x)),
       Number::of_64_real({0, 1}, {8388608, 1}), true, false},
      {"x + max + max = 2 max + x",
       Eq(Add(Add(x, num(max64)), num(max64)), Add(Mul(num(2), num(max64)), x)), Number::of_int(3), true,
       false},
  };
  for (const Case& c : cases) {
    Assignment::t a = model(x, c.x);
    EXPECT_EQ(Korvel::eval_p(s, c.formula, a), c.holds) << c.what;
    if (c.linear) {
      EXPECT_EQ(MiniSatP::eval_p(c.formula, a), c.holds) << c.what;
    }
  }
}

// The SAT back end's check accepts the models of a formula whose
// comparison leaves 64 bits (it was an assertion failure).
TEST(EvaluateExactly, SatModelOfAWideComparisonPassesTheCheck) {
  Logic::run(std::nullopt, 5, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, nat15);
    Prop p = And(Gt(x, num(5)), Gt(x, Sub(zero_term(), num(max64))));
    auto sol = Solver::solve(s, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Number::gt(Solver::eval_a(s, x, *sol), Number::of_int(5)));
  });
}

// A term that doubles 200 times is a tree of 2^200 leaves but a DAG of 200
// nodes: each back end evaluates every shared node once, and compares the
// value 2^200 exactly.
TEST(EvaluateShared, SharedSubtermsOnceAndExactly) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(nat15, 1);
  Arith t = x;
  for (int i = 0; i < 200; ++i) t = Add(t, t);
  Assignment::t a = model(x, Number::one);
  EXPECT_TRUE(Korvel::eval_p(s, Gt(t, num(max64)), a));
  EXPECT_FALSE(Korvel::eval_p(s, Eq(t, zero_term()), a));
  EXPECT_TRUE(MiniSatP::eval_p(Gt(t, num(max64)), a));
}

TEST(EvaluateDeep, LongSumsNeedNoDeepStack) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(nat15, 1);
  Arith sum = x;
  for (int i = 1; i < 200000; ++i) sum = Add(x, sum);
  Assignment::t a = model(x, Number::of_int(3));
  EXPECT_TRUE(Korvel::eval_p(s, Eq(sum, num(600000)), a));
  EXPECT_TRUE(MiniSatP::eval_p(Eq(sum, num(600000)), a));
  EXPECT_EQ(Korvel::eval_a(s, sum, a), Number::of_int(600000));
  Prop conj = Top;
  for (int i = 0; i < 200000; ++i) conj = And(Gt(x, num(i % 3)), conj);
  EXPECT_TRUE(Korvel::eval_p(s, conj, a));
  EXPECT_TRUE(MiniSatP::eval_p(conj, a));
}

// Where the back ends differ.
TEST(EvaluateRules, PseudoBooleanEvaluatesOnlyWhatItTranslates) {
  Arith x = arith(nat15, 1), y = arith(nat15, 2);
  Assignment::t a = model(x, Number::of_int(4));
  // A false left operand decides a conjunction: the right one is not looked at.
  EXPECT_FALSE(MiniSatP::eval_p(And(Gt(x, num(5)), Or(Top, Top)), a));
  EXPECT_EQ(failure_text([&] { MiniSatP::eval_p(And(Gt(x, num(3)), Or(Top, Top)), a); }),
            "(or true true) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::eval_p(Gt(x, x), a); }), "(> x1 x1) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::eval_p(Gt(Add(x, Mul(x, x)), num(0)), a); }),
            "(* x1 x1) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::xt(Ite(Top, x, x), a); }),
            "(ite true x1 x1) operator not suppored");
  // Every variable must have a value.
  EXPECT_THROW(MiniSatP::eval_p(Gt(y, num(0)), a), platform::Not_found);
  EXPECT_EQ(MiniSatP::xt(Sub(Mul(num(3), x), num(2)), a), Number::of_int(10));
}

TEST(EvaluateRules, ExternalBackEndReadsUnboundVariablesAsZero) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(nat15, 1), unbound = arith(nat15, 9);
  Assignment::t a = model(x, Number::of_int(4));
  EXPECT_TRUE(Korvel::eval_p(s, Eq(unbound, zero_term()), a));
  EXPECT_TRUE(Korvel::eval_p(s, Or(Atom(3), Gt(x, unbound)), a));
  EXPECT_THROW(Korvel::eval_p(s, And(Top, Obits(3, Top)), a), platform::Match_failure);
}

TEST(EvaluateRules, SatBackEndMemoisesInTheState) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, nat15);
    Prop inner = Gt(x, num(2));
    Prop p = And(Obits(4, inner), Atom(100));
    auto sol = Solver::solve(s, Eq(x, num(3)));
    ASSERT_TRUE(sol.has_value());
    EXPECT_FALSE(Solver::eval_p(s, p, *sol));
    // The width annotation's operand is evaluated outside the memo.
    EXPECT_NE(s.eval_p_cache().find(p), nullptr);
    EXPECT_EQ(s.eval_p_cache().find(inner), nullptr);
    EXPECT_NE(s.eval_a_cache().find(x), nullptr);
    EXPECT_EQ(*s.eval_a_cache().find(x), Number::of_int(3));
  });
}

}  // namespace
