// The simplification passes: the pipeline on small problems, each rule with
// the bounds that license it, the cases where a bound must not be assumed,
// and a differential test against exhaustive search on random problems.
#include "src/smtFormula_simplify.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>

#include "platform/failure.hpp"
#include "src/lexer2.hpp"
#include "src/parser2.hpp"

using namespace SmtFormula;

namespace {

// Builders for expected terms. mul2 and add2 make two-operand products and sums.
SmtArith v(const char* x) { return SmtVar(x); }
SmtArith c(std::int64_t n) { return SmtConst(n); }
SmtArith mul2(SmtArith a, SmtArith b) { return SmtMul({a, b}); }
SmtArith add2(SmtArith a, SmtArith b) { return SmtAdd({a, b}); }

// kMin and kMax are what assumed_lower and assumed_upper return when a term has no bound.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Starts from empty(), then sets the declarations, the assumptions and the formula, which defaults
// to true. All other fields keep the values empty() gives them.
SmtProblem problem(const std::vector<std::pair<std::string, std::string>>& decls,
                   std::vector<SmtProp> as, SmtProp formula = SmtTrue()) {
  SmtProblem p = empty();
  p.extrafuns = decls;
  p.assumptions = std::move(as);
  p.formula = formula;
  return p;
}

// Declares every name with one sort, Int unless another is given; the Real and Rat tests use it
// too.
std::vector<std::pair<std::string, std::string>> ints(std::initializer_list<const char*> names,
                                                      const char* sort = "Int") {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* n : names) out.emplace_back(n, sort);
  return out;
}

// Prints each assumption with b_to_string, keeping their order, so expectations can be written as
// readable strings.
std::vector<std::string> texts(const std::vector<SmtProp>& l) {
  std::vector<std::string> out;
  for (const SmtProp& a : l) out.push_back(b_to_string(a));
  return out;
}

// True only when some assumption is exactly false, which is how the passes mark a refuted problem.
// A false nested inside another node does not count.
bool has_false(const SmtProblem& p) {
  for (const SmtProp& a : p.assumptions)
    if (a == SmtFalse()) return true;
  return false;
}

using S = std::vector<std::string>;

// x >= 3 and 3 >= x pin x to 3. x is replaced by 3 in the other atom, the pinning equation is
// appended, both bounds become true, and the formula's true joins the assumptions. Duplicates are
// dropped, so one true remains.
TEST(Simplify, PinsATightVariable) {
  SmtProblem p = problem(ints({"x", "y"}),
                         {SmtGe(v("x"), c(3)), SmtGe(c(3), v("x")), SmtGt(add2(v("x"), v("y")), c(5))});
  SmtProblem q = simplify(p);
  EXPECT_EQ(texts(q.assumptions), (S{"true", "(> (+ 3 y) 5)", "(= x 3)"}));
  EXPECT_EQ(q.formula, SmtTrue());
  EXPECT_EQ(q.extrafuns, p.extrafuns);
  // A second application appends the pinning equation again; duplicates go.
  EXPECT_EQ(texts(simplify(q).assumptions), (S{"true", "(> (+ 3 y) 5)", "(= x 3)"}));
}

// Lower bounds alone must not pin or refute. For k = 3, x = 4 and y = 3 satisfy all three atoms.
TEST(Simplify, OnlyAssumedBoundsPin) {
  // x >= 3 alone leaves x unbounded above, wide or narrow.
  for (std::int64_t k : {3, 5, 100}) {
    SmtProblem p =
        problem(ints({"x", "y"}), {SmtGe(v("x"), c(k)), SmtGe(v("y"), c(k)), SmtGt(v("x"), v("y"))});
    SmtProblem q = simplify(p);
    EXPECT_FALSE(has_false(q)) << k;
    EXPECT_EQ(q.assumptions.size(), 4u) << k;  // the three atoms and the formula true
  }
  // Bounds out of the narrow default range still pin.
  SmtProblem p = problem(ints({"x"}), {SmtGe(v("x"), c(5)), SmtGe(c(5), v("x"))});
  EXPECT_EQ(texts(simplify(p).assumptions), (S{"true", "(= x 5)"}));
  // Exactly one variable has equal assumed lower and upper bounds.
  EXPECT_EQ(assumed_tight_bounds(p).size(), 1u);
}

// Checks the bounds read from the assumptions, per variable. For i, "i > -6" gives i >= -5, and
// the stronger of -5 and -9 is kept. "2 > i" gives i <= 1. Reals and Rats keep strict bounds
// unrounded. An equality "4 = q" bounds q from above only. "u > kMax" would need kMax + 1, so it
// gives no bound. An undeclared name throws Not_found.
TEST(Simplify, AssumedBounds) {
  const SmtProblem p =
      problem({{"i", "Int"}, {"n", "Nat"}, {"r", "Real"}, {"q", "Rat"}, {"u", "Int"}},
              {SmtGt(v("i"), c(-6)), SmtGt(c(2), v("i")), SmtGe(v("i"), c(-9)), SmtGt(v("r"), c(-1)),
               SmtGt(c(3), v("r")), SmtGe(v("r"), c(-5)), SmtGt(v("q"), c(0)), SmtEq(c(4), v("q")),
               SmtGt(v("u"), c(kMax)), SmtGt(c(kMin), v("u"))});
  struct Case {
    const char* x;
    std::optional<std::int64_t> lo, hi;
  } cases[] = {
      {"i", -5, 1},                       // strict bounds of an integer move inwards
      {"n", std::nullopt, std::nullopt},  // no atom, no bound (also for Nat)
      {"r", -1, 3},                       // a strict bound of a Real holds, not rounded
      {"q", 0, 4},                        // so of a Rat; c = x bounds from above only
      {"u", std::nullopt, std::nullopt},  // the next integer would overflow
  };
  for (const Case& k : cases) {
    AssumedBounds b = assumed_bounds(p, k.x);
    EXPECT_EQ(b.lo, k.lo) << k.x;
    EXPECT_EQ(b.hi, k.hi) << k.x;
  }
  EXPECT_THROW(assumed_bounds(p, "undeclared"), platform::Not_found);
}

// Propagates assumed bounds through terms, where x is in [2, 5], a in [0, 4] and b in [1, 2]. x +
// 3 gives [5, 8], a * b gives [0 * 1, 4 * 2] = [0, 8], and x * b gives [2, 10]. In these cases
// subtraction, a negative factor and ite give no bound. z + z with z >= kMax - 1 would overflow,
// so its lower bound is kMin.
TEST(Simplify, TermBounds) {
  const SmtProblem p =
      problem(ints({"x", "y", "z", "a", "b"}),
              {SmtGe(v("x"), c(2)), SmtGe(c(5), v("x")), SmtGe(c(3), v("y")), SmtGe(v("z"), c(kMax - 1)),
               SmtGe(v("a"), c(0)), SmtGe(c(4), v("a")), SmtGe(v("b"), c(1)), SmtGe(c(2), v("b"))});
  struct Case {
    SmtArith t;
    std::int64_t lo, hi;
  } cases[] = {
      {add2(v("x"), c(3)), 5, 8},
      {SmtSub({v("x"), c(1)}), kMin, kMax},
      {mul2(v("x"), c(-2)), kMin, kMax},
      // y has no lower bound: a sum with it has none, nor an upper bound a product
      {add2(v("x"), v("y")), kMin, 8},
      {mul2(v("x"), v("y")), kMin, kMax},
      {mul2(v("a"), v("b")), 0, 8},
      {mul2(v("x"), v("b")), 2, 10},
      {add2(v("z"), v("z")), kMin, kMax},  // overflow is no bound
      {SmtIte(SmtTrue(), v("x"), v("x")), kMin, kMax},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(assumed_lower(p, k.t), k.lo) << a_to_string(k.t);
    EXPECT_EQ(assumed_upper(p, k.t), k.hi) << a_to_string(k.t);
  }
  // A left-nested sum 100000 deep: x plus 1, 100000 times, has lower bound 2 + 100000 = 100002.
  SmtArith deep = v("x");
  for (int i = 0; i < 100000; ++i) deep = add2(deep, c(1));
  EXPECT_EQ(assumed_lower(p, deep), 100002);
}

// f2cf flattens nested conjunctions in order: an empty and contributes nothing, while true and
// false stay as conjuncts. f2af splits only the sum, so b * c remains one summand of three. f2mf
// splits the nested product into three factors.
TEST(Simplify, Flattening) {
  SmtProp f = SmtAnd({SmtAnd({SmtTrue(), SmtAnd({})}), SmtFalse(), SmtAnd({SmtGt(v("x"), c(0))})});
  EXPECT_EQ(texts(f2cf(f)), (S{"true", "false", "(> x 0)"}));
  SmtArith t = add2(add2(v("a"), mul2(v("b"), v("c"))), v("d"));
  EXPECT_EQ(f2af(t).size(), 3u);
  EXPECT_EQ(f2mf(mul2(mul2(v("a"), v("b")), v("c"))).size(), 3u);
  // Summands cancel as a multiset.
  auto [l, r] = remove({v("x"), v("x"), v("y")}, {v("x"), v("z")});
  EXPECT_EQ(a_to_string(l), "(+ y x)");
  EXPECT_EQ(a_to_string(r), "z");
}

// One pass over a problem of Int variables.
struct PassCase {
  const char* name;
  std::vector<SmtProp> as;
  S want;
};

// Declares x, y, a, b and r with one sort, applies a single pass, and compares the printed
// assumptions. The label includes the sort so that Real and Rat failures can be told apart.
void run_cases(SmtProblem (*pass)(const SmtProblem&), const std::vector<PassCase>& cases,
               const char* sort = "Int") {
  for (const PassCase& k : cases) {
    SmtProblem p = problem(ints({"x", "y", "a", "b", "r"}, sort), k.as);
    EXPECT_EQ(texts(pass(p).assumptions), k.want) << k.name << " (" << sort << ")";
  }
}

// For Real and Rat variables x > c bounds x by c from below (and c > x by c
// from above): not reached, but enough for every rule that needs a bound of
// at least (at most) c; a rule that needs more learns nothing.
TEST(Simplify, StrictBoundsOfRealsAsNonStrict) {
  // Each block repeats a rule for both non-integer sorts. With "x > 1" and "y > 1" taken as x >= 1
  // and y >= 1, x * y >= x * 1 = x holds and becomes true. With bounds of 0, y >= 1 is not known,
  // so the atom stays.
  for (const char* sort : {"Real", "Rat"}) {
    run_cases(&simp_comp,
              {
                  {"factors above 1",
                   {SmtGe(mul2(v("x"), v("y")), v("x")), SmtGt(v("x"), c(1)), SmtGt(v("y"), c(1))},
                   {"true", "(> x 1)", "(> y 1)"}},
                  {"factors above 0",
                   {SmtGe(mul2(v("x"), v("y")), v("x")), SmtGt(v("x"), c(0)), SmtGt(v("y"), c(0))},
                   {"(>= (* x y) x)", "(> x 0)", "(> y 0)"}},
                  {"r below 0",
                   {SmtGe(mul2(v("x"), v("y")), v("r")), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(1)),
                    SmtGt(c(0), v("r"))},
                   {"true", "(>= x 1)", "(>= y 1)", "(> 0 r)"}},
              },
              sort);
    // "x * y > 3" with both factors bounded below by 0 appends "x > 0" and "y > 0" even though
    // equal atoms are already present. A lower bound of -1 allows a negative factor, so nothing is
    // learned.
    run_cases(&learn_mul,
              {
                  {"factors above 0",
                   {SmtGt(mul2(v("x"), v("y")), c(3)), SmtGt(v("x"), c(0)), SmtGt(v("y"), c(0))},
                   {"(> (* x y) 3)", "(> x 0)", "(> y 0)", "(> x 0)", "(> y 0)"}},
                  {"factor above -1",
                   {SmtGt(mul2(v("x"), v("y")), c(3)), SmtGt(v("x"), c(-1)), SmtGt(v("y"), c(0))},
                   {"(> (* x y) 3)", "(> x -1)", "(> y 0)"}},
              },
              sort);
    run_cases(&cancel_mul,
              {
                  // a > 0 allows a = 1/2 but not a common factor known to be positive by
                  // its bound alone: the bound 0 is not above 0
                  {"factor above 0",
                   {SmtGt(mul2(v("a"), v("x")), mul2(v("a"), v("y"))), SmtGt(v("a"), c(0))},
                   {"(> (* a x) (* a y))", "(> a 0)"}},
                  {"factor above 1",
                   {SmtGt(mul2(v("a"), v("x")), mul2(v("a"), v("y"))), SmtGt(v("a"), c(1))},
                   {"(> x y)", "(> a 1)"}},
              },
              sort);
    // With r > x + y and both summands positive, r exceeds each summand, so "r > x" and "r > y"
    // are appended.
    run_cases(&learn_comp,
              {
                  {"summands above 0",
                   {SmtGt(v("r"), add2(v("x"), v("y"))), SmtGt(v("x"), c(0)), SmtGt(v("y"), c(0))},
                   {"(> r (+ x y))", "(> x 0)", "(> y 0)", "(> r x)", "(> r y)"}},
              },
              sort);
    // For factors above 1 a zero product is impossible, so the list becomes false. Above 0 the
    // bound 0 is not enough, and the list is unchanged.
    run_cases(&unsat,
              {
                  {"zero product, factors above 1",
                   {SmtEq(mul2(v("x"), v("y")), c(0)), SmtGt(v("x"), c(1)), SmtGt(v("y"), c(1))},
                   {"false"}},
                  {"zero product, factors above 0",
                   {SmtEq(mul2(v("x"), v("y")), c(0)), SmtGt(v("x"), c(0)), SmtGt(v("y"), c(0))},
                   {"(= (* x y) 0)", "(> x 0)", "(> y 0)"}},
              },
              sort);
    // x > 3 and 3 >= x pin x to 3, which refutes x > 3: no model is lost, as
    // there is none.
    SmtProblem p = problem(ints({"x"}, sort), {SmtGt(v("x"), c(3)), SmtGe(c(3), v("x"))});
    // Expected after simplify: false, true, then the pinning equation "(= x 3)".
    EXPECT_EQ(texts(simplify(p).assumptions), (S{"false", "true", "(= x 3)"})) << sort;
    // x > 2 and 3 > x leave room: nothing is pinned
    SmtProblem q = problem(ints({"x"}, sort), {SmtGt(v("x"), c(2)), SmtGt(c(3), v("x"))});
    // Nothing is pinned, and the formula's true is appended after the two atoms.
    EXPECT_EQ(texts(simplify(q).assumptions), (S{"(> x 2)", "(> 3 x)", "true"})) << sort;
  }
}

// Equal summands cancel on both sides. x + y > y + x leaves an empty comparison, so > gives false
// and >= gives true. x + x + 1 = x + y cancels one x, giving "(= (+ 1 x) y)". Atoms that are not
// comparisons pass through.
TEST(Simplify, CancelAdd) {
  run_cases(&cancel_add, {
                             {"gt", {SmtGt(add2(v("x"), v("y")), add2(v("y"), v("x")))}, {"false"}},
                             {"ge", {SmtGe(add2(v("x"), v("y")), add2(v("y"), v("x")))}, {"true"}},
                             {"multiset",
                              {SmtEq(add2(add2(v("x"), v("x")), c(1)), add2(v("x"), v("y")))},
                              {"(= (+ 1 x) y)"}},
                             {"other", {SmtNot(SmtGt(v("x"), v("x")))}, {"(not (> x x))"}},
                         });
}

// A product above 3 (or at least 3) with factors bounded below by 0 cannot have a zero factor, so
// "x > 0" and "y > 0" are appended. At ">= 0" a zero factor is allowed, so nothing is learned. A
// three-factor product learns nothing here.
TEST(Simplify, LearnMul) {
  run_cases(&learn_mul,
            {
                {"gt",
                 {SmtGt(mul2(v("x"), v("y")), c(3)), SmtGe(v("x"), c(0)), SmtGe(v("y"), c(0))},
                 {"(> (* x y) 3)", "(>= x 0)", "(>= y 0)", "(> x 0)", "(> y 0)"}},
                {"ge",
                 {SmtGe(mul2(v("x"), v("y")), c(3)), SmtGe(v("x"), c(0)), SmtGe(v("y"), c(0))},
                 {"(>= (* x y) 3)", "(>= x 0)", "(>= y 0)", "(> x 0)", "(> y 0)"}},
                {"ge zero",
                 {SmtGe(mul2(v("x"), v("y")), c(0)), SmtGe(v("x"), c(0)), SmtGe(v("y"), c(0))},
                 {"(>= (* x y) 0)", "(>= x 0)", "(>= y 0)"}},
                // Without assumed lower bounds nothing follows (x = y = -2 is a model).
                {"unbounded", {SmtGt(mul2(v("x"), v("y")), c(3))}, {"(> (* x y) 3)"}},
                {"three factors",
                 {SmtGt(SmtMul({v("x"), v("y"), v("a")}), c(3)), SmtGe(v("x"), c(0)),
                  SmtGe(v("y"), c(0)), SmtGe(v("a"), c(0))},
                 {"(> (* x y a) 3)", "(>= x 0)", "(>= y 0)", "(>= a 0)"}},
            });
}

// x * y >= x with x, y >= 1 holds because x * y >= x * 1, so the atom becomes true. When r <= 0, x
// * y >= 1 > r makes it true. Without a bound on r the atom is kept.
TEST(Simplify, SimpComp) {
  run_cases(
      &simp_comp,
      {
          {"r is a factor",
           {SmtGe(mul2(v("x"), v("y")), v("x")), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(1))},
           {"true", "(>= x 1)", "(>= y 1)"}},
          {"r not positive",
           {SmtGe(mul2(v("x"), v("y")), v("r")), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(1)),
            SmtGe(c(0), v("r"))},
           {"true", "(>= x 1)", "(>= y 1)", "(>= 0 r)"}},
          {"r unbounded",
           {SmtGe(mul2(v("x"), v("y")), v("r")), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(1))},
           {"(>= (* x y) r)", "(>= x 1)", "(>= y 1)"}},
          // (a * b) may be large when a factor may be negative, so r's bound says nothing
          {"product upper bound",
           {SmtGe(mul2(v("x"), v("y")), add2(mul2(v("a"), v("b")), v("r"))), SmtGe(v("x"), c(1)),
            SmtGe(v("y"), c(1)), SmtGe(c(1), v("a")), SmtGe(c(1), v("b")), SmtGe(c(-5), v("r"))},
           {"(>= (* x y) (+ (* a b) r))", "(>= x 1)", "(>= y 1)", "(>= 1 a)", "(>= 1 b)", "(>= -5 r)"}},
      });
}

// With x, y >= 0, r > x + y >= x gives "r > x", and likewise for y. A missing lower bound on y
// blocks both.
TEST(Simplify, LearnComp) {
  run_cases(&learn_comp,
            {
                {"nonneg",
                 {SmtGt(v("r"), add2(v("x"), v("y"))), SmtGe(v("x"), c(0)), SmtGe(v("y"), c(0))},
                 {"(> r (+ x y))", "(>= x 0)", "(>= y 0)", "(> r x)", "(> r y)"}},
                {"unbounded",
                 {SmtGt(v("r"), add2(v("x"), v("y"))), SmtGe(v("x"), c(0))},
                 {"(> r (+ x y))", "(>= x 0)"}},
            });
}

// A common factor a >= 1 is removed from both sides, whether it is the first or the second factor.
// For 0 >= x * y with x >= 1, y must be <= 0, and adding y >= 0 turns that into "(= y 0)". An
// upper constant other than 0 leaves the atom as it is.
TEST(Simplify, CancelMul) {
  run_cases(&cancel_mul,
            {
                {"positive",
                 {SmtGt(mul2(v("a"), v("x")), mul2(v("a"), v("y"))), SmtGe(v("a"), c(1))},
                 {"(> x y)", "(>= a 1)"}},
                {"positive second",
                 {SmtGe(mul2(v("x"), v("a")), mul2(v("y"), v("a"))), SmtGe(v("a"), c(1))},
                 {"(>= x y)", "(>= a 1)"}},
                // a = 0 makes a*x > a*y false while x > y may hold
                {"non-negative",
                 {SmtGt(mul2(v("a"), v("x")), mul2(v("a"), v("y"))), SmtGe(v("a"), c(0))},
                 {"(> (* a x) (* a y))", "(>= a 0)"}},
                {"zero product, other factor non-negative",
                 {SmtGe(c(0), mul2(v("x"), v("y"))), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(0))},
                 {"(= y 0)", "(>= x 1)", "(>= y 0)"}},
                // with y unbounded below, 0 >= x*y only says y <= 0
                {"zero product",
                 {SmtGe(c(0), mul2(v("x"), v("y"))), SmtGe(v("x"), c(1))},
                 {"(>= 0 y)", "(>= x 1)"}},
                {"zero product, second",
                 {SmtGe(c(0), mul2(v("x"), v("y"))), SmtGe(v("y"), c(1))},
                 {"(>= 0 x)", "(>= y 1)"}},
                {"other constant",
                 {SmtGe(c(1), mul2(v("x"), v("y"))), SmtGe(v("x"), c(1))},
                 {"(>= 1 (* x y))", "(>= x 1)"}},
            });
}

// A refuted problem has its whole list replaced by a single false. Otherwise the assumptions must
// stay exactly as they were. A cycle of > and >= between a and b refutes; two >= do not, since a =
// b is allowed. An existing false assumption does not trigger the rewrite.
TEST(Simplify, Unsat) {
  struct Case {
    const char* name;
    std::vector<SmtProp> as;
    bool refuted;
  } cases[] = {
      {"zero product",
       {SmtEq(mul2(v("x"), v("y")), c(0)), SmtGe(v("x"), c(1)), SmtGe(v("y"), c(1))},
       true},
      {"zero product, one bound", {SmtEq(mul2(v("x"), v("y")), c(0)), SmtGe(v("x"), c(1))}, false},
      {"gt ge", {SmtGt(v("a"), v("b")), SmtGe(v("b"), v("a"))}, true},
      {"gt gt", {SmtGt(v("a"), v("b")), SmtGt(v("b"), v("a"))}, true},
      {"ge gt", {SmtGe(v("a"), v("b")), SmtGt(v("b"), v("a"))}, true},
      {"ge ge", {SmtGe(v("a"), v("b")), SmtGe(v("b"), v("a"))}, false},
      {"false is not looked for", {SmtFalse(), SmtGe(v("a"), v("b"))}, false},
  };
  for (const Case& k : cases) {
    SmtProblem p = problem(ints({"x", "y", "a", "b"}), k.as);
    SmtProblem q = unsat(p);
    if (k.refuted)
      EXPECT_EQ(texts(q.assumptions), (S{"false"})) << k.name;
    else
      EXPECT_EQ(q.assumptions, p.assumptions) << k.name;
  }
}

// Each case has the model shown in its comment, so no application may produce false. simplify is
// applied three times, so each run also sees the output of the previous one.
TEST(Simplify, SoundOnTheKnownTraps) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> decls;
    std::vector<SmtProp> as;
  } cases[] = {
      // x = 4, y = 3
      {"lower bound only",
       ints({"x", "y"}),
       {SmtGe(v("x"), c(3)), SmtGe(v("y"), c(3)), SmtGt(v("x"), v("y"))}},
      // a = 5, b = -5, y = 1
      {"sum with an unbounded summand",
       ints({"a", "b", "y"}),
       {SmtGe(v("a"), c(5)), SmtGe(v("y"), c(1)), SmtEq(mul2(add2(v("a"), v("b")), v("y")), c(0))}},
      // x = 1.5, y = 2.5
      {"strict real bounds",
       ints({"x", "y"}, "Real"),
       {SmtGt(v("x"), c(1)), SmtGt(c(3), v("x")), SmtGt(v("y"), c(1)), SmtGt(c(3), v("y")),
        SmtGt(v("y"), v("x"))}},
      // x = -1/2, y = 1, z = 0
      {"strict real bound and a product",
       ints({"x", "y", "z"}, "Rat"),
       {SmtGt(v("x"), c(-1)), SmtGt(mul2(v("x"), v("y")), mul2(v("x"), v("z"))), SmtGt(c(0), v("x")),
        SmtGe(v("z"), v("y"))}},
  };
  for (const Case& k : cases) {
    SmtProblem q = problem(k.decls, k.as);
    for (int i = 0; i < 3; ++i) {
      q = simplify(q);
      EXPECT_FALSE(has_false(q)) << k.name << " after " << i + 1;
    }
  }
}

// A formula of false, as the reader gives for a benchmark without a formula, must end up refuting
// the problem. A product over the undeclared w throws Not_found.
TEST(Simplify, MissingFormulaIsRefuted) {
  SmtProblem p = problem(ints({"x"}), {SmtGe(v("x"), c(0))}, SmtFalse());
  EXPECT_TRUE(has_false(simplify(p)));
  EXPECT_THROW(simplify(problem(ints({"x"}), {SmtGt(mul2(v("w"), v("x")), c(0))})), platform::Not_found);
}

// ------------------------------------------------------- differential test

// Exact small rationals.
struct Q {
  // Holds n / d. Values from make have d > 0 and n / d in lowest terms, and == relies on this,
  // comparing the parts directly. A Q{..} built by hand must already be in that form, as Q{k, 1}
  // is.
  std::int64_t n = 0, d = 1;
  static Q make(std::int64_t n, std::int64_t d) {
    // Moves the sign to the numerator: make(3, -6) becomes -3 / 6 and then reduces to -1 / 2.
    if (d < 0) n = -n, d = -d;
    std::int64_t g = std::gcd(n < 0 ? -n : n, d);
    // g is 0 only when n and d are both 0; setting it to 1 avoids dividing by zero.
    if (g == 0) g = 1;
    return Q{n / g, d / g};
  }
  // The operators cross-multiply and then reduce through make: 1/2 + 1/3 = (1 * 3 + 1 * 2) / (2 *
  // 3) = 5/6.
  friend Q operator+(Q a, Q b) { return make(a.n * b.d + b.n * a.d, a.d * b.d); }
  friend Q operator-(Q a, Q b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
  friend Q operator*(Q a, Q b) { return make(a.n * b.n, a.d * b.d); }
  friend bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
  // Cross-multiplying keeps the order because both denominators are positive.
  friend bool operator>(Q a, Q b) { return a.n * b.d > b.n * a.d; }
};

// Evaluates formulas exactly under an assignment given as parallel vectors of names and values.
// Both vectors are held by reference and must outlive the Eval.
struct Eval {
  const std::vector<std::string>& names;
  const std::vector<Q>& values;
  Q term(const SmtArith& t) const {
    switch (t.kind()) {
      case ArithKind::SmtConst: return Q{t.value(), 1};
      // Linear search by name. A variable without a value throws Not_found.
      case ArithKind::SmtVar:
        for (std::size_t i = 0; i < names.size(); ++i)
          if (names[i] == t.name()) return values[i];
        throw platform::Not_found();
      case ArithKind::SmtIte: return prop(t.props()[0]) ? term(t.terms()[0]) : term(t.terms()[1]);
      default: break;
    }
    // An empty product is 1, and any other empty n-ary node is 0.
    if (t.terms().empty()) return Q{t.kind() == ArithKind::SmtMul ? 1 : 0, 1};
    // Folds from the left, so a subtraction takes the first term minus each later one: (- 10 3 2)
    // gives 5.
    Q acc = term(t.terms()[0]);
    for (std::size_t i = 1; i < t.terms().size(); ++i) {
      Q x = term(t.terms()[i]);
      acc = t.kind() == ArithKind::SmtAdd ? acc + x : t.kind() == ArithKind::SmtSub ? acc - x : acc * x;
    }
    return acc;
  }
  bool prop(const SmtProp& f) const {
    const auto& ps = f.props();
    switch (f.kind()) {
      case PropKind::SmtTrue: return true;
      case PropKind::SmtFalse: return false;
      // Every Boolean variable evaluates to false. The generated problems contain none.
      case PropKind::SmtBoolVar: return false;
      case PropKind::SmtNot: return !prop(ps[0]);
      case PropKind::SmtImplies: return !prop(ps[0]) || prop(ps[1]);
      case PropKind::SmtEq: return term(f.terms()[0]) == term(f.terms()[1]);
      // >= is computed as > or ==, since Q defines only those two comparisons.
      case PropKind::SmtGe: {
        Q a = term(f.terms()[0]), b = term(f.terms()[1]);
        return a > b || a == b;
      }
      case PropKind::SmtGt: return term(f.terms()[0]) > term(f.terms()[1]);
      case PropKind::SmtAnd:
        for (const SmtProp& g : ps)
          if (!prop(g)) return false;
        return true;
      case PropKind::SmtOr:
        for (const SmtProp& g : ps)
          if (prop(g)) return true;
        return false;
      // Folds pairwise equality from the left: iff of p, q, r is ((p == q) == r). No operands
      // gives true.
      case PropKind::SmtIff: {
        if (ps.empty()) return true;
        bool acc = prop(ps[0]);
        for (std::size_t i = 1; i < ps.size(); ++i) acc = acc == prop(ps[i]);
        return acc;
      }
    }
    return false;
  }
  // A problem holds when every assumption and the formula hold.
  bool problem(const SmtProblem& p) const {
    for (const SmtProp& a : p.assumptions)
      if (!prop(a)) return false;
    return prop(p.formula);
  }
};

// Reads a model value printed as "n" or "n/d" into a reduced Q. A value containing sqrt throws
// Failure.
Q parse_number(const std::string& s) {
  std::size_t slash = s.find('/');
  if (s.find("sqrt") != std::string::npos) throw platform::Failure("root in a model: " + s);
  if (slash == std::string::npos) return Q{std::stoll(s), 1};
  return Q::make(std::stoll(s.substr(0, slash)), std::stoll(s.substr(slash + 1)));
}

// Builds random problems from one seeded mt19937, so the same seed always gives the same sequence
// of problems. pick(n) is uniform over 0 to n - 1.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Draws the sorts, declares x0 upward, then builds assumptions in one of two styles: bounds on
  // every variable followed by relations, or a mix of single bounds and depth-2 formulas. The
  // formula is true or a depth-1 formula. All parts are added to empty().
  SmtProblem problem() {
    const int sorts = pick(3);  // all Int, all Real, mixed
    // All-Int problems get 2 to 4 variables and others 2 to 3, which keeps the search small: 13^4
    // = 28561 Int assignments, or 17^3 = 4913 Real ones.
    const int k = 2 + pick(sorts == 0 ? 3 : 2);
    names_.clear();
    std::vector<std::pair<std::string, std::string>> decls;
    for (int i = 0; i < k; ++i) {
      names_.push_back("x" + std::to_string(i));
      const bool real = sorts == 1 || (sorts == 2 && pick(2) == 0);
      decls.emplace_back(names_.back(), real ? "Real" : "Int");
    }
    std::vector<SmtProp> as;
    if (pick(2) == 0) {
      // Bounds on every variable, then relations between the variables.
      static const std::int64_t ks[] = {-4, 0, 1, 3, 3, 3, 5};
      static const std::int64_t widths[] = {0, 1, 3, 8};
      for (const std::string& x : names_) {
        // A lower bound appears with probability 3/4 and an upper one with 1/2. "x > lo - 1"
        // equals "x >= lo" for an Int but is weaker for a Real, which exercises the strict-bound
        // rules.
        const std::int64_t lo = ks[pick(7)], hi = lo + widths[pick(4)];
        if (pick(4) != 0)
          as.push_back(pick(2) == 0 ? SmtGe(SmtVar(x), SmtConst(lo))
                                    : SmtGt(SmtVar(x), SmtConst(lo - 1)));
        if (pick(2) == 0)
          as.push_back(pick(2) == 0 ? SmtGe(SmtConst(hi), SmtVar(x))
                                    : SmtGt(SmtConst(hi + 1), SmtVar(x)));
      }
      const int n = 1 + pick(3);
      // Adds 1 to 3 items, each a depth-1 formula with probability 1/3 and otherwise a relation.
      for (int i = 0; i < n; ++i) as.push_back(pick(3) == 0 ? formula(1) : relation());
    } else {
      const int n = 2 + pick(4);
      for (int i = 0; i < n; ++i) as.push_back(pick(2) == 0 ? bound() : formula(2));
    }
    return SmtFormula::add_formula(
        pick(2) == 0 ? SmtTrue() : formula(1),
        SmtFormula::add_assumptions(as, SmtFormula::add_extrafuns(decls, empty())));
  }

 private:
  // Needs names_ filled, which problem() does before building any atom.
  SmtArith var() { return SmtVar(names_[pick(static_cast<int>(names_.size()))]); }
  // Depth 0 gives a constant from -1 to 3 or a variable. A positive depth adds sums and products
  // one level shallower.
  SmtArith term(int depth) {
    const int r = pick(depth > 0 ? 6 : 3);
    if (r == 0) return SmtConst(pick(5) - 1);
    if (r <= 2) return var();
    if (r == 3) return add2(term(depth - 1), term(depth - 1));
    return mul2(pick(2) == 0 ? var() : term(depth - 1), term(depth - 1));
  }
  SmtProp bound() { return bound(var()); }
  // The constant and one of five shapes are drawn independently, with equality taking the
  // remaining fifth.
  SmtProp bound(SmtArith x) {
    static const std::int64_t ks[] = {-4, -2, 0, 1, 2, 3, 3, 5};
    SmtArith k = SmtConst(ks[pick(8)]);
    switch (pick(5)) {
      case 0: return SmtGe(x, k);
      case 1: return SmtGt(x, k);
      case 2: return SmtGe(k, x);
      case 3: return SmtGt(k, x);
      default: return SmtEq(x, k);
    }
  }
  SmtProp compare(SmtArith a, SmtArith b) {
    switch (pick(3)) {
      case 0: return SmtGt(a, b);
      case 1: return SmtGe(a, b);
      default: return SmtEq(a, b);
    }
  }
  // b is redrawn until it differs from a whenever two or more names exist, and c may equal either.
  // The five shapes feed the rules for plain comparisons, zero products of a sum, common factors,
  // products above a constant, and products at most 0.
  SmtProp relation() {
    SmtArith a = var(), b = var(), c = var();
    while (names_.size() > 1 && b == a) b = var();
    switch (pick(5)) {
      case 0: return compare(a, b);
      case 1: return SmtEq(mul2(add2(a, b), c), SmtConst(0));
      case 2: return compare(mul2(a, b), mul2(a, c));
      case 3: return SmtGt(mul2(a, b), SmtConst(pick(4)));
      default: return SmtGe(SmtConst(0), mul2(a, b));
    }
  }
  // Atoms of the shapes the passes look for, and general ones.
  SmtProp atom() {
    switch (pick(8)) {
      case 0:
      case 1: return bound();
      case 2: return compare(var(), var());
      case 3: {
        SmtArith a = var();
        return compare(mul2(a, var()), pick(2) == 0 ? mul2(a, var()) : term(1));
      }
      case 4:
        return pick(2) == 0 ? SmtEq(mul2(term(1), var()), SmtConst(0))
                            : SmtGe(SmtConst(0), mul2(var(), var()));
      case 5: return SmtGt(term(1), add2(var(), term(1)));
      default: return compare(term(2), term(pick(2)));
    }
  }
  // Depth 0 always yields an atom. Above that, an atom has probability 1/2, and not, and, and or
  // 1/6 each.
  SmtProp formula(int depth) {
    const int r = depth > 0 ? pick(6) : 0;
    if (r <= 2) return atom();
    if (r == 3) return SmtNot(formula(depth - 1));
    if (r == 4) return SmtAnd({formula(depth - 1), formula(depth - 1)});
    return SmtOr({formula(depth - 1), formula(depth - 1)});
  }

  // Every pick draws from this one engine, so the order of the calls decides the problem.
  std::mt19937 rng_;
  std::vector<std::string> names_;
};

// Is there a model with Int values in [-6, 6] and Real values in halves of [-4, 4]?
bool has_small_model(const SmtProblem& p) {
  std::vector<std::string> names;
  std::vector<std::vector<Q>> domains;
  for (const auto& [name, sort] : p.extrafuns) {
    names.push_back(name);
    std::vector<Q> d;
    const bool real = sort != "Int";
    if (real)
      for (int i = -8; i <= 8; ++i) d.push_back(Q::make(i, 2));
    else
      for (int i = -6; i <= 6; ++i) d.push_back(Q{i, 1});
    domains.push_back(d);
  }
  std::vector<std::size_t> idx(names.size(), 0);
  std::vector<Q> values(names.size());
  for (;;) {
    for (std::size_t i = 0; i < names.size(); ++i) values[i] = domains[i][idx[i]];
    if (Eval{names, values}.problem(p)) return true;
    std::size_t i = 0;
    while (i < idx.size() && ++idx[i] == domains[i].size()) idx[i++] = 0;
    if (i == idx.size()) return false;
  }
}

// Over 300 seeded problems, simplify is applied twice. A refutation is wrong when a model is
// known, either from the small search or from the solver on the input. A model the solver finds
// for a simplified problem must satisfy the original p.
TEST(Simplify, NeverContradictsExhaustiveSearch) {
  Generator g(20261216);
  for (int round = 0; round < 300; ++round) {
    const SmtProblem p = g.problem();
    // A model of the input found by search in a small box or by the solver.
    const bool small = has_small_model(p) || SmtFormula::solve(3, 8, 2, 1, false, true, p).has_value();
    SmtProblem q = p;
    for (int n = 1; n <= 2; ++n) {
      q = simplify(q);
      const std::string where = "problem " + std::to_string(round) + ", -simp " + std::to_string(n) +
                                ":\n" + platform::to_string(SmtFormula::fprintf, p);
      if (has_false(q)) {
        EXPECT_FALSE(small) << "refuted a problem that has a model, " << where;
        // A refuted problem is not solved, but it still goes into the next simplify.
        continue;
      }
      std::optional<NamedModel> m = SmtFormula::solve(3, 8, 2, 1, false, true, q);
      // Without a model there is nothing to check.
      if (!m) continue;
      std::vector<std::string> names;
      std::vector<Q> values;
      for (const auto& [name, value] : m->arith) {
        names.push_back(name);
        // Each value is printed by Logic::Number::to_string and read back into a Q for exact
        // evaluation.
        values.push_back(parse_number(Logic::Number::to_string(value)));
      }
      // The model is checked against the original p, not q, so every simplification must keep the
      // problem's models.
      EXPECT_TRUE((Eval{names, values}.problem(p))) << "model violates the input, " << where;
    }
  }
}

}  // namespace
