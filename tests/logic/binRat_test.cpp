/*
 * Checks BinRat, where a rational is a signed IntVec numerator over a constant integer
 * denominator. State::init takes as its first argument the dbits bound on the result denominator.
 * The exhaustive tests run add, sub and mul over every input and compare with Rational, and they
 * work out the expected reduced denominator independently with reduced and raw_bits. Comparisons,
 * ite and scale must agree and hold on every input. The shape tests pin how cancel halves
 * denominators and records the dropped bit, how expand scales numerators to a common denominator,
 * and the constants, fresh vectors, a failure and the printer.
 */
#include "logic/binRat.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "tests/logic/bin_check.hpp"

namespace {

using BinInt::IntVec;
using BinNat::NatVec;
using BinRat::RatVec;
using bin_check::for_each_input;
using bin_check::integer;
using bin_check::World;
using Formula::Atom;
using Formula::Bot;
using Formula::Prop;
using Formula::Top;

using Width = std::optional<int>;

// The magnitude atoms of a pattern are made before its sign atom. "x|" is a sign atom with no
// magnitude bits.
struct Operand {
  const char* num;  // "sign|magnitude" pattern of the numerator
  Integer::t den;
};
struct Operands {
  Operand a;
  Operand b;
};

// Denominators 1, 2 and 4, non-constant and literally-Bot signs, an operand
// without magnitude bits.
const Operands pairs[] = {{{"x|xx", 1}, {"x|x", 2}}, {{"0|xx", 2}, {"x|xx", 4}},
                          {{"x|x", 4}, {"x|x", 4}},  {{"0|xx", 1}, {"0|xx", 2}},
                          {{"x|", 2}, {"0|x", 1}},   {{"x|x0", 2}, {"1|x", 2}}};

// Wraps the pattern's integer vector over the constant denominator.
RatVec rat(EncodingState& s, const Operand& o) { return RatVec{integer(s, o.num), o.den}; }

// Decodes numerator over denominator under the world's assignment of r's bits.
Rational::t value(World& w, const RatVec& r) {
  return BinRat::eval(r, w.assignment(bin_check::bits_of(r)));
}

std::string name(const Operands& c) {
  return std::string(c.a.num) + "/" + std::to_string(c.a.den) + " , " + c.b.num + "/" +
         std::to_string(c.b.den);
}

// Whether q is n / den for an integer n of at most w magnitude bits.
bool representable(const Rational::t& q, Integer::t den, Width w) {
  // For q = 3/4 and den 2, n is 3/2, which is not an integer, so q is not representable.
  Rational::t n = Rational::mul(q, Rational::of_64_int(den));
  return n.den == 1 && bin_check::fits_signed(n.num, w);
}

// The denominator after reduction: halved while it has more bits than dbits
// allows, is even, and the numerator (of `bits` magnitude bits) has a bit
// left to drop.
Integer::t reduced(Integer::t d, int dbits, int bits) {
  while (Integer::bits(d - 1) > dbits && d % 2 == 0 && bits > 0) {
    d /= 2;
    --bits;
  }
  return d;
}

enum class Op { add, sub, mul };

// The magnitude length of the unreduced numerator, from the integer circuit
// on a copy of the operands.
int raw_bits(const Operands& c, Op op) {
  // A scratch state with no bounds, so the circuit is measured without touching the state under
  // test.
  EncodingState s = State::init(0, 0);
  IntVec a = integer(s, c.a.num);
  IntVec b = integer(s, c.b.num);
  // A product keeps its raw numerator: the numerators multiply directly and the denominators
  // multiply.
  if (op == Op::mul) return BinInt::bits_n(BinInt::mul(s, std::nullopt, a, b));
  // A difference is measured as the sum with the negated second numerator.
  if (op == Op::sub) b = BinInt::two_complement(b);
  BinRat::Expanded e = BinRat::expand(s, RatVec{a, c.a.den}, RatVec{b, c.b.den});
  return BinInt::bits_n(BinInt::add(s, std::nullopt, e.x1, e.x2));
}

TEST(BinRatExhaustive, ArithmeticAgreesAndHoldsWhenTheResultIsRepresentable) {
  // A result holds exactly when it is a multiple of one over the reduced
  // denominator whose numerator fits the width: the reduction to dbits
  // excludes finer results on purpose.
  for (const auto& c : pairs)
    for (Op op : {Op::add, Op::sub, Op::mul})
      for (int dbits : {0, 1, 2, 4})
        for (Width w : {Width{}, Width{1}, Width{2}, Width{3}}) {
          SCOPED_TRACE(name(c) + " op " + std::to_string(static_cast<int>(op)) + " dbits " +
                       std::to_string(dbits) + " width " + bin_check::width_name(w));
          // A fresh state per combination, with dbits as the denominator bound.
          EncodingState s = State::init(dbits, 8);
          RatVec a = rat(s, c.a);
          RatVec b = rat(s, c.b);
          int inputs = s.next_id;
          RatVec r = op == Op::add   ? BinRat::add(s, w, a, b)
                     : op == Op::sub ? BinRat::sub(s, w, a, b)
                                     : BinRat::mul(s, w, a, b);
          // The unreduced denominator is the product for mul and the least common multiple
          // otherwise.
          Integer::t raw = op == Op::mul ? c.a.den * c.b.den : Integer::lcm(c.a.den, c.b.den);
          EXPECT_EQ(r.den, reduced(raw, dbits, raw_bits(c, op)));
          for_each_input(s, inputs, [&](World& world, std::uint64_t) {
            Rational::t x = value(world, a), y = value(world, b);
            Rational::t exact = op == Op::add   ? Rational::add(x, y)
                                : op == Op::sub ? Rational::sub(x, y)
                                                : Rational::mul(x, y);
            if (world.holds()) {
              EXPECT_EQ(value(world, r), exact);
            }
            // Completeness is asked only at the reduced denominator. With dbits 1, 1/2 + 1/4 = 3/4
            // need not hold.
            if (representable(exact, r.den, w)) {
              EXPECT_TRUE(world.holds()) << Rational::to_string(exact);
            }
          });
        }
}

TEST(BinRatExhaustive, ComparisonsIteAndScaleAgreeOnEveryInput) {
  for (const auto& c : pairs) {
    SCOPED_TRACE(name(c));
    // dbits 1 and no width, so every construction here must hold on every input.
    EncodingState s = State::init(1, 8);
    // The condition is atom 0, enumerated with the operands.
    Prop cond = Monad::fresh_atom(s);
    RatVec a = rat(s, c.a);
    RatVec b = rat(s, c.b);
    int inputs = s.next_id;
    Prop gt = BinRat::gt(s, a, b);
    Prop ge = BinRat::ge(s, a, b);
    Prop eq = BinRat::eq(s, a, b);
    RatVec i = BinRat::ite(s, cond, a, b);
    RatVec k = BinRat::scale(s, -3, a);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Rational::t x = value(world, a), y = value(world, b);
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(world.value(gt), Rational::gt(x, y));
      EXPECT_EQ(world.value(ge), Rational::ge(x, y));
      EXPECT_EQ(world.value(eq), Rational::eq(x, y));
      EXPECT_EQ(value(world, i), world.value(cond) ? x : y);
      EXPECT_EQ(value(world, k), Rational::scale(-3, x));
    });
  }
}

// ---------------------------------------------------------------------------
// Shapes.

RatVec constant(Integer::t n, Integer::t d) { return RatVec{BinInt::of_int(n), d}; }

TEST(BinRatShape, SumThatNeedsTwoBitsAfterThePointHasNoModelWithOneBit) {
  EncodingState s = State::init(1, 8);
  RatVec r = BinRat::add(s, std::nullopt, constant(1, 2), constant(1, 4));
  // The raw denominator 4 is halved to 2 to fit one bit.
  EXPECT_EQ(r.den, 2);
  const auto& sc = s.side_constraints();
  // Numerator 3 over 4 is odd, so the dropped bit is the constant Top and the recorded constraint
  // is Bot.
  EXPECT_NE(std::find(sc.begin(), sc.end(), Bot), sc.end());
  // The combined side constraint is Bot, so the sum has no model.
  EXPECT_EQ(Monad::get_side_constraint(s), Bot);
}

TEST(BinRatShape, SumKeepsTheDenominatorWithinDbits) {
  EncodingState s = State::init(2, 8);
  RatVec r = BinRat::add(s, std::nullopt, constant(1, 2), constant(1, 4));
  // Two bits allow the denominator 4, so nothing is halved.
  EXPECT_EQ(r.den, 4);
  EXPECT_EQ(r.num.sign, Bot);
  // The numerator 3 is lowest bit first, with a zero top carry bit.
  EXPECT_EQ(r.num.bits, (NatVec{Top, Top, Bot}));
  // A constant sum makes no atoms and the combined constraint is Top.
  EXPECT_EQ(Monad::get_side_constraint(s), Top);
  EXPECT_EQ(s.next_id, 0);
}

TEST(BinRatShape, ProductHalvesTheDenominatorAndForbidsTheDroppedBit) {
  EncodingState s = State::init(1, 8);
  // The raw product 1/4 is halved to 2 with the odd numerator 1, so the constraint is Bot.
  RatVec r = BinRat::mul(s, std::nullopt, constant(1, 2), constant(1, 2));
  EXPECT_EQ(r.den, 2);
  EXPECT_EQ(Monad::get_side_constraint(s), Bot);
  // On a variable numerator the constraint is the negated lowest bit.
  EncodingState t = State::init(1, 8);
  RatVec v{integer(t, "0|xx"), 4};
  // The numerator has atoms 0 and 1 over 4. Halving drops atom 0, leaving atom 1, and records that
  // atom 0 is false, so the value is kept only for an even numerator.
  RatVec c = BinRat::cancel(t, v);
  EXPECT_EQ(c.den, 2);
  EXPECT_EQ(c.num.bits, NatVec{Atom(1)});
  EXPECT_EQ(t.side_constraints(), std::vector<Prop>{Formula::not_(Atom(0))});
}

TEST(BinRatShape, ReductionStopsAtOddDenominatorsAndEmptyNumerators) {
  EncodingState s = State::init(1, 8);
  // 6 halves once to 3 and stops because 3 is odd. The three magnitude bits lose one.
  RatVec six = BinRat::cancel(s, RatVec{integer(s, "x|xxx"), 6});
  EXPECT_EQ(six.den, 3);
  EXPECT_EQ(six.num.bits.size(), 2u);
  // Denominator 1 needs no bits and is left as it is.
  RatVec one = BinRat::cancel(s, RatVec{integer(s, "x|xx"), 1});
  EXPECT_EQ(one.den, 1);
  EncodingState t = State::init(0, 8);
  // With dbits 0, 8 halves to 4 using up the single magnitude bit, then stops because no bit is
  // left. One constraint is recorded for that halving.
  RatVec empty = BinRat::cancel(t, RatVec{integer(t, "x|x"), 8});
  EXPECT_EQ(empty.den, 4);
  EXPECT_TRUE(empty.num.bits.empty());
  EXPECT_EQ(t.side_constraints().size(), 1u);
}

TEST(BinRatShape, LiteralTestsAndConstantComparisons) {
  // A zero numerator is zero whatever the denominator.
  EXPECT_TRUE(BinRat::is_zero(RatVec{BinInt::zero(), 5}));
  EXPECT_TRUE(BinRat::is_one(BinRat::one()));
  // is_one also needs denominator 1, so 1/2 fails.
  EXPECT_FALSE(BinRat::is_one(RatVec{BinInt::one(), 2}));
  EXPECT_TRUE(BinRat::is_zero(BinRat::of_int(0)));
  EncodingState s = State::init(1, 8);
  // Constants with different denominators are compared by value: 1/2 equals 2/4.
  EXPECT_EQ(BinRat::eq(s, constant(1, 2), constant(2, 4)), Top);
  EXPECT_EQ(BinRat::gt(s, constant(1, 2), constant(1, 4)), Top);
  EXPECT_EQ(BinRat::ge(s, constant(-1, 2), constant(1, 4)), Bot);
  RatVec q = BinRat::of_rat(Rational::of_rat(-3, 4));
  // The denominator is kept as given, with a Top sign for the negative value.
  EXPECT_EQ(q.den, 4);
  EXPECT_EQ(q.num.sign, Top);
}

TEST(BinRatShape, ExpandScalesTheFirstNumeratorFirst) {
  EncodingState s = State::init(1, 8);
  RatVec a{integer(s, "x|xx"), 2};  // atoms 0, 1, sign 2
  RatVec b{integer(s, "x|xx"), 3};  // atoms 3, 4, sign 5
  // The common denominator 6 scales a by 3 and b by 2.
  BinRat::Expanded e = BinRat::expand(s, a, b);
  EXPECT_EQ(e.den, 6);
  // The multiplier of a's numerator by 3 made the first fresh atom.
  ASSERT_GT(s.side_constraints().size(), 0u);
  EXPECT_EQ(s.side_constraints().front().left(), Atom(6));
  EncodingState t = State::init(1, 8);
  RatVec ta{integer(t, "x|xx"), 2};
  RatVec tb{integer(t, "x|xx"), 3};
  // The two scalings are rebuilt on t in the same order, to match the bits and the number of atoms
  // expand made.
  IntVec x1 = BinInt::scale(t, 3, ta.num);
  IntVec x2 = BinInt::scale(t, 2, tb.num);
  EXPECT_EQ(e.x1.bits, x1.bits);
  EXPECT_EQ(e.x2.bits, x2.bits);
  EXPECT_EQ(s.next_id, t.next_id);
}

TEST(BinRatShape, FreshTakesTheDenominatorOfTheSpec) {
  EncodingState s = State::init(1, 8);
  Formula::VarSpec spec;
  spec.bound = 3;
  spec.neg = true;
  spec.rat = 4;
  RatVec r = BinRat::fresh(s, spec);
  // The denominator comes from spec.rat. Bound 3 gives magnitude atoms 0 and 1, then the sign atom
  // 2.
  EXPECT_EQ(r.den, 4);
  EXPECT_EQ(r.num.sign, Atom(2));
  // sign and bits_n read the numerator.
  EXPECT_EQ(BinRat::sign(r), Atom(2));
  EXPECT_EQ(BinRat::bits_n(r), 2);
}

TEST(BinRatShape, FailuresAndPrinter) {
  try {
    // get_minf always throws this Failure here.
    BinRat::get_minf();
    FAIL();
  } catch (const platform::Failure& e) {
    EXPECT_EQ(e.text(), "get_minf not supported");
  }
  // The printer writes ((sign,[bits lowest first]),denominator).
  EXPECT_EQ(BinRat::to_string(RatVec{IntVec{Bot, {Top}}, 2}), "((false,[true]),2)");
}

}  // namespace
