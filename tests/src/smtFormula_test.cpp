// The problem model: shared nodes, setters, simplifying constructors,
// substitution, and the SMT-LIB 1.2 printer.
#include "src/smtFormula.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/format.hpp"
#include "src/lexer2.hpp"
#include "src/parser2.hpp"

namespace SmtFormula {
// Lets gtest print a failing SmtProp or SmtArith as its SMT-LIB text instead of raw bytes; gtest
// finds these overloads by argument-dependent lookup, which is why they sit in the SmtFormula
// namespace.
void PrintTo(const SmtProp& f, std::ostream* os) { *os << b_to_string(f); }
void PrintTo(const SmtArith& t, std::ostream* os) { *os << a_to_string(t); }
}  // namespace SmtFormula

using namespace SmtFormula;

namespace {

// Shorthands for an arithmetic variable, a Boolean variable and an integer constant, used by every
// test below.
SmtArith v(const char* x) { return SmtVar(x); }
SmtProp b(const char* x) { return SmtBoolVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }

// The raw Smt* constructors do no simplifying, so equality is purely structural: operand order and
// node kind both matter. A default SmtProp equals SmtFalse and a default SmtArith equals the
// constant 0.
TEST(SmtFormula, StructuralEqualityIsHandleEquality) {
  EXPECT_EQ(SmtAdd({v("x"), c(1)}), SmtAdd({v("x"), c(1)}));
  EXPECT_NE(SmtAdd({v("x"), c(1)}), SmtAdd({c(1), v("x")}));
  EXPECT_NE(SmtSub({v("x"), c(1)}), SmtAdd({v("x"), c(1)}));
  // an arithmetic and a Boolean variable of the same name are different
  EXPECT_EQ(SmtGt(v("b"), c(0)), SmtGt(v("b"), c(0)));
  EXPECT_NE(SmtConst(-1), SmtConst(1));
  EXPECT_EQ(SmtProp(), SmtFalse());
  EXPECT_EQ(SmtArith(), SmtConst(0));
}

// empty() sets benchmark and category to "unknown" and the formula to false. Each setter returns a
// new problem. add_info appends, but add_assumptions, add_extrafuns and add_extrapreds put the new
// items in front of the old ones: adding {f} and then {g, h} gives g, h, f.
TEST(SmtFormula, EmptyAndSetters) {
  SmtProblem p = empty();
  EXPECT_EQ(p.benchmark, "unknown");
  EXPECT_EQ(p.category, "unknown");
  EXPECT_EQ(p.formula, SmtFalse());
  SmtProblem q = add_info("a", p);
  q = add_info("b", q);
  EXPECT_EQ(q.info, (std::vector<std::string>{"a", "b"}));
  q = add_assumptions({b("f")}, q);
  q = add_assumptions({b("g"), b("h")}, q);
  EXPECT_EQ(q.assumptions, (std::vector<SmtProp>{b("g"), b("h"), b("f")}));
  q = add_extrafuns({{"x", "Int"}}, q);
  q = add_extrafuns({{"y", "Real"}}, q);
  EXPECT_EQ(q.extrafuns[0].first, "y");
  // The inner call runs first, so q is added before p; prepending then yields the order p, q.
  q = add_extrapreds({"p"}, add_extrapreds({"q"}, q));
  EXPECT_EQ(q.extrapreds, (std::vector<std::string>{"p", "q"}));
  q = set_status(
      "sat",
      set_logic(
          "QF_NIA",
          set_difficulty(
              "1", set_source("s", set_category("c", set_benchmark("bm", add_formula(SmtTrue(), q)))))));
  // One concatenation checks all six string setters at once; each field must hold exactly its own
  // value for the string to match.
  EXPECT_EQ(q.status + q.logic + q.difficulty + q.source + q.category + q.benchmark, "satQF_NIA1scbm");
  EXPECT_EQ(q.formula, SmtTrue());
  // the value set from is unchanged
  EXPECT_TRUE(p.info.empty());
  EXPECT_EQ(p.status, "unknown");
}

// add and mul are the simplifying constructors. The table records their exact output shapes: the
// empty sum is 0, the empty product is 1, and a single operand stands alone. Two operands come out
// in reversed order, and three nest to the right. Zeros and ones are absorbed only in the
// positions shown; for example, mul({1, 1, x}) keeps one factor as SmtMul({x, 1}).
TEST(SmtFormula, AddAndMul) {
  SmtArith x = v("x"), a = v("a"), bb = v("b");
  const std::pair<SmtArith, SmtArith> cases[] = {
      {add({}), c(0)},
      {add({c(0), c(0)}), c(0)},
      {add({x}), x},
      {add({a, bb}), SmtAdd({bb, a})},
      {add({x, a, bb}), SmtAdd({a, SmtAdd({bb, x})})},
      {add({c(0), x, c(0), a}), SmtAdd({a, x})},
      {mul({}), c(1)},
      {mul({c(1)}), c(1)},
      {mul({c(0), x}), c(0)},
      {mul({x, c(0), bb}), SmtMul({c(0), x})},
      {mul({c(1), c(1), x}), SmtMul({x, c(1)})},
      {mul({x, c(1), c(0)}), SmtMul({c(0), x})},
      {mul({a, bb}), SmtMul({bb, a})},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// gt, ge and eq fold structurally identical operands to a constant formula (x > x is false, x >= x
// and x = x are true). Distinct operands fall back to the raw constructor.
TEST(SmtFormula, Comparisons) {
  SmtArith x = v("x"), y = v("y");
  EXPECT_EQ(gt(x, x), SmtFalse());
  EXPECT_EQ(ge(x, x), SmtTrue());
  EXPECT_EQ(eq(x, x), SmtTrue());
  EXPECT_EQ(gt(x, y), SmtGt(x, y));
  EXPECT_EQ(ge(x, y), SmtGe(x, y));
  EXPECT_EQ(eq(SmtAdd({x, y}), SmtAdd({x, y})), SmtTrue());
}

// The sub_* functions replace either an arithmetic variable or a whole formula, inside either a
// formula or a term. Results are rebuilt with the simplifying constructors. That is why a rebuilt
// atom can collapse to true or false, and why a sum can come back reordered even when nothing was
// replaced.
TEST(SmtFormula, Substitution) {
  SmtArith a = v("a"), p = v("p"), q = v("q");
  SmtProp bp = b("p"), bq = b("q");
  // terms into formulas
  EXPECT_EQ(sub_ab(a, c(1), SmtGt(SmtAdd({a, c(1)}), a)), SmtGt(SmtAdd({c(1), c(1)}), c(1)));
  EXPECT_EQ(sub_ab(a, c(1), SmtGe(a, c(1))), SmtTrue());
  EXPECT_EQ(sub_ab(a, c(1), SmtGt(a, c(1))), SmtFalse());
  // nothing to replace: sums and products are still rebuilt
  EXPECT_EQ(sub_ab(a, c(1), SmtGt(SmtAdd({p, q}), c(0))), SmtGt(SmtAdd({q, p}), c(0)));
  EXPECT_EQ(sub_aa(a, c(1), SmtMul({p, q})), SmtMul({q, p}));
  // With a replaced by 0, add drops the zero and the single remaining operand q is returned.
  EXPECT_EQ(sub_aa(a, c(0), SmtAdd({a, q})), q);
  // This matches the mul table: a zero in the second position is kept as SmtMul({0, q}) rather
  // than folded to 0.
  EXPECT_EQ(sub_aa(a, c(0), SmtMul({q, a})), SmtMul({c(0), q}));
  // the replacement is not walked again
  EXPECT_EQ(sub_aa(a, SmtAdd({a, c(0)}), a), SmtAdd({a, c(0)}));
  // whole subformulas: structurally equal ones only
  SmtProp pq = SmtAnd({bp, bq}), qp = SmtAnd({bq, bp});
  // Only the exact node pq is replaced; qp holds the same operands in another order and is left
  // alone. SmtOr is rebuilt without absorbing true.
  EXPECT_EQ(sub_bb(pq, SmtTrue(), SmtOr({pq, qp})), SmtOr({SmtTrue(), qp}));
  // a Boolean variable does not touch the arithmetic variable of its name
  EXPECT_EQ(sub_bb(bp, SmtTrue(), SmtAnd({bp, SmtGt(p, c(0))})), SmtAnd({SmtTrue(), SmtGt(p, c(0))}));
  // formulas into the conditions of terms, terms into the branches
  EXPECT_EQ(sub_ba(bp, bq, SmtIte(bp, p, q)), SmtIte(bq, p, q));
  EXPECT_EQ(sub_ab(p, c(2), SmtEq(SmtIte(bp, p, q), c(2))), SmtEq(SmtIte(bp, c(2), q), c(2)));
  EXPECT_EQ(sub_bb(bp, bq, SmtEq(SmtIte(bp, p, q), c(2))), SmtEq(SmtIte(bq, p, q), c(2)));
  // After p becomes q, the condition q > q is rebuilt by gt and folds to false, but the ite itself
  // is kept.
  EXPECT_EQ(sub_aa(p, q, SmtIte(SmtGt(p, q), p, c(1))), SmtIte(SmtFalse(), q, c(1)));
  // every kind is rebuilt
  SmtProp all = SmtImplies(SmtNot(SmtIff({bp, SmtOr({bq})})), SmtGe(SmtSub({p}), c(0)));
  // One-element Or and Sub nodes are rebuilt as they are, so every node kind round-trips through
  // substitution unchanged apart from the replacement.
  EXPECT_EQ(sub_ab(p, q, all), SmtImplies(SmtNot(SmtIff({bp, SmtOr({bq})})), SmtGe(SmtSub({q}), c(0))));
  // both at once
  EXPECT_EQ(sub_both(bp, bq, p, q, SmtAnd({bp, SmtGt(p, c(0))})), SmtAnd({bq, SmtGt(q, c(0))}));
}

TEST(SmtFormula, DeepTermsAndShared) {
  // a chain 100 000 deep is substituted and printed without native recursion
  SmtArith t = v("x");
  // Builds a left-nested difference whose depth would overflow the native stack if substitution or
  // printing recursed once per level.
  for (int i = 0; i < 100000; ++i) t = SmtSub({t, c(1)});
  SmtArith u = sub_aa(v("x"), v("y"), t);
  // Walks back down the first operands to check that every level survived and that the innermost x
  // became y.
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(u.kind(), ArithKind::SmtSub);
    u = u.terms()[0];
  }
  EXPECT_EQ(u, v("y"));
  std::string s = a_to_string(t);
  EXPECT_EQ(s.substr(0, 6), "(- (- ");
  EXPECT_EQ(s.substr(s.size() - 6), " 1) 1)");
  // shared subterms are substituted once each
  SmtArith d = v("x");
  // Each step shares d twice, so the 201 distinct nodes stand for about 2^200 paths; substitution
  // can finish only by handling each shared node once.
  for (int i = 0; i < 200; ++i) d = SmtSub({d, d});
  // Sub is never simplified away, so the result keeps its shape even though x - x becomes 0 - 0.
  EXPECT_EQ(sub_aa(v("x"), c(0), d).terms()[0].kind(), ArithKind::SmtSub);
}

// With no let bindings present, unfolding a problem or a term must return it structurally
// unchanged.
TEST(SmtFormula, UnfoldKeepsTheProblem) {
  SmtProblem p = add_assumptions({SmtGt(SmtAdd({v("a"), v("b")}), c(0))}, empty());
  SmtProblem q = unfold(p);
  EXPECT_EQ(q.assumptions, p.assumptions);
  EXPECT_EQ(q.formula, p.formula);
  EXPECT_EQ(unfold_let(SmtAdd({v("a"), v("b")})), SmtAdd({v("a"), v("b")}));
}

// Printer cases: quoted symbols such as |a b| are printed verbatim, an empty n-ary node keeps its
// trailing blank ("(and )"), and negative constants are printed as plain literals down to
// INT64_MIN.
TEST(SmtFormulaPrint, TermsAndFormulas) {
  SmtArith x = v("x"), y = v("y");
  const std::pair<SmtProp, const char*> cases[] = {
      {SmtTrue(), "true"},
      {SmtFalse(), "false"},
      {b("|a b|"), "|a b|"},
      {SmtNot(b("p")), "(not p)"},
      {SmtAnd({}), "(and )"},
      {SmtOr({b("p"), b("q"), b("r")}), "(or p q r)"},
      {SmtIff({b("p"), b("q")}), "(iff p q)"},
      {SmtImplies(b("p"), b("q")), "(implies p q)"},
      {SmtEq(x, c(-5)), "(= x -5)"},
      {SmtGe(SmtSub({x}), c(0)), "(>= (- x) 0)"},
      {SmtGt(SmtAdd({SmtAdd({v("a"), v("b")}), v("c")}), c(0)), "(> (+ (+ a b) c) 0)"},
      {SmtGt(SmtMul({x, y}), SmtIte(b("p"), x, c(INT64_MIN))),
       "(> (* x y) (ite p x -9223372036854775808))"},
  };
  for (const auto& [f, text] : cases) EXPECT_EQ(b_to_string(f), text);
  EXPECT_EQ(a_to_string(SmtIte(SmtGt(x, y), SmtAdd({}), y)), "(ite (> x y) (+ ) y)");
  EXPECT_EQ(va2s("x"), "x");
  EXPECT_EQ(vb2s("p"), "p");
  // operands are separated by blanks, not break hints: a long flat term
  // stays on one line
  std::vector<SmtArith> many(40, v("long_variable_name"));
  // Forty operands of eighteen characters each would pass any usual line width, so the absence of
  // a newline shows that the separators never break.
  EXPECT_EQ(a_to_string(SmtAdd(many)).find('\n'), std::string::npos);
}

// Runs the problem printer through the platform formatter inside a box and returns the whole
// benchmark as one string, so tests can compare the layout exactly.
std::string benchmark(const SmtProblem& p) {
  auto pr = [](platform::Formatter& f, const SmtProblem& q) { SmtFormula::fprintf(f, q); };
  return platform::asprintf("@[%a@]\n%!", platform::pr(pr, p));
}

TEST(SmtFormulaPrint, Benchmark) {
  SmtProblem p = set_logic("QF_NIA", add_formula(SmtTrue(), empty()));
  p = add_extrafuns({{"x", "Int"}, {"y", "Int"}}, p);
  p = add_assumptions({SmtGt(v("x"), c(0))}, p);
  // Each extrafuns line after the first is indented to sit under the first declaration, and every
  // assumption gets its own ":assumption" line.
  EXPECT_EQ(benchmark(p),
            "(benchmark unknown\n"
            ":logic QF_NIA\n"
            ":status unknown\n"
            ":extrafuns ((x Int)\n"
            "            (y Int))\n"
            ":assumption (> x 0)\n"
            ":formula true)\n");
  // no declarations, no assumptions: an empty line before the formula;
  // difficulty, source, category and info are not printed
  SmtProblem q = set_source("s", add_info("i", set_status("sat", empty())));
  // Even a problem with a status and info set prints only benchmark, logic and status, and it
  // leaves an empty line where the declarations would be.
  EXPECT_EQ(benchmark(q), "(benchmark unknown\n:logic unknown\n:status sat\n\n:formula false)\n");
  SmtProblem r = add_extrapreds({"p", "q"}, empty());
  r = add_assumptions({b("p"), SmtNot(b("q"))}, r);
  // Predicate declarations are aligned one column further than extrafuns because ":extrapreds" is
  // one character longer.
  EXPECT_EQ(benchmark(r),
            "(benchmark unknown\n:logic unknown\n:status unknown\n"
            ":extrapreds ((p)\n             (q))\n"
            ":assumption p\n:assumption (not q)\n:formula false)\n");
}

// SMT-LIB 2 input becomes a 1.2 problem: set-logic gives the logic, declarations become extrafuns,
// assertions become assumptions, and the formula stays true. A less-than atom comes out as a
// greater-than with its operands swapped: (< (- x 5) |a b|) prints as (> |a b| (- x 5)).
TEST(SmtFormulaPrint, ReadFromSmtLib2) {
  Lexer2::Lexbuf lb(
      "(set-logic QF_LIA)(declare-fun x () Int)(declare-fun |a b| () Int)"
      "(assert (> x 1))(assert (< (- x 5) |a b|))");
  SmtProblem p = Parser2::parse(&Lexer2::token, lb);
  EXPECT_EQ(benchmark(p),
            "(benchmark unknown\n:logic QF_LIA\n:status unknown\n"
            ":extrafuns ((x Int)\n            (|a b| Int))\n"
            ":assumption (> x 1)\n:assumption (> |a b| (- x 5))\n:formula true)\n");
}

}  // namespace

// ------------------------------------------------------ counting and bounds

namespace {

// The count_* functions walk a formula or a problem and count one kind of node. Here f holds two
// products, two sums, three variable occurrences and no differences. Of the constants 100, 101 and
// -500, only one counts as large.
TEST(SmtFormulaCount, Counters) {
  SmtArith a = v("a"), bb = v("b"), cc = v("c");
  SmtProp f = SmtGt(SmtMul({SmtMul({a, bb}), cc}), SmtAdd({SmtAdd({c(100), c(101)}), c(-500)}));
  EXPECT_EQ(count_mul(f), 2);
  EXPECT_EQ(count_add(f), 2);
  EXPECT_EQ(count_large_const(f), 1);
  EXPECT_EQ(count_var(f), 3);
  EXPECT_EQ(count_sub(f), 0);
  // a product of three factors is one node; terms inside ite conditions count
  SmtProp g = SmtEq(SmtIte(SmtGt(SmtMul({a, a}), c(0)), SmtSub({a}), SmtMul({a, bb})), a);
  EXPECT_EQ(count_mul(g), 2);
  EXPECT_EQ(count_var(g), 6);
  EXPECT_EQ(count_sub(g), 1);
  // shared subterms count once per occurrence
  SmtArith d = a;
  // Forty squarings of a give a graph of only 41 nodes, but counting is per occurrence, so the
  // expected total is 2^40.
  for (int i = 0; i < 40; ++i) d = SmtMul({d, d});
  EXPECT_EQ(count_var(SmtGe(d, c(0))), std::int64_t(1) << 40);
  // Boolean nodes through a custom fold
  EXPECT_EQ(count_b([](const SmtArith&) -> std::int64_t { return 0; },
                    [](const SmtProp&) -> std::int64_t { return 1; },
                    SmtAnd({SmtNot(b("p")), SmtEq(SmtIte(b("q"), a, a), a)})),
            5);
  SmtProblem p = add_formula(SmtGt(SmtSub({a}), c(0)), empty());
  p = add_assumptions({SmtGt(SmtSub({a, SmtSub({a})}), c(0))}, p);
  // Problem counts add up the formula and every assumption: one difference in the formula and two
  // in the assumption give 3.
  EXPECT_EQ(count_sub(p), 3);
}

// A lower atom has the variable on the left of >= or =; an upper atom has it on the right of >= or
// on either side of =. A strict atom is shifted by one: x > 4 gives the lower bound 5, and 4 > x
// gives the upper bound 3.
TEST(SmtFormulaBounds, AtomsOfOneVariable) {
  SmtArith x = v("x");
  EXPECT_TRUE(is_lower("x", SmtGe(x, c(1))));
  EXPECT_TRUE(is_lower("x", SmtEq(x, c(1))));
  EXPECT_FALSE(is_lower("x", SmtEq(c(1), x)));
  EXPECT_FALSE(is_lower("y", SmtGe(x, c(1))));
  EXPECT_TRUE(is_upper("x", SmtEq(c(1), x)));
  EXPECT_TRUE(is_upper("x", SmtEq(x, c(1))));
  EXPECT_FALSE(is_upper("x", SmtGe(x, c(1))));
  EXPECT_EQ(lower_of_atom("x", SmtGt(x, c(4))), 5);
  EXPECT_EQ(upper_of_atom("x", SmtGt(c(4), x)), 3);
  // The +1 is done in 64-bit arithmetic, so INT64_MAX + 1 comes back as INT64_MIN.
  EXPECT_EQ(lower_of_atom("x", SmtGt(x, c(INT64_MAX))), INT64_MIN);  // wraps
  try {
    // An atom about another variable, or of the wrong direction, raises platform::Failure with the
    // text checked below.
    lower_of_atom("x", SmtGe(v("y"), c(1)));
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "SmtFormula.lower: illegal case");
  }
  try {
    upper_of_atom("x", SmtGe(x, c(1)));
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "SmtFormula.upper: illegal case");
  }
}

// bounds(neg, bits, atoms, name) starts from -2^bits and 2^bits - 1 and tightens them with every
// top-level atom on name. The greatest lower bound and the least upper bound win: bounds of 20, 9
// and 300 give 9, and 300 cannot pass the default 255. Bounds are not clamped against each other,
// so x >= 100 at 4 bits gives (100, 15).
TEST(SmtFormulaBounds, Bounds) {
  SmtArith x = v("x");
  struct Case {
    bool neg;
    int bits;
    std::vector<SmtProp> atoms;
    VarBounds expected;
    std::int64_t magnitude;
  };
  // The flag is true only in rows where neg is set and the lower bound is negative. In these rows
  // the magnitude from max_val is max(hi, -lo - 1) when the flag is true and max(hi, lo + 1) when
  // it is false: (-5, 2, true) gives 4, and (5, 5, false) gives 6.
  const Case cases[] = {
      {true, 2, {}, {-4, 3, true}, 3},
      {false, 3, {}, {-8, 7, false}, 7},
      {true, 8, {SmtGe(x, c(0)), SmtGe(c(10), x)}, {0, 10, false}, 10},
      {true, 3, {SmtGt(x, c(-6)), SmtGe(c(2), x)}, {-5, 2, true}, 4},
      {true, 2, {SmtGt(x, c(-6))}, {-4, 3, true}, 3},
      {true, 8, {SmtGe(x, c(2)), SmtGt(x, c(5))}, {6, 255, false}, 255},
      {true, 8, {SmtGe(c(20), x), SmtGe(c(9), x), SmtGe(c(300), x)}, {-256, 9, true}, 255},
      {true, 3, {SmtEq(c(5), x)}, {-8, 5, true}, 7},
      {true, 3, {SmtEq(x, c(5))}, {5, 5, false}, 6},
      // conjunctions are not looked into; other variables do not count
      {true, 4, {SmtAnd({SmtGe(x, c(3)), SmtGe(c(5), x)}), SmtGe(v("y"), c(1))}, {-16, 15, true}, 15},
      {true, 4, {SmtGe(x, c(100))}, {100, 15, false}, 101},
      {true, 63, {}, {INT64_MIN, INT64_MAX, true}, INT64_MAX},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(bounds(k.neg, k.bits, k.atoms, "x"), k.expected) << k.bits;
    EXPECT_EQ(max_val(k.neg, k.bits, k.atoms, "x").first, k.magnitude) << k.bits;
    // the one-pass index over the same atoms answers the same
    EXPECT_EQ(BoundIndex(k.atoms).bounds(k.neg, k.bits, "x"), k.expected) << k.bits;
  }
  // abs wraps at the bottom of the range, so INT64_MIN stays negative.
  EXPECT_EQ(SmtFormula::abs(INT64_MIN), INT64_MIN);
  EXPECT_EQ(SmtFormula::abs(-3), 3);
  // From 64 bits on 2^bits - 1 does not fit; the largest accepted width
  // fails the same way, without building 2^bits first.
  for (int bits : {64, 65, 1073741823}) {
    try {
      bounds(true, bits, {}, "x");
      ADD_FAILURE() << bits;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "int_of_string") << bits;
    }
    try {
      BoundIndex({}).bounds(true, bits, "x");
      ADD_FAILURE() << bits;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "int_of_string") << bits;
    }
  }
}

// bound2 looks up the declared sort and uses the problem's assumptions as atoms; the default range
// here is -4 to 3. Only an Int gets the negative flag; a Nat keeps its default lower bound but not
// the flag. An undeclared name raises Not_found.
TEST(SmtFormulaBounds, ProblemBoundsAndTerms) {
  SmtArith x = v("x"), y = v("y"), n = v("n");
  SmtProblem p = add_extrafuns({{"x", "Int"}, {"y", "Int"}, {"n", "Nat"}, {"t", "Int"}}, empty());
  p = add_assumptions({SmtGe(x, c(2)), SmtEq(v("t"), c(2))}, p);
  EXPECT_EQ(bound2(p, "x"), (VarBounds{2, 3, false}));
  EXPECT_EQ(bound2(p, "n"), (VarBounds{-4, 3, false}));
  EXPECT_EQ(bound2(p, "y"), (VarBounds{-4, 3, true}));
  EXPECT_THROW(bound2(p, "z"), platform::Not_found);
  // tight_bounds pairs each variable whose lower and upper bound coincide with the constant
  // between them; only t = 2 qualifies.
  auto tight = tight_bounds(p);
  ASSERT_EQ(tight.size(), 1u);
  EXPECT_EQ(tight[0].first, v("t"));
  EXPECT_EQ(tight[0].second, c(2));
  // x = 5 at width 2 gives (5, 3): not tight
  SmtProblem q = add_assumptions({SmtEq(x, c(5))}, p);
  EXPECT_EQ(bound2(q, "x"), (VarBounds{5, 3, false}));
  EXPECT_EQ(lower2(p, n), -4);
  // lower2 and upper2 bound a term from its operands: x + 3 with x in [2, 3] gives [5, 6], and x *
  // 3 gives the lower bound 6. A difference, a negative factor, a product of two variables or an
  // ite gives up with INT64_MIN or INT64_MAX.
  EXPECT_EQ(lower2(p, SmtAdd({x, c(3)})), 5);
  EXPECT_EQ(upper2(p, SmtAdd({x, c(3)})), 6);
  EXPECT_EQ(lower2(p, SmtSub({x, c(1)})), INT64_MIN);
  EXPECT_EQ(lower2(p, SmtMul({x, c(-2)})), INT64_MIN);
  EXPECT_EQ(lower2(p, SmtMul({x, c(3)})), 6);
  EXPECT_EQ(lower2(p, SmtMul({x, y})), INT64_MIN);
  EXPECT_EQ(upper2(p, SmtIte(b("q"), x, x)), INT64_MAX);
  SmtProblem z = add_assumptions({SmtEq(x, c(0))}, p);
  // Pinning x to 0 still does not make the product of two variables bounded.
  EXPECT_EQ(upper2(z, SmtMul({x, y})), INT64_MAX);
  EXPECT_EQ(upper2(p, SmtMul({x, c(2)})), 6);
  EXPECT_THROW(lower2(p, SmtAdd({x, v("undeclared")})), platform::Not_found);
  // deep sums are bounded without native recursion
  SmtArith deep = x;
  for (int i = 0; i < 100000; ++i) deep = SmtAdd({deep, c(1)});
  // The lower bound of x is 2 and each of the 100000 levels adds 1, giving 100002; such a depth
  // requires an iterative walk.
  EXPECT_EQ(lower2(p, deep), 100002);
}

}  // namespace

// ------------------------------------------------------------------ solving

namespace {

namespace N = Logic::Number;

// Parses SMT-LIB 2 text straight into a problem.
SmtProblem read2(const std::string& text) {
  Lexer2::Lexbuf lb(text);
  return Parser2::parse(&Lexer2::token, lb);
}

// The value of a term and the truth of a formula under a model.
struct Check {
  const NamedModel& m;
  // Linear search in model order returns the first binding of a name and throws Not_found when the
  // name is missing.
  N::t var(const std::string& x) const {
    for (const auto& [name, value] : m.arith)
      if (name == x) return value;
    throw platform::Not_found();
  }
  // A Boolean missing from the model reads as false instead of throwing.
  bool boolean(const std::string& x) const {
    for (const auto& [name, value] : m.bools)
      if (name == x) return value;
    return false;
  }
  // Constants, variables and ite are answered directly. Every other term is folded from left to
  // right over its operands with exact numbers, so a one-operand difference evaluates to its
  // operand.
  N::t term(const SmtArith& t) const {
    switch (t.kind()) {
      case ArithKind::SmtConst: return N::of_64_int(t.value());
      case ArithKind::SmtVar: return var(t.name());
      case ArithKind::SmtIte: return prop(t.props()[0]) ? term(t.terms()[0]) : term(t.terms()[1]);
      default: break;
    }
    N::t acc = term(t.terms()[0]);
    for (std::size_t i = 1; i < t.terms().size(); ++i) {
      N::t x = term(t.terms()[i]);
      acc = t.kind() == ArithKind::SmtAdd   ? N::add(acc, x)
            : t.kind() == ArithKind::SmtSub ? N::sub(acc, x)
                                            : N::mul(acc, x);
    }
    return acc;
  }
  // Leaf and binary kinds are answered directly; the remaining n-ary kinds are folded from the
  // first operand, and any kind other than Or and And is combined by equality of truth values.
  bool prop(const SmtProp& f) const {
    const auto& ps = f.props();
    switch (f.kind()) {
      case PropKind::SmtTrue: return true;
      case PropKind::SmtFalse: return false;
      case PropKind::SmtBoolVar: return boolean(f.name());
      case PropKind::SmtNot: return !prop(ps[0]);
      case PropKind::SmtImplies: return !prop(ps[0]) || prop(ps[1]);
      case PropKind::SmtEq: return N::eq(term(f.terms()[0]), term(f.terms()[1]));
      case PropKind::SmtGe: return N::ge(term(f.terms()[0]), term(f.terms()[1]));
      case PropKind::SmtGt: return N::gt(term(f.terms()[0]), term(f.terms()[1]));
      default: break;
    }
    bool acc = prop(ps[0]);
    for (std::size_t i = 1; i < ps.size(); ++i) {
      bool x = prop(ps[i]);
      acc = f.kind() == PropKind::SmtOr    ? (acc || x)
            : f.kind() == PropKind::SmtAnd ? (acc && x)
                                           : (acc == x);
    }
    return acc;
  }
  // A model satisfies a problem only if every assumption and the formula evaluate to true.
  bool problem(const SmtProblem& p) const {
    for (const SmtProp& a : p.assumptions)
      if (!prop(a)) return false;
    return prop(p.formula);
  }
};

// Defaults allow negatives, use the rational setting 1 and integers, and pass ib as the first
// argument to solve.
std::optional<NamedModel> solve_text(const std::string& text, int rat = 1, bool real = false,
                                     bool neg = true, int ib = 4) {
  return SmtFormula::solve(ib, 8, rat, 1, real, neg, read2(text));
}

// For each satisfiable input the solver must return a model with one entry per declaration, and
// the model must satisfy the parsed problem when checked independently by Check.
TEST(SmtFormulaSolve, SatisfiableProblemsGiveCheckedModels) {
  struct Case {
    const char* text;
    int rat;
    bool real;
    bool neg;
  };
  const Case cases[] = {
      {"(declare-fun x () Int)(declare-fun y () Int)"
       "(assert (= (* x y) 6))(assert (> x 1))(assert (> y 1))(assert (< x y))",
       1, false, true},
      {"(declare-fun x () Real)(assert (= (* 2 x) 1))", 2, false, true},
      {"(declare-fun x () Rat)(assert (= (+ x x) 3))", 2, false, true},
      {"(declare-fun p () Bool)(declare-fun q () Bool)(assert (and p (not q)))", 1, false, true},
      {"(declare-fun n () Nat)(assert (> n 3))(assert (< n 6))(assert (not (= n 4)))", 1, false, true},
      {"(declare-fun x () Int)(assert (< x (- 2)))(assert (> x (- 5)))", 1, false, true},
      {"(declare-fun x () Int)(declare-fun p () Bool)"
       "(assert (= (ite p x (- x)) 3))(assert (< x 0))(assert (not p))",
       1, false, true},
      {"(declare-fun x () Int)(declare-fun y () Int)(assert (= (- x y) 1))(assert (>= y 2))"
       "(assert (implies (> x 3) (= y 7)))",
       1, false, false},
      {"(declare-fun a () Bool)(declare-fun b () Bool)(declare-fun c () Bool)"
       "(assert (xor a b c))(assert (not a))(assert (not b))",
       1, false, true},
      {"(declare-fun x () Int)(assert (let ((y (+ x 1))) (= (* y y) 9)))(assert (> x 0))", 1, false,
       true},
  };
  for (const Case& k : cases) {
    // Every case is prefixed with a logic, so the inputs only declare and assert.
    std::string text = std::string("(set-logic QF_NIA)") + k.text;
    SmtProblem p = read2(text);
    std::optional<NamedModel> m = SmtFormula::solve(4, 8, k.rat, 1, k.real, k.neg, p);
    ASSERT_TRUE(m.has_value()) << k.text;
    EXPECT_EQ(m->arith.size(), p.extrafuns.size());
    EXPECT_EQ(m->bools.size(), p.extrapreds.size());
    EXPECT_TRUE((Check{*m}.problem(p))) << k.text;
  }
}

// These problems have exactly one solution within range, so the values themselves are checked: x =
// 2 and y = 3, and 2x = 1 with rat 2 gives 1/2.
TEST(SmtFormulaSolve, UniqueModels) {
  std::optional<NamedModel> m = solve_text(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)"
      "(assert (= (* x y) 6))(assert (> x 1))(assert (> y 1))(assert (< x y))");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->arith.size(), 2u);
  EXPECT_EQ(m->arith[0].first, "x");
  EXPECT_EQ(N::to_string(m->arith[0].second), "2");
  EXPECT_EQ(m->arith[1].first, "y");
  EXPECT_EQ(N::to_string(m->arith[1].second), "3");
  m = solve_text("(set-logic QF_NRA)(declare-fun x () Real)(assert (= (* 2 x) 1))", 2);
  ASSERT_TRUE(m);
  EXPECT_EQ(N::to_string(m->arith[0].second), "1/2");
}

// Each problem below has no solution in the searched range, so solve returns an empty optional.
TEST(SmtFormulaSolve, NoModel) {
  EXPECT_FALSE(solve_text("(set-logic L)(declare-fun x () Int)(assert (> x 1))(assert false)"));
  // a Nat cannot be negative whatever neg says
  EXPECT_FALSE(solve_text("(set-logic L)(declare-fun n () Nat)(assert (< n 0))"));
  // negatives disallowed for Int
  EXPECT_FALSE(solve_text("(set-logic L)(declare-fun x () Int)(assert (< x 0))", 1, false, false));
  // the magnitude bound of x is narrowed by the top-level atoms
  EXPECT_FALSE(
      solve_text("(set-logic L)(declare-fun x () Int)(assert (>= x 3))(assert (<= x 5))"
                 "(assert (> (* x x) 25))"));
}

// The model lists arithmetic declarations in declaration order, with Booleans kept separately; a
// name declared twice appears twice, and both entries take the value forced by the assertion.
TEST(SmtFormulaSolve, ModelListsEveryDeclaration) {
  // no assumptions, formula true: every declared variable, twice when declared twice
  std::optional<NamedModel> m = solve_text(
      "(set-logic L)(declare-fun x () Int)(declare-fun p () Bool)(declare-fun z () Real)"
      "(declare-fun x () Int)(assert (= x 2))",
      2);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->arith.size(), 3u);
  EXPECT_EQ(m->arith[0].first, "x");
  EXPECT_EQ(m->arith[1].first, "z");
  EXPECT_EQ(m->arith[2].first, "x");
  EXPECT_EQ(N::to_string(m->arith[0].second), "2");
  EXPECT_EQ(N::to_string(m->arith[2].second), "2");
  ASSERT_EQ(m->bools.size(), 1u);
  EXPECT_EQ(m->bools[0].first, "p");
  // A problem with nothing declared and a true formula is still solvable and yields a model.
  EXPECT_TRUE(SmtFormula::solve(4, 8, 1, 1, false, true, read2("(set-logic L)")).has_value());
}

// Failure modes: a variable used but not declared raises Not_found, an unknown sort raises
// Match_failure that names the source, and an empty disjunction raises Failure("empty list").
TEST(SmtFormulaSolve, Failures) {
  EXPECT_THROW(solve_text("(set-logic L)(declare-fun x () Int)(assert (> y 1))"), platform::Not_found);
  try {
    solve_text("(set-logic L)(declare-fun y () Foo)(assert (> y 1))");
    ADD_FAILURE();
  } catch (const platform::Match_failure& m) {
    EXPECT_EQ(m.file(), "src/smtFormula");
  }
  SmtProblem p = add_formula(SmtOr({}), empty());
  try {
    SmtFormula::solve(4, 8, 1, 1, false, true, p);
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "empty list");
  }
  // a width of 64 bits cannot be turned into a bound: false is solved
  testing::internal::CaptureStderr();
  std::optional<NamedModel> m =
      solve_text("(set-logic L)(declare-fun x () Int)(assert (> x 1))", 1, false, true, 64);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "integer conversion failed\n");
  EXPECT_FALSE(m);
}

}  // namespace

namespace {

// spec turns a declared sort into a VarSpec. In these rows the first field is 15 = 2^4 - 1 for the
// 4 given to ctx. A Nat never gets the sign setting, Rat and Real take the 3 given to ctx, and
// only Real sets the fourth field.
TEST(SmtFormulaSolve, VarSpecBySortAndBounds) {
  std::vector<std::pair<std::string, std::string>> decls = {
      {"i", "Int"}, {"n", "Nat"}, {"q", "Rat"}, {"r", "Real"}, {"f", "Foo"}};
  struct Case {
    const char* name;
    bool neg;
    Logic::VarSpec expected;
  };
  const Case cases[] = {
      {"i", true, {15, true, 1, false, false}},   {"n", true, {15, false, 1, false, false}},
      {"q", true, {15, true, 3, false, false}},   {"r", true, {15, true, 3, true, false}},
      {"i", false, {15, false, 1, false, false}}, {"r", false, {15, false, 3, true, false}},
  };
  for (const Case& k : cases) {
    SolveCtx c = ctx(k.neg, 4, 3, 1, true, decls);
    EXPECT_EQ(SmtFormula::spec(c, nullptr, k.name), k.expected) << k.name;
  }
  SolveCtx cx = ctx(true, 4, 3, 1, true, decls);
  // An unknown sort raises Match_failure; an undeclared name raises Not_found.
  EXPECT_THROW(SmtFormula::spec(cx, nullptr, "f"), platform::Match_failure);
  EXPECT_THROW(SmtFormula::spec(cx, nullptr, "undeclared"), platform::Not_found);
  // top-level atoms narrow the magnitude; inside a conjunction they do not
  std::vector<SmtProp> top = {SmtGe(v("i"), c(3)), SmtGe(c(5), v("i"))};
  // Passing atoms narrows the bound using only top-level atoms: 3 <= i <= 5 gives 5, while the
  // same atoms inside a conjunction leave 15.
  EXPECT_EQ(SmtFormula::spec(cx, &top, "i").bound, 5);
  std::vector<SmtProp> inside = {SmtAnd(top)};
  EXPECT_EQ(SmtFormula::spec(cx, &inside, "i").bound, 15);
  // the bound never changes the sign setting
  std::vector<SmtProp> positive = {SmtGe(v("i"), c(100))};
  // i >= 100 gives the bound 101, the same lo + 1 rule as max_val, while the sign setting stays as
  // the context set it.
  EXPECT_EQ(SmtFormula::spec(cx, &positive, "i"), (Logic::VarSpec{101, true, 1, false, false}));
}

// The problem is translated once, and the later cache_* calls then find the variables that tfb
// already created, so their ids show the order of translation.
TEST(SmtFormulaSolve, TranslationAndVariableOrder) {
  SmtProblem p = read2(
      "(set-logic L)(declare-fun x () Int)(declare-fun y () Int)"
      "(assert (> (ite b y x) 2))(assert (= (- x) y))");
  Logic::run(1, 8, [&](Logic::EncodingState& s) {
    SolveCtx c = ctx(true, 4, 1, 1, false, p.extrafuns);
    // The assumptions are conjoined in order, and the result is conjoined with the translation of
    // the formula (here true, giving Top).
    Logic::Prop f = tfb(c, s, p);
    // the condition first, then the branches in order: b, y, x
    Logic::Prop b = cache_bool(c, s, "b");
    Logic::Arith y = cache_arith(c, s, Logic::VarSpec{}, "y");
    Logic::Arith x = cache_arith(c, s, Logic::VarSpec{}, "x");
    EXPECT_EQ(b.atom_id(), 0);
    EXPECT_EQ(y.var().id, 1);
    EXPECT_EQ(x.var().id, 2);
    EXPECT_EQ(s.next_id, 3);
    namespace F = Logic::Formula;
    // The expected encoding spells out the translation: a one-operand difference -x becomes 0 - x,
    // and constants go through const_tf.
    Logic::Arith two = Logic::constant(const_tf(2));
    Logic::Prop expected = F::and_(
        F::and_(F::gt(Logic::ite(b, y, x), two), F::eq(F::sub(Logic::constant(const_tf(0)), x), y)),
        Logic::Top);
    EXPECT_EQ(f, expected);
    // a one-element difference is its element
    EXPECT_EQ(s2a(c, s, p, SmtSub({v("x")})), x);
    EXPECT_EQ(s2b(c, s, p, SmtTrue()), Logic::Top);
    // The callback passed to Logic::run must return a value; 0 is enough here.
    return 0;
  });
}

}  // namespace
