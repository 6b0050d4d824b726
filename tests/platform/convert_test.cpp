// Text-to-number conversions and float texts.
#include "platform/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/failure.hpp"

namespace {

// Each text must give exactly its value, and streaming c.text names the failing case. A decimal
// text must lie in -2^30 to 2^30-1, while a prefixed text is read as a 31-bit pattern: 0x40000000
// sets the top bit and gives -2^30, and 0x7FFFFFFF sets all 31 bits and gives -1. A leading minus
// negates that, so -0x7FFFFFFF is 1. Underscores after the first digit are skipped, so 1__0_ is
// 10.
TEST(Convert, IntegersAccepted) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"12", 12},
      {"-12", -12},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-0x1F", -31},
      {"0o17", 15},
      {"0O17", 15},
      {"0b101", 5},
      {"0B101", 5},
      {"1_000", 1000},
      {"1__0_", 10},
      {"1073741823", 1073741823},
      {"-1073741824", -1073741824},
      // a prefixed value is a 31-bit pattern and wraps
      {"0x3FFFFFFF", 1073741823},
      {"0x40000000", -1073741824},
      {"0x7FFFFFFF", -1},
      {"-0x7FFFFFFF", 1},
      {"0b1111111111111111111111111111111", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::int_of_string(c.text), c.value) << c.text;
}

// Every text must throw Failure printed exactly as Failure("int_of_string"). The cases are a
// leading underscore or one right after a prefix or sign, surrounding spaces, a plus sign, an
// unknown prefix or digit, a decimal just outside the 31-bit range, and a pattern wider than 31
// bits such as 0x80000000.
TEST(Convert, IntegersRejected) {
  const char* texts[] = {
      "_1",  " 12",        "12 ",         "",           "-",    "0x",   "1e3",
      "12a", "--1",        "+-1",         "+12",        "0u12", "0x1G", "0o8",
      "0b2", "1073741824", "-1073741825", "0x80000000", "0x_1", "-_1",  "99999999999999999999",
      "1.0", "0x-1"};
  for (const char* t : texts) {
    try {
      platform::int_of_string(t);
      // ADD_FAILURE rather than FAIL, so the loop goes on to check the remaining texts.
      ADD_FAILURE() << "accepted " << t;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.printed(), "Failure(\"int_of_string\")") << t;
    }
  }
}

// int64_of_string uses all 64 bits, so an all-ones hex pattern is -1, while decimal 2^63 and a
// 65-bit pattern throw. integer_of_string takes the width as its second argument: at 63 bits,
// 0x4000000000000000 (2^62) is the sign bit and reads as -2^62, and decimal 2^62 is one past the
// maximum.
TEST(Convert, SixtyFourBitIntegers) {
  EXPECT_EQ(platform::int64_of_string("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(platform::int64_of_string("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(platform::int64_of_string("0xFFFFFFFFFFFFFFFF"), -1);
  EXPECT_THROW(platform::int64_of_string("9223372036854775808"), platform::Failure);
  EXPECT_THROW(platform::int64_of_string("0x1FFFFFFFFFFFFFFFF"), platform::Failure);
  // the platform's 63-bit int, for reference of the bit-width parameter
  EXPECT_EQ(platform::integer_of_string("0x7FFFFFFFFFFFFFFF", 63), -1);
  EXPECT_EQ(platform::integer_of_string("0x4000000000000000", 63), -4611686018427387904LL);
  EXPECT_THROW(platform::integer_of_string("4611686018427387904", 63), platform::Failure);
}

// Unlike int_of_string, leading whitespace and a plus sign are accepted, and out-of-range values
// saturate: 1e-400 gives 0 and 1e400 gives infinity. A hex fraction counts in sixteenths and its
// exponent in powers of 2: 0x1.8 is 1 + 8/16 = 1.5, and 0x1p3 is 1 × 2^3 = 8.
TEST(Convert, Floats) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1e3", 1000},    {"1E3", 1000}, {"1_000.5", 1000.5}, {" 1.5", 1.5}, {"\t2", 2},
      {"0x1.8", 1.5},   {"0x1p3", 8},  {".5", 0.5},         {"5.", 5},     {"+2", 2},
      {"-0.25", -0.25}, {"1e-400", 0}, {"3600", 3600},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::float_of_string(c.text), c.value) << c.text;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(platform::float_of_string("inf"), inf);
  EXPECT_EQ(platform::float_of_string("Infinity"), inf);
  EXPECT_EQ(platform::float_of_string("-inf"), -inf);
  EXPECT_EQ(platform::float_of_string("1e400"), inf);
  EXPECT_TRUE(std::isnan(platform::float_of_string("NaN")));
  EXPECT_TRUE(std::isnan(platform::float_of_string("nan(123)")));

  const char* rejected[] = {"1.5 ", "", "_", "__", "1e", "1,5", "0x", "infinit", "abc", "1.5x"};
  for (const char* t : rejected) {
    try {
      platform::float_of_string(t);
      ADD_FAILURE() << "accepted " << t;
    } catch (const platform::Failure& f) {
      // text() is the message alone, where the integer test compares the whole printed form.
      EXPECT_EQ(f.text(), "float_of_string") << t;
    }
  }
  // an embedded NUL ends strtod early: the whole text is not used
  EXPECT_THROW(platform::float_of_string(std::string_view("1\0"
                                                          "2",
                                                          3)),
               platform::Failure);
}

// Only the exact lowercase words are taken; anything else throws Invalid_argument, not the Failure
// that the number conversions throw.
TEST(Convert, Booleans) {
  EXPECT_TRUE(platform::bool_of_string("true"));
  EXPECT_FALSE(platform::bool_of_string("false"));
  for (const char* t : {"True", "1", "", "yes", "true "})
    EXPECT_THROW(platform::bool_of_string(t), platform::Invalid_argument) << t;
}

// format_float applies one printf conversion to one double. %g keeps 6 significant digits and uses
// an exponent for 1e6 but not for 100000; %f keeps the sign of a negative value that rounds to
// zero.
TEST(Convert, FloatTexts) {
  struct Case {
    const char* format;
    double x;
    const char* text;
  } cases[] = {
      {"%g", 0.000123, "0.000123"},  {"%g", 1.5e-05, "1.5e-05"},
      {"%g", 12.3456789, "12.3457"}, {"%g", 100000, "100000"},
      {"%g", 1e6, "1e+06"},          {"%g", 0, "0"},
      {"%g", 123456.5, "123456"},    {"%f", 2.5, "2.500000"},
      {"%f", -1e-7, "-0.000000"},    {"%g", std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::format_float(c.format, c.x), c.text);
  EXPECT_EQ(platform::format_float("%g", -std::nan("")), "-nan");
  // a text longer than the first buffer
  std::string big = platform::format_float("%f", 1e300);
  EXPECT_EQ(big.size(), 308u);
  EXPECT_EQ(big.substr(0, 20), "10000000000000000525");
  EXPECT_EQ(big.substr(big.size() - 7), ".000000");

  // string_of_float keeps 12 significant digits (twelve 3s for 1/3) and ends an integral result
  // with a dot, as in "1.", "-2." and "0."; an exponent form such as "1e+20" gets none.
  struct Plain {
    double x;
    const char* text;
  } plain[] = {{1.0, "1."}, {0.1, "0.1"}, {1e20, "1e+20"}, {1.0 / 3, "0.333333333333"},
               {-2, "-2."}, {1.5, "1.5"}, {0, "0."}};
  for (const Plain& p : plain) EXPECT_EQ(platform::string_of_float(p.x), p.text);
}

}  // namespace
