// Integer: wrapping arithmetic, signed gcd/lcm, bit counts, the text parse
// and the big-integer boundary.
#include "logic/integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

// kMin and kMax are the ends of Integer::t; the rows below use them wherever a result must wrap
// across either end.
constexpr Integer::t kMin = std::numeric_limits<Integer::t>::min();
constexpr Integer::t kMax = std::numeric_limits<Integer::t>::max();

// One row of a two-operand table. op holds a plain module function converted to std::function, so
// add, mul, gcd and lcm can share one checking loop, and name is only printed when a check fails.
struct Binary {
  const char* name;
  std::function<Integer::t(Integer::t, Integer::t)> op;
  Integer::t a, b, expected;
};

// Results wrap modulo 2^64: kMax*2 = 2^64-2 becomes -2, 2^32*2^32 = 2^64 becomes 0, and kMin*-1
// and kMin/-1 both give kMin back. Division truncates toward zero and mod takes the dividend's
// sign, so -7/2 = -3 with -7 mod 2 = -1, and 7 mod -2 = 1. kMin mod kMax is -1 because kMin =
// -kMax - 1.
TEST(Integer, WrapsLikeTwosComplement) {
  const Binary cases[] = {
      {"add", Integer::add, kMax, 1, kMin},
      {"add", Integer::add, kMin, -1, kMax},
      {"sub", Integer::sub, kMin, 1, kMax},
      {"sub", Integer::sub, 0, kMin, kMin},
      {"mul", Integer::mul, kMin, -1, kMin},
      {"mul", Integer::mul, Integer::t{1} << 32, Integer::t{1} << 32, 0},
      {"mul", Integer::mul, kMax, 2, -2},
      {"div", Integer::div, kMin, -1, kMin},
      {"div", Integer::div, kMin, 1, kMin},
      {"div", Integer::div, -7, 2, -3},
      {"div", Integer::div, 7, -2, -3},
      {"mod", Integer::mod, kMin, -1, 0},
      {"mod", Integer::mod, -7, 2, -1},
      {"mod", Integer::mod, 7, -2, 1},
      {"mod", Integer::mod, kMin, kMax, -1},
  };
  // Every row shares this one expectation, so the streamed name and operands are what tell which
  // row failed.
  for (const auto& c : cases)
    EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.name << " " << c.a << " " << c.b;
  // Negation and successor wrap the same way: -kMin has no positive counterpart and comes back as
  // kMin.
  EXPECT_EQ(Integer::minus(kMin), kMin);
  EXPECT_EQ(Integer::minus(kMax), kMin + 1);
  EXPECT_EQ(Integer::succ(kMax), kMin);
}

// A zero divisor raises Division_by_zero for both div and mod, whatever the dividend, including 0
// and kMin.
TEST(Integer, ZeroDivisorRaisesDivisionByZero) {
  for (Integer::t a : {Integer::t{0}, Integer::t{5}, kMin}) {
    EXPECT_THROW(Integer::div(a, 0), platform::Division_by_zero);
    EXPECT_THROW(Integer::mod(a, 0), platform::Division_by_zero);
  }
}

// The expected signs agree with Euclid's steps under the truncating mod above. gcd(4,-6) runs
// (-6,4), (4,-2), (-2,0) and ends at -2, while gcd(-4,6) ends at 2. With a zero second operand,
// the first is returned as it is, sign included. lcm(4,-6) = -24 / gcd(4,-6) = -24 / -2 = 12, and
// lcm(-2,3) = -6 / 1 = -6.
TEST(Integer, GcdAndLcmKeepTheirSigns) {
  const Binary cases[] = {
      {"gcd", Integer::gcd, 4, -6, -2},
      {"gcd", Integer::gcd, -4, 6, 2},
      {"gcd", Integer::gcd, 0, 0, 0},
      {"gcd", Integer::gcd, 5, 0, 5},
      {"gcd", Integer::gcd, -5, 0, -5},
      {"gcd", Integer::gcd, 0, 5, 5},
      {"gcd", Integer::gcd, 12, 18, 6},
      {"gcd", Integer::gcd, kMin, -1, -1},
      {"lcm", Integer::lcm, 0, 0, 0},
      {"lcm", Integer::lcm, 0, 5, 0},
      {"lcm", Integer::lcm, 5, 0, 0},
      {"lcm", Integer::lcm, -2, 3, -6},
      {"lcm", Integer::lcm, 4, 6, 12},
      {"lcm", Integer::lcm, 4, -6, 12},
      // The product is formed first and wraps.
      {"lcm", Integer::lcm, Integer::t{1} << 32, Integer::t{1} << 32, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.name << " " << c.a << " " << c.b;
}

// The expected counts are the ceiling of a floating logarithm of n+1 divided by the logarithm of
// 2, not the exact bit length. For 4, log(5)/log(2) ≈ 2.32 gives 3, and 255 gives exactly 8. Some
// large rows, such as 2^31-1 giving 32, record where the floating quotient lands just above an
// integer.
TEST(Integer, BitsFollowTheDoubleFormula) {
  const struct {
    Integer::t n, bits;
  } cases[] = {
      {0, 0},
      {1, 1},
      {2, 2},
      {3, 2},
      {4, 3},
      {7, 3},
      {8, 4},
      {255, 8},
      {256, 9},
      {(Integer::t{1} << 29) - 1, 30},  // rounding of the quotient, not 29
      {(Integer::t{1} << 30) - 1, 30},
      {(Integer::t{1} << 31) - 1, 32},
      {(Integer::t{1} << 33) - 1, 33},
      {(Integer::t{1} << 62) - 1, 63},
      {kMax, 63},
      // The logarithm of 0 is minus infinity: the machine conversion of the
      // ceiling gives INT64_MIN.
      {-1, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(Integer::bits(c.n), c.bits) << c.n;
}

// Both parsers must agree on every accepted text: an optional sign, decimal or a 0x/0X, 0o, 0b or
// 0u prefix, and underscores after the first digit. Out-of-range forms wrap: decimal
// 9223372036854775808 is one past kMax and reads as kMin, and both 0xFFFFFFFFFFFFFFFF and
// 0u18446744073709551615 read as -1.
TEST(Integer, IntStringAcceptsThePlatformForms) {
  const struct {
    const char* text;
    Integer::t value;
  } cases[] = {
      {"0", 0},
      {"12", 12},
      {"-12", -12},
      {"+12", 12},
      {"007", 7},
      {"1_000", 1000},
      {"1__0_", 10},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMin},
      {"-9223372036854775808", kMin},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-0x1F", -31},
      {"0o17", 15},
      {"0b101", 5},
      {"0xFFFFFFFFFFFFFFFF", -1},
      {"0x8000000000000000", kMin},
      {"0u18446744073709551615", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Integer::of_int_string(c.text), c.value) << c.text;
    EXPECT_EQ(Integer::of_string(c.text), c.value) << c.text;
  }
}

// Each rejection must be a Failure whose text is int_of_string. The list covers empty text, bare
// signs, an underscore first or right after a prefix, spaces, digits outside the base, and values
// one beyond the accepted range in either direction.
TEST(Integer, IntStringRejectsEverythingElse) {
  for (const char* text : {"",
                           "-",
                           "+",
                           "_1",
                           " 12",
                           "12 ",
                           "0x",
                           "0x_1",
                           "1e3",
                           "12a",
                           "--1",
                           "+-1",
                           "0x1g",
                           "0b2",
                           "0o8",
                           "9223372036854775809",
                           "-9223372036854775809",
                           "0x10000000000000000",
                           "99999999999999999999",
                           "18446744073709551616"}) {
    // When the parse throws, ADD_FAILURE is skipped. An exception other than Failure leaves the
    // loop and fails the test.
    try {
      Integer::of_int_string(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "int_of_string") << text;
    }
  }
}

TEST(Integer, DecimalText) {
  EXPECT_EQ(Integer::to_string(0), "0");
  EXPECT_EQ(Integer::to_string(-1), "-1");
  EXPECT_EQ(Integer::to_string(kMax), "9223372036854775807");
  EXPECT_EQ(Integer::to_string(kMin), "-9223372036854775808");
  // The XML form's tag prints nothing with the formatter's default settings.
  EXPECT_EQ(platform::to_string(Integer::fprintf, Integer::t{-42}), "-42");
  EXPECT_EQ(platform::to_string(Integer::fprintfx, Integer::t{-42}), "-42");
}

// of_big_int converts through a double, so only 53 significant bits survive and ties go to the
// even neighbour. 2^53+1 lies midway between 2^53 and 2^53+2 and gives 2^53. 2^53+3 lies midway
// between 2^53+2 and 2^53+4 and gives 2^53+4. Magnitudes that reach 2^63 give kMin, including
// -2^63.
TEST(Integer, BigIntegersPassThroughADouble) {
  using Integer::big_int;
  const big_int two53 = big_int(1) << 53;
  const big_int two63 = big_int(1) << 63;
  const struct {
    big_int n;
    Integer::t value;
  } cases[] = {
      {big_int(0), 0},
      {big_int(-17), -17},
      {two53, Integer::t{1} << 53},
      // Above 2^53 the lowest bits are lost, rounding to nearest (ties even).
      {two53 + 1, Integer::t{1} << 53},
      {two53 + 3, (Integer::t{1} << 53) + 4},
      {-(two53 + 3), -((Integer::t{1} << 53) + 4)},
      // 2^63 - 1 rounds up to 2^63, out of range like everything beyond.
      {two63 - 1, kMin},
      {two63 * two63, kMin},
      {-two63, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(Integer::of_big_int(c.n), c.value) << c.n.get_str();
  // The opposite direction is exact at both ends of the range.
  EXPECT_EQ(Integer::to_big_int(kMin), big_int("-9223372036854775808"));
  EXPECT_EQ(Integer::to_big_int(kMax), two63 - 1);
}

// Each conversion the module does not offer raises a Failure whose text is the name of the
// function.
TEST(Integer, ConversionsItCannotDoFail) {
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { Integer::to_real(1); }, "to_real"},
      {[] { Integer::to_rat(1); }, "to_rat"},
      {[] {
         Integer::of_real({1, 1}, {0, 1});
       },
       "of_real"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), c.text);
    }
  }
}

// compare gives exactly -1, 0 or 1 in these rows, and min and max follow the signed order, so -1
// is below 2.
TEST(Integer, OrderAndPredicates) {
  EXPECT_EQ(Integer::compare(kMin, kMax), -1);
  EXPECT_EQ(Integer::compare(3, 3), 0);
  EXPECT_EQ(Integer::compare(kMax, kMin), 1);
  EXPECT_TRUE(Integer::ge(3, 3));
  EXPECT_FALSE(Integer::gt(3, 3));
  EXPECT_EQ(Integer::min(-1, 2), -1);
  EXPECT_EQ(Integer::max(-1, 2), 2);
  EXPECT_TRUE(Integer::is_zero(Integer::zero));
  EXPECT_TRUE(Integer::is_one(Integer::one));
  EXPECT_FALSE(Integer::is_one(Integer::two));
}

}  // namespace
