// The reduced non-linear output: translation, distribution of products over
// sums, indicators of disjunctions, the printed frame and its failures.
#include "src/smtFormula_trelm.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "src/lexer.hpp"
#include "src/parser.hpp"

using namespace SmtFormula;

namespace {

SmtArith v(const char* x) { return SmtVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }

std::string prefix(TrelmProp f) {
  platform::Formatter ppf;
  b2f(ppf, f);
  return ppf.take();
}

std::string rewritten(const SmtProp& f) { return prefix(trelm(f)); }

std::string ooz(const std::string& x) {
  return "(and (and (=  (* " + x + " " + x + ") " + x + ") (>= " + x + " 0)) (>= 1 " + x + "))";
}

SmtProblem read12(const std::string& text) {
  Lexer::Lexbuf lb(text);
  return Parser::parse(&Lexer::token, lb);
}

std::string benchmark(const SmtProblem& p) {
  platform::Formatter ppf;
  platform::fprintf(ppf, "@[%a@]\n", platform::pr(fprintf_trelm2, p));
  return ppf.take();
}

TEST(Trelm, Rewriting) {
  struct Case {
    SmtProp f;
    std::string want;
  } cases[] = {
      {SmtGe(SmtMul({v("x"), SmtAdd({v("y"), c(1)})}), c(3)), "(>= (+ (* x y) (* x 1)) 3)"},
      // the other factor moves to the front
      {SmtGt(SmtMul({SmtAdd({v("a"), v("b")}), v("y")}), c(0)), "(> (+ (* y a) (* y b)) 0)"},
      // distributed to a fixpoint
      {SmtGe(SmtMul({SmtAdd({v("a"), v("b")}), SmtAdd({v("c"), v("d")})}), c(0)),
       "(>= (+ (+ (* c a) (* c b)) (+ (* d a) (* d b))) 0)"},
      {SmtAnd({SmtGe(v("x"), c(1)), SmtGt(v("y"), c(2)), SmtGe(v("z"), c(0))}),
       "(and (and (>= x 1) (> y 2)) (>= z 0))"},
      {SmtFalse(), "(>= 0 1)"},
      {SmtGe(v("x"), c(4294967296 + 5)), "(>= x 5)"},  // narrowed to the native integer
      {SmtGe(v("x"), c(1073741824)), "(>= x -1073741824)"},
      {SmtOr({SmtGe(v("x"), c(1)), SmtGt(v("y"), c(2))}),
       "(and (and (>= (+ aux_0 aux_1) 1) (and " + ooz("aux_0") +
           " (>= (* aux_0 x) (* aux_0 1)))) (and " + ooz("aux_1") +
           " (> (+ (* aux_1 y) 1) (+ (* aux_1 2) aux_1))))"},
  };
  for (const Case& k : cases) EXPECT_EQ(rewritten(k.f), k.want) << b_to_string(k.f);
}

TEST(Trelm, IndicatorNumbering) {
  // (a and b) or c: inside a conjunction the right atom is numbered first.
  SmtProp a = SmtGe(v("a"), c(0)), b = SmtGe(v("b"), c(0)), cc = SmtGe(v("c"), c(0));
  std::string s = rewritten(SmtOr({SmtAnd({a, b}), cc}));
  EXPECT_NE(s.find("(>= (+ (* aux_1 aux_0) aux_2) 1)"), std::string::npos) << s;
  EXPECT_NE(s.find("(>= (* aux_0 b) (* aux_0 0))"), std::string::npos) << s;
  // Equal atoms share one indicator.
  s = rewritten(SmtOr({a, SmtOr({cc, a})}));
  EXPECT_NE(s.find("(>= (+ (+ aux_0 aux_1) aux_0) 1)"), std::string::npos) << s;
  EXPECT_EQ(s.find("aux_2"), std::string::npos) << s;
  // One table numbers the whole problem: a second disjunction gets new indicators.
  AuxTable t;
  trelm(t, SmtOr({a, b}));
  std::string second = prefix(trelm(t, SmtOr({cc, SmtGe(v("d"), c(0))})));
  EXPECT_NE(second.find("(>= (+ aux_2 aux_3) 1)"), std::string::npos) << second;
}

TEST(Trelm, Failures) {
  for (SmtProp f : {SmtTrue(), SmtBoolVar("p"), SmtNot(SmtGe(v("x"), c(0))), SmtEq(v("x"), c(0)),
                    SmtImplies(SmtFalse(), SmtFalse()), SmtIff({SmtFalse()})}) {
    try {
      trelm(f);
      ADD_FAILURE() << b_to_string(f);
    } catch (const platform::Failure& e) {
      EXPECT_EQ(e.text(), "effi");
    }
  }
  for (SmtProp f :
       {SmtGe(SmtSub({v("x"), c(1)}), c(0)), SmtGe(SmtAdd({v("x"), v("y"), v("z")}), c(0)),
        SmtGe(SmtIte(SmtTrue(), v("x"), v("y")), c(0)), SmtOr({SmtFalse(), SmtGe(v("x"), c(0))}),
        SmtOr({SmtAnd({SmtOr({SmtGe(v("x"), c(0)), SmtGe(v("y"), c(0))}), SmtGe(v("z"), c(0))}),
               SmtGe(v("w"), c(0))})})
    EXPECT_THROW(trelm(f), platform::Match_failure) << b_to_string(f);
}

TEST(Trelm, Benchmark) {
  SmtProblem p = read12(
      "(benchmark b :logic QF_NIA :extrafuns ((x Int) (y Int)) :extrapreds ((p) (q))"
      " :assumption (or (>= x 1) (> y 2)) :assumption (or (> x 0) (> y 0))"
      " :formula (>= (* x (+ y 1)) 3))");
  std::string s = benchmark(p);
  const std::string head = "(benchmark unknown\n:logic QF_NIA\n:status unknown\n:extrafuns ((x Int)\n";
  ASSERT_EQ(s.substr(0, head.size()), head);
  // The engine counts the raw line ends as columns, so the declaration list
  // continues under the column where it began on the engine's one long line.
  const std::size_t col =
      std::string("(benchmark unknown\n:logic QF_NIA\n:status unknown\n:extrafuns (").size();
  EXPECT_EQ(s.substr(head.size(), col + 8), std::string(col, ' ') + "(y Int))");
  EXPECT_NE(s.find("(p)\n(q))\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\n:assumption (and (and (>= (+ aux_0 aux_1) 1)"), std::string::npos) << s;
  // the second assumption numbers on from the first
  EXPECT_NE(s.find("\n:assumption (and (and (>= (+ aux_2 aux_3) 1)"), std::string::npos) << s;
  EXPECT_NE(s.find("\n:formula (>= (+ (* x y) (* x 1)) 3))\n"), std::string::npos) << s;

  // A formula true is unsupported.
  SmtProblem t = read12("(benchmark b :extrafuns ((x Int)) :assumption (> x 0) :formula true)");
  EXPECT_THROW(benchmark(t), platform::Failure);
}

TEST(Trelm, DeepInputs) {
  SmtArith sum = v("x");
  for (int i = 0; i < 50000; ++i) sum = SmtAdd({sum, c(1)});
  std::vector<SmtProp> conj;
  for (int i = 0; i < 50000; ++i) conj.push_back(SmtGe(v("x"), c(i)));
  TrelmProp f = trelm(SmtAnd({SmtGt(sum, c(0)), SmtAnd(conj)}));
  EXPECT_EQ(f->kind, TrelmPropKind::TrelmAnd);
}

}  // namespace
