/*
 * Checks BinReal, where a number is a + b·sqrt(2) stored as two RatVec parts, a rational part and
 * a root coefficient. The exhaustive tests build both operands from pattern pairs and enumerate
 * their atoms. Order, sums, differences, products, ite and max must match Real without a width.
 * Under a width, sums and products must be exact where they hold and must hold when every part
 * they pass through fits. The shape tests cover constant folding of comparisons, the rational path
 * taken when neither root part exists, the exact circuits gt builds, fresh vectors, of_real's
 * radicand check and the printer.
 */
#include "logic/binReal.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "tests/logic/bin_check.hpp"

namespace {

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

// A num of "" stands for BinRat::zero(), the literal zero. Otherwise num is a "sign|magnitude"
// pattern.
struct Part {
  const char* num;  // "sign|magnitude" pattern; "" for the literal zero
  Integer::t den;
};
// a is the rational part and b the coefficient of sqrt(2).
struct Operand {
  Part a;
  Part b;
};
struct Operands {
  Operand x;
  Operand y;
};

// Only the literal zero takes the path for a missing root part, so the empty pattern must give
// BinRat::zero() and not a zero-valued vector.
RatVec part(EncodingState& s, const Part& p) {
  if (std::string(p.num).empty()) return BinRat::zero();
  return RatVec{integer(s, p.num), p.den};
}

RealVec real(EncodingState& s, const Operand& o) {
  RatVec a = part(s, o.a);
  RatVec b = part(s, o.b);
  return RealVec{std::move(a), std::move(b)};
}

// Decodes both parts under the world's assignment of x's bits.
Real::t value(World& w, const RealVec& x) {
  return BinReal::eval(x, w.assignment(bin_check::bits_of(x)));
}

// Root parts on both sides, on one side only, on neither (the rational
// path); denominators 1 and 2; literally-Bot signs.
const Operands pairs[] = {
    {{{"x|x", 1}, {"x|x", 1}}, {{"x|x", 1}, {"x|x", 1}}},
    {{{"0|xx", 1}, {"x|x", 1}}, {{"x|x", 1}, {"", 1}}},
    {{{"x|x", 2}, {"x|", 1}}, {{"x|", 1}, {"x|x", 2}}},
    {{{"x|xx", 1}, {"", 1}}, {{"x|x", 2}, {"", 1}}},
    {{{"x|x", 1}, {"0|x", 1}}, {{"0|x", 1}, {"x|x", 1}}},
};

// Each pair uses a fresh state, and its gt, ge and eq are checked on every input.
TEST(BinRealExhaustive, OrderIsExactWithRootParts) {
  for (const auto& c : pairs) {
    EncodingState s = State::init(8, 8);
    RealVec x = real(s, c.x);
    RealVec y = real(s, c.y);
    int inputs = s.next_id;
    Prop gt = BinReal::gt(s, std::nullopt, x, y);
    Prop ge = BinReal::ge(s, std::nullopt, x, y);
    Prop eq = BinReal::eq(s, x, y);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Real::t vx = value(world, x), vy = value(world, y);
      SCOPED_TRACE(Real::to_string(vx) + " vs " + Real::to_string(vy));
      // Without a width nothing may rule an input out.
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(world.value(gt), Real::gt(vx, vy));
      EXPECT_EQ(world.value(ge), Real::ge(vx, vy));
      EXPECT_EQ(world.value(eq), Real::eq(vx, vy));
    });
  }
}

TEST(BinRealExhaustive, ArithmeticIteAndMaxAgreeWithoutWidth) {
  for (const auto& c : pairs) {
    EncodingState s = State::init(8, 8);
    // The condition is atom 0, so it is enumerated with the operands.
    Prop cond = Monad::fresh_atom(s);
    RealVec x = real(s, c.x);
    RealVec y = real(s, c.y);
    int inputs = s.next_id;
    RealVec sum = BinReal::add(s, std::nullopt, x, y);
    RealVec diff = BinReal::sub(s, std::nullopt, x, y);
    RealVec prod = BinReal::mul(s, std::nullopt, x, y);
    RealVec i = BinReal::ite(s, cond, x, y);
    RealVec m = BinReal::max(s, x, y);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Real::t vx = value(world, x), vy = value(world, y);
      SCOPED_TRACE(Real::to_string(vx) + " , " + Real::to_string(vy));
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(value(world, sum), Real::add(vx, vy));
      EXPECT_EQ(value(world, diff), Real::sub(vx, vy));
      EXPECT_EQ(value(world, prod), Real::mul(vx, vy));
      EXPECT_EQ(value(world, i), world.value(cond) ? vx : vy);
      EXPECT_EQ(value(world, m), Real::max(vx, vy));
    });
  }
}

// Whether q is n / den for an integer n of at most w magnitude bits.
bool representable(const Rational::t& q, Integer::t den, Width w) {
  // q times den must be an integer that fits w signed magnitude bits.
  Rational::t n = Rational::mul(q, Rational::of_64_int(den));
  return n.den == 1 && bin_check::fits_signed(n.num, w);
}

TEST(BinRealExhaustive, ArithmeticUnderAWidth) {
  // Under a width every partial product and sum is cut: a product holds when
  // its four partial products and both sums fit, and that is the only case
  // the width lets through on purpose.
  for (const auto& c : pairs)
    for (Width w : {Width{1}, Width{2}, Width{3}}) {
      SCOPED_TRACE(bin_check::width_name(w));
      // Sums are built on s and products on a separate state t, so each is checked against its own
      // constraints alone.
      EncodingState s = State::init(8, 8);
      RealVec x = real(s, c.x);
      RealVec y = real(s, c.y);
      // Both states build the same operands in the same order, so this count of input atoms serves
      // both.
      int inputs = s.next_id;
      RealVec sum = BinReal::add(s, w, x, y);
      EncodingState t = State::init(8, 8);
      RealVec tx = real(t, c.x);
      RealVec ty = real(t, c.y);
      RealVec prod = BinReal::mul(t, w, tx, ty);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Real::t vx = value(world, x), vy = value(world, y);
        Real::t exact = Real::add(vx, vy);
        if (world.holds()) {
          EXPECT_EQ(value(world, sum), exact);
        }
        // A sum must hold when both parts are representable at the denominators the result ended
        // with.
        if (representable(exact.a, sum.a.den, w) && representable(exact.b, sum.b.den, w)) {
          EXPECT_TRUE(world.holds());
        }
      });
      for_each_input(t, inputs, [&](World& world, std::uint64_t) {
        Real::t vx = value(world, tx), vy = value(world, ty);
        Rational::t p1 = Rational::mul(vx.a, vy.a), p2 = Rational::mul(vx.b, vy.b);
        Rational::t p3 = Rational::mul(vx.a, vy.b), p4 = Rational::mul(vx.b, vy.a);
        // Because sqrt(2)² = 2, the rational part is p1 + 2·p2 and the root part p3 + p4. (1 +
        // sqrt2)² gives a = 1 + 2 = 3 and b = 1 + 1 = 2.
        Rational::t a = Rational::add(Rational::scale(2, p2), p1), b = Rational::add(p3, p4);
        if (world.holds()) {
          EXPECT_EQ(value(world, prod), Real::mul(vx, vy));
        }
        bool fits =
            representable(p1, tx.a.den * ty.a.den, w) && representable(p2, tx.b.den * ty.b.den, w) &&
            representable(p3, tx.a.den * ty.b.den, w) && representable(p4, tx.b.den * ty.a.den, w) &&
            representable(a, prod.a.den, w) && representable(b, prod.b.den, w);
        if (fits) {
          EXPECT_TRUE(world.holds());
        }
      });
    }
}

// ---------------------------------------------------------------------------
// Shapes.

RealVec constant(Integer::t a, Integer::t b) {
  // Integer coefficients over 1, so constant(a, b) is a + b·sqrt(2).
  return BinReal::of_real(Real::of_64_real({a, 1}, {b, 1}));
}

TEST(BinRealShape, ConstantComparisonsFold) {
  EncodingState s = State::init(8, 8);
  // 3 > 1 + sqrt(2): decided by R > L with R = 10, L = 8.
  EXPECT_EQ(BinReal::gt(s, std::nullopt, constant(3, 0), constant(1, 1)), Top);
  EXPECT_EQ(BinReal::gt(s, std::nullopt, constant(1, 1), constant(3, 0)), Bot);
  // sqrt(2) > 1: decided by L > R with R = 1, L = 2.
  EXPECT_EQ(BinReal::gt(s, std::nullopt, constant(0, 1), constant(1, 0)), Top);
  // 2 - sqrt(2) compared with itself: ge and eq fold to Top and gt folds to Bot.
  EXPECT_EQ(BinReal::ge(s, std::nullopt, constant(2, -1), constant(2, -1)), Top);
  EXPECT_EQ(BinReal::gt(s, std::nullopt, constant(2, -1), constant(2, -1)), Bot);
  EXPECT_EQ(BinReal::eq(s, constant(2, -1), constant(2, -1)), Top);
}

TEST(BinRealShape, WithoutRootPartsTheRationalOrderDecidesEvenUnderAWidth) {
  EncodingState s = State::init(8, 8);
  RealVec x = real(s, {{"x|xx", 2}, {"", 1}});
  RealVec y = real(s, {{"x|x", 1}, {"", 1}});
  // A width of 1 is given, yet without root parts the result is the same as BinRat's comparison,
  // with the same atoms and constraints.
  Prop g = BinReal::gt(s, 1, x, y);
  Prop e = BinReal::ge(s, 1, x, y);
  EncodingState t = State::init(8, 8);
  RatVec tx{integer(t, "x|xx"), 2};
  RatVec ty{integer(t, "x|x"), 1};
  Prop tg = BinRat::gt(t, tx, ty);
  Prop te = BinRat::ge(t, tx, ty);
  EXPECT_EQ(g, tg);
  EXPECT_EQ(e, te);
  EXPECT_EQ(s.next_id, t.next_id);
  EXPECT_EQ(s.side_constraints(), t.side_constraints());
}

TEST(BinRealShape, GeneralOrderBuildsTheSquaresOncePerComparison) {
  // Both root parts non-constant: R and L are built for R > L and again for
  // L > R, so the atoms of gt are those of two pairs of circuits besides the
  // part comparisons.
  EncodingState s = State::init(8, 8);
  RealVec x = real(s, {{"x|x", 1}, {"x|x", 1}});
  RealVec y = real(s, {{"x|x", 1}, {"x|x", 1}});
  int inputs = s.next_id;
  BinReal::gt(s, std::nullopt, x, y);
  int gt_atoms = s.next_id - inputs;
  EncodingState t = State::init(8, 8);
  RealVec tx = real(t, {{"x|x", 1}, {"x|x", 1}});
  RealVec ty = real(t, {{"x|x", 1}, {"x|x", 1}});
  // The part comparisons make no atoms here (denominators 1: no scaling).
  BinRat::gt(t, tx.a, ty.a);
  // Comparing two parts over denominator 1 leaves the count at the inputs, so gt's atoms come only
  // from the squares.
  EXPECT_EQ(t.next_id, inputs);
  EncodingState u = State::init(8, 8);
  RealVec ux = real(u, {{"x|x", 1}, {"x|x", 1}});
  RealVec uy = real(u, {{"x|x", 1}, {"x|x", 1}});
  // The constant 2 is the literal integer, shared by both rounds.
  const RatVec two = BinRat::of_int(2);
  // Two rounds, one for R > L and one for L > R.
  for (int round = 0; round < 2; ++round) {
    // R
    RatVec p = BinRat::mul(u, std::nullopt, ux.a, ux.a);
    RatVec q = BinRat::mul(u, std::nullopt, uy.a, uy.a);
    RatVec pq = BinRat::add(u, std::nullopt, p, q);
    RatVec t1 = BinRat::mul(u, std::nullopt, two, ux.b);
    RatVec t2 = BinRat::mul(u, std::nullopt, t1, uy.b);
    RatVec t3 = BinRat::mul(u, std::nullopt, t2, two);
    BinRat::add(u, std::nullopt, pq, t3);
    // L
    RatVec l1 = BinRat::mul(u, std::nullopt, ux.b, ux.b);
    RatVec l2 = BinRat::mul(u, std::nullopt, l1, two);
    RatVec l3 = BinRat::mul(u, std::nullopt, uy.b, uy.b);
    RatVec l4 = BinRat::mul(u, std::nullopt, l3, two);
    RatVec l5 = BinRat::add(u, std::nullopt, l2, l4);
    RatVec l6 = BinRat::mul(u, std::nullopt, two, ux.a);
    RatVec l7 = BinRat::mul(u, std::nullopt, l6, uy.a);
    BinRat::add(u, std::nullopt, l5, l7);
  }
  // The rebuild makes exactly as many atoms as gt did.
  EXPECT_EQ(gt_atoms, u.next_id - inputs);
}

TEST(BinRealShape, FreshVectors) {
  EncodingState s = State::init(8, 8);
  Formula::VarSpec spec;
  spec.bound = 3;
  spec.neg = true;
  RealVec x = BinReal::fresh(s, spec);
  // An integer spec gives a literal zero root part. Its rational part uses two magnitude atoms and
  // a sign atom.
  EXPECT_TRUE(BinRat::is_zero(x.b));
  EXPECT_EQ(s.next_id, 3);
  spec.real = true;
  spec.rat = 2;
  RealVec y = BinReal::fresh(s, spec);
  // With real set, each part takes two magnitude atoms and then its sign: atoms 3 to 5 for a and 6
  // to 8 for b.
  EXPECT_EQ(y.a.num.sign, Atom(5));
  EXPECT_EQ(y.b.num.sign, Atom(8));
  // The first magnitude atom made is the highest bit.
  EXPECT_EQ(y.b.num.bits, (BinNat::NatVec{Atom(7), Atom(6)}));
  EXPECT_EQ(y.b.den, 2);
  EXPECT_EQ(BinReal::bits_n(y), 2);
}

TEST(BinRealShape, OfRealWantsRadicandTwoAndPrinter) {
  try {
    // A radicand of 3 fails an assertion, since only sqrt(2) is encoded.
    BinReal::of_real(Real::of_64_real({1, 1}, {1, 1}, 3));
    FAIL();
  } catch (const platform::Assert_failure& e) {
    EXPECT_EQ(e.file(), "build/binReal");
    EXPECT_EQ(e.line(), 42);
  }
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(BinReal::fprintf, BinReal::one()));
  // one() prints a rational part of 1 over 1 and a zero root part over 1, followed by *sqrt(2).
  EXPECT_EQ(platform::flush_str_formatter(), "(((false,[true]),1),((false,[false]),1)*sqrt(2))");
  EncodingState s = State::init(8, 8);
  // of_binRat puts the rational into a and leaves b as the literal zero.
  RealVec r = BinReal::of_binRat(BinRat::of_int(3));
  EXPECT_TRUE(BinRat::is_zero(r.b));
  EXPECT_EQ(r.a.num.bits, (BinNat::NatVec{Top, Top}));
}

}  // namespace
