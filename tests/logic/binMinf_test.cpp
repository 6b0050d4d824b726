/*
 * Tests MinfVec: a flag formula for minus infinity next to a RealVec whose two parts a and b are
 * each an IntVec numerator over a fixed integer denominator; the printer writes b multiplied by
 * sqrt(2). Exhaustive tests build both operands from patterns, encode order, ite, max, min, add,
 * mul or sub, and compare every input assignment with Number arithmetic. Shape tests check folding
 * when flags are literal constants, the width that sub ignores, assertions on operands that are
 * not literally finite, the order in which fresh allocates atoms, and printing.
 */
#include "logic/binMinf.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "tests/logic/bin_check.hpp"

namespace {

using BinMinf::MinfVec;
using BinRat::RatVec;
using BinReal::RealVec;
using bin_check::for_each_input;
using bin_check::integer;
using bin_check::World;
using Formula::Atom;
using Formula::Bot;
using Formula::Prop;
using Formula::Top;

using Width = std::optional<int>;

struct Part {
  // An empty numerator pattern stands for BinRat::zero() and allocates no atoms.
  const char* num;  // "sign|magnitude" pattern; "" for the literal zero
  // The fixed denominator of this part; value bits only ever count in steps of 1/den.
  Integer::t den;
};
struct Operand {
  Part a;
  Part b;
  char flag;  // 'x' an atom, '0' Bot, '1' Top
};
struct Operands {
  Operand x;
  Operand y;
};

RatVec part(EncodingState& s, const Part& p) {
  if (std::string(p.num).empty()) return BinRat::zero();
  return RatVec{integer(s, p.num), p.den};
}

// Allocates atoms in a fixed order: part a, then part b, then the flag, which takes an atom only
// for 'x'.
MinfVec arctic(EncodingState& s, const Operand& o) {
  RatVec a = part(s, o.a);
  RatVec b = part(s, o.b);
  Prop f = bin_check::bit(s, o.flag);
  return MinfVec{RealVec{std::move(a), std::move(b)}, f};
}

Number::t value(World& w, const MinfVec& v) {
  return BinMinf::eval(v, w.assignment(bin_check::bits_of(v)));
}

std::string text(const Number::t& n) { return Number::to_string(n); }

// Flags that are atoms, literally Bot and literally Top; a root part.
const Operands pairs[] = {
    {{{"x|x", 1}, {"", 1}, 'x'}, {{"x|x", 1}, {"", 1}, 'x'}},
    {{{"x|x", 1}, {"x|", 1}, '0'}, {{"0|x", 1}, {"", 1}, 'x'}},
    {{{"x|x", 1}, {"", 1}, '1'}, {{"x|x", 1}, {"", 1}, 'x'}},
    {{{"0|xx", 1}, {"", 1}, '0'}, {{"x|x", 1}, {"", 1}, '0'}},
    {{{"x|x", 2}, {"", 1}, 'x'}, {{"x|", 2}, {"", 1}, '1'}},
};

TEST(BinMinfExhaustive, ArcticOrderIteMaxAndMin) {
  for (const auto& c : pairs) {
    EncodingState s = State::init(8, 8);
    Prop cond = Monad::fresh_atom(s);
    MinfVec x = arctic(s, c.x);
    MinfVec y = arctic(s, c.y);
    int inputs = s.next_id;
    // No width is given to the comparisons here.
    Prop gt = BinMinf::gt(s, std::nullopt, x, y);
    Prop ge = BinMinf::ge(s, std::nullopt, x, y);
    Prop eq = BinMinf::eq(s, x, y);
    MinfVec i = BinMinf::ite(s, cond, x, y);
    MinfVec mx = BinMinf::max(s, x, y);
    MinfVec mn = BinMinf::min(s, x, y);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Number::t vx = value(world, x), vy = value(world, y);
      SCOPED_TRACE(text(vx) + " vs " + text(vy));
      // Equal denominators: the cut of ite to the longer operand loses nothing.
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(world.value(gt), Number::gt(vx, vy));
      EXPECT_EQ(world.value(ge), Number::ge(vx, vy));
      EXPECT_EQ(world.value(eq), Number::eq(vx, vy));
      EXPECT_TRUE(Number::eq(value(world, i), world.value(cond) ? vx : vy));
      EXPECT_TRUE(Number::eq(value(world, mx), Number::max(vx, vy))) << text(value(world, mx));
      EXPECT_TRUE(Number::eq(value(world, mn), Number::min(vx, vy))) << text(value(world, mn));
    });
  }
}

// Whether q is n / den for an integer n of at most w magnitude bits.
bool representable(const Rational::t& q, Integer::t den, Width w) {
  // Multiplies q by den; the result must be an integer whose magnitude fits w signed bits. For
  // example 1/2 with den 2 gives 1, which fits any width from 1 on.
  Rational::t n = Rational::mul(q, Rational::of_64_int(den));
  return n.den == 1 && bin_check::fits_signed(n.num, w);
}

TEST(BinMinfExhaustive, AddUnderEveryWidth) {
  // The value parts are added also when a flag is set, so a sum with minus
  // infinity holds only when the meaningless value parts fit the width too.
  for (const auto& c : pairs)
    for (Width w : {Width{}, Width{0}, Width{1}, Width{2}}) {
      SCOPED_TRACE(bin_check::width_name(w));
      EncodingState s = State::init(8, 8);
      MinfVec x = arctic(s, c.x);
      MinfVec y = arctic(s, c.y);
      int inputs = s.next_id;
      MinfVec r = BinMinf::add(s, w, x, y);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Number::t vx = value(world, x), vy = value(world, y);
        Number::t exact = Number::add(vx, vy);
        SCOPED_TRACE(text(vx) + " + " + text(vy));
        if (world.holds()) {
          EXPECT_TRUE(Number::eq(value(world, r), exact)) << text(value(world, r));
        }
        // The plain sum of the value parts, computed whatever the flags say, because the encoding
        // adds those parts too.
        Real::t parts = Real::add(vx.value, vy.value);
        // The check uses the result's own denominators, which can differ from the operands'
        // denominators.
        if (representable(parts.a, r.value.a.den, w) && representable(parts.b, r.value.b.den, w)) {
          EXPECT_TRUE(world.holds());
        }
      });
    }
}

TEST(BinMinfExhaustive, MulAndSubOfFiniteOperands) {
  // Both flags are literally Bot, which mul and sub require; see the assertion test below.
  const Operands finite[] = {
      {{{"x|x", 1}, {"x|", 1}, '0'}, {{"0|x", 1}, {"", 1}, '0'}},
      {{{"0|xx", 1}, {"", 1}, '0'}, {{"x|x", 2}, {"", 1}, '0'}},
  };
  for (const auto& c : finite) {
    EncodingState s = State::init(8, 8);
    MinfVec x = arctic(s, c.x);
    MinfVec y = arctic(s, c.y);
    int inputs = s.next_id;
    MinfVec p = BinMinf::mul(s, std::nullopt, x, y);
    // Width 1 is passed, but sub ignores it, so the difference stays exact for every input.
    MinfVec d = BinMinf::sub(s, 1, x, y);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Number::t vx = value(world, x), vy = value(world, y);
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(value(world, p), Number::mul(vx, vy));
      EXPECT_EQ(value(world, d), Number::sub(vx, vy));
    });
  }
}

// ---------------------------------------------------------------------------
// Shapes.

TEST(BinMinfShape, MinusInfinityComparisonsFold) {
  EncodingState s = State::init(8, 8);
  const MinfVec& m = BinMinf::minus_infinity();
  const MinfVec& z = BinMinf::zero();
  // With literal minus infinity and constant operands each comparison folds straight to Top or
  // Bot.
  EXPECT_EQ(BinMinf::gt(s, std::nullopt, m, m), Top);
  EXPECT_EQ(BinMinf::ge(s, std::nullopt, m, m), Top);
  EXPECT_EQ(BinMinf::eq(s, m, m), Top);
  EXPECT_EQ(BinMinf::gt(s, std::nullopt, z, m), Top);
  EXPECT_EQ(BinMinf::gt(s, std::nullopt, m, z), Bot);
  EXPECT_EQ(BinMinf::eq(s, m, z), Bot);
  EXPECT_EQ(BinMinf::gt(s, std::nullopt, BinMinf::one(), z), Top);
}

TEST(BinMinfShape, AddingMinusInfinityBuildsNoAdder) {
  EncodingState s = State::init(8, 8);
  MinfVec x = arctic(s, {{"x|xx", 1}, {"", 1}, 'x'});
  int before = s.next_id;
  // With literal minus infinity on either side the flag is Top and the value zero; no atom or side
  // constraint is added.
  MinfVec r = BinMinf::add(s, 2, BinMinf::minus_infinity(), x);
  EXPECT_EQ(r.minf, Top);
  EXPECT_TRUE(BinRat::is_zero(r.value.a));
  MinfVec r2 = BinMinf::add(s, 2, x, BinMinf::minus_infinity());
  EXPECT_EQ(r2.minf, Top);
  EXPECT_EQ(s.next_id, before);
  EXPECT_TRUE(s.side_constraints().empty());
}

TEST(BinMinfShape, MaxWithMinusInfinityKeepsTheValue) {
  EncodingState s = State::init(8, 8);
  MinfVec x = arctic(s, {{"x|x", 1}, {"", 1}, '0'});
  int inputs = s.next_id;
  // x's flag is literally Bot, so it folds to greater than minus infinity, and max keeps x's value
  // and flag.
  EXPECT_EQ(BinMinf::gt(s, std::nullopt, x, BinMinf::minus_infinity()), Top);
  MinfVec m = BinMinf::max(s, x, BinMinf::minus_infinity());
  EXPECT_EQ(m.minf, x.minf);
  for_each_input(s, inputs, [&](World& world, std::uint64_t) {
    EXPECT_TRUE(world.holds());
    EXPECT_EQ(value(world, m), value(world, x));
  });
}

TEST(BinMinfShape, IteCutsToTheLongerOperand) {
  EncodingState s = State::init(8, 8);
  Prop c = Monad::fresh_atom(s);
  MinfVec x = arctic(s, {{"x|xx", 1}, {"", 1}, '0'});
  MinfVec y = arctic(s, {{"x|x", 1}, {"", 1}, 'x'});
  // x has two magnitude bits and y one; the result keeps two, and its flag is c ? x.minf : y.minf
  // written with or and and.
  MinfVec r = BinMinf::ite(s, c, x, y);
  EXPECT_EQ(r.value.a.num.bits.size(), 2u);
  EXPECT_EQ(r.minf, Formula::or_(Formula::and_(x.minf, c), Formula::and_(y.minf, Formula::not_(c))));
}

TEST(BinMinfShape, SubtractionIgnoresItsWidth) {
  EncodingState s = State::init(8, 8);
  MinfVec x = arctic(s, {{"x|xx", 1}, {"", 1}, '0'});
  MinfVec y = arctic(s, {{"x|xx", 1}, {"", 1}, '0'});
  // The width 2 is ignored: the difference has four magnitude bits, as BinInt::sub gives, and a
  // Bot flag.
  MinfVec d = BinMinf::sub(s, 2, x, y);
  EXPECT_EQ(d.value.a.num.bits.size(), 4u);
  EXPECT_EQ(d.minf, Bot);
}

TEST(BinMinfShape, ProductsAndDifferencesWantLiterallyFiniteOperands) {
  EncodingState s = State::init(8, 8);
  MinfVec x = arctic(s, {{"x|x", 1}, {"", 1}, 'x'});
  struct Case {
    bool mul;
    int line;
  };
  // mul and sub each fail an assertion of their own in binMinf when an operand's flag is an atom.
  for (Case c : {Case{true, 82}, Case{false, 86}}) {
    try {
      if (c.mul) {
        BinMinf::mul(s, std::nullopt, BinMinf::one(), x);
      } else {
        BinMinf::sub(s, std::nullopt, x, BinMinf::one());
      }
      FAIL();
    } catch (const platform::Assert_failure& e) {
      EXPECT_EQ(e.file(), "build/binMinf");
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

TEST(BinMinfShape, FreshCreatesTheValueThenTheFlag) {
  EncodingState s = State::init(8, 8);
  Formula::VarSpec spec;
  spec.bound = 3;
  spec.neg = true;
  spec.real = true;
  MinfVec v = BinMinf::fresh(s, spec);
  // Bound 3 with neg and real: a takes atoms 1, 0 and sign 2, b takes 4, 3 and sign 5, so next_id
  // is 6 and the flag is Bot.
  EXPECT_EQ(s.next_id, 6);
  EXPECT_EQ(v.value.a.num.bits, (BinNat::NatVec{Atom(1), Atom(0)}));
  EXPECT_EQ(v.value.a.num.sign, Atom(2));
  EXPECT_EQ(v.value.b.num.bits, (BinNat::NatVec{Atom(4), Atom(3)}));
  EXPECT_EQ(v.value.b.num.sign, Atom(5));
  EXPECT_EQ(v.minf, Bot);
  spec.minf_allowed = true;
  spec.real = false;
  // Not real: a takes atoms 6 to 8, b takes none, and the allowed flag is atom 9; use_fresh_bits
  // then names a's sign 10, its magnitude 11 and 12, and the flag 13.
  MinfVec w = BinMinf::fresh(s, spec);
  EXPECT_EQ(w.minf, Atom(9));
  MinfVec f = BinMinf::use_fresh_bits(s, w);
  EXPECT_EQ(f.value.a.num.sign, Atom(10));
  EXPECT_EQ(f.minf, Atom(13));
  EXPECT_EQ(BinMinf::bits_n(v), 2);
}

TEST(BinMinfShape, ConstantsAndPrinter) {
  MinfVec m = BinMinf::of_number(Number::minus_infinity);
  EXPECT_EQ(m.minf, Top);
  // -1/2 is stored as numerator -1 over denominator 2, with sign Top and flag Bot.
  MinfVec h = BinMinf::of_number(Number::of_64_rat(-1, 2));
  EXPECT_EQ(h.minf, Bot);
  EXPECT_EQ(h.value.a.den, 2);
  EXPECT_EQ(h.value.a.num.sign, Top);
  // Zero parts print as sign false with one false bit over 1, followed by the flag.
  EXPECT_EQ(BinMinf::to_string(BinMinf::minus_infinity()),
            "((((false,[false]),1),((false,[false]),1)*sqrt(2)),true)");
}

}  // namespace
