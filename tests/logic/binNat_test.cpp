/*
 * Checks the BinNat circuits for unsigned bit vectors against exact integer arithmetic. Each
 * exhaustive test builds operands from patterns with nat and saves s.next_id as the count of input
 * atoms. It then builds one circuit and lets for_each_input visit every assignment of those
 * inputs. In each World the decoded result must equal the exact value whenever holds() is true,
 * and holds() must be true whenever the exact value fits the width, so a width may only reject
 * overflowing inputs. The shape tests pin exact vectors, atom numbering and side-constraint lists,
 * and the failure tests pin what negative constants and subtraction throw.
 */
#include "logic/binNat.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "tests/logic/bin_check.hpp"

namespace {

using BinNat::NatVec;
using bin_check::bits_of;
using bin_check::for_each_input;
using bin_check::nat;
using bin_check::World;
using Formula::Atom;
using Formula::Bot;
using Formula::Prop;
using Formula::Top;

using Width = std::optional<int>;
// std::nullopt puts no limit on the result. A width of 0 lets only a zero result hold.
const std::vector<Width> widths{std::nullopt, 0, 1, 2, 3, 4};

// Two bit patterns read lowest bit first: "x" is a fresh atom, "0" is Bot and "1" is Top, so "1x0"
// has the value 1 + 2x.
struct Operands {
  const char* a;
  const char* b;
};

// Decodes v under the world's assignment of exactly the atoms in v.
Integer::t value(World& w, const NatVec& v) { return BinNat::eval(v, w.assignment(v)); }

// ---------------------------------------------------------------------------
// Exhaustive agreement with exact arithmetic.

TEST(BinNatExhaustive, AddAgreesWithExactSumAndHoldsWhenItFits) {
  // The cases cover empty patterns, constant bits and operands of unequal length, so the adder
  // sees mixed constant and atom positions.
  const Operands cases[] = {{"xx", "xx"}, {"xxx", "xx"}, {"x", ""},      {"", ""},     {"0", "xxx"},
                            {"00", "xx"}, {"1x0", "xx"}, {"xxx", "xxx"}, {"xx1", "1"}, {"1", "x1x"}};
  for (const auto& c : cases)
    for (Width w : widths) {
      SCOPED_TRACE(std::string(c.a) + " + " + c.b + " width " + bin_check::width_name(w));
      // Every case uses a fresh state so that atom numbering restarts at 0.
      EncodingState s = State::init(8, 8);
      NatVec a = nat(s, c.a);
      NatVec b = nat(s, c.b);
      // The operand atoms are numbered below this count. The adder's own atoms come after it and
      // are fixed by its side constraints, not enumerated.
      int inputs = s.next_id;
      NatVec r = BinNat::add(s, w, a, b);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Integer::t exact = value(world, a) + value(world, b);
        // A world that does not hold may leave any value in r, so the result is compared only
        // where it holds.
        if (world.holds()) {
          EXPECT_EQ(value(world, r), exact);
        }
        // Completeness: the width must not rule out a sum that fits. With width 2, for example,
        // every sum of at most 3 must hold.
        if (bin_check::fits_unsigned(exact, w)) {
          EXPECT_TRUE(world.holds()) << "sum " << exact;
        }
      });
    }
}

TEST(BinNatExhaustive, MulAgreesWithExactProductAndHoldsWhenItFits) {
  // {"1", "xxx"} passes the literal one and {"0", "xx"} a single Bot, so the shortcuts are crossed
  // with every width as well.
  const Operands cases[] = {{"xx", "xx"},  {"xxx", "xx"}, {"1", "xxx"},   {"10", "xx"},  {"x", "xxx"},
                            {"xx1", "x1"}, {"0", "xx"},   {"xxx", "xxx"}, {"xx", "x0x"}, {"", "xx"}};
  for (const auto& c : cases)
    for (Width w : widths) {
      SCOPED_TRACE(std::string(c.a) + " * " + c.b + " width " + bin_check::width_name(w));
      EncodingState s = State::init(8, 8);
      NatVec a = nat(s, c.a);
      NatVec b = nat(s, c.b);
      int inputs = s.next_id;
      NatVec r = BinNat::mul(s, w, a, b);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        Integer::t exact = value(world, a) * value(world, b);
        if (world.holds()) {
          EXPECT_EQ(value(world, r), exact);
        }
        if (bin_check::fits_unsigned(exact, w)) {
          EXPECT_TRUE(world.holds()) << "product " << exact;
        }
      });
    }
}

TEST(BinNatExhaustive, ScaleMultipliesByTheConstant) {
  // The constants include 0, 1, powers of two and values with several set bits. scale takes no
  // width, so every world must hold.
  for (Integer::t c : {0, 1, 2, 3, 5, 6, 7, 12})
    for (const char* p : {"xxx", "x1x", "0"}) {
      SCOPED_TRACE(std::to_string(c) + " * " + p);
      EncodingState s = State::init(8, 8);
      NatVec v = nat(s, p);
      int inputs = s.next_id;
      NatVec r = BinNat::scale(s, c, v);
      for_each_input(s, inputs, [&](World& world, std::uint64_t) {
        EXPECT_TRUE(world.holds());
        EXPECT_EQ(value(world, r), c * value(world, v));
      });
    }
}

TEST(BinNatExhaustive, ComparisonsAgreeAndCreateNothing) {
  // Operands of unequal length, including the empty vector, check that missing high bits read as
  // zero.
  const Operands cases[] = {{"xx", "xx"},  {"xxx", "x"}, {"", "xx"},
                            {"x1", "xx0"}, {"1", "x"},   {"xx", "00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EncodingState s = State::init(8, 8);
    NatVec a = nat(s, c.a);
    NatVec b = nat(s, c.b);
    int inputs = s.next_id;
    Prop gt = BinNat::gt(a, b);
    Prop ge = BinNat::ge(a, b);
    Prop eq = BinNat::eq(a, b);
    // Comparisons are plain formulas: they add no atoms and no side constraints.
    EXPECT_EQ(s.next_id, inputs);
    EXPECT_TRUE(s.side_constraints().empty());
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      Integer::t x = value(world, a), y = value(world, b);
      EXPECT_EQ(world.value(gt), x > y);
      EXPECT_EQ(world.value(ge), x >= y);
      EXPECT_EQ(world.value(eq), x == y);
    });
  }
}

TEST(BinNatExhaustive, IteChoosesByTheCondition) {
  const Operands cases[] = {{"xx", "xxx"}, {"x1", "0"}, {"", "xx"}, {"0", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ite ") + c.a + " " + c.b);
    EncodingState s = State::init(8, 8);
    // The condition atom is created before the operands, so it is numbered among the inputs and
    // enumerated with them.
    Prop cond = Monad::fresh_atom(s);
    NatVec a = nat(s, c.a);
    NatVec b = nat(s, c.b);
    int inputs = s.next_id;
    NatVec r = BinNat::ite(s, cond, a, b);
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      // ite takes no width, so its definitions must be satisfiable on every input.
      EXPECT_TRUE(world.holds());
      EXPECT_EQ(value(world, r), world.value(cond) ? value(world, a) : value(world, b));
    });
  }
}

TEST(BinNatExhaustive, TwoComplementNegatesModuloTheLength) {
  for (const char* p : {"", "x", "xx", "xxx", "x0x", "1xx"}) {
    SCOPED_TRACE(p);
    EncodingState s = State::init(8, 8);
    NatVec v = nat(s, p);
    int inputs = s.next_id;
    // The result keeps the input length. For "xx" with value 1 it is 3, since (4 - 1) % 4 = 3.
    NatVec r = BinNat::two_complement(v);
    ASSERT_EQ(r.size(), v.size());
    EXPECT_EQ(s.next_id, inputs);
    // The modulus is 2 to the vector length. For "" it is 1, so the expected value is 0.
    Integer::t mod = Integer::t{1} << v.size();
    for_each_input(s, inputs, [&](World& world, std::uint64_t) {
      // The final % maps an input of 0 to 0 instead of to the modulus.
      EXPECT_EQ(value(world, r), (mod - value(world, v)) % mod);
    });
  }
}

TEST(BinNatExhaustive, UseFreshBitsKeepsTheValueOnNewAtoms) {
  EncodingState s = State::init(8, 8);
  NatVec v = nat(s, "x1x0");
  // "x1x0" used atoms 0 and 1, so the new atoms are 2 and 3.
  NatVec r = BinNat::use_fresh_bits(s, v);
  // One atom per non-constant bit, the constants unchanged.
  EXPECT_EQ(r, (NatVec{Atom(2), Top, Atom(3), Bot}));
  // Only the two original atoms are enumerated. The new atoms are fixed by the recorded
  // constraints, and every world must hold with an unchanged value.
  for_each_input(s, 2, [&](World& world, std::uint64_t) {
    EXPECT_TRUE(world.holds());
    EXPECT_EQ(value(world, r), value(world, v));
  });
}

// ---------------------------------------------------------------------------
// Shapes of the circuits.

TEST(BinNatShape, ConstantsAndLiteralTests) {
  // Zero is the one-bit vector {Bot}, not the empty vector.
  EXPECT_EQ(BinNat::of_nat(0), NatVec{Bot});
  EXPECT_TRUE(BinNat::is_zero(BinNat::of_nat(0)));
  EXPECT_TRUE(BinNat::is_one(BinNat::of_number(1)));
  // Bits are stored lowest first, so 2 is {Bot, Top}.
  EXPECT_EQ(BinNat::of_nat(2), (NatVec{Bot, Top}));
  EXPECT_EQ(BinNat::of_nat(6), (NatVec{Bot, Top, Top}));
  // is_zero and is_one match the literal vectors only: {Bot, Bot}, the empty vector and {Top, Bot}
  // all fail although their values are 0, 0 and 1.
  EXPECT_FALSE(BinNat::is_zero(NatVec{Bot, Bot}));
  EXPECT_FALSE(BinNat::is_zero(NatVec{}));
  EXPECT_FALSE(BinNat::is_one(NatVec{Top, Bot}));
}

TEST(BinNatShape, ConstantSumFoldsAndTheWidthForbidsOverflow) {
  EncodingState s = State::init(8, 8);
  // 2 + 3 folds to the constant 5 = {Top, Bot, Top} with no atoms. Without a width the recorded
  // overflow check is Top.
  NatVec r = BinNat::add(s, std::nullopt, NatVec{Bot, Top}, NatVec{Top, Top});
  EXPECT_EQ(r, (NatVec{Top, Bot, Top}));
  EXPECT_EQ(s.next_id, 0);
  EXPECT_EQ(s.side_constraints(), std::vector<Prop>{Top});

  EncodingState s2 = State::init(8, 8);
  // Under width 2 the result is cut to the low bits of 5, which give 1 = {Top, Bot}. The check is
  // Bot because 5 needs three bits, so no world holds.
  NatVec r2 = BinNat::add(s2, 2, NatVec{Bot, Top}, NatVec{Top, Top});
  EXPECT_EQ(r2, (NatVec{Top, Bot}));
  EXPECT_EQ(s2.side_constraints(), std::vector<Prop>{Bot});
}

TEST(BinNatShape, AdderNamesTheCarryBeforeTheSum) {
  EncodingState s = State::init(8, 8);
  NatVec a = nat(s, "xx");  // atoms 0, 1
  NatVec b = nat(s, "xx");  // atoms 2, 3
  NatVec r = BinNat::add(s, std::nullopt, a, b);
  // Position 0: carry 4, sum 5; position 1: carry 6, sum 7; the last carry on top.
  EXPECT_EQ(r, (NatVec{Atom(5), Atom(7), Atom(6)}));
  EXPECT_EQ(s.next_id, 8);
  const auto& sc = s.side_constraints();
  ASSERT_EQ(sc.size(), 5u);
  // The first carry is defined as the conjunction of the two lowest operand bits.
  EXPECT_EQ(sc[0], Formula::iff(Atom(4), Formula::and_(Atom(0), Atom(2))));
  // Each of the first four constraints defines one new atom, in the order the atoms were made.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sc[i].left(), Atom(4 + i));
  // The last entry is the overflow check, which is Top because no width is given.
  EXPECT_EQ(sc[4], Top);
}

TEST(BinNatShape, LiteralZeroShortcutOnlyForTheLiteralConstant) {
  EncodingState s = State::init(8, 8);
  NatVec v = nat(s, "xxx");
  // The zero vector returns v itself, not cut to the width, nothing recorded.
  EXPECT_EQ(BinNat::add(s, 1, BinNat::zero(), v), v);
  // The shortcut works for the zero on either side and makes no atoms.
  EXPECT_EQ(BinNat::add(s, 1, v, BinNat::zero()), v);
  EXPECT_EQ(s.next_id, 3);
  EXPECT_TRUE(s.side_constraints().empty());
  // [Bot, Bot] has the value 0 but runs the adder.
  NatVec r = BinNat::add(s, std::nullopt, NatVec{Bot, Bot}, v);
  // One bit longer than the three-bit operand, for the top carry.
  EXPECT_EQ(r.size(), 4u);
  EXPECT_GT(s.next_id, 3);
  EXPECT_FALSE(s.side_constraints().empty());
}

TEST(BinNatShape, LiteralOneShortcutOnlyForTheLiteralConstant) {
  EncodingState s = State::init(8, 8);
  NatVec v = nat(s, "xx");
  EXPECT_EQ(BinNat::mul(s, std::nullopt, BinNat::one(), v), v);
  EXPECT_EQ(BinNat::mul(s, std::nullopt, v, BinNat::one()), v);
  // Multiplying by the literal zero returns the literal zero itself.
  EXPECT_EQ(BinNat::mul(s, std::nullopt, v, BinNat::zero()), BinNat::zero());
  // None of the three shortcut calls makes an atom.
  EXPECT_EQ(s.next_id, 2);
  // {Top, Bot} has the value 1 but is not the literal one, so the multiplier is built.
  NatVec r = BinNat::mul(s, std::nullopt, NatVec{Top, Bot}, v);
  EXPECT_NE(r, v);
  EXPECT_GT(s.next_id, 2);
}

TEST(BinNatShape, OneBitMultiplierIsAMaskWithoutAdder) {
  EncodingState s = State::init(8, 8);
  NatVec a = nat(s, "xxx");
  NatVec b = nat(s, "x");
  NatVec r = BinNat::mul(s, 1, a, b);
  // A one-bit multiplier gives the mask of a by that bit, as a plain formula.
  EXPECT_EQ(r, BinNat::bit_multiply(b[0], a));
  EXPECT_EQ(s.next_id, 4);
  // No carry atoms are made and nothing is recorded, even under width 1 with a three-bit a.
  EXPECT_TRUE(s.side_constraints().empty());
}

TEST(BinNatShape, ComparisonsOfConstantsFold) {
  NatVec five = BinNat::of_nat(5);
  EXPECT_EQ(BinNat::gt(five, five), Bot);
  EXPECT_EQ(BinNat::ge(five, five), Top);
  // The trailing Bot is a zero high bit, so both vectors have the value 5 and equality folds to
  // Top.
  EXPECT_EQ(BinNat::eq(five, NatVec{Top, Bot, Top, Bot}), Top);
  // The empty vector has the value 0, so {Top} > {} folds to Top and the empty vector equals
  // itself.
  EXPECT_EQ(BinNat::gt(NatVec{Top}, NatVec{}), Top);
  EXPECT_EQ(BinNat::gt(NatVec{}, NatVec{}), Bot);
  EXPECT_EQ(BinNat::eq(NatVec{}, NatVec{}), Top);
}

TEST(BinNatShape, TwoComplementOfConstants) {
  // 1 in two bits negates to 4 - 1 = 3 = {Top, Top}.
  EXPECT_EQ(BinNat::two_complement(NatVec{Top, Bot}), (NatVec{Top, Top}));
  EXPECT_EQ(BinNat::two_complement(NatVec{Bot}), NatVec{Bot});
}

TEST(BinNatShape, FreshVectorHasTheFirstAtomOnTop) {
  EncodingState s = State::init(8, 8);
  Formula::VarSpec spec;
  spec.bound = 5;
  // Bound 5 needs three bits. The first atom made becomes the highest bit.
  EXPECT_EQ(BinNat::fresh(s, spec), (NatVec{Atom(2), Atom(1), Atom(0)}));
  spec.bound = 0;
  // Bound 0 gives the empty vector and makes no atom, so the count stays at 3.
  EXPECT_EQ(BinNat::fresh(s, spec), NatVec{});
  EXPECT_EQ(s.next_id, 3);
  EXPECT_TRUE(s.side_constraints().empty());
}

TEST(BinNatShape, IteOfMaskedOperandsGoesThroughTheAdder) {
  EncodingState s = State::init(8, 8);
  Prop c = Monad::fresh_atom(s);
  NatVec a = nat(s, "xx");
  NatVec b = nat(s, "x");
  NatVec r = BinNat::ite(s, c, a, b);
  // The else-branch mask of b is added to the then-branch mask, and the sum of a two-bit and a
  // one-bit vector is three bits long.
  EXPECT_EQ(r.size(), 3u);
  // Condition literally true: the else-branch masks to [Bot], the literal zero.
  EncodingState s2 = State::init(8, 8);
  NatVec a2 = nat(s2, "x");
  // The adder's zero shortcut hands back a2 itself, so no atom is made beyond the operand's one.
  EXPECT_EQ(BinNat::ite(s2, Top, a2, NatVec{Top}), a2);
  EXPECT_EQ(s2.next_id, 1);
}

TEST(BinNatShape, EvalReadsTheAssignment) {
  Assignment::t a;
  a.bind_p(Atom(0), true);
  a.bind_p(Atom(2), true);
  // Atoms 0 and 2 are true, giving 1 + 4 = 5. Atom 1 is not bound and adds nothing.
  EXPECT_EQ(BinNat::eval(NatVec{Atom(0), Atom(1), Atom(2)}, a), 5);
  // The empty vector evaluates to 0.
  EXPECT_EQ(BinNat::eval(NatVec{}, a), 0);
}

TEST(BinNatFailures, NegativeConstantsAndSubtraction) {
  EncodingState s = State::init(8, 8);
  try {
    // The assertion exception records the source name and position, and both are checked below.
    BinNat::of_nat(-1);
    // FAIL() is reached only if the call did not throw.
    FAIL();
  } catch (const platform::Assert_failure& e) {
    EXPECT_EQ(e.file(), "build/binNat");
    EXPECT_EQ(e.line(), 80);
  }
  try {
    // A negative factor to scale fails an assertion in the same source.
    BinNat::scale(s, -2, NatVec{Top});
    FAIL();
  } catch (const platform::Assert_failure& e) {
    EXPECT_EQ(e.file(), "build/binNat");
    EXPECT_EQ(e.line(), 161);
  }
  try {
    // sub throws a plain Failure with a message instead of building a circuit.
    BinNat::sub(s, std::nullopt, NatVec{Top}, NatVec{Top});
    FAIL();
  } catch (const platform::Failure& e) {
    EXPECT_EQ(e.text(), "not implemented");
  }
}

TEST(BinNatPrinter, BitsInBrackets) {
  // Bits print lowest first: Bot as false, an atom by its id, Top as true.
  EXPECT_EQ(BinNat::to_string(NatVec{Bot, Atom(3), Top}), "[false,p3,true]");
  EXPECT_EQ(BinNat::to_string(NatVec{}), "[]");
}

}  // namespace
