/*
 * Checks the SMT benchmark printer and the collection that feeds its declarations. `benchmark`
 * prints a Prop into a fresh Formatter and takes the text, so each case compares the whole output:
 * the shared header, the function and predicate declarations, one assumption line per non-negative
 * variable, then the formula line and the closing parenthesis. Further tests check that constants
 * with no integer form throw before any text is written, that `extra` lists each variable and atom
 * once in order of first occurrence, and that a 200000-deep conjunction prints in full.
 */
#include "logic/formula_smt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

using namespace Formula;

// The two helpers differ only in the second VarSpec field: a `nat_var` gets an assumption `(>= x
// 0)`, while a formula with only `int_var`s has an empty line in that place.
Arith nat_var(int id) { return arith(VarSpec{7, false, 1, false, false}, id); }
Arith int_var(int id) { return arith(VarSpec{7, true, 1, false, false}, id); }
Arith num(int n) { return Const(Number::of_int(n)); }

std::string benchmark(Prop p) {
  platform::Formatter f;
  fprintf_smt(f, p);
  return f.take();
}

// Every benchmark starts with this text; the parenthesis it opens is closed after the formula
// line.
const std::string header = "(benchmark kvast\n:logic QF_NIA\n:status unknown\n";

TEST(FprintfSmt, WholeBenchmarks) {
  struct Case {
    const char* name;
    Prop p;
    std::string text;
  } cases[] = {
      // A list box starts after its opening parenthesis: forced line breaks
      // inside it indent to that column.
      {"one comparison", Gt(nat_var(1), num(3)),
       header + ":extrafuns ((x1 Int))\n:assumption (>= x1 0)\n:formula (> x1 3))"},
      {"top", Top, header + "\n:formula true)"},
      {"negatives allowed: empty assumption line", Ge(int_var(2), num(0)),
       header + ":extrafuns ((x2 Int))\n\n:formula (>= x2 0))"},
      {"atoms only", And(Atom(4), Not(Atom(5))),
       header + ":extrapreds ((p4)\n             (p5))\n\n:formula (and p4 (not p5)))"},
      {"variable twice, width hidden",
       Obits(4, Or(Eq(nat_var(1), nat_var(1)), Gt(nat_var(1), int_var(3)))),
       header + ":extrafuns ((x1 Int)\n            (x3 Int))\n:assumption (>= x1 0)\n" +
           ":formula (or (= x1 x1) (> x1 x3)))"},
      {"two assumptions", And(Gt(nat_var(1), num(0)), Gt(nat_var(2), num(0))),
       header +
           ":extrafuns ((x1 Int)\n            (x2 Int))\n:assumption (>= x1 0)\n:assumption (>= x2 "
           "0)\n" +
           ":formula (and (> x1 0) (> x2 0)))"},
      {"negative constants", Eq(Add(int_var(1), num(-3)), Const(Number::of_64_int(INT64_MIN))),
       header + ":extrafuns ((x1 Int))\n\n:formula (= (+ x1 (~ 3)) (~ 9223372036854775808)))"},
      // Every kind of node in the formula line: the same prefix text as the
      // formula printers, constants as numerals.
      {"every node kind",
       Iff(Not(Atom(2)), Ge(Sub(Fresh(Mul(num(-2), int_var(1))),
                                Ite(Atom(2), Max(int_var(1), num(5)), Min(num(0), int_var(1)))),
                            num(1))),
       header + ":extrafuns ((x1 Int))\n:extrapreds ((p2))\n\n" +
           ":formula (iff (not p2) (>= (- (fresh (* (~ 2) x1)) " +
           "(ite p2 (ite (> x1 5) x1 5) (ite (> x1 0) 0 x1))) 1)))"},
      {"rational and real sorts",
       Eq(arith(VarSpec{3, false, 2, false, false}, 1), arith(VarSpec{3, true, 1, true, false}, 2)),
       header +
           ":extrafuns ((x1 Rat)\n            (x2 Real))\n:assumption (>= x1 0)\n:formula (= x1 x2))"},
  };
  for (const Case& c : cases) EXPECT_EQ(benchmark(c.p), c.text) << c.name;
}

TEST(FprintfSmt, ConstantsWithoutIntegerFormFailBeforePrinting) {
  // These are a half, a real whose second part is non-zero, and minus infinity; each sits inside a
  // conjunction so that printing could have started before the constant is reached.
  const Number::t bad[] = {Number::of_rat(1, 2), Number::of_real({0, 1}, {1, 1}),
                           Number::minus_infinity};
  for (const Number::t& n : bad) {
    platform::Formatter f;
    Prop p = And(Atom(1), Gt(nat_var(2), Const(n)));
    EXPECT_THROW(fprintf_smt(f, p), platform::Failure) << Number::to_string(n);
    // The Formatter must stay empty, so the constants are checked before the first character is
    // written.
    EXPECT_EQ(f.take(), "");
  }
}

TEST(Extra, CollectsEachVariableAndAtomOnceInOrderOfOccurrence) {
  Arith x1 = nat_var(1), x2 = int_var(2);
  Prop p = And(Iff(Atom(7), Gt(Ite(Atom(3), x2, x1), x1)), Or(Atom(7), Eq(Fresh(Max(x2, num(1))), x1)));
  // Atom 7 comes first, then the Ite's condition Atom 3, then x2 from the Ite's first branch
  // before x1; the second Atom 7 is not listed again.
  auto [vars, atoms] = extra(p);
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].first, x2);
  EXPECT_EQ(vars[1].first, x1);
  EXPECT_EQ(atoms, (std::vector<Prop>{Atom(7), Atom(3)}));
  // Fractions are fine for the collection alone.
  EXPECT_NO_THROW(extra(Gt(x1, Const(Number::of_rat(1, 2)))));
}

// The last atom added is for i = 199999, and 199999 % 3 = 1, so the text ends in p1 followed by
// one parenthesis for the outer `and` and one for the benchmark.
TEST(FprintfSmt, DeepFormulaPrintsWithoutRecursion) {
  Prop p = Atom(0);
  for (int i = 1; i < 200000; ++i) p = And(p, Atom(i % 3));
  std::string text = benchmark(p);
  EXPECT_EQ(text.substr(0, header.size()), header);
  EXPECT_EQ(text.substr(text.size() - 4), "p1))");
}

}  // namespace
