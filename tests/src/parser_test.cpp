// The SMT-LIB 1.2 reader: grammar rules, the order in which attributes build
// the problem, the error classes, deep inputs, and agreement with the
// SMT-LIB 2 reader on the benchmark set written in both formats.
#include "src/parser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logic/logic.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "src/parser2.hpp"

using namespace SmtFormula;

namespace {

// Every test reads through this helper, which wraps the text in a lexer buffer and hands the token
// function to Parser::parse. Any exception from lexing, parsing or building the tree reaches the
// caller unchanged.
SmtProblem read(const std::string& text) {
  Lexer::Lexbuf lb(text);
  return Parser::parse(&Lexer::token, lb);
}

// The formula of "(benchmark b :formula F)".
SmtProp formula_of(const std::string& f) { return read("(benchmark b :formula " + f + ")").formula; }

// Turns each outcome into a short string so that the case tables can compare plain text. A success
// gives "none". A Failure carries its text and a Match_failure carries its file, so, for example,
// an oversized numeral gives "failure int_of_string". An exception of any other type is not caught
// here and fails the test.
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

// Short builders for expected trees: v is an arithmetic variable, b a Boolean variable and c an
// integer constant.
SmtArith v(const char* x) { return SmtVar(x); }
SmtProp b(const char* x) { return SmtBoolVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }

// The same body is read once after "benchmark b" and once with no keyword or name. In both cases
// the benchmark field is expected to be "unknown", so the name after the keyword is not kept.
TEST(Parser, Benchmark) {
  const std::string body = " :logic QF_NIA :extrafuns ((x Int)) :formula (> x 2))";
  for (const std::string& text : {"(benchmark b" + body, "(" + body}) {
    SmtProblem p = read(text);
    EXPECT_EQ(p.logic, "QF_NIA");
    EXPECT_EQ(p.benchmark, "unknown");
    EXPECT_EQ(p.extrafuns, (std::vector<std::pair<std::string, std::string>>{{"x", "Int"}}));
    EXPECT_TRUE(p.assumptions.empty());
    EXPECT_TRUE(p.info.empty());
    EXPECT_EQ(p.formula, SmtGt(v("x"), c(2)));
  }
  // "()" holds no attributes. Every field keeps its default, and the formula is false rather than
  // true.
  SmtProblem e = read("()");
  EXPECT_EQ(e.logic, "unknown");
  EXPECT_EQ(e.formula, SmtFalse());  // no ":formula": no model
  EXPECT_TRUE(e.extrafuns.empty() && e.extrapreds.empty() && e.assumptions.empty());
}

// Scalar attributes (logic, status, source, category, difficulty) and the formula keep their first
// occurrence, so the later ":logic B", ":logic L" and ":formula false" are dropped. List
// attributes (extrafuns, extrapreds, assumptions) append every occurrence in source order,
// including an assumption that follows the formula.
TEST(Parser, AttributesFirstWinsListsKeepSourceOrder) {
  SmtProblem p = read(
      "(benchmark b :logic A :status sat :logic B :status unsat"
      " :source {one} :source {two} :category {c1} :difficulty {d1} :category {c2}"
      " :extrafuns ((x Int) (y Real)) :extrapreds ((p)) :assumption (> x 0) :logic L"
      " :assumption (> y 0) :extrafuns ((z Nat)) :extrapreds ((q) (r))"
      " :formula p :assumption q :formula false)");
  EXPECT_EQ(p.logic, "A");
  EXPECT_EQ(p.status, "sat");
  EXPECT_EQ(p.source, "{one}");
  EXPECT_EQ(p.category, "{c1}");
  EXPECT_EQ(p.difficulty, "{d1}");
  EXPECT_EQ(p.extrafuns, (std::vector<std::pair<std::string, std::string>>{
                             {"x", "Int"}, {"y", "Real"}, {"z", "Nat"}}));
  EXPECT_EQ(p.extrapreds, (std::vector<std::string>{"p", "q", "r"}));
  // The assumption q comes after ":formula p" in the text and is still collected, in third place.
  EXPECT_EQ(p.assumptions, (std::vector<SmtProp>{SmtGt(v("x"), c(0)), SmtGt(v("y"), c(0)), b("q")}));
  EXPECT_EQ(p.formula, b("p"));
}

// Each formula is read as the body of a minimal benchmark and compared with its expected tree. The
// rewrites shown: n-ary and folds to the left into nested two-operand nodes; a single operand of
// and or xor stands alone; < and <= swap their operands into > and >=; if_then_else expands into
// an or of two ands; flet substitutes its value at each use.
TEST(Parser, Formulas) {
  struct Case {
    const char* text;
    SmtProp want;
  } cases[] = {
      {"true", SmtTrue()},
      {"p", b("p")},
      {"((p))", b("p")},
      {"(not p)", SmtNot(b("p"))},
      {"(and p)", b("p")},
      {"(and p q r)", SmtAnd({SmtAnd({b("p"), b("q")}), b("r")})},
      {"(or p q)", SmtOr({b("p"), b("q")})},
      {"(iff p q)", SmtIff({b("p"), b("q")})},
      {"(implies p q)", SmtImplies(b("p"), b("q"))},
      // Exclusive or of several operands: a chain of two-operand ones.
      {"(xor p q)", SmtNot(SmtIff({b("p"), b("q")}))},
      {"(xor p q r)", SmtNot(SmtIff({SmtNot(SmtIff({b("p"), b("q")})), b("r")}))},
      {"(xor p)", b("p")},
      {"(if_then_else c p q)", SmtOr({SmtAnd({b("c"), b("p")}), SmtAnd({SmtNot(b("c")), b("q")})})},
      {"(> x y)", SmtGt(v("x"), v("y"))},
      {"(>= x y)", SmtGe(v("x"), v("y"))},
      {"(<= x y)", SmtGe(v("y"), v("x"))},
      {"(< x y)", SmtGt(v("y"), v("x"))},
      {"(= x y)", SmtEq(v("x"), v("y"))},
      {"(flet ($p (> x 0)) (and $p $p))", SmtAnd({SmtGt(v("x"), c(0)), SmtGt(v("x"), c(0))})},
      // The value goes in as it is; the body's sums are rebuilt.
      {"(let (?y (+ x 1)) (> ?y 0))", SmtGt(SmtAdd({v("x"), c(1)}), c(0))},
      {"(let (?y 1) (> (+ ?y z) 0))", SmtGt(SmtAdd({v("z"), c(1)}), c(0))},
      // A Boolean and an arithmetic variable of one name are different.
      {"(flet (x true) (and x (> x 0)))", SmtAnd({SmtTrue(), SmtGt(v("x"), c(0))})},
  };
  // The source text is streamed into the failure message so that a mismatch names its case.
  for (const Case& k : cases) EXPECT_EQ(formula_of(k.text), k.want) << k.text;
}

// Terms are checked inside "(= term t)", which puts them in arithmetic position. Unary ~ and -
// become 0 minus the operand, also without parentheses as in "~ 5". "-1" is an identifier, not a
// literal. A numeral one past INT64_MAX is expected to read as INT64_MIN, while the next numeral
// fails (see ErrorClasses).
TEST(Parser, Terms) {
  struct Case {
    const char* term;
    SmtArith want;
  } cases[] = {
      {"7", c(7)},
      {"-1", v("-1")},  // an identifier
      {"(~ x)", SmtSub({c(0), v("x")})},
      {"~ 5", SmtSub({c(0), c(5)})},
      {"(- x)", SmtSub({c(0), v("x")})},
      {"(- x y)", SmtSub({v("x"), v("y")})},
      {"(+ a b c)", SmtAdd({SmtAdd({v("a"), v("b")}), v("c")})},
      {"(* a b)", SmtMul({v("a"), v("b")})},
      {"(+ a)", v("a")},
      {"(ite p a 1)", SmtIte(b("p"), v("a"), c(1))},
      {"9223372036854775807", c(INT64_MAX)},
      {"9223372036854775808", c(INT64_MIN)},
  };
  // The expected value wraps the term the same way, as the left side of an equality with t.
  for (const Case& k : cases)
    EXPECT_EQ(formula_of(std::string("(= ") + k.term + " t)"), SmtEq(k.want, v("t"))) << k.term;
}

// Maps each input to its error class. Syntax errors come from the grammar: an attribute it lacks,
// a function or predicate with argument sorts, braces where none belong and none where they do,
// trailing tokens, a ';' line, the => and ite operators in formula position, wrong arity, an
// unclosed benchmark. Lexer failures report an empty token for {} and a quoted string. An
// oversized numeral fails in int_of_string. A three-operand subtraction fails a match in src/ops.
TEST(Parser, ErrorClasses) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "syntax"},
      {"(benchmark b :notes {x})", "syntax"},
      {"(benchmark b :extrasorts ((U)))", "syntax"},
      {"(benchmark b :extrafuns ((f Int Int)))", "syntax"},
      {"(benchmark b :extrapreds ((p Int)))", "syntax"},
      {"(benchmark b :source hand)", "syntax"},
      {"(benchmark b :status {sat})", "syntax"},
      {"(benchmark b :formula true) x", "syntax"},
      {"(benchmark b :formula true))", "syntax"},
      {"(benchmark b\n; note\n:formula true)", "syntax"},
      {"(benchmark b :formula (=> p q))", "syntax"},
      {"(benchmark b :formula (ite p q r))", "syntax"},
      {"(benchmark b :formula (> x))", "syntax"},
      {"(benchmark b :formula true", "syntax"},
      {"(benchmark b :source {})", "failure lexing: empty token"},
      {"(benchmark b :formula \"p\")", "failure lexing: empty token"},
      {"(benchmark b :formula (> x 9223372036854775809))", "failure int_of_string"},
      {"(benchmark b :formula (> (- x y z) 0))", "match src/ops"},
  };
  // Each case is labelled with its text so that a mismatch names it.
  for (const Case& k : cases) EXPECT_EQ(error_of(k.text), k.want) << k.text;
}

// Whichever error occurs first in the text wins, whether it comes from building a term or from
// reading the grammar, so a later bad character is never reached.
TEST(Parser, FailuresComeInSourceOrder) {
  // The numeral fails when its term is built, before the bad character after it is read.
  EXPECT_EQ(error_of("(benchmark b :formula (> x 99999999999999999999) ,"), "failure int_of_string");
  // A syntax error stops reading before a later bad character.
  EXPECT_EQ(error_of("(benchmark b :notes ,"), "syntax");
}

// Nests not, a sum and flet 100000 levels deep each. The test checks that the input is read and
// that the result has the expected shape.
TEST(Parser, DeepInputs) {
  const int n = 100000;
  std::string f;
  for (int i = 0; i < n; ++i) f += "(not ";
  f += "p";
  for (int i = 0; i < n; ++i) f += ")";
  SmtProp g = formula_of(f);
  // Walks the chain iteratively. ASSERT stops at the first node that is not a negation, so
  // props()[0] is only taken on a negation.
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(g.kind(), PropKind::SmtNot);
    g = g.props()[0];
  }
  EXPECT_EQ(g, b("p"));

  std::string t;
  for (int i = 0; i < n; ++i) t += "(+ 1 ";
  t += "x";
  for (int i = 0; i < n; ++i) t += ")";
  // Only the kind of the top node is checked for the nested sum.
  EXPECT_EQ(formula_of("(> " + t + " 0)").kind(), PropKind::SmtGt);

  std::string l;
  // Each flet binds a distinct name $p<i> to q, and no name is ever used, so the body r is the
  // whole result.
  for (int i = 0; i < n; ++i) l += "(flet ($p" + std::to_string(i) + " q) ";
  l += "r";
  for (int i = 0; i < n; ++i) l += ")";
  EXPECT_EQ(formula_of(l), b("r"));
}

// The benchmarks that the external-solver back end writes read back.
TEST(Parser, ReadsTheBackEndsBenchmarks) {
  using namespace Formula;
  // Three variables built with different VarSpec values. The sorts checked below (Int for x1, Rat
  // for x2, Real for the rest) are the declarations the back end is expected to write for them.
  Arith x1 = arith(VarSpec{7, false, 1, false, false}, 1);
  Arith x2 = arith(VarSpec{7, true, 2, false, false}, 2);
  Arith x3 = arith(VarSpec{7, true, 1, true, false}, 3);
  // Mixes Boolean atoms, a negative constant and INT64_MIN, so the printed text exercises both
  // signs and the extreme value.
  Prop p = And(Or(Atom(4), Not(Atom(5))), And(Gt(Add(x1, Const(Number::of_int(-3))), Mul(x2, x3)),
                                              Ge(Sub(x3, x1), Const(Number::of_64_int(INT64_MIN)))));
  platform::Formatter f;
  // The back end prints the benchmark into the formatter, and take() hands the text to the 1.2
  // reader.
  fprintf_smt(f, p);
  SmtProblem q = read(f.take());
  EXPECT_EQ(q.logic, "QF_NIA");
  EXPECT_EQ(q.extrafuns.size(), 3u);
  for (const auto& [name, sort] : q.extrafuns)
    EXPECT_EQ(sort, name == "x1" ? "Int" : name == "x2" ? "Rat" : "Real") << name;
  EXPECT_EQ(q.extrapreds.size(), 2u);
  // The only assumption expected is x1 >= 0.
  EXPECT_EQ(q.assumptions, (std::vector<SmtProp>{SmtGe(v("x1"), c(0))}));
  // Negative constants read back as subtraction from zero: -3 becomes (0 - 3), and INT64_MIN
  // becomes (0 - INT64_MIN).
  const SmtArith neg3 = SmtSub({c(0), c(3)});
  EXPECT_EQ(q.formula,
            SmtAnd({SmtOr({b("p4"), SmtNot(b("p5"))}),
                    SmtAnd({SmtGt(SmtAdd({v("x1"), neg3}), SmtMul({v("x2"), v("x3")})),
                            SmtGe(SmtSub({v("x3"), v("x1")}), SmtSub({c(0), c(INT64_MIN)}))})}));
}

// Reads a whole file into a string. Binary mode keeps the bytes as they are, line endings
// included.
std::string slurp(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every SMT-LIB 1.2 benchmark of the shared set reads as the same problem as
// its SMT-LIB 2 twin (the 1.2 version has the formula true and keeps every
// assertion as an assumption).
TEST(Parser, BenchmarkSetAgreesWithTheSmtLib2Twins) {
  // The benchmark root comes from a compile-time definition. The test skips when the subset12
  // directory is absent.
  const std::filesystem::path root = KORVEL_BENCH_DIR;
  if (!std::filesystem::exists(root / "subset12"))
    GTEST_SKIP() << "no benchmark set at " << (root / "subset12").string()
                 << "; configure with -DKORVEL_BENCH_DIR=DIR";
  bool any = false;
  // Each .smt file under subset12 is paired with the file at the same relative path under subset,
  // with the extension .smt2.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "subset12")) {
    if (e.path().extension() != ".smt") continue;
    any = true;
    const std::filesystem::path rel = std::filesystem::relative(e.path(), root / "subset12");
    std::filesystem::path twin = root / "subset" / rel;
    twin.replace_extension(".smt2");
    // Labels every failure inside this iteration with the relative path of the benchmark.
    SCOPED_TRACE(rel.string());
    SmtProblem p = read(slurp(e.path()));
    // A missing twin stops the test, because there is nothing to compare with.
    ASSERT_TRUE(std::filesystem::exists(twin));
    // The twin is read by the SMT-LIB 2 lexer and parser.
    Lexer2::Lexbuf lb(slurp(twin));
    SmtProblem q = Parser2::parse(&Lexer2::token, lb);
    EXPECT_EQ(p.logic, q.logic);
    EXPECT_EQ(p.extrafuns, q.extrafuns);
    EXPECT_EQ(p.extrapreds, q.extrapreds);
    // In the 1.2 files the formula is always true, and all assertions are carried as assumptions,
    // so assumptions are compared pairwise in order.
    EXPECT_EQ(p.formula, SmtTrue());
    ASSERT_EQ(p.assumptions.size(), q.assumptions.size());
    for (std::size_t i = 0; i < p.assumptions.size(); ++i)
      EXPECT_TRUE(p.assumptions[i] == q.assumptions[i]) << "assumption " << i;  // shared nodes
  }
  // Guards against a directory with no .smt files passing without checking anything.
  EXPECT_TRUE(any);
}

}  // namespace
