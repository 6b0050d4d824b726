/*
 * Tests the pseudo-Boolean backend. tf turns a formula into PbConstraint rows, and t turns a
 * linear term into weighted 0/1 variables. The state's pb table gives each bounded variable its
 * binary digits the first time it is met and keeps them for later calls. build_ass, the val_of
 * family and eval_p read models back from the names or truth values of those 0/1 variables. merged
 * combines repeated variables, and the fixture tests run the MiniSat+ program, skipping when it is
 * absent.
 */
#include "logic/miniSatP.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "logic/accessMinisatP.hpp"
#include "logic/logic.hpp"
#include "platform/failure.hpp"
#include "tests/failure_text.hpp"

namespace {

using namespace Formula;
using MiniSatP::PbConstraint;
using MiniSatP::PbTerms;

Arith num(int n) { return Const(Number::of_int(n)); }
// These are natural specs of the shape Logic::nat builds, with bounds 3 and 7, which need 2 and 3
// binary digits.
const VarSpec bound3{3, false, 1, false, false};
const VarSpec bound7{7, false, 1, false, false};

// x (bound 3) gets 0/1 variables 0 and 1 with weights 1 and 2, and y gets 2 and 3. So x + y >= 3
// becomes 1·v0 + 2·v1 + 1·v2 + 2·v3 >= 3, and the counter stands at 4.
TEST(MiniSatPTranslate, LinearTermsAndConstraints) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound3, 10), y = arith(bound3, 11);
  auto cs = MiniSatP::tf(s, Ge(Add(x, y), num(3)));
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].kind, PbConstraint::Kind::PbGe);
  EXPECT_EQ(cs[0].terms, (PbTerms{{1, 0}, {2, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(cs[0].rhs, 3);
  EXPECT_EQ(MiniSatP::code(cs[0]), 1);
  EXPECT_EQ(s.pb_counter(), 4);
  // The variables keep their 0/1 variables for the run.
  EXPECT_EQ(MiniSatP::t(s, Sub(y, Mul(num(3), x))), (PbTerms{{1, 2}, {2, 3}, {-3, 0}, {-6, 1}}));
  // Subtraction negates the weights on its right side, and nothing is merged here, so x - (y - x)
  // lists x's terms twice.
  EXPECT_EQ(MiniSatP::t(s, Add(zero_term(), Sub(x, Sub(y, x)))),
            (PbTerms{{1, 0}, {2, 1}, {-1, 2}, {-2, 3}, {1, 0}, {2, 1}}));
  // The conjunction flattens into one row per conjunct. Top and Bot become constant rows over 0·v0
  // with right sides 0 and 1, and the equation keeps its constant -2 as the right side.
  auto consts = MiniSatP::tf(s, And(Top, And(Bot, Eq(x, num(-2)))));
  ASSERT_EQ(consts.size(), 3u);
  EXPECT_EQ(consts[0].terms, (PbTerms{{0, 0}}));
  EXPECT_EQ(consts[0].rhs, 0);
  EXPECT_EQ(consts[1].rhs, 1);
  EXPECT_EQ(consts[2].kind, PbConstraint::Kind::PbEq);
  EXPECT_EQ(consts[2].rhs, -2);
  // Here variables counts 4, for v0 through v3.
  EXPECT_EQ(MiniSatP::variables(cs), 4);
}

// Or, >, a product of two variables and a bare constant term each fail with the rendered subterm.
// A constant that is not an integer, such as a half or minus infinity, fails with int_of_string
// instead.
TEST(MiniSatPTranslate, UnsupportedFormulasAndNumbers) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound3, 1), y = arith(bound3, 2);
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Or(Atom(1), Atom(2))); }),
            "(or p1 p2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Gt(x, y)); }), "(> x1 x2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::t(s, Mul(x, y)); }), "(* x1 x2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::t(s, num(4)); }), "4 operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Eq(x, Const(Number::of_rat(1, 2)))); }), "int_of_string");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Eq(x, minf_term())); }), "int_of_string");
}

// With x (bound 7) on 0, 1, 2 and y on 3, 4, the true names 4, 2 and 0 give x = 1 + 4 = 5 and y =
// 2. Names arrive as strings, as the solver reports them, and no Boolean atoms are bound. With no
// names, every variable reads 0, even one the translation never met.
TEST(MiniSatPModel, BuildAssignmentFromTrueNames) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound7, 1), y = arith(bound3, 2);
  MiniSatP::tf(s, Ge(Add(x, y), num(0)));  // x: 0, 1, 2; y: 3, 4
  Assignment::t a = MiniSatP::build_ass(s, {"4", "2", "0"});
  EXPECT_TRUE(Number::eq(MiniSatP::eval_a(x, a), Number::of_int(5)));
  EXPECT_TRUE(Number::eq(MiniSatP::eval_a(y, a), Number::of_int(2)));
  EXPECT_EQ(a.bool_count(), 0u);
  Assignment::t none = MiniSatP::build_ass(s, {});
  EXPECT_TRUE(Number::eq(MiniSatP::eval_a(x, none), Number::zero));
  EXPECT_TRUE(Number::eq(MiniSatP::eval_a(arith(bound3, 99), none), Number::zero));
  // eval_p accepts > even though tf does not: 5 - 2·2 = 1, and 5 > 4.
  EXPECT_TRUE(MiniSatP::eval_p(And(Eq(Sub(x, Mul(num(2), y)), num(1)), Gt(x, num(4))), a));
  EXPECT_FALSE(MiniSatP::eval_p(And(Bot, Or(Top, Top)), a));
}

// The truth values of the 0/1 variables: the atom n true for each n given.
Assignment::t true_vars(const std::vector<int>& ns) {
  Assignment::t truth;
  for (int n : ns) truth = Assignment::add_p(Atom(n), true, std::move(truth));
  return truth;
}

// With 0, 2 and 5 true, a term list is worth the sum of the coefficients on true variables. That
// gives 1 + 4 = 5, and -3 + 1 + 7 = 5 with variable 5 repeated. The expected value of 2147483647 +
// 1 is the wrapped -2147483648.
TEST(MiniSatPModel, ValuesOfTermListsAndVariables) {
  const Assignment::t truth = true_vars({0, 2, 5});
  struct Case {
    const char* name;
    PbTerms ts;
    int value;
  } cases[] = {
      {"no terms", {}, 0},
      {"weights of the true variables", {{1, 0}, {2, 1}, {4, 2}}, 5},
      {"negative and repeated terms", {{-3, 5}, {1, 0}, {7, 5}}, 5},
      {"no true variable", {{1, 1}, {2, 3}}, 0},
      {"the sum wraps", {{2147483647, 0}, {1, 2}}, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MiniSatP::val_of_pb(c.ts, truth), c.value) << c.name;
    EXPECT_TRUE(Number::eq(MiniSatP::val_of_a(c.ts, truth), Number::of_int(c.value))) << c.name;
  }
  // add_a binds the variable only; the truth values stay out.
  Assignment::t a = MiniSatP::add_a(truth, Assignment::empty, a_build(4, bound7), {{1, 0}, {2, 5}});
  // 1·v0 + 2·v5, with both true, gives 3.
  EXPECT_TRUE(Number::eq(Assignment::find_a(arith(bound7, 4), a), Number::of_int(3)));
  EXPECT_EQ(a.bool_count(), 0u);
}

// val_of2 and val_of evaluate terms and formulas straight from the 0/1 truth values, looking each
// variable's digits up in the state. With 0, 2 and 4 true, x = 5 and y = 2, so x - 2y = 1 and 0 +
// -1·(y - x) = 3.
TEST(MiniSatPModel, MonadicEvaluationUnderTrueVariables) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound7, 1), y = arith(bound3, 2);
  MiniSatP::tf(s, Ge(Add(x, y), num(0)));            // x: 0, 1, 2; y: 3, 4
  const Assignment::t truth = true_vars({0, 2, 4});  // x = 5, y = 2
  struct Case {
    Arith a;
    int value;
  } terms[] = {{x, 5},
               {Sub(x, Mul(num(2), y)), 1},
               {Add(zero_term(), Mul(num(-1), Sub(y, x))), 3},
               {zero_term(), 0}};
  for (const Case& c : terms)
    EXPECT_TRUE(Number::eq(MiniSatP::val_of2(s, c.a, truth), Number::of_int(c.value)))
        << to_string_a(c.a);
  // x - y = 3 > 2 holds, y >= 3 fails since y = 2, and Bot is false.
  EXPECT_TRUE(MiniSatP::val_of(s, And(Top, And(Eq(x, num(5)), Gt(Sub(x, y), num(2)))), truth));
  EXPECT_FALSE(MiniSatP::val_of(s, And(Ge(y, num(3)), Top), truth));
  EXPECT_FALSE(MiniSatP::val_of(s, Bot, truth));
  // A variable the translation has not met gets its 0/1 variables now.
  Arith z = arith(bound3, 3);
  EXPECT_TRUE(Number::eq(MiniSatP::val_of2(s, z, true_vars({5})), Number::one));
  // z's two digits were numbered 5 and 6, so the counter rose from 5 to 7.
  EXPECT_EQ(s.pb_counter(), 7);
  // Both operands of a conjunction are evaluated: an unsupported right one
  // fails even after a false left one.
  const std::pair<std::function<void()>, std::string> failures[] = {
      {[&] { MiniSatP::val_of(s, And(Bot, Or(Top, Top)), truth); },
       "operator (or true true) not suppored"},
      {[&] { MiniSatP::val_of(s, Gt(x, y), truth); }, "operator (> x1 x2) not suppored"},
      {[&] { MiniSatP::val_of(s, Atom(1), truth); }, "operator p1 not suppored"},
      {[&] { MiniSatP::val_of2(s, num(4), truth); }, "operator 4 not suppored"},
      {[&] { MiniSatP::val_of2(s, Add(x, num(4)), truth); }, "operator 4 not suppored"},
      {[&] { MiniSatP::val_of(s, Eq(num(1), num(1)), truth); }, "operator 1 not suppored"},
      {[&] { MiniSatP::val_of2(s, Mul(x, num(2)), truth); }, "operator (* x1 2) not suppored"},
      {[&] { MiniSatP::val_of2(s, Max(x, y), truth); }, "operator (ite (> x1 x2) x1 x2) not suppored"},
  };
  // Bare constants fail in the positions shown, such as Add(x, 4), the left side of Eq(1, 1) and
  // Mul(x, 2), while Mul(2, y) and a constant right side pass above. Or, an atom, > between two
  // variables and Max, rendered as its ite form, fail as well.
  for (const auto& [f, text] : failures) EXPECT_EQ(failure_text(f), text);
}

// merged adds each variable's coefficients into the place where that variable first appears and
// drops any whose total is zero. So x0 + x1 - x1 over 2-bit naturals keeps only x0's two digits,
// and 5 on variable 5 comes from 1 + 4.
TEST(MiniSatPSend, RepeatedVariablesAreMergedInFirstOccurrenceOrder) {
  struct Case {
    const char* name;
    PbTerms in, out;
  } cases[] = {
      {"x0 + x1 - x1 over 2-bit naturals",
       {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {-1, 2}, {-2, 3}},
       {{1, 0}, {2, 1}}},
      {"coefficients summed at the first place", {{1, 5}, {2, 3}, {4, 5}}, {{5, 5}, {2, 3}}},
      {"every term cancels", {{3, 1}, {-3, 1}}, {}},
      {"a zero coefficient alone is dropped", {{0, 0}}, {}},
      {"sums wrap like the coefficients", {{2147483647, 4}, {1, 4}}, {{-2147483647 - 1, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(MiniSatP::merged(c.in), c.out) << c.name;
}

// Every test of this fixture needs the external MiniSat+ executable, so SetUp skips them when that
// path is not executable.
class PbBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(accessMinisatP::program(), X_OK) != 0)
      GTEST_SKIP() << "no MiniSat+ program at " << accessMinisatP::program();
  }
};

// x + y = 4 with x - y = 2 has the single solution 3, 1. x + y = 20 is out of reach with both
// bounded by 7, and Top with Bot has no model, so solve returns nothing for either.
TEST_F(PbBackend, UniqueModelAndInfeasibleProblemsThroughTheDispatcher) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, bound7), y = Monad::fresh_arith(s, bound7);
    Prop p = And(Eq(Add(x, y), num(4)), Eq(Sub(x, y), num(2)));
    auto sol = Solver::solve(s, Solver::PbBackend(), std::nullopt, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_EQ(sol->first, Solver::PbBackend());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), Number::of_int(3)));
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, y, *sol), Number::of_int(1)));
    EXPECT_FALSE(
        Solver::solve(s, Solver::PbBackend(), std::nullopt, Eq(Add(x, y), num(20))).has_value());
    EXPECT_FALSE(Solver::solve(s, Solver::PbBackend(), std::nullopt, And(Top, Bot)).has_value());
  });
}

// MiniSat+ aborts on a variable that occurs twice in one constraint.
TEST_F(PbBackend, VariableOccurringTwiceInOneSum) {
  const VarSpec bound3{3, false, 1, false, false};
  Logic::run(std::nullopt, std::nullopt, [&](EncodingState& s) {
    // x0 + x1 - x1 = 1 forces x0 = 1, and 2·x1 + x0 - x0 >= 4 leaves x1 at 2 or 3 within bound 3.
    // The objective x1 - x1 is constant, and x1 - x1 = 1 reduces to 0 = 1.
    Arith x0 = Monad::fresh_arith(s, bound3), x1 = Monad::fresh_arith(s, bound3);
    Prop p = And(Eq(Sub(Add(x0, x1), x1), num(1)), Ge(Add(x1, Add(x1, Sub(x0, x0))), num(4)));
    auto sol = Solver::solve(s, Solver::PbBackend(), Sub(x1, x1), p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x0, *sol), Number::one));
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x1, *sol), Number::of_int(2)) ||
                Number::eq(Solver::eval_a(s, x1, *sol), Number::of_int(3)));
    EXPECT_FALSE(
        Solver::solve(s, Solver::PbBackend(), std::nullopt, Eq(Sub(x1, x1), num(1))).has_value());
  });
}

// The true names of a real model, read as truth values, satisfy the
// formula under the monadic evaluation too.
TEST_F(PbBackend, ModelSatisfiesTheFormulaUnderMonadicEvaluation) {
  // Here translation and solving are done by hand. initSolving gets the variable and constraint
  // counts, each row is sent, and solve returns the names of the true 0/1 variables, parsed to
  // ints for true_vars.
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound7, 1), y = arith(bound7, 2);
  Prop p = And(Eq(Add(x, Mul(num(2), y)), num(11)), Gt(Sub(y, x), num(0)));
  auto cs = MiniSatP::tf(s, p);
  accessMinisatP::initSolving(MiniSatP::variables(cs), static_cast<int>(cs.size()), true);
  for (const PbConstraint& c : cs) MiniSatP::send_constraint(c);
  std::vector<int> true_numbers;
  for (const std::string& n : accessMinisatP::solve()) true_numbers.push_back(std::stoi(n));
  const Assignment::t truth = true_vars(true_numbers);
  EXPECT_TRUE(MiniSatP::val_of(s, p, truth));
  // x + 2y = 11 with y > x: x = 1, y = 5 or x = 3, y = 4.
  const int vx = MiniSatP::val_of_pb(*s.pb_table().find(x.var()), truth);
  EXPECT_TRUE(vx == 1 || vx == 3) << vx;
}

// 3x + y under x + y >= 5 is smallest at x = 0, y = 5, with cost 5; x = 1, y = 4 already costs 7.
TEST_F(PbBackend, ObjectiveIsMinimised) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, bound7), y = Monad::fresh_arith(s, bound7);
    Prop p = Ge(Add(x, y), num(5));
    auto sol = Solver::solve(s, Solver::PbBackend(), Add(Mul(num(3), x), y), p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), Number::zero));
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, y, *sol), Number::of_int(5)));
  });
}

}  // namespace
