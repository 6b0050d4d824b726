// The problem model: shared nodes, setters, simplifying constructors,
// substitution, and the SMT-LIB 1.2 printer.
#include "src/smtFormula.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/format.hpp"
#include "src/lexer2.hpp"
#include "src/parser2.hpp"

namespace SmtFormula {
void PrintTo(const SmtProp& f, std::ostream* os) { *os << b_to_string(f); }
void PrintTo(const SmtArith& t, std::ostream* os) { *os << a_to_string(t); }
}  // namespace SmtFormula

using namespace SmtFormula;

namespace {

SmtArith v(const char* x) { return SmtVar(x); }
SmtProp b(const char* x) { return SmtBoolVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }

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
  q = add_extrapreds({"p"}, add_extrapreds({"q"}, q));
  EXPECT_EQ(q.extrapreds, (std::vector<std::string>{"p", "q"}));
  q = set_status("sat", set_logic("QF_NIA", set_difficulty("1", set_source("s",
      set_category("c", set_benchmark("bm", add_formula(SmtTrue(), q)))))));
  EXPECT_EQ(q.status + q.logic + q.difficulty + q.source + q.category + q.benchmark, "satQF_NIA1scbm");
  EXPECT_EQ(q.formula, SmtTrue());
  // the value set from is unchanged
  EXPECT_TRUE(p.info.empty());
  EXPECT_EQ(p.status, "unknown");
}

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

TEST(SmtFormula, Comparisons) {
  SmtArith x = v("x"), y = v("y");
  EXPECT_EQ(gt(x, x), SmtFalse());
  EXPECT_EQ(ge(x, x), SmtTrue());
  EXPECT_EQ(eq(x, x), SmtTrue());
  EXPECT_EQ(gt(x, y), SmtGt(x, y));
  EXPECT_EQ(ge(x, y), SmtGe(x, y));
  EXPECT_EQ(eq(SmtAdd({x, y}), SmtAdd({x, y})), SmtTrue());
}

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
  EXPECT_EQ(sub_aa(a, c(0), SmtAdd({a, q})), q);
  EXPECT_EQ(sub_aa(a, c(0), SmtMul({q, a})), SmtMul({c(0), q}));
  // the replacement is not walked again
  EXPECT_EQ(sub_aa(a, SmtAdd({a, c(0)}), a), SmtAdd({a, c(0)}));
  // whole subformulas: structurally equal ones only
  SmtProp pq = SmtAnd({bp, bq}), qp = SmtAnd({bq, bp});
  EXPECT_EQ(sub_bb(pq, SmtTrue(), SmtOr({pq, qp})), SmtOr({SmtTrue(), qp}));
  // a Boolean variable does not touch the arithmetic variable of its name
  EXPECT_EQ(sub_bb(bp, SmtTrue(), SmtAnd({bp, SmtGt(p, c(0))})), SmtAnd({SmtTrue(), SmtGt(p, c(0))}));
  // formulas into the conditions of terms, terms into the branches
  EXPECT_EQ(sub_ba(bp, bq, SmtIte(bp, p, q)), SmtIte(bq, p, q));
  EXPECT_EQ(sub_ab(p, c(2), SmtEq(SmtIte(bp, p, q), c(2))), SmtEq(SmtIte(bp, c(2), q), c(2)));
  EXPECT_EQ(sub_bb(bp, bq, SmtEq(SmtIte(bp, p, q), c(2))), SmtEq(SmtIte(bq, p, q), c(2)));
  EXPECT_EQ(sub_aa(p, q, SmtIte(SmtGt(p, q), p, c(1))), SmtIte(SmtFalse(), q, c(1)));
  // every kind is rebuilt
  SmtProp all = SmtImplies(SmtNot(SmtIff({bp, SmtOr({bq})})), SmtGe(SmtSub({p}), c(0)));
  EXPECT_EQ(sub_ab(p, q, all), SmtImplies(SmtNot(SmtIff({bp, SmtOr({bq})})), SmtGe(SmtSub({q}), c(0))));
  // both at once
  EXPECT_EQ(sub_both(bp, bq, p, q, SmtAnd({bp, SmtGt(p, c(0))})), SmtAnd({bq, SmtGt(q, c(0))}));
}

TEST(SmtFormula, DeepTermsAndShared) {
  // a chain 100 000 deep is substituted and printed without native recursion
  SmtArith t = v("x");
  for (int i = 0; i < 100000; ++i) t = SmtSub({t, c(1)});
  SmtArith u = sub_aa(v("x"), v("y"), t);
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
  for (int i = 0; i < 200; ++i) d = SmtSub({d, d});
  EXPECT_EQ(sub_aa(v("x"), c(0), d).terms()[0].kind(), ArithKind::SmtSub);
}

TEST(SmtFormula, UnfoldKeepsTheProblem) {
  SmtProblem p = add_assumptions({SmtGt(SmtAdd({v("a"), v("b")}), c(0))}, empty());
  SmtProblem q = unfold(p);
  EXPECT_EQ(q.assumptions, p.assumptions);
  EXPECT_EQ(q.formula, p.formula);
  EXPECT_EQ(unfold_let(SmtAdd({v("a"), v("b")})), SmtAdd({v("a"), v("b")}));
}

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
  EXPECT_EQ(a_to_string(SmtAdd(many)).find('\n'), std::string::npos);
}

std::string benchmark(const SmtProblem& p) {
  auto pr = [](platform::Formatter& f, const SmtProblem& q) { SmtFormula::fprintf(f, q); };
  return platform::asprintf("@[%a@]\n%!", platform::pr(pr, p));
}

TEST(SmtFormulaPrint, Benchmark) {
  SmtProblem p = set_logic("QF_NIA", add_formula(SmtTrue(), empty()));
  p = add_extrafuns({{"x", "Int"}, {"y", "Int"}}, p);
  p = add_assumptions({SmtGt(v("x"), c(0))}, p);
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
  EXPECT_EQ(benchmark(q),
            "(benchmark unknown\n:logic unknown\n:status sat\n\n:formula false)\n");
  SmtProblem r = add_extrapreds({"p", "q"}, empty());
  r = add_assumptions({b("p"), SmtNot(b("q"))}, r);
  EXPECT_EQ(benchmark(r),
            "(benchmark unknown\n:logic unknown\n:status unknown\n"
            ":extrapreds ((p)\n             (q))\n"
            ":assumption p\n:assumption (not q)\n:formula false)\n");
}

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
