#include "logic/formula_rewrite.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

using namespace Formula;

namespace {

Number::t num(Integer::t n) { return Number::t{Real::t{{n, 1}, Rational::zero, 2}, false}; }
Arith x(int id) { return arith(id); }
Arith c(Integer::t n) { return Const(num(n)); }

template <class F>
void expect_match_failure(F f) {
  try {
    f();
    ADD_FAILURE() << "no failure";
  } catch (const platform::Match_failure& e) {
    EXPECT_EQ(e.file(), "build/formula");
  }
}

template <class F>
void expect_failure(F f, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& e) {
    EXPECT_EQ(e.text(), text);
  }
}

}  // namespace

TEST(Distribute, ProductsOverSums) {
  const Arith a = x(1), b = x(2), cc = x(3), d = x(4);
  struct Case {
    Arith in, out;
  } cases[] = {
      {Mul(Add(a, b), cc), Add(Mul(a, cc), Mul(b, cc))},
      {Mul(a, Add(b, cc)), Add(Mul(a, b), Mul(a, cc))},
      {Mul(a, Mul(b, cc)), Mul(Mul(a, b), cc)},
      // The outer product is not distributed again.
      {Mul(Mul(a, Add(b, cc)), d), Mul(Add(Mul(a, b), Mul(a, cc)), d)},
      // A difference is not distributed.
      {Mul(a, Sub(b, cc)), Mul(a, Sub(b, cc))},
      // Both factors sums: the left one first, then each product again.
      {Mul(Add(a, b), Add(cc, d)), Add(Add(Mul(a, cc), Mul(a, d)), Add(Mul(b, cc), Mul(b, d)))},
      // Raw nodes: a product by one or zero is kept.
      {Mul(c(1), Add(a, c(0))), Add(Mul(c(1), a), Mul(c(1), c(0)))},
      {Fresh(Max(Mul(a, Add(b, b)), Min(a, b))), Fresh(Max(Add(Mul(a, b), Mul(a, b)), Min(a, b)))},
      {Ite(Gt(Mul(Add(a, b), cc), d), Mul(a, Mul(b, cc)), Sub(a, b)),
       Ite(Gt(Add(Mul(a, cc), Mul(b, cc)), d), Mul(Mul(a, b), cc), Sub(a, b))},
      {a, a},
      {c(5), c(5)},
  };
  for (const Case& k : cases) EXPECT_EQ(nfa(k.in), k.out) << to_string_a(k.in);
}

TEST(Distribute, Formulas) {
  const Arith a = x(1), b = x(2), cc = x(3);
  const Arith prod = Mul(Add(a, b), cc), dist = Add(Mul(a, cc), Mul(b, cc));
  const Prop p = And(Not(Eq(prod, a)), Iff(Or(Atom(4), Ge(a, prod)), Top));
  EXPECT_EQ(nfb(p), And(Not(Eq(dist, a)), Iff(Or(Atom(4), Ge(a, dist)), Top)));
  EXPECT_EQ(nfb(Bot), Bot);
  expect_match_failure([] { nfb(Obits(3, Top)); });
  expect_match_failure([&] { nfa(Ite(And(Atom(1), Obits(2, Atom(2))), a, b)); });
}

TEST(Distribute, DeepAndSharedTrees) {
  // A chain far deeper than the call stack allows.
  Arith chain = x(1);
  for (int i = 0; i < 200000; ++i) chain = Add(chain, Mul(x(2), Add(x(3), x(4))));
  Arith expected = x(1);
  const Arith part = Add(Mul(x(2), x(3)), Mul(x(2), x(4)));
  for (int i = 0; i < 200000; ++i) expected = Add(expected, part);
  EXPECT_EQ(nfa(chain), expected);
  // A tree of 2^60 paths over 60 shared nodes is rewritten node by node.
  Arith shared = Mul(x(1), Add(x(2), x(3)));
  Arith shared_out = Add(Mul(x(1), x(2)), Mul(x(1), x(3)));
  for (int i = 0; i < 60; ++i) {
    shared = Sub(shared, shared);
    shared_out = Sub(shared_out, shared_out);
  }
  EXPECT_EQ(nfa(shared), shared_out);
}

TEST(Factors, ProductsAndLeaves) {
  EXPECT_TRUE(is_muli(x(1)));
  EXPECT_TRUE(is_muli(c(3)));
  EXPECT_TRUE(is_muli(Mul(Mul(x(1), c(2)), Mul(x(3), x(1)))));
  EXPECT_FALSE(is_muli(Mul(x(1), Add(x(2), x(3)))));
  EXPECT_FALSE(is_muli(Fresh(x(1))));
  // Factors come out in the reverse of their left-to-right order, in front
  // of the accumulator.
  EXPECT_EQ(mula({x(9)}, Mul(Mul(x(1), c(2)), Mul(x(3), x(4)))),
            (Factors{x(4), x(3), c(2), x(1), x(9)}));
  EXPECT_EQ(mula({}, x(5)), Factors{x(5)});
  expect_match_failure([] { mula({}, Mul(x(1), Sub(x(2), x(3)))); });
  EXPECT_EQ(ui(x(7)), 7);
  expect_failure([] { ui(c(7)); }, "value not allowed");
}

TEST(Factors, SortedProducts) {
  const VarSpec wide{255, true, 1, false, false};
  const Arith x1w = arith(wide, 1);
  // Stable by id: the two x1 (different specs) keep their order from mula.
  EXPECT_EQ(m_as_list(Mul(Mul(x(3), x1w), Mul(x(2), x(1)))), (Factors{x(1), x1w, x(2), x(3)}));
  EXPECT_EQ(mule(Mul(Mul(x(3), x(1)), x(2))), Mul(Mul(x(1), x(2)), x(3)));
  EXPECT_EQ(mule(Mul(x(2), x(2))), Mul(x(2), x(2)));
  // A lone constant is never compared.
  EXPECT_EQ(m_as_list(c(4)), Factors{c(4)});
  EXPECT_EQ(mule(c(4)), c(4));
  expect_failure([] { m_as_list(Mul(x(1), c(4))); }, "value not allowed");
  expect_failure([] { mule(Mul(c(1), c(4))); }, "value not allowed");
}

TEST(SortedNormalForm, TermsAndFormulas) {
  const Arith prod = Mul(x(3), Mul(x(1), x(2)));
  const Arith sorted = Mul(Mul(x(1), x(2)), x(3));
  EXPECT_EQ(nf(Add(prod, Fresh(Mul(x(2), x(1))))), Add(sorted, Fresh(Mul(x(1), x(2)))));
  EXPECT_EQ(nf(Ite(Gt(prod, x(4)), Min(x(5), prod), x(6))),
            Ite(Gt(sorted, x(4)), Min(x(5), sorted), x(6)));
  EXPECT_EQ(nf2(Or(Atom(1), Ge(prod, Sub(prod, x(1))))), Or(Atom(1), Ge(sorted, Sub(sorted, x(1)))));
  // A product of a sum is no product of leaves.
  expect_match_failure([] { nf(Mul(x(1), Add(x(2), x(3)))); });
  expect_match_failure([] { nf2(Not(Obits(1, Top))); });
}

TEST(Products, CollectedLeftToRight) {
  const Arith m1 = Mul(x(1), x(2)), m2 = Mul(x(3), Mul(x(4), x(5))), m3 = Mul(x(6), x(6));
  // The factors of a product are not searched; an Ite's condition first.
  EXPECT_EQ(get_mule(Add(Ite(Gt(m3, x(1)), m1, Fresh(m2)), Sub(m1, x(2)))),
            (std::vector<Arith>{m3, m1, m2, m1}));
  EXPECT_EQ(get_mule(Mul(m1, m2)), std::vector<Arith>{Mul(m1, m2)});
  EXPECT_TRUE(get_mule(Max(x(1), c(2))).empty());
  EXPECT_EQ(get_mulb(And(Not(Eq(m1, m2)), Iff(Atom(3), Ge(x(1), m3)))),
            (std::vector<Arith>{m1, m2, m3}));
  expect_match_failure([] { get_mulb(Or(Atom(1), Obits(4, Top))); });
  EXPECT_EQ(get_mulc({m2, m1}), (std::vector<Factors>{{x(3), x(4), x(5)}, {x(1), x(2)}}));
}

TEST(FactorPairs, Counts) {
  const Arith x1 = x(1), x2 = x(2), x3 = x(3);
  struct Case {
    FactorPair pair;
    Factors l;
    int n;
  } cases[] = {
      {{x1, x1}, {x1}, 0},
      {{x1, x1}, {x1, x1}, 2},
      {{x1, x1}, {x1, x1, x1}, 3},
      {{x1, x2}, {x1, x1, x2}, 1},
      {{x1, x2}, {x1, x1, x2, x2}, 2},
      {{x1, x2}, {x2}, 0},
      {{x1, x3}, {x1, x2}, 0},
      {{x1, x2}, {}, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(count_one(k.pair, k.l), k.n);
  EXPECT_EQ(count({x1, x2}, {{x1, x2}, {x2, x3}, {x2, x1, x1}}), 2);
  EXPECT_EQ(to_string_pair({x1, x(12)}), "(x1,x12)");
}

TEST(FactorPairs, MostFrequentFirst) {
  const Arith x1 = x(1), x2 = x(2), x3 = x(3);
  using V = std::vector<CountedPair>;
  // Equal counts stand in the reverse of the order of the pairs.
  EXPECT_EQ(foo({{x1, x2}, {x1, x2}}), (V{{{x2, x1}, 2}, {{x1, x2}, 2}, {{x2, x2}, 0}, {{x1, x1}, 0}}));
  // Factors in order of first occurrence, x running slowest.
  EXPECT_EQ(foo({{x3, x1}, {x1, x1, x3}}),
            (V{{{x1, x1}, 2}, {{x1, x3}, 2}, {{x3, x1}, 2}, {{x3, x3}, 0}}));
  EXPECT_TRUE(foo({}).empty());
  EXPECT_TRUE(foo({{}, {}}).empty());
}

TEST(FactorPairs, Substitute) {
  const Arith x1 = x(1), x2 = x(2), x3 = x(3), v = x(9);
  // Every occurrence of the pair's factors leaves the list.
  EXPECT_EQ(substitute({x1, x2}, v, {{x1, x1, x2, x3}, {x1, x3}, {x3, x2, x1}}),
            (std::vector<Factors>{{v, x3}, {x1, x3}, {v, x3}}));
  EXPECT_EQ(substitute({x1, x1}, v, {{x1, x2, x1, x1}, {x1, x2}}),
            (std::vector<Factors>{{v, x2}, {x1, x2}}));
  EXPECT_TRUE(substitute({x1, x2}, v, {}).empty());
}

TEST(Mapping, RebuildsAndGoesOnIntoResults) {
  const TermFn id_a = [](Arith t) { return t; };
  const PropFn id_b = [](Prop q) { return q; };
  const Arith t = Min(Fresh(Mul(x(1), x(2))), Ite(Atom(3), Max(x(1), c(0)), Sub(x(2), x(1))));
  EXPECT_EQ(map_a(id_a, id_b, t), t);
  EXPECT_EQ(map_a(id_a, id_b, Min(x(1), x(2))).kind(), ArithKind::Min);
  // fb's result is rewritten further: Atom 1 -> Not Atom 2 -> Not Atom 5.
  const PropFn atoms = [](Prop q) {
    if (q == Atom(1)) return Not(Atom(2));
    if (q == Atom(2)) return Atom(5);
    return q;
  };
  EXPECT_EQ(map_b(id_a, atoms, And(Atom(1), Atom(3))), And(Not(Atom(5)), Atom(3)));
  // The same for terms, and fa meets the terms of an Ite's condition.
  const TermFn vars = [](Arith u) {
    if (u == x(1)) return Add(x(2), x(2));
    if (u == x(2)) return x(4);
    return u;
  };
  EXPECT_EQ(map_a(vars, id_b, Ite(Eq(x(1), x(3)), x(2), c(1))),
            Ite(Eq(Add(x(4), x(4)), x(3)), x(4), c(1)));
  expect_match_failure([&] { map_b(id_a, id_b, Iff(Top, Obits(2, Top))); });
  const PropFn to_obits = [](Prop q) { return q == Atom(1) ? Obits(1, q) : q; };
  expect_match_failure([&] { map_b(id_a, to_obits, Not(Atom(1))); });
  const PropFn wrap = [](Prop q) { return q == Atom(1) ? Or(q, Atom(2)) : q; };
  expect_failure([&] { map_b(id_a, wrap, Not(Atom(1))); }, "map_b: a rewritten formula contains itself");
}

TEST(Mapping, Apply) {
  const Arith x1 = x(1), x2 = x(2), x3 = x(3);
  EXPECT_EQ(apply(x1, x2, Gt(Add(x1, x1), x3)), Gt(Add(x2, x2), x3));
  EXPECT_EQ(apply(Add(x1, x2), x3, And(Eq(Add(x1, x2), x1), Ge(Ite(Eq(Add(x1, x2), x3), x1, x2), x2))),
            And(Eq(x3, x1), Ge(Ite(Eq(x3, x3), x1, x2), x2)));
  EXPECT_EQ(apply(x1, x1, Eq(x1, x2)), Eq(x1, x2));
  // A replacement that contains the replaced term would be rewritten
  // forever: it is refused.
  expect_failure([&] { apply(x1, Add(x1, x2), Eq(x1, x3)); }, "map_a: a rewritten term contains itself");
  // Deep formulas are fine.
  Prop deep = Top;
  Prop expected = Top;
  for (int i = 0; i < 100000; ++i) {
    deep = And(deep, Gt(x1, c(i)));
    expected = And(expected, Gt(x2, c(i)));
  }
  EXPECT_EQ(apply(x1, x2, deep), expected);
}
