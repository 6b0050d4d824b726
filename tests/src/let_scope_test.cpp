// Let bindings in both readers: the one-pass application must give exactly
// the tree that substituting the bindings one after another gives (the
// reference below does that literally, with the substitutions of the problem
// model), and a chain of lets 100 000 deep must be read.
#include "src/let_scope.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/lexer.hpp"
#include "src/lexer2.hpp"
#include "src/ops.hpp"
#include "src/parser.hpp"
#include "src/parser2.hpp"

using namespace SmtFormula;

namespace {

SmtProp read2(const std::string& f) {
  Lexer2::Lexbuf lb("(set-logic L) (assert " + f + ")");
  return Parser2::parse(&Lexer2::token, lb).assumptions.at(0);
}

SmtProp read1(const std::string& f) {
  Lexer::Lexbuf lb("(benchmark b :formula " + f + ")");
  return Parser::parse(&Lexer::token, lb).formula;
}

SmtProp ite_formula(SmtProp c, SmtProp a, SmtProp b) {
  return Ops::or_(Ops::and_(c, a), Ops::and_(SmtNot(c), b));
}

// A generated phrase: its text and its value by literal substitution.
struct Phrase {
  std::string text;
  bool is_formula;
  SmtArith a;
  SmtProp b;
};

// Random phrases over a few names, so that bindings shadow each other, name
// earlier bindings and use one name for a term and a formula.
class Gen {
 public:
  Gen(unsigned seed, bool smt2) : rng_(seed), smt2_(smt2) {}

  Phrase formula(int depth) { return formula(depth, false); }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string name() {
    static const char* names[] = {"x", "y", "p", "z"};
    return names[pick(4)];
  }

  Phrase term(int depth) {
    const int c = depth <= 0 ? pick(2) : pick(8);
    switch (c) {
      case 0: {
        static const int nums[] = {0, 1, 1, 0, 2, 5};
        int n = nums[pick(6)];
        return {std::to_string(n), false, SmtConst(n), SmtProp()};
      }
      case 1: {
        std::string x = name();
        return {x, false, SmtVar(x), SmtProp()};
      }
      case 2:
      case 3: {
        Phrase l = term(depth - 1), r = term(depth - 1);
        const bool add = c == 2;
        return {std::string(add ? "(+ " : "(* ") + l.text + " " + r.text + ")", false,
                add ? Ops::big_add({l.a, r.a}) : Ops::big_mul({l.a, r.a}), SmtProp()};
      }
      case 4: {
        Phrase l = term(depth - 1), r = term(depth - 1);
        return {"(- " + l.text + " " + r.text + ")", false, Ops::big_sub({l.a, r.a}), SmtProp()};
      }
      case 5: {
        Phrase f = formula(depth - 1, false), l = term(depth - 1), r = term(depth - 1);
        return {"(ite " + f.text + " " + l.text + " " + r.text + ")", false, SmtIte(f.b, l.a, r.a),
                SmtProp()};
      }
      default:
        if (smt2_) return let(depth, false, false);
        {
          Phrase t = term(depth - 1);  // SMT-LIB 1.2 has no term let
          return {"(~ " + t.text + ")", false, Ops::minus(SmtConst(0), t.a), SmtProp()};
        }
    }
  }

  // `either`: the phrase is read where a term or a formula may stand (a
  // binding's value), so it must not be a bare name or an ite formula.
  Phrase formula(int depth, bool either) {
    const int c = depth <= 0 ? pick(2) : pick(9);
    switch (c) {
      case 0:
        if (either) return {"true", true, SmtArith(), SmtTrue()};
        {
          std::string x = name();
          return {x, true, SmtArith(), SmtBoolVar(x)};
        }
      case 1: return {"false", true, SmtArith(), SmtFalse()};
      case 2:
      case 3: {
        Phrase l = term(depth - 1), r = term(depth - 1);
        const bool gt = c == 2;
        return {std::string(gt ? "(> " : "(= ") + l.text + " " + r.text + ")", true, SmtArith(),
                gt ? SmtGt(l.a, r.a) : SmtEq(l.a, r.a)};
      }
      case 4: {
        Phrase l = formula(depth - 1, false), r = formula(depth - 1, false);
        return {"(and " + l.text + " " + r.text + ")", true, SmtArith(), Ops::big_and({l.b, r.b})};
      }
      case 5: {
        Phrase l = formula(depth - 1, false);
        return {"(not " + l.text + ")", true, SmtArith(), SmtNot(l.b)};
      }
      case 6:
        if (!either) {
          Phrase i = formula(depth - 1, false), t = formula(depth - 1, false),
                 e = formula(depth - 1, false);
          return {"(if_then_else " + i.text + " " + t.text + " " + e.text + ")", true, SmtArith(),
                  ite_formula(i.b, t.b, e.b)};
        }
        [[fallthrough]];
      default: return let(depth, true, either);
    }
  }

  Phrase value(int depth) {
    if (pick(3) == 0) {
      std::string x = name();  // a bare identifier
      return {x, false, SmtVar(x), SmtProp()};
    }
    if (pick(2) == 0) return term(depth);
    return formula(depth, true);
  }

  Phrase let(int depth, bool formula_body, bool either) {
    if (!smt2_) return let1(depth);
    const int n = 1 + pick(3);
    std::vector<Parser2::Binding> binds;
    std::string text = "(let (";
    for (int i = 0; i < n; ++i) {
      std::string x = name();
      Phrase v = value(depth - 1);
      text += "(" + x + " " + v.text + ")";
      Parser2::LetValue lv;
      lv.is_formula = v.is_formula;
      lv.term = v.a;
      lv.formula = v.b;
      binds.emplace_back(x, lv);
    }
    text += ") ";
    if (formula_body) {
      Phrase body = formula(depth - 1, either);
      return {text + body.text + ")", true, SmtArith(), Parser2::unfold_b(binds, body.b)};
    }
    Phrase body = term(depth - 1);
    return {text + body.text + ")", false, Parser2::unfold_a(binds, body.a), SmtProp()};
  }

  // SMT-LIB 1.2: "let" binds one term, "flet" one formula, in formulas only.
  Phrase let1(int depth) {
    std::string x = name();
    Phrase body = formula(depth - 1, false);
    if (pick(2) == 0) {
      Phrase v = term(depth - 1);
      return {"(let (" + x + " " + v.text + ") " + body.text + ")", true, SmtArith(),
              sub_ab(SmtVar(x), v.a, body.b)};
    }
    Phrase v = formula(depth - 1, false);
    return {"(flet (" + x + " " + v.text + ") " + body.text + ")", true, SmtArith(),
            sub_bb(SmtBoolVar(x), v.b, body.b)};
  }

  std::mt19937 rng_;
  bool smt2_;
};

TEST(LetScope, RandomLetFormsMatchSubstitutionOneBindingAfterAnother) {
  for (bool smt2 : {true, false}) {
    Gen g(smt2 ? 20261216u : 1216u, smt2);
    int lets = 0;
    for (int i = 0; i < 4000; ++i) {
      Phrase p = g.formula(5);
      if (p.text.find("let") == std::string::npos) continue;
      ++lets;
      SmtProp got = smt2 ? read2(p.text) : read1(p.text);
      ASSERT_EQ(b_to_string(got), b_to_string(p.b)) << p.text;
      ASSERT_EQ(got, p.b) << p.text;
    }
    EXPECT_GT(lets, 1000) << "the generator must mostly produce lets";
  }
}

struct Form {
  const char* text;
  const char* expected;  // printed as SMT-LIB 1.2
};

TEST(LetScope, LetFormsOfBothLanguages) {
  const Form smt2[] = {
      {"(let ((a 1) (b (+ a 1))) (> b a))", "(> (+ 1 1) 1)"},  // a later value sees an earlier binding
      {"(let ((x 1) (x 2)) (> x 0))", "(> 2 0)"},              // bound twice: the last binding
      {"(let ((x 1)) (let ((x 2)) (> x 0)))", "(> 2 0)"},      // inner shadows outer
      {"(let ((x 1)) (let ((y x)) (> y 0)))", "(> 1 0)"},      // an identifier through a chain
      {"(let ((b p)) (and b (> b 0)))", "(and p (> p 0))"},    // an identifier renames both kinds
      {"(let ((q (> x 0))) (and q q))", "(and (> x 0) (> x 0))"},
      {"(let ((x 0)) (> (+ x y) 1))", "(> y 1)"},                // rebuilt through the constructors
      {"(let ((x 0)) (> (* y x) 1))", "(> (* 0 y) 1)"},          // one rebuild: (* 0 y)
      {"(let ((z 5)) (let ((x 0)) (> (* y x) 1)))", "(> 0 1)"},  // two rebuilds: 0
      {"(let ((z 5)) (> (+ x y) (+ y x)))", "(> (+ y x) (+ x y))"},
      {"(let ((z 5)) (let ((w 5)) (> (+ x y) 0)))", "(> (+ x y) 0)"},  // swapped twice
      {"(let ((z (let ((w 0)) w))) (> (+ z 1) 0))", "(> 1 0)"},
      {"(let () (> x 0))", "(> x 0)"},
  };
  for (const Form& f : smt2) EXPECT_EQ(b_to_string(read2(f.text)), f.expected) << f.text;
  const Form smt12[] = {
      {"(flet ($p (> x 0)) (and $p $p))", "(and (> x 0) (> x 0))"},
      {"(let (?y (+ x 1)) (> ?y 0))", "(> (+ x 1) 0)"},
      {"(let (x 1) (let (x 2) (> x 0)))", "(> 2 0)"},
      {"(let (x 1) (flet (x (> x 0)) (and x (> x 3))))", "(and (> 1 0) (> 1 3))"},
      {"(let (x 0) (flet (p (= (* y x) 0)) (not p)))", "(not (= (* 0 y) 0))"},  // value rebuilt once
  };
  for (const Form& f : smt12) EXPECT_EQ(b_to_string(read1(f.text)), f.expected) << f.text;
}

// The name v<i>.
std::string v_name(int i) {
  std::string name = "v";
  name += std::to_string(i);
  return name;
}

// Names bound, shadowed and referred to while the scope's name table grows
// (it starts with room for 32 names): 200 bindings in one list, then an
// inner let rebinding some of them in terms of others.
TEST(LetScope, ShadowingHoldsWhileTheNameTableGrows) {
  std::vector<std::pair<std::string, SmtArith>> bindings;  // in order, as read
  std::string outer;
  for (int i = 0; i < 200; ++i) {
    const std::string v = v_name(i);
    const std::string half = v_name(i / 2);  // the name its value refers to
    SmtArith value = i == 0 ? SmtConst(0) : Ops::big_add({SmtVar(half), SmtConst(1)});
    outer += "(" + v + (i == 0 ? " 0" : " (+ " + half + " 1)") + ")";
    bindings.push_back({v, value});
  }
  const std::string inner = "((v3 v150) (w v3) (v150 (+ w v199)))";
  bindings.push_back({"v3", SmtVar("v150")});
  bindings.push_back({"w", SmtVar("v3")});
  bindings.push_back({"v150", Ops::big_add({SmtVar("w"), SmtVar("v199")})});
  const std::string text = "(let (" + outer + ") (let " + inner + " (> (+ v3 v150) (+ w v7))))";
  // The reference: substitute the bindings one after another, the last first.
  SmtProp expected =
      SmtGt(Ops::big_add({SmtVar("v3"), SmtVar("v150")}), Ops::big_add({SmtVar("w"), SmtVar("v7")}));
  for (auto i = bindings.rbegin(); i != bindings.rend(); ++i)
    expected = sub_ab(SmtVar(i->first), i->second, expected);
  SmtProp got = read2(text);
  EXPECT_EQ(b_to_string(got), b_to_string(expected));
  EXPECT_EQ(got, expected);
}

// x0 = 1, each next binding one more than the one before, the body x_n > 0.
std::string chain2(int n) {
  std::string s;
  s += "(let ((x0 1)) ";
  for (int i = 1; i <= n; ++i)
    s += "(let ((x" + std::to_string(i) + " (+ x" + std::to_string(i - 1) + " 1))) ";
  s += "(> x" + std::to_string(n) + " 0)";
  s += std::string(n + 1, ')');
  return s;
}
std::string chain1(int n) {
  std::string s = "(let (x0 1) ";
  for (int i = 1; i <= n; ++i)
    s += "(let (x" + std::to_string(i) + " (+ x" + std::to_string(i - 1) + " 1)) ";
  s += "(> x" + std::to_string(n) + " 0)";
  s += std::string(n + 1, ')');
  return s;
}

// The depth of the left-or-right spine of sums.
int sum_depth(SmtArith a) {
  int d = 0;
  while (a.kind() == ArithKind::SmtAdd) {
    ++d;
    a = a.terms()[0].kind() == ArithKind::SmtAdd ? a.terms()[0] : a.terms()[1];
  }
  return d;
}

TEST(LetScope, ChainsOfLetsAHundredThousandDeepAreRead) {
  const int n = 100000;
  SmtProp f2 = read2(chain2(n));
  ASSERT_EQ(f2.kind(), PropKind::SmtGt);
  EXPECT_EQ(sum_depth(f2.terms()[0]), n);
  SmtProp f1 = read1(chain1(n));
  ASSERT_EQ(f1.kind(), PropKind::SmtGt);
  EXPECT_EQ(sum_depth(f1.terms()[0]), n);
  EXPECT_EQ(f1, f2);
}

}  // namespace
