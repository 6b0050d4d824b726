/*
 * Checks the interned formula pool. Structurally equal Prop and Arith trees share one node, so
 * `==` compares nodes, and ids are dense and resolve back to nodes. Accessors read the parts back,
 * and the lowercase smart constructors fold only fixed cases. Further tests cover the atom,
 * literal and sort predicates, a total structural order, the prefix printers, and million-node
 * chains that build, compare and print. The `Operators` names are shown to reach the same folds.
 */
#include "logic/formula.hpp"
#include "logic/operators.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

using namespace Formula;

namespace {

// `num(n)` has value part n/1, a zero second part, the field 2 and the minus-infinity flag off;
// the order test shows that changing the field 2 gives another node.
Number::t num(Integer::t n) { return Number::t{Real::t{{n, 1}, Rational::zero, 2}, false}; }

// This uses arith's default spec, which is the same node as `arith(default_spec, id)`.
Arith x(int id) { return arith(id); }

}  // namespace

// Operand order, node kind and the Obits width all take part in the key, so swapping operands
// gives a different node.
TEST(FormulaInterning, EqualTreesAreOneNode) {
  const Prop a1 = Atom(1), a2 = Atom(2);
  EXPECT_EQ(And(a1, a2), And(Atom(1), Atom(2)));
  EXPECT_NE(And(a1, a2), And(a2, a1));
  EXPECT_NE(And(a1, a2), Or(a1, a2));
  EXPECT_EQ(Obits(3, a1), Obits(3, a1));
  EXPECT_NE(Obits(3, a1), Obits(4, a1));
  EXPECT_EQ(Gt(x(1), x(2)), Gt(x(1), x(2)));
  EXPECT_NE(Gt(x(1), x(2)), Ge(x(1), x(2)));
  EXPECT_EQ(Ite(a1, x(1), x(2)), Ite(Atom(1), x(1), x(2)));
  EXPECT_EQ(Const(num(7)), constant(num(7)));
  EXPECT_NE(Const(num(7)), Const(num(-7)));
  // A Var is keyed by its identifier and its whole VarSpec.
  EXPECT_EQ(arith(5), arith(default_spec, 5));
  EXPECT_NE(arith(5), arith(6));
  // None of these specs may give the node of `arith(5)`, which shows that every spec field is part
  // of a variable's key.
  const VarSpec fields[] = {{2, false, 1, false, false},
                            {1, true, 1, false, false},
                            {1, false, 2, false, false},
                            {1, false, 1, true, false},
                            {1, false, 1, false, true}};
  for (const VarSpec& s : fields) EXPECT_NE(arith(5), arith(s, 5));
  // Constants by their fields: minus infinity with another value part is
  // another node.
  const Number::t minf5{Real::t{{5, 1}, Rational::zero, 2}, true};
  EXPECT_NE(Const(minf5), minf_term());
  EXPECT_EQ(Const(Number::minus_infinity), minf_term());
}

// Top and Bot hold ids 0 and 1; the Prop and Arith pools number their nodes apart, each below its
// own count.
TEST(FormulaInterning, NodeIdsAreDenseAndResolve) {
  EXPECT_EQ(Top.node_id(), 0u);
  EXPECT_EQ(Bot.node_id(), 1u);
  const Prop p = And(Atom(101), Atom(102));
  EXPECT_LT(p.node_id(), prop_count());
  EXPECT_EQ(prop_of_id(p.node_id()), p);
  EXPECT_EQ(prop_of_id(0), Top);
  const Arith t = Mul(x(101), x(102));
  EXPECT_LT(t.node_id(), arith_count());
  EXPECT_EQ(arith_of_id(t.node_id()), t);
  // A new node gets the next id.
  const std::uint32_t n = prop_count();
  EXPECT_EQ(Atom(987654).node_id(), n);
  EXPECT_EQ(prop_count(), n + 1);
}

TEST(FormulaInterning, DefaultsAndAccessors) {
  // A default-built Prop is Bot and a default-built Arith is the zero term.
  EXPECT_EQ(Prop{}, Bot);
  EXPECT_EQ(Arith{}, zero_term());
  const Prop e = Eq(x(1), x(2));
  EXPECT_EQ(e.kind(), PropKind::Eq);
  EXPECT_EQ(e.lhs(), x(1));
  EXPECT_EQ(e.rhs(), x(2));
  const Arith i = Ite(Atom(3), x(1), x(2));
  EXPECT_EQ(i.cond(), Atom(3));
  EXPECT_EQ(i.left(), x(1));
  EXPECT_EQ(i.right(), x(2));
  EXPECT_EQ(Obits(9, Atom(3)).width(), 9);
  EXPECT_EQ(Obits(9, Atom(3)).arg(), Atom(3));
  EXPECT_EQ(Atom(-4).atom_id(), -4);
  const VarSpec s{40, true, 4, true, true};
  // `a_build`, `unwrap_a`, `a_id` and `a_spec` round-trip the identifier and the spec; an empty
  // optional spec gives the same node as `arith(8)`.
  EXPECT_EQ(arith(s, 8).var(), a_build(8, s));
  EXPECT_EQ(a_id(unwrap_a(arith(s, 8))), 8);
  EXPECT_EQ(a_spec(unwrap_a(arith(s, 8))), s);
  EXPECT_EQ(arith(std::optional<VarSpec>{}, 8), arith(8));
  EXPECT_EQ(prop(3), Atom(3));
  EXPECT_EQ(obits(2, Top), Obits(2, Top));
  EXPECT_EQ(Const(num(3)).value(), num(3));
}

// `unwrap_a` accepts only a variable; a constant, a sum or a Fresh throws a Failure with this
// text.
TEST(FormulaInterning, UnwrapOfNonVariableFails) {
  for (Arith t : {zero_term(), Add(x(1), x(2)), Fresh(x(1))}) {
    try {
      unwrap_a(t);
      ADD_FAILURE() << "no failure";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "value not allowed");
    }
  }
}

// Top and Bot fold as units and absorbers, but double negation is kept. `implied(a, b)` is
// `implies(b, a)`, and `xor_` is the negated `iff`. `iff` folds equal operands and `not_(a) <->
// a`, but not `a <-> not_(a)`, and it never folds with Top or Bot on one side only.
TEST(FormulaSmart, PropositionalFolds) {
  const Prop a = Atom(1), b = Atom(2);
  struct Case {
    const char* what;
    Prop got, want;
  } cases[] = {
      {"Top & x", and_(Top, a), a},
      {"x & Top", and_(a, Top), a},
      {"x & Bot", and_(a, Bot), Bot},
      {"Bot & x", and_(Bot, a), Bot},
      {"Top & Bot", and_(Top, Bot), Bot},
      {"x & x stays", and_(a, a), And(a, a)},
      {"Bot | x", or_(Bot, a), a},
      {"x | Top", or_(a, Top), Top},
      {"Bot | Top", or_(Bot, Top), Top},
      {"x | y", or_(a, b), Or(a, b)},
      {"~Top", not_(Top), Bot},
      {"~Bot", not_(Bot), Top},
      {"~~x keeps both", not_(not_(a)), Not(Not(a))},
      {"neg", neg(a), Not(a)},
      {"x ->> y", implies(a, b), Or(Not(a), b)},
      {"Top ->> y", implies(Top, b), b},
      {"x <<- y", implied(a, b), Or(Not(b), a)},
      {"x <<- Bot", implied(a, Bot), Top},
      {"x <-> x", iff(a, a), Top},
      {"~x <-> x", iff(not_(a), a), Bot},
      {"x <-> ~x stays", iff(a, not_(a)), Iff(a, Not(a))},
      {"Top <-> Bot", iff(Top, Bot), Bot},
      {"Top <-> Top", iff(Top, Top), Top},
      {"Top <-> x stays", iff(Top, b), Iff(Top, b)},
      {"x <-> Bot stays", iff(a, Bot), Iff(a, Bot)},
      {"xor x x", xor_(a, a), Bot},
      {"xor x y", xor_(a, b), Not(Iff(a, b))},
      {"operators", ~(a & b) | a, Or(Not(And(a, b)), a)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << to_string_p(c.got);
}

// Zero and one are dropped only when they are the identity operand; `sub(z, a)` stays, and
// constants are never evaluated. For the operators case, `a + z` gives `a` and `b - z` gives `b`,
// so the product is the raw `Mul(a, b)`.
TEST(FormulaSmart, ArithmeticFolds) {
  const Arith z = zero_term(), o = one_term(), a = x(1), b = x(2);
  const Arith two = Const(num(2)), three = Const(num(3));
  struct Case {
    const char* what;
    Arith got, want;
  } cases[] = {
      {"0 + x", add(z, a), a},
      {"x + 0", add(a, z), a},
      {"2 + 3 stays", add(two, three), Add(two, three)},
      {"x - 0", sub(a, z), a},
      {"0 - x stays", sub(z, a), Sub(z, a)},
      {"x - x stays", sub(a, a), Sub(a, a)},
      {"1 * 0", mul(o, z), z},
      {"0 * 1", mul(z, o), z},
      {"1 * x", mul(o, a), a},
      {"x * 1", mul(a, o), a},
      {"x * y", mul(a, b), Mul(a, b)},
      {"ite Top", ite(Top, a, b), a},
      {"ite Bot", ite(Bot, a, b), b},
      {"ite c a a stays", ite(Atom(1), a, a), Ite(Atom(1), a, a)},
      {"max x x", max(a, a), a},
      {"min x x", min(a, a), a},
      {"max x y", max(a, b), Max(a, b)},
      {"min x y", min(a, b), Min(a, b)},
      {"operators", (a + z) * (b - z), Mul(a, b)},
      {"ite_op", app(ite_op(Atom(1), a), b), Ite(Atom(1), a, b)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << to_string_a(c.got);
}

// `lt` and `le` swap their operands into Gt and Ge; only identical operands fold, and constants
// are left uncompared.
TEST(FormulaSmart, Comparisons) {
  const Arith a = x(1), b = x(2), two = Const(num(2)), three = Const(num(3));
  struct Case {
    const char* what;
    Prop got, want;
  } cases[] = {
      {"x > x", gt(a, a), Bot},
      {"x >= x", ge(a, a), Top},
      {"x = x", eq(a, a), Top},
      {"x < x", lt(a, a), Bot},
      {"x <= x", le(a, a), Top},
      {"x > y", gt(a, b), Gt(a, b)},
      {"x < y", lt(a, b), Gt(b, a)},
      {"x <= y", le(a, b), Ge(b, a)},
      {"2 = 3 stays", eq(two, three), Eq(two, three)},
      {"3 > 2 stays", gt(three, two), Gt(three, two)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The lists fold left through the smart constructors, so Bot absorbs a conjunction, Bot operands
// drop out of a disjunction and zeros drop out of a sum. The empty list gives the unit, and `{p,
// q, r}` gives `And(And(p, q), r)`.
TEST(FormulaSmart, ListFolds) {
  const Prop p = Atom(1), q = Atom(2), r = Atom(3);
  EXPECT_EQ(conj_list({}), Top);
  EXPECT_EQ(conj_list({p}), p);
  EXPECT_EQ(conj_list({p, q}), And(p, q));
  EXPECT_EQ(conj_list({p, q, r}), And(And(p, q), r));
  EXPECT_EQ(conj_list({p, Bot, q}), Bot);
  EXPECT_EQ(disj_list({}), Bot);
  EXPECT_EQ(disj_list({p, q, r}), Or(Or(p, q), r));
  EXPECT_EQ(disj_list({Bot, p, Bot}), p);
  EXPECT_EQ(sum_list({}), zero_term());
  EXPECT_EQ(sum_list({x(1), zero_term(), x(2)}), Add(x(1), x(2)));
}

// Literals also include a negated atom such as the raw `Not(Top)` (which `not_` would fold), but
// not a double negation.
TEST(FormulaPredicates, AtomsLiteralsAndSorts) {
  struct Case {
    Prop p;
    bool atom, literal;
  } cases[] = {
      {Top, true, true},
      {Bot, true, true},
      {Atom(4), true, true},
      {Not(Atom(4)), false, true},
      {Not(Top), false, true},
      {Not(Not(Atom(1))), false, false},
      {And(Atom(1), Top), false, false},
      {Gt(x(1), x(2)), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_atom(c.p), c.atom) << to_string_p(c.p);
    EXPECT_EQ(is_literal(c.p), c.literal) << to_string_p(c.p);
  }
  struct Sort {
    VarSpec s;
    const char* spec;
    const char* smt;
  } sorts[] = {
      {{1, false, 1, false, false}, "Nat", "Int"}, {{1, true, 1, false, false}, "Int", "Int"},
      {{1, true, 2, false, false}, "Rat", "Rat"},  {{1, false, 1, true, false}, "Real", "Real"},
      {{1, false, 4, true, true}, "Real", "Real"},
  };
  for (const Sort& s : sorts) {
    EXPECT_EQ(spec(a_build(1, s.s)), s.spec);
    EXPECT_EQ(spec_to_string(a_build(1, s.s)), s.smt);
  }
}

// For each pair, `compare` must return -1, 0 or 1 by list position: i = 3, j = 5 gives want = 0 -
// 1 = -1. The kind decides first, then the children from the left, so `And(Atom(1), Atom(5))`
// comes before `And(Atom(2), Atom(0))`.
TEST(FormulaCompare, StructuralOrder) {
  const Arith a = x(1), b = x(2);
  // Each list is strictly ascending.
  const std::vector<Prop> props = {
      Top,
      Bot,
      Atom(-1),
      Atom(0),
      Atom(2),
      Atom(10),
      Not(Top),
      Not(Atom(1)),
      Not(Not(Atom(0))),
      And(Atom(1), Atom(5)),
      And(Atom(2), Atom(0)),
      And(Not(Atom(0)), Atom(0)),
      Or(Top, Top),
      Iff(Bot, Top),
      Eq(a, a),
      Eq(a, b),
      Eq(b, a),
      Gt(a, b),
      Ge(a, b),
      Obits(1, Atom(9)),
      Obits(2, Atom(1)),
  };
  for (std::size_t i = 0; i < props.size(); ++i)
    for (std::size_t j = 0; j < props.size(); ++j) {
      const int want = (i > j) - (i < j);
      EXPECT_EQ(P::compare(props[i], props[j]), want)
          << to_string_p(props[i]) << " vs " << to_string_p(props[j]);
    }
  // Variables order by identifier before spec, since every x1 variant comes before x2. Constants
  // order -5, 0, minus infinity, then by the second part and the third field.
  const std::vector<Arith> terms = {
      arith(1),
      arith({1, true, 1, false, false}, 1),
      arith({2, false, 1, false, false}, 1),
      arith(2),
      Const(num(-5)),
      Const(num(0)),
      Const(Number::minus_infinity),
      Const(Number::t{Real::t{{0, 1}, {1, 1}, 2}, false}),
      Const(Number::t{Real::t{{0, 1}, {1, 1}, 3}, false}),
      Fresh(a),
      Add(a, b),
      Add(b, a),
      Sub(a, a),
      Mul(a, a),
      Ite(Top, b, b),
      Ite(Atom(1), a, a),
      Max(a, a),
      Min(a, a),
  };
  for (std::size_t i = 0; i < terms.size(); ++i)
    for (std::size_t j = 0; j < terms.size(); ++j) {
      const int want = (i > j) - (i < j);
      EXPECT_EQ(P::compare_a(terms[i], terms[j]), want)
          << to_string_a(terms[i]) << " vs " << to_string_a(terms[j]);
    }
}

// Obits prints only its argument, and a variable prints only its identifier whatever its spec. Max
// and Min print as an ite over a `>` test, with Min's test operands swapped. In the last case the
// inner Min is printed twice because Max repeats its operands.
TEST(FormulaPrint, Texts) {
  const Arith a = x(1), b = x(2);
  struct Case {
    std::string got, want;
  } cases[] = {
      {to_string_p(Top), "true"},
      {to_string_p(Bot), "false"},
      {to_string_p(Atom(3)), "p3"},
      {to_string_p(Not(Atom(3))), "(not p3)"},
      {to_string_p(And(Atom(1), Or(Atom(2), Iff(Top, Bot)))), "(and p1 (or p2 (iff true false)))"},
      {to_string_p(Eq(a, b)), "(= x1 x2)"},
      {to_string_p(Gt(a, b)), "(> x1 x2)"},
      {to_string_p(Ge(a, b)), "(>= x1 x2)"},
      {to_string_p(Obits(5, Atom(4))), "p4"},
      {to_string_a(sub(zero_term(), a)), "(- 0 x1)"},
      {to_string_a(Add(a, Mul(b, one_term()))), "(+ x1 (* x2 1))"},
      {to_string_a(Fresh(a)), "(fresh x1)"},
      {to_string_a(Ite(Atom(1), a, b)), "(ite p1 x1 x2)"},
      {to_string_a(Max(a, b)), "(ite (> x1 x2) x1 x2)"},
      {to_string_a(Min(a, b)), "(ite (> x2 x1) x1 x2)"},
      {to_string_a(Const(Number::t{Real::t{{-3, 4}, Rational::zero, 2}, false})), "-3/4"},
      {to_string_a(minf_term()), "-&"},
      {to_string_a(arith({7, true, 2, true, true}, 12)), "x12"},
      {to_string_p(Ge(Max(a, Min(b, a)), Const(num(4)))),
       "(>= (ite (> x1 (ite (> x1 x2) x2 x1)) x1 (ite (> x1 x2) x2 x1)) 4)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Each And is prepended around the chain, so p999999 is the outermost atom and the Top from the
// start sits at the bottom.
TEST(FormulaDeep, MillionNodeChainsNeedNoStack) {
  constexpr int n = 1000000;
  Prop chain = Top;
  Prop other = Top;
  for (int i = 0; i < n; ++i) chain = And(Atom(i), chain);
  // Rebuilding the same chain finds the same nodes.
  for (int i = 0; i < n; ++i) other = And(Atom(i), other);
  EXPECT_EQ(chain, other);
  // A chain that differs only at the bottom compares deep down.
  Prop low = Bot;
  for (int i = 0; i < n; ++i) low = And(Atom(i), low);
  EXPECT_EQ(P::compare(chain, low), -1);
  EXPECT_EQ(P::compare(low, chain), 1);

  Arith sum = zero_term();
  for (int i = 0; i < n / 10; ++i) sum = Add(sum, arith(i));
  // The sum adds arith(0) to arith(99999) from zero, so one step down on the left, the right
  // operand is arith(99998) = n / 10 - 2.
  EXPECT_EQ(sum.left().right(), arith(n / 10 - 2));
  // The left operands are the same node, so the right ones decide: arith(99999) against arith(-1)
  // gives 1.
  EXPECT_EQ(P::compare_a(sum, Add(sum.left(), arith(-1))), 1);

  const std::string text = to_string_p(chain);
  EXPECT_EQ(text.substr(0, 22), "(and p999999 (and p999");
  EXPECT_EQ(text.substr(text.size() - 8), "))))))))");
}

// Each `Operators` name gives the same result as its smart constructor, folds included.
TEST(FormulaOperators, TableNamesTheSmartConstructors) {
  namespace O = Operators;
  const Prop a = Atom(1), b = Atom(2);
  const Arith u = x(1), v = x(2);
  EXPECT_EQ(O::and_(a, Top), a);
  EXPECT_EQ(O::or_(Bot, b), b);
  EXPECT_EQ(O::iff(a, a), Top);
  EXPECT_EQ(O::implies(a, b), Or(Not(a), b));
  EXPECT_EQ(O::implied(a, b), Or(Not(b), a));
  EXPECT_EQ(O::not_(Top), Bot);
  EXPECT_EQ(O::add(u, zero_term()), u);
  EXPECT_EQ(O::sub(u, v), Sub(u, v));
  EXPECT_EQ(O::mul(one_term(), v), v);
  EXPECT_EQ(O::eq(u, u), Top);
  EXPECT_EQ(O::gt(u, v), Gt(u, v));
  EXPECT_EQ(O::ge(u, v), Ge(u, v));
  EXPECT_EQ(O::lt(u, v), Gt(v, u));
  EXPECT_EQ(O::le(u, v), Ge(v, u));
  EXPECT_EQ(O::app(O::ite_op(Top, u), v), u);
}
