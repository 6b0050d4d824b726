/*
 * Checks BinNumber, which turns arithmetic variables into MinfVec bit vectors. A value part
 * carries a signed numerator and a denominator, and minf is one more formula. The cache tests show
 * that BinNumber::cache and of_arith hand out one set of atoms per variable identifier and make no
 * atoms for a zero-bound non-negative variable. The interface test chains mul, add and gt on two
 * cached integer variables and enumerates their atoms. It checks that the decoded sum and the
 * comparison are exact where the constraints hold, and that they hold exactly when the product and
 * the sum fit the width.
 */
#include "logic/binNumber.hpp"

#include <gtest/gtest.h>

#include "tests/logic/bin_check.hpp"

namespace {

using BinNumber::MinfVec;
using bin_check::for_each_input;
using bin_check::World;
using Formula::ArithVar;
using Formula::Atom;
using Formula::Bot;
using Formula::VarSpec;

// Vectors are the same when every bit agrees, as flattened by bits_of, and both parts have the
// same denominator. A cache hit must reproduce the same atoms.
bool same(const MinfVec& x, const MinfVec& y) {
  return bin_check::bits_of(x) == bin_check::bits_of(y) && x.value.a.den == y.value.a.den &&
         x.value.b.den == y.value.b.den;
}

TEST(BinNumberCache, AVariableGetsItsAtomsOnce) {
  EncodingState s = State::init(8, 8);
  VarSpec spec;
  spec.bound = 5;
  spec.neg = true;
  ArithVar v{100, spec};
  MinfVec first = BinNumber::cache(s, v);
  // Bound 5 needs three magnitude atoms, and neg adds a sign atom, for four.
  EXPECT_EQ(s.next_id, 4);
  MinfVec again = BinNumber::of_arith(s, v);
  EXPECT_EQ(s.next_id, 4);
  EXPECT_TRUE(same(first, again));
  // The sign atom is made after the magnitude atoms, and the first magnitude atom is the highest
  // bit.
  EXPECT_EQ(first.value.a.num.sign, Atom(3));
  EXPECT_EQ(first.value.a.num.bits, (BinNat::NatVec{Atom(2), Atom(1), Atom(0)}));
  EXPECT_TRUE(s.side_constraints().empty());
}

TEST(BinNumberCache, TheIdentifierAloneIsTheKey) {
  EncodingState s = State::init(8, 8);
  VarSpec small;
  VarSpec wide;
  wide.bound = 100;
  wide.real = true;
  MinfVec a = BinNumber::cache(s, ArithVar{7, small});
  // Same identifier, different spec: the first entry comes back unchanged and no atom is made.
  MinfVec b = BinNumber::cache(s, ArithVar{7, wide});
  EXPECT_TRUE(same(a, b));
  // The default spec made a single atom.
  EXPECT_EQ(s.next_id, 1);
  // Another identifier gets its own atoms, numbered from the same counter.
  MinfVec c = BinNumber::cache(s, ArithVar{8, small});
  EXPECT_EQ(c.value.a.num.bits, BinNat::NatVec{Atom(1)});
}

TEST(BinNumberCache, BoundZeroWithoutNegativesHasNoMagnitudeBits) {
  EncodingState s = State::init(8, 8);
  VarSpec spec;
  spec.bound = 0;
  MinfVec v = BinNumber::cache(s, ArithVar{3, spec});
  EXPECT_TRUE(v.value.a.num.bits.empty());
  EXPECT_EQ(v.value.a.num.sign, Bot);
  EXPECT_EQ(v.minf, Bot);
  // No magnitude bits and no sign, so the counter does not move.
  EXPECT_EQ(s.next_id, 0);
}

TEST(BinNumberInterface, NonLinearIntegerConstraintOnCachedVariables) {
  // x * y + 3 > x for two small integer variables, through the interface
  // entries the SAT back end calls, with its output width.
  EncodingState s = State::init(1, 3);
  VarSpec spec;
  spec.bound = 3;
  spec.neg = true;
  MinfVec x = BinNumber::cache(s, ArithVar{0, spec});
  MinfVec y = BinNumber::cache(s, ArithVar{1, spec});
  // x and y each have two magnitude atoms and a sign atom, so six atoms are inputs.
  int inputs = s.next_id;
  MinfVec p = BinNumber::mul(s, 3, x, y);
  MinfVec three = BinNumber::of_number(Number::of_64_int(3));
  MinfVec sum = BinNumber::add(s, 3, p, three);
  Formula::Prop gt = BinNumber::gt(s, std::nullopt, sum, x);
  for_each_input(s, inputs, [&](World& world, std::uint64_t) {
    // Each vector is decoded under the assignment of its own atoms.
    Number::t vx = BinNumber::eval(x, world.assignment(bin_check::bits_of(x)));
    Number::t vy = BinNumber::eval(y, world.assignment(bin_check::bits_of(y)));
    Number::t exact = Number::add(Number::mul(vx, vy), Number::of_64_int(3));
    Number::t decoded = BinNumber::eval(sum, world.assignment(bin_check::bits_of(sum)));
    if (world.holds()) {
      EXPECT_EQ(decoded, exact);
      EXPECT_EQ(world.value(gt), Number::gt(exact, vx));
    }
    // The width lets exactly the inputs through whose product and sum both
    // fit three magnitude bits.
    Integer::t prod = vx.value.a.num * vy.value.a.num;
    // With values in -3..3, x = 2 and y = 3 give a product of 6 that fits but a sum of 9 that does
    // not, so that world must fail. x = -2 and y = 3 give -6 and -3, which both fit.
    bool fits = -8 <= prod && prod < 8 && prod + 3 < 8;
    EXPECT_EQ(world.holds(), fits) << Number::to_string(vx) << " * " << Number::to_string(vy);
  });
}

}  // namespace
