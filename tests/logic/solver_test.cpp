/*
 * Exercises Solver::solve end to end: constant formulas, small problems over natural, integer,
 * rational, real and arctic variables, an output-width limit, a backend whose model is wrong,
 * evaluation of terms outside the solved formula, and very deep or wide formulas. Each test runs
 * inside Logic::run, which hands it a fresh EncodingState. Variables come from Monad::fresh_arith
 * and fresh_atom on that state, and a solution is read back with eval_a and eval_p against the
 * same state.
 */
#include "logic/solver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/logic.hpp"
#include "platform/failure.hpp"

namespace {

using namespace Formula;

// An integer constant as an arithmetic term.
Arith num(int n) { return Const(Number::of_int(n)); }

// Runs f on a fresh state with unlimited widths.
template <class F>
auto in_run(F f) {
  return Logic::run(std::nullopt, std::nullopt, f);
}

TEST(SolverSolve, ConstantFormulas) {
  in_run([](EncodingState& s) {
    // Top is satisfiable with no variables at all: the default backend, no Boolean variables and
    // an empty arithmetic map.
    auto top = Solver::solve(s, Top);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->first, Solver::SatBackend());
    EXPECT_EQ(top->second.bool_count(), 0u);
    EXPECT_TRUE(top->second.arith_map().empty());
    // Bot has no model, so solve returns nothing.
    EXPECT_FALSE(Solver::solve(s, Bot).has_value());
  });
}

// Small problems over every number domain, solved through CaDiCaL. The
// dispatcher checks every model against its formula; where the model is
// unique, the value of x is checked too.
TEST(SolverSolve, EveryNumberDomainThroughTheSatLibrary) {
  // integer differs from nat in the second field, rat from integer in the third, real from integer
  // in the first and fourth, and arctic from nat in the fifth.
  const VarSpec nat{7, false, 1, false, false};
  const VarSpec integer{7, true, 1, false, false};
  const VarSpec rat{7, true, 2, false, false};
  const VarSpec real{3, true, 1, true, false};
  const VarSpec arctic{7, false, 1, false, true};
  struct Case {
    const char* name;
    VarSpec spec;
    // x and y are variables of that VarSpec.
    Prop (*formula)(Arith x, Arith y);
    bool sat;
    // The expected value of x, given only where the model is unique and empty otherwise.
    std::optional<Number::t> x;
  } cases[] = {
      {"naturals: sum and product", nat,
       [](Arith x, Arith y) { return And(And(Eq(Add(x, y), num(5)), Eq(Mul(x, y), num(6))), Gt(x, y)); },
       true, Number::of_int(3)},
      {"naturals: no solution below zero", nat,
       [](Arith x, Arith) { return Eq(Add(x, num(1)), num(0)); }, false, std::nullopt},
      {"naturals: strict order is irreflexive", nat, [](Arith x, Arith) { return Gt(x, x); }, false,
       std::nullopt},
      {"naturals: if-then-else and max", nat,
       [](Arith x, Arith y) {
         return And(Eq(Ite(Gt(x, y), x, y), num(6)), And(Eq(Max(x, y), num(6)), Eq(y, num(6))));
       },
       true, std::nullopt},
      {"integers: negative solution", integer, [](Arith x, Arith) { return Eq(Add(x, num(3)), num(1)); },
       true, Number::of_int(-2)},
      {"integers: difference and minimum", integer,
       [](Arith x, Arith y) { return And(Eq(Sub(x, y), num(-7)), Eq(Min(x, y), num(-4))); }, true,
       Number::of_int(-4)},
      {"integers: squares are not negative", integer,
       [](Arith x, Arith) { return Eq(Mul(x, x), num(-1)); }, false, std::nullopt},
      {"rationals: a half", rat, [](Arith x, Arith) { return Eq(Mul(num(2), x), num(1)); }, true,
       Number::of_rat(1, 2)},
      {"rationals: a third needs another denominator", rat,
       [](Arith x, Arith) { return Eq(Mul(num(3), x), num(1)); }, false, std::nullopt},
      {"reals: a positive root of two", real,
       [](Arith x, Arith) { return And(Eq(Mul(x, x), num(2)), Gt(x, num(0))); }, true,
       Number::of_real({0, 1}, {1, 1})},
      {"reals: no root of three", real, [](Arith x, Arith) { return Eq(Mul(x, x), num(3)); }, false,
       std::nullopt},
      {"arctic: only minus infinity is below zero", arctic, [](Arith x, Arith) { return Gt(num(0), x); },
       true, Number::minus_infinity},
      {"arctic: minus infinity is greater than itself", arctic, [](Arith x, Arith) { return Gt(x, x); },
       true, Number::minus_infinity},
      {"arctic: nothing else is", nat, [](Arith x, Arith) { return Gt(num(0), x); }, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    in_run([&](EncodingState& s) {
      // Every case gets its own run, so its two variables and the encoding state never carry over
      // between cases.
      Arith x = Monad::fresh_arith(s, c.spec);
      Arith y = Monad::fresh_arith(s, c.spec);
      Prop p = c.formula(x, y);
      auto sol = Solver::solve(s, p);
      EXPECT_EQ(sol.has_value(), c.sat) << c.name;
      if (sol) {
        // Even where the test does not fix x, the model must satisfy the formula it came from.
        EXPECT_TRUE(Solver::eval_p(s, p, *sol)) << c.name;
        if (c.x) {
          // Numbers are compared with Number::eq, and the value found is printed on failure.
          EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), *c.x))
              << c.name << ": " << Number::to_string(Solver::eval_a(s, x, *sol));
        }
      }
    });
  }
}

TEST(SolverSolve, WidthAnnotationLimitsIntermediateResults) {
  // 6 * 6 needs six output bits: with four it has no model.
  const VarSpec nat{7, false, 1, false, false};
  for (int width : {4, 6}) {
    in_run([&](EncodingState& s) {
      Arith x = Monad::fresh_arith(s, nat);
      // Obits limits the output width of the intermediate results in this formula; x = 6 is the
      // only natural model of x * x = 36, and 36 needs six bits.
      Prop p = Obits(width, Eq(Mul(x, x), num(36)));
      // Solvable only when the width is 6.
      EXPECT_EQ(Solver::solve(s, p).has_value(), width == 6) << width;
    });
  }
}

// Answers "model" with every variable false, whatever the clauses say.
class Liar : public interface::Adapter {
 public:
  interface::Handle get_solver() override {
    // The adapter serves as its own solver handle.
    return this;
  }
  void add(interface::Handle, const int*, int) override {}
  bool is_sat(interface::Handle) override { return true; }
  // Every variable reads as false.
  bool val_of(interface::Handle, int) override { return false; }
  void delete_solver(interface::Handle) override {}
};

TEST(SolverSolve, AModelThatFailsTheCheckIsAnAssertionFailure) {
  in_run([](EncodingState& s) {
    Liar liar;
    try {
      // Atom(1) is false under the all-false model, so the check of the model against the formula
      // fails inside solve_with.
      Solver::solve_with(s, liar, And(Atom(1), Not(Atom(2))));
      ADD_FAILURE() << "no failure";
    } catch (const platform::Assert_failure& a) {
      EXPECT_EQ(a.file(), "build/solver");
      EXPECT_EQ(a.line(), 114);
    }
  });
}

TEST(SolverEval, VariablesAndAtomsOutsideTheSolvedFormula) {
  in_run([](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, VarSpec{7, false, 1, false, false});
    // other does not occur in the solved formula.
    Arith other = Monad::fresh_arith(s, VarSpec{7, true, 1, false, false});
    auto sol = Solver::solve(s, Eq(x, num(5)));
    EXPECT_TRUE(sol.has_value());
    if (!sol) return;
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), Number::of_int(5)));
    // A variable absent from the formula reads as zero, and an unknown atom as false.
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, other, *sol), Number::zero));
    EXPECT_FALSE(Solver::eval_p(s, Atom(1000), *sol));
    // An if-then-else evaluates only its chosen branch.
    Arith unused = Add(other, num(1));
    Arith choice = Ite(Gt(x, num(4)), num(1), unused);
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, choice, *sol), Number::one));
    // The branch not taken was never evaluated, so it has no cache entry.
    EXPECT_EQ(s.eval_a_cache().find(unused), nullptr);
  });
}

TEST(SolverSolve, LongSumsNeedNoDeepStack) {
  // A sum of 10 000 terms, a tree 10 000 deep: translated, solved and
  // evaluated without recursion on its depth (constant bits fold, so only
  // the last addition makes atoms). Unlimited widths would let every
  // partial sum grow by one bit, so the output width is 20.
  Logic::run(std::nullopt, 20, [](EncodingState& s) {
    Arith x = Monad::fresh_arith(s, VarSpec{3, false, 1, false, false});
    Arith sum = num(1);
    // sum starts at 1 and gains 9998 more ones, so it is 9999, and the formula forces x = 10001 -
    // 9999 = 2.
    for (int i = 1; i < 9999; ++i) sum = Add(sum, num(1));
    Prop p = Eq(Add(sum, x), num(10001));
    auto sol = Solver::solve(s, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_TRUE(Number::eq(Solver::eval_a(s, x, *sol), Number::of_int(2)));
  });
}

TEST(SolverSolve, LongConjunctionsNeedNoDeepStack) {
  in_run([](EncodingState& s) {
    std::vector<Prop> cs;
    // Every disjunct has its own fresh atom, so the conjunction of 100 000 of them is satisfiable
    // whatever Atom(i % 7) gets.
    for (int i = 0; i < 100000; ++i) cs.push_back(Or(Monad::fresh_atom(s), Atom(i % 7)));
    EXPECT_TRUE(Solver::solve(s, conj_list(cs)).has_value());
  });
}

}  // namespace
