/*
 * Tests IntVec, a signed integer stored as a sign formula plus magnitude bits, least significant
 * first, read in two's complement: the sign weighs minus two to the number of bits. Exhaustive
 * tests build operands from patterns in a fresh EncodingState and encode add, mul, sub, ite, scale
 * or a comparison. They then check every assignment of the input atoms against exact Integer
 * arithmetic; world.holds() reports whether the side constraints added by the encoding are met.
 * Shape tests pin constants, widths, cut bits tied to the sign, atom numbering and side
 * constraints.
 */
#include "logic/binInt.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "tests/logic/bin_check.hpp"

namespace {

using BinInt::IntVec;
using BinNat::NatVec;
using bin_check::for_each_input;
using bin_check::integer;
using bin_check::World;
using Formula::Atom;
using Formula::Bot;
using Formula::Prop;
using Formula::Top;

using Width = std::optional<int>;
// nullopt means no width limit; the numbers are the magnitude widths that add and mul may cut to.
const std::vector<Width> widths{std::nullopt, 0, 1, 2, 3};

struct Operands {
  const char* a;
  const char* b;
};

// Operand patterns "sign|magnitude": 'x' an atom, '0' Bot, '1' Top. They
// cover both signs non-constant, one or both literally Bot (the unsigned
// paths), a sign literally Top, and operands without magnitude bits.
const Operands pairs[] = {{"x|xx", "x|xx"}, {"0|xx", "x|x"}, {"x|", "0|"},     {"0|", "x|"},
                          {"x|", "x|"},     {"1|x", "x|xx"}, {"0|xx", "0|xx"}, {"x|x0", "0|1"},
                          {"x|xxx", "x|x"}, {"0|", "0|x"}};

// Reads x under the world's assignment of the atoms that occur in x.
Integer::t value(World& w, const IntVec& x) {
  return BinInt::eval(x, w.assignment(bin_check::bits_of(x)));
}

std::string name(const Operands& c) { return std::string(c.a) + " , " + c.b; }

// ---------------------------------------------------------------------------
// Exhaustive agreement with exact arithmetic.

TEST(BinIntExhaustive, AddAgreesAndHoldsWhenTheSumFits) {
  for (const auto& c : pairs)
    for (Width w : widths) {
      SCOPED_TRACE(name(c) + " width " + bin_check::width_name(w));
      EncodingState s = State::init(8, 8);
      IntVec a = integer(s, c.a);
      IntVec b = integer(s, c.b);
      // next_id after building the operands is the number of input atoms; atoms the encoding makes
      // get higher numbers.
      int inputs = s.next_id;
      IntVec r = BinInt::add(s, w, a, b);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Integer::t exact = value(world, a) + value(world, b);
        // The result only has to be right where the side constraints hold; on overflow the world
        // may fail instead.
        if (world.holds()) {
          EXPECT_EQ(value(world, r), exact);
        }
        // A width restriction may refuse only real overflow: when the exact sum fits w signed
        // magnitude bits, the world must hold.
        if (bin_check::fits_signed(exact, w)) {
          EXPECT_TRUE(world.holds()) << "sum " << exact;
        }
      });
    }
}

TEST(BinIntExhaustive, MulAgreesAndHoldsWhenTheProductFits) {
  for (const auto& c : pairs)
    for (Width w : widths) {
      SCOPED_TRACE(name(c) + " width " + bin_check::width_name(w));
      EncodingState s = State::init(8, 8);
      IntVec a = integer(s, c.a);
      IntVec b = integer(s, c.b);
      int inputs = s.next_id;
      IntVec r = BinInt::mul(s, w, a, b);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Integer::t exact = value(world, a) * value(world, b);
        if (world.holds()) {
          EXPECT_EQ(value(world, r), exact);
        }
        if (bin_check::fits_signed(exact, w)) {
          EXPECT_TRUE(world.holds()) << "product " << exact;
        }
      });
    }
}

TEST(BinIntExhaustive, SubIteAndComparisonsAgreeOnEveryInput) {
  for (const auto& c : pairs) {
    SCOPED_TRACE(name(c));
    EncodingState s = State::init(8, 8);
    Prop cond = Monad::fresh_atom(s);
    IntVec a = integer(s, c.a);
    IntVec b = integer(s, c.b);
    int inputs = s.next_id;
    Prop gt = BinInt::gt(a, b);
    Prop ge = BinInt::ge(a, b);
    Prop eq = BinInt::eq(a, b);
    // Comparisons allocate no atoms and add no side constraints.
    EXPECT_EQ(s.next_id, inputs);
    EXPECT_TRUE(s.side_constraints().empty());
    IntVec d = BinInt::sub(s, a, b);
    IntVec i = BinInt::ite(s, cond, a, b);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Integer::t x = value(world, a), y = value(world, b);
      // sub and ite take no width, so no input may make the side constraints fail.
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(value(world, d), x - y);
      EXPECT_EQ(value(world, i), world.value(cond) ? x : y);
      EXPECT_EQ(world.value(gt), x > y);
      EXPECT_EQ(world.value(ge), x >= y);
      EXPECT_EQ(world.value(eq), x == y);
    });
  }
}

TEST(BinIntExhaustive, ScaleTwoComplementAndFreshBits) {
  for (const char* p : {"x|xx", "0|xx", "x|", "1|x0", "0|"}) {
    // Factors include zero, one and negative values, so the sign handling and the constant cases
    // of scale are exercised.
    for (Integer::t k : {0, 1, 2, 3, 5, -1, -2, -3}) {
      SCOPED_TRACE(std::string(p) + " * " + std::to_string(k));
      EncodingState s = State::init(8, 8);
      IntVec x = integer(s, p);
      int inputs = s.next_id;
      IntVec r = BinInt::scale(s, k, x);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        EXPECT_TRUE(world.holds());
        EXPECT_EQ(value(world, r), k * value(world, x));
      });
    }
    SCOPED_TRACE(p);
    EncodingState s = State::init(8, 8);
    IntVec x = integer(s, p);
    int inputs = s.next_id;
    IntVec n = BinInt::two_complement(x);
    EXPECT_EQ(n.bits.size(), x.bits.size() + 1);
    // two_complement adds one magnitude bit and allocates no atoms; use_fresh_bits copies the
    // value onto newly allocated atoms.
    EXPECT_EQ(s.next_id, inputs);
    IntVec f = BinInt::use_fresh_bits(s, x);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      EXPECT_EQ(value(world, n), -value(world, x));
      EXPECT_EQ(value(world, f), value(world, x));
    });
  }
}

// ---------------------------------------------------------------------------
// Shapes.

TEST(BinIntShape, Constants) {
  EXPECT_EQ(BinInt::of_int(5).sign, Bot);
  // Bits go least significant first: 5 is 1 + 0*2 + 1*4.
  EXPECT_EQ(BinInt::of_int(5).bits, (NatVec{Top, Bot, Top}));
  EXPECT_EQ(BinInt::of_int(-1).sign, Top);
  // Sign Top and bits {1,1}: 1 + 2 - 4 = -1. Likewise -2 below is 0 + 2 + 4 - 8.
  EXPECT_EQ(BinInt::of_int(-1).bits, (NatVec{Top, Top}));
  EXPECT_EQ(BinInt::of_number(-2).sign, Top);
  EXPECT_EQ(BinInt::of_number(-2).bits, (NatVec{Bot, Top, Top}));
  EXPECT_TRUE(BinInt::is_zero(BinInt::of_int(0)));
  EXPECT_TRUE(BinInt::is_one(BinInt::of_int(1)));
  EXPECT_TRUE(BinInt::is_zero(IntVec{Bot, {Bot, Bot}}));
  EXPECT_TRUE(BinInt::is_zero(IntVec{Bot, {}}));
  EXPECT_FALSE(BinInt::is_zero(IntVec{Top, {Bot}}));
  EXPECT_FALSE(BinInt::is_one(IntVec{Bot, {Top, Bot}}));
  try {
    // of_int refuses INT64_MIN with an Assert_failure whose file and line the test pins.
    BinInt::of_int(INT64_MIN);
    FAIL();
  } catch (const platform::Assert_failure& e) {
    EXPECT_EQ(e.file(), "build/binNat");
    EXPECT_EQ(e.line(), 80);
  }
}

TEST(BinIntShape, TwoComplementIsOneBitLonger) {
  // {Top, {Bot}} is 0 - 2 = -2; its negation 2 needs two bits, {Bot, Top}, one more than the
  // operand.
  IntVec r = BinInt::two_complement(IntVec{Top, {Bot}});
  EXPECT_EQ(r.sign, Bot);
  EXPECT_EQ(r.bits, (NatVec{Bot, Top}));
}

TEST(BinIntShape, NonNegativeOperandsUseTheUnsignedAdder) {
  EncodingState s = State::init(8, 8);
  IntVec a = integer(s, "0|xx");
  IntVec b = integer(s, "0|xx");
  // With both signs literally Bot the signed add uses the unsigned adder and gives the same bits,
  // atom count and side constraints as BinNat::add.
  IntVec r = BinInt::add(s, 2, a, b);
  EncodingState u = State::init(8, 8);
  NatVec ua = bin_check::nat(u, "xx");
  NatVec ub = bin_check::nat(u, "xx");
  NatVec ur = BinNat::add(u, 2, ua, ub);
  EXPECT_EQ(r.sign, Bot);
  EXPECT_EQ(r.bits, ur);
  // The same atoms and side constraints: no sign extension, no restriction.
  EXPECT_EQ(s.next_id, u.next_id);
  EXPECT_EQ(s.side_constraints(), u.side_constraints());
}

TEST(BinIntShape, WidthCutsTheMagnitudeAndTiesTheCutBitsToTheSign) {
  EncodingState s = State::init(8, 8);
  IntVec a = integer(s, "x|xx");
  IntVec b = integer(s, "x|xx");
  // Two 2-bit magnitudes give a 3-bit unlimited sum; width 2 keeps bits 0 and 1 and ties bit 2 to
  // the sign.
  IntVec r = BinInt::add(s, 2, a, b);
  ASSERT_EQ(r.bits.size(), 2u);
  // Unlimited, the sum has three magnitude bits; the last side constraint
  // ties the cut one to the sign.
  EncodingState t = State::init(8, 8);
  IntVec ta = integer(t, "x|xx");
  IntVec tb = integer(t, "x|xx");
  IntVec full = BinInt::add(t, std::nullopt, ta, tb);
  ASSERT_EQ(full.bits.size(), 3u);
  EXPECT_EQ(r.sign, full.sign);
  EXPECT_EQ(r.bits, (NatVec{full.bits[0], full.bits[1]}));
  EXPECT_EQ(s.side_constraints().back(), Formula::iff(full.sign, full.bits[2]));
  // Width 1 cuts two bits: both tied to the sign, least significant first.
  EncodingState u = State::init(8, 8);
  IntVec ua = integer(u, "x|xx");
  IntVec ub = integer(u, "x|xx");
  // Width 1 keeps only bit 0, and both cut bits are tied to the sign in one conjunction.
  IntVec r1 = BinInt::add(u, 1, ua, ub);
  EXPECT_EQ(r1.bits, NatVec{full.bits[0]});
  EXPECT_EQ(u.side_constraints().back(),
            Formula::and_(Formula::iff(full.sign, full.bits[1]), Formula::iff(full.sign, full.bits[2])));
  // The unlimited add still pushes a side constraint, the constant Top.
  EXPECT_EQ(t.side_constraints().back(), Top);
}

TEST(BinIntShape, SubtractionTakesNoWidth) {
  EncodingState s = State::init(8, 8);
  IntVec a = integer(s, "x|xx");
  IntVec b = integer(s, "x|xx");
  IntVec d = BinInt::sub(s, a, b);
  // b negated has three magnitude bits; the sum one more, never cut.
  EXPECT_EQ(d.bits.size(), 4u);
  EXPECT_EQ(s.side_constraints().back(), Top);
}

TEST(BinIntShape, SumOfZeroAndASignWithoutMagnitudeKeepsTheCarry) {
  // (Bot, []) + (x, []): with x true the sum is -1, not 0.
  EncodingState s = State::init(8, 8);
  IntVec zero = integer(s, "0|");
  IntVec m = integer(s, "x|");
  IntVec r = BinInt::add(s, std::nullopt, zero, m);
  // There is one input atom, so mask is 1 exactly when x is true.
  for_each_input(s, 1, [&](World& world, std::uint64_t mask) {
    EXPECT_TRUE(world.holds());
    EXPECT_EQ(value(world, r), mask ? -1 : 0);
  });
}

TEST(BinIntShape, ComparisonsOfConstantsFold) {
  // {Bot, {Bot}} is 0 and {Top, {Top}} is 1 - 2 = -1, so the comparison folds to Top.
  EXPECT_EQ(BinInt::gt(IntVec{Bot, {Bot}}, IntVec{Top, {Top}}), Top);
  EXPECT_EQ(BinInt::gt(BinInt::of_int(-3), BinInt::of_int(2)), Bot);
  EXPECT_EQ(BinInt::ge(BinInt::of_int(-3), BinInt::of_int(-3)), Top);
  EXPECT_EQ(BinInt::eq(BinInt::of_int(-1), IntVec{Top, {Top, Top, Top}}), Top);
}

TEST(BinIntShape, FreshCreatesTheSignAfterTheMagnitude) {
  EncodingState s = State::init(8, 8);
  Formula::VarSpec spec;
  // Bound 3 needs two magnitude bits; fresh allocates them most significant first (atoms 0 then 1,
  // read as {1, 0}) and then the sign, atom 2.
  spec.bound = 3;
  spec.neg = true;
  IntVec x = BinInt::fresh(s, spec);
  EXPECT_EQ(x.sign, Atom(2));
  EXPECT_EQ(x.bits, (NatVec{Atom(1), Atom(0)}));
  spec.neg = false;
  // Without neg the sign is Bot and takes no atom, so only atoms 3 and 4 are allocated.
  IntVec y = BinInt::fresh(s, spec);
  EXPECT_EQ(y.sign, Bot);
  EXPECT_EQ(y.bits, (NatVec{Atom(4), Atom(3)}));
  EXPECT_EQ(BinInt::bits_n(y), 2);
}

TEST(BinIntShape, UseFreshBitsNamesTheSignFirst) {
  EncodingState s = State::init(8, 8);
  IntVec x = integer(s, "x|x1");  // magnitude atom 0, sign atom 1
  IntVec f = BinInt::use_fresh_bits(s, x);
  // The new sign takes atom 2 before the magnitude atom 3; the constant Top bit stays a constant.
  EXPECT_EQ(f.sign, Atom(2));
  EXPECT_EQ(f.bits, (NatVec{Atom(3), Top}));
}

TEST(BinIntShape, RestrictAddsItsConstraintAlsoWhenNothingIsCut) {
  EncodingState s = State::init(8, 8);
  IntVec x = integer(s, "x|xx");
  // The two-bit magnitude already fits 5, so nothing is cut, yet the side constraint Top is still
  // pushed.
  IntVec r = BinInt::restrict(s, 5, x);
  EXPECT_EQ(r.bits, x.bits);
  EXPECT_EQ(s.side_constraints(), std::vector<Prop>{Top});
}

TEST(BinIntShape, EvalOfNegativeVectors) {
  Assignment::t a;
  a.bind_p(Atom(0), true);
  a.bind_p(Atom(9), true);
  // With atoms 0 and 9 true: 1 + 0*2 - 4 = -3. With no bits a true sign alone is -1; below, a
  // false sign with bits a0, a0 gives 1 + 2 = 3.
  EXPECT_EQ(BinInt::eval(IntVec{Atom(9), {Atom(0), Atom(1)}}, a), -3);
  EXPECT_EQ(BinInt::eval(IntVec{Atom(9), {}}, a), -1);
  EXPECT_EQ(BinInt::eval(IntVec{Atom(1), {Atom(0), Atom(0)}}, a), 3);
  // count reads booleans least significant first: 1 + 0 + 4 = 5.
  EXPECT_EQ(BinInt::count({true, false, true}), 5);
}

TEST(BinIntPrinter, SignThenBits) {
  EXPECT_EQ(BinInt::to_string(IntVec{Atom(4), {Bot, Top}}), "(p4,[false,true])");
}

}  // namespace
