#include "logic/miniSatP.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "logic/accessMinisatP.hpp"
#include "logic/logic.hpp"
#include "platform/failure.hpp"

namespace {

using namespace Formula;
using MiniSatP::PbConstraint;
using MiniSatP::PbTerms;

Arith num(int n) { return Const(Number::of_int(n)); }
const VarSpec bound3{3, false, 1, false, false};
const VarSpec bound7{7, false, 1, false, false};

std::string failure_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::Failure& e) {
    return e.text();
  }
  return "(no failure)";
}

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
  EXPECT_EQ(MiniSatP::t(s, Add(zero_term(), Sub(x, Sub(y, x)))), (PbTerms{{1, 0}, {2, 1}, {-1, 2}, {-2, 3}, {1, 0}, {2, 1}}));
  auto consts = MiniSatP::tf(s, And(Top, And(Bot, Eq(x, num(-2)))));
  ASSERT_EQ(consts.size(), 3u);
  EXPECT_EQ(consts[0].terms, (PbTerms{{0, 0}}));
  EXPECT_EQ(consts[0].rhs, 0);
  EXPECT_EQ(consts[1].rhs, 1);
  EXPECT_EQ(consts[2].kind, PbConstraint::Kind::PbEq);
  EXPECT_EQ(consts[2].rhs, -2);
  EXPECT_EQ(MiniSatP::variables(cs), 4);
}

TEST(MiniSatPTranslate, UnsupportedFormulasAndNumbers) {
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(bound3, 1), y = arith(bound3, 2);
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Or(Atom(1), Atom(2))); }), "(or p1 p2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Gt(x, y)); }), "(> x1 x2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::t(s, Mul(x, y)); }), "(* x1 x2) operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::t(s, num(4)); }), "4 operator not suppored");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Eq(x, Const(Number::of_rat(1, 2)))); }), "int_of_string");
  EXPECT_EQ(failure_text([&] { MiniSatP::tf(s, Eq(x, minf_term())); }), "int_of_string");
}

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
  EXPECT_TRUE(MiniSatP::eval_p(And(Eq(Sub(x, Mul(num(2), y)), num(1)), Gt(x, num(4))), a));
  EXPECT_FALSE(MiniSatP::eval_p(And(Bot, Or(Top, Top)), a));
}

TEST(MiniSatPSend, RepeatedVariablesAreMergedInFirstOccurrenceOrder) {
  struct Case {
    const char* name;
    PbTerms in, out;
  } cases[] = {
      {"x0 + x1 - x1 over 2-bit naturals", {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {-1, 2}, {-2, 3}}, {{1, 0}, {2, 1}}},
      {"coefficients summed at the first place", {{1, 5}, {2, 3}, {4, 5}}, {{5, 5}, {2, 3}}},
      {"every term cancels", {{3, 1}, {-3, 1}}, {}},
      {"a zero coefficient alone is dropped", {{0, 0}}, {}},
      {"sums wrap like the coefficients", {{2147483647, 4}, {1, 4}}, {{-2147483647 - 1, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(MiniSatP::merged(c.in), c.out) << c.name;
}

class PbBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(accessMinisatP::program(), X_OK) != 0)
      GTEST_SKIP() << "no MiniSat+ program at " << accessMinisatP::program();
  }
};

TEST_F(PbBackend, UniqueModelAndInfeasibleProblemsThroughTheDispatcher) {
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, bound7), y = Monad::fresh_arith(s, bound7);
    Prop p = And(Eq(Add(x, y), num(4)), Eq(Sub(x, y), num(2)));
    auto sol = Solver::solve(s, Solver::PbBackend(), std::nullopt, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_EQ(sol->first, Solver::PbBackend());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), Number::of_int(3)));
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, y, *sol), Number::of_int(1)));
    EXPECT_FALSE(Solver::solve(s, Solver::PbBackend(), std::nullopt, Eq(Add(x, y), num(20))).has_value());
    EXPECT_FALSE(Solver::solve(s, Solver::PbBackend(), std::nullopt, And(Top, Bot)).has_value());
  });
}

// MiniSat+ aborts on a variable that occurs twice in one constraint.
TEST_F(PbBackend, VariableOccurringTwiceInOneSum) {
  const VarSpec bound3{3, false, 1, false, false};
  Logic::run(std::nullopt, std::nullopt, [&](EncodingState& s) {
    Arith x0 = Monad::fresh_arith(s, bound3), x1 = Monad::fresh_arith(s, bound3);
    Prop p = And(Eq(Sub(Add(x0, x1), x1), num(1)), Ge(Add(x1, Add(x1, Sub(x0, x0))), num(4)));
    auto sol = Solver::solve(s, Solver::PbBackend(), Sub(x1, x1), p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x0, *sol), Number::one));
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x1, *sol), Number::of_int(2)) ||
                Number::eq(Solver::eval_a(s, x1, *sol), Number::of_int(3)));
    EXPECT_FALSE(Solver::solve(s, Solver::PbBackend(), std::nullopt, Eq(Sub(x1, x1), num(1))).has_value());
  });
}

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
