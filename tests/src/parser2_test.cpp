// The SMT-LIB 2 reader: grammar rules, the term/formula ambiguity in let
// bindings, the order in which the problem is built, and the error classes.
#include "src/parser2.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/failure.hpp"

using namespace SmtFormula;

namespace {

SmtProblem read(const std::string& text) {
  Lexer2::Lexbuf lb(text);
  return Parser2::parse(&Lexer2::token, lb);
}

// The single assumption of "(set-logic L) (assert F)".
SmtProp assertion(const std::string& f) {
  SmtProblem p = read("(set-logic L) (assert " + f + ")");
  EXPECT_EQ(p.assumptions.size(), 1u) << f;
  return p.assumptions.empty() ? SmtFalse() : p.assumptions[0];
}

enum class Err { Lexing, Syntax, Failure, Match };

// Reads text and reports which error class ended it, with the failure text.
std::string error_of(const std::string& text) {
  try {
    read(text);
    return "none";
  } catch (const platform::Parse_error&) {
    return "syntax";
  } catch (const platform::Failure& f) {
    return "failure " + f.text();
  } catch (const platform::Match_failure& m) {
    return "match " + m.file();
  }
}

SmtArith v(const char* x) { return SmtVar(x); }
SmtProp b(const char* x) { return SmtBoolVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }

TEST(Parser2, LogicAloneIsATrueProblem) {
  SmtProblem p = read("(set-logic QF_NIA)");
  EXPECT_EQ(p.logic, "QF_NIA");
  EXPECT_EQ(p.benchmark, "unknown");
  EXPECT_EQ(p.status, "unknown");
  EXPECT_TRUE(p.extrafuns.empty());
  EXPECT_TRUE(p.extrapreds.empty());
  EXPECT_TRUE(p.assumptions.empty());
  EXPECT_TRUE(p.info.empty());
  EXPECT_EQ(p.formula, SmtTrue());
}

TEST(Parser2, DeclarationsAssertionsAndInfoOrder) {
  SmtProblem p = read(
      "(set-logic QF_LIA)\n"
      "(set-info :status sat)\n"
      "(declare-fun x () Int)\n"
      "(declare-fun p () Bool)\n"
      "(assert (> x 0))\n"
      "(declare-fun y () Foo)\n"
      "(set-info :version 2.6)\n"
      "(declare-fun x () Int)\n"
      "(declare-fun q () Bool)\n"
      "(assert p)\n"
      "(check-sat)\n"
      "(exit)\n"
      "(assert q)\n");
  using D = std::pair<std::string, std::string>;
  EXPECT_EQ(p.extrafuns, (std::vector<D>{{"x", "Int"}, {"y", "Foo"}, {"x", "Int"}}));
  EXPECT_EQ(p.extrapreds, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(p.assumptions, (std::vector<SmtProp>{SmtGt(v("x"), c(0)), b("p"), b("q")}));
  // set-info appends while the commands are applied last to first.
  EXPECT_EQ(p.info, (std::vector<std::string>{"(:set-info :version 2.6)", "(:set-info :status sat)"}));
  EXPECT_EQ(p.formula, SmtTrue());
}

TEST(Parser2, Comparisons) {
  const std::pair<const char*, SmtProp> cases[] = {
      {"(> x 3)", SmtGt(v("x"), c(3))},
      {"(>= x 3)", SmtGe(v("x"), c(3))},
      {"(< x 3)", SmtGt(c(3), v("x"))},
      {"(<= x y)", SmtGe(v("y"), v("x"))},
      {"(= x y)", SmtEq(v("x"), v("y"))},
      // identifiers in a comparison are terms whatever their declaration
      {"(= p q)", SmtEq(v("p"), v("q"))},
      // -5 is an identifier
      {"(> x -5)", SmtGt(v("x"), v("-5"))},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(assertion(text), expected) << text;
}

TEST(Parser2, Terms) {
  auto gt0 = [](SmtArith t) { return SmtGt(t, c(0)); };
  const std::pair<const char*, SmtProp> cases[] = {
      {"(> (- x) 0)", gt0(SmtSub({c(0), v("x")}))},
      {"(> (~ x) 0)", gt0(SmtSub({c(0), v("x")}))},
      {"(> (- x y) 0)", gt0(SmtSub({v("x"), v("y")}))},
      {"(> (+ a b c) 0)", gt0(SmtAdd({SmtAdd({v("a"), v("b")}), v("c")}))},
      {"(> (* a b c) 0)", gt0(SmtMul({SmtMul({v("a"), v("b")}), v("c")}))},
      {"(> (+ a) 0)", gt0(v("a"))},
      {"(> ((x)) 0)", gt0(v("x"))},
      {"(> (ite p x 1) 0)", gt0(SmtIte(b("p"), v("x"), c(1)))},
      // the operators take every term that follows them
      {"(> (+ ite p x y z) 0)", gt0(SmtAdd({SmtIte(b("p"), v("x"), v("y")), v("z")}))},
      {"(> (~ ~ x) 0)", gt0(SmtSub({c(0), SmtSub({c(0), v("x")})}))},
      {"(> 9223372036854775807 0)", gt0(c(INT64_MAX))},
      {"(> 9223372036854775808 0)", gt0(c(INT64_MIN))},
      {"(> 0 0)", SmtGt(c(0), c(0))},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(assertion(text), expected) << text;
}

TEST(Parser2, Formulas) {
  SmtProp p = b("p"), q = b("q"), r = b("r");
  auto xor2 = [](SmtProp a, SmtProp b) { return SmtNot(SmtIff({a, b})); };
  const std::pair<const char*, SmtProp> cases[] = {
      {"true", SmtTrue()},
      {"false", SmtFalse()},
      {"p", p},
      {"((p))", p},
      {"(not p)", SmtNot(p)},
      {"(and p)", p},
      {"(and p q r)", SmtAnd({SmtAnd({p, q}), r})},
      {"(or p q r)", SmtOr({SmtOr({p, q}), r})},
      {"(iff p q r)", SmtIff({SmtIff({p, q}), r})},
      {"(implies p q)", SmtImplies(p, q)},
      {"(xor p q)", xor2(p, q)},
      // xor of three is a chain of two-operand xors: true for one or three
      {"(xor p q r)", xor2(xor2(p, q), r)},
      {"(ite p q r)", SmtOr({SmtAnd({p, q}), SmtAnd({SmtNot(p), r})})},
      {"(if_then_else p q r)", SmtOr({SmtAnd({p, q}), SmtAnd({SmtNot(p), r})})},
      {"(and (> x 0) true)", SmtAnd({SmtGt(v("x"), c(0)), SmtTrue()})},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(assertion(text), expected) << text;
}

TEST(Parser2, Let) {
  SmtProp p = b("p"), q = b("q");
  const std::pair<const char*, SmtProp> cases[] = {
      // bindings apply last to first, each reaching into the values before it
      {"(let ((a 1) (b (+ a 1))) (> b a))", SmtGt(SmtAdd({c(1), c(1)}), c(1))},
      {"(let ((a 1) (a 2)) (> a 0))", SmtGt(c(2), c(0))},
      {"(let ((f (> x 0))) (and f f))", SmtAnd({SmtGt(v("x"), c(0)), SmtGt(v("x"), c(0))})},
      {"(let () p)", p},
      // a let in term position, with a formula binding used in a condition
      {"(= (let ((c (> x 0))) (ite c x 0)) 1)", SmtEq(SmtIte(SmtGt(v("x"), c(0)), v("x"), c(0)), c(1))},
      {"(> (let ((y (+ x 1))) (* y y)) 0)",
       SmtGt(SmtMul({SmtAdd({v("x"), c(1)}), SmtAdd({v("x"), c(1)})}), c(0))},
      // a bare identifier is a term ...
      {"(let ((a p)) (> a 1))", SmtGt(v("p"), c(1))},
      {"(let ((a (p))) (> a 1))", SmtGt(v("p"), c(1))},
      // ... whose Boolean occurrences are renamed as well
      {"(let ((a p)) (and a (not p)))", SmtAnd({p, SmtNot(p)})},
      // an identifier before true, false or if_then_else is a formula
      {"(let ((a (ite q p true))) a)", SmtOr({SmtAnd({q, p}), SmtAnd({SmtNot(q), SmtTrue()})})},
      {"(let ((a (ite q p false))) a)", SmtOr({SmtAnd({q, p}), SmtAnd({SmtNot(q), SmtFalse()})})},
      {"(let ((a (ite q p q))) (> a 0))", SmtGt(SmtIte(q, v("p"), v("q")), c(0))},
      {"(let ((a (ite q (> x 1) p))) a)",
       SmtOr({SmtAnd({q, SmtGt(v("x"), c(1))}), SmtAnd({SmtNot(q), p})})},
      {"(let ((a (let ((z 2)) (+ z x)))) (> a 0))", SmtGt(SmtAdd({v("x"), c(2)}), c(0))},
      {"(let ((a (not p))) a)", SmtNot(p)},
      {"(let ((a (+ x 1))) (> a 0))", SmtGt(SmtAdd({v("x"), c(1)}), c(0))},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(assertion(text), expected) << text;
}

TEST(Parser2, SubstitutionRebuildsSums) {
  // The substitution rebuilds the sum of the body, which turns it round.
  EXPECT_EQ(assertion("(let ((a 1)) (> (+ x y) a))"), SmtGt(SmtAdd({v("y"), v("x")}), c(1)));
}

TEST(Parser2, ErrorClasses) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "failure error when parsing logic"},
      {" ; just a comment\n\t", "failure error when parsing logic"},
      {"(set-logic L) ; comment at the end", "failure lexing: empty token"},
      {"(set-logic L) ; comment at the end\n", "none"},
      {"(set-logic L) (assert p) '", "failure lexing: empty token"},
      {"(set-logic L) (assert (> x 92233720368547758080))", "failure int_of_string"},
      {"(set-logic L) (assert (> x 1.5))", "failure int_of_string"},
      {"(set-logic L) (assert (> x #b101))", "failure int_of_string"},
      {"(set-logic L) (assert (> x #x1F))", "failure int_of_string"},
      {"(set-logic L) (assert (> x \"a\"))", "failure int_of_string"},
      {"(set-logic L) (assert (> (- x y z) 0))", "match src/ops"},
      {"(set-info :a b)", "syntax"},
      {"(check-sat)", "syntax"},
      {")", "syntax"},
      {"(set-logic L", "syntax"},
      {"(set-logic L) (set-logic M)", "syntax"},
      {"(set-logic L) (push 1)", "syntax"},
      {"(set-logic L) (declare-fun f (Int) Int)", "syntax"},
      {"(set-logic L) (declare-const x Int)", "syntax"},
      {"(set-logic L) (assert (=> p q))", "syntax"},
      {"(set-logic L) (assert (distinct x y))", "syntax"},
      {"(set-logic L) (assert (> x 1 2))", "syntax"},
      {"(set-logic L) (assert (and))", "syntax"},
      {"(set-logic L) (assert (- ))", "syntax"},
      {"(set-logic L) (assert (> (+) 0))", "syntax"},
      {"(set-logic L) (assert (not p q))", "syntax"},
      {"(set-logic L) (assert (> x y)", "syntax"},
      {"(set-logic L) (set-info :a (b))", "syntax"},
      {"(set-logic L) (set-info :a 1.5)", "none"},
      // an identifier taken as a term cannot be followed by a formula
      {"(set-logic L) (assert (let ((a (ite q p (> x 1)))) a))", "syntax"},
      {"(set-logic L) (assert (let ((a p q)) a))", "syntax"},
      {"(set-logic L) (assert (let ((a p not)) a))", "syntax"},
      // a let value that is a term cannot serve as a formula, and back
      {"(set-logic L) (assert (let ((a 1)) 1))", "syntax"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

TEST(Parser2, ErrorsComeInSourceOrder) {
  // Tokens are pulled one at a time: whatever fails first in the source wins.
  const std::pair<const char*, const char*> cases[] = {
      {"(set-logic L) (assert (> (- a b c) 0)) '", "match src/ops"},
      {"(set-logic L) (assert (> x 99999999999999999999)) '", "failure int_of_string"},
      {"(set-logic L) (assert (> x 99999999999999999999 '", "failure int_of_string"},
      {"(set-logic L) (assert (> x 1 2)) '", "syntax"},
      {"(set-logic L) (check-sat) (exit) ' (assert p)", "failure lexing: empty token"},
      // the list of "-" ends at ")": at the end of input it is a syntax error
      {"(set-logic L) (assert (> (- a b c", "syntax"},
      {"(set-logic L) (assert (> (- a b c true", "syntax"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

TEST(Parser2, DeepInputs) {
  const int n = 100000;
  // 100 000 nested parentheses around a formula and around a term
  std::string s = "(set-logic L) (assert " + std::string(n, '(') + "p" + std::string(n, ')') + ")";
  EXPECT_EQ(read(s).assumptions[0], b("p"));
  s = "(set-logic L) (assert (> " + std::string(n, '(') + "x" + std::string(n, ')') + " 0))";
  EXPECT_EQ(read(s).assumptions[0], SmtGt(v("x"), c(0)));
  // 100 000 nested negations
  s = "(set-logic L) (assert ";
  for (int i = 0; i < n; ++i) s += "(not ";
  s += "p" + std::string(n, ')') + ")";
  SmtProp f = read(s).assumptions[0];
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(f.kind(), PropKind::SmtNot);
    f = f.props()[0];
  }
  EXPECT_EQ(f, b("p"));
  // a flat sum of 100 000 terms folds into a chain 100 000 deep
  s = "(set-logic L) (assert (> (+";
  for (int i = 0; i < n; ++i) s += " x" + std::to_string(i);
  s += ") 0))";
  SmtArith t = read(s).assumptions[0].terms()[0];
  for (int i = n - 1; i > 0; --i) {
    ASSERT_EQ(t.kind(), ArithKind::SmtAdd);
    ASSERT_EQ(t.terms()[1], v(("x" + std::to_string(i)).c_str()));
    t = t.terms()[0];
  }
  EXPECT_EQ(t, v("x0"));
  // unbalanced deep input is a syntax error, not a crash
  s = "(set-logic L) (assert " + std::string(n, '(') + "p";
  EXPECT_EQ(error_of(s), "syntax");
}

TEST(Parser2, DeepLet) {
  // a let nested 10 000 deep, each binding renaming the one before
  const int n = 10000;
  std::string s = "(set-logic L) (assert (let ((x0 y))";
  for (int i = 1; i < n; ++i) s += " (let ((x" + std::to_string(i) + " x" + std::to_string(i - 1) + "))";
  s += " (> x" + std::to_string(n - 1) + " 0)" + std::string(n, ')') + ")";
  EXPECT_EQ(read(s).assumptions[0], SmtGt(v("y"), c(0)));
}

TEST(Parser2, LetOverSharedTermsIsNotExponential) {
  // Each binding doubles the tree; the shared value is substituted once.
  const int n = 60;
  std::string s = "(set-logic L) (assert (let ((a0 x))";
  for (int i = 1; i <= n; ++i)
    s += " (let ((a" + std::to_string(i) + " (+ a" + std::to_string(i - 1) + " a" +
         std::to_string(i - 1) + ")))";
  s += " (> a" + std::to_string(n) + " 0)" + std::string(n + 1, ')') + ")";
  SmtArith t = read(s).assumptions[0].terms()[0];
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(t.kind(), ArithKind::SmtAdd);
    ASSERT_EQ(t.terms()[0], t.terms()[1]);
    t = t.terms()[0];
  }
  EXPECT_EQ(t, v("x"));
}

}  // namespace
