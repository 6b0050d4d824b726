// Real: the number text, the exact order of a + b*sqrt(d), products and the
// assertion failures with their lines.
#include "logic/real.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

using Real::t;

// Builds an/ad + bn/bd * sqrt(d) through of_64_real, with radicand 2 unless d is given; for
// example real(2, 3, 5, 7) is 2/3 + 5/7 sqrt(2).
t real(Integer::t an, Integer::t ad, Integer::t bn, Integer::t bd, int d = 2) {
  return Real::of_64_real({an, ad}, {bn, bd}, d);
}

// Both printers must give the same text. A zero rational part is left out, and a root coefficient
// of 1 or -1 shows only its sign. The two parts are joined by + even when the root part is
// negative, as in 1+-2sqrt(2).
TEST(Real, NumberText) {
  const struct {
    t x;
    const char* text;
  } cases[] = {
      {Real::zero, "0"},
      {Real::of_int(7), "7"},
      {Real::of_rat(-3, 4), "-3/4"},
      {real(0, 1, 1, 1), "sqrt(2)"},
      {real(0, 1, -1, 1), "-sqrt(2)"},
      {real(0, 1, 3, 1), "3sqrt(2)"},
      {real(0, 1, 1, 2), "1/2sqrt(2)"},
      {real(0, 1, -1, 2), "-1/2sqrt(2)"},
      {real(1, 1, 1, 1), "1+sqrt(2)"},
      {real(-1, 2, -1, 1), "-1/2+-sqrt(2)"},
      {real(1, 1, -2, 1), "1+-2sqrt(2)"},
      {real(2, 3, 5, 7), "2/3+5/7sqrt(2)"},
      {real(0, 1, 1, 1, 3), "sqrt(3)"},
      {real(-4, 1, -1, 1, 5), "-4+-sqrt(5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Real::to_string(c.x), c.text);
    EXPECT_EQ(platform::to_string(Real::fprintf, c.x), c.text);
  }
  // fprintfx writes this rational with no slash, so -3/4 comes out as -34.
  EXPECT_EQ(platform::to_string(Real::fprintfx, Real::of_rat(-3, 4)), "-34");
}

// Each case states whether x > y; the comments show the square comparison a case exercises, such
// as 3 - 2sqrt(2) > 0 because 9 > 8.
TEST(Real, ExactOrder) {
  const struct {
    t x, y;
    bool gt;
  } cases[] = {
      {real(1, 1, 1, 1), Real::two, true},  // p = -1, q = 1: 2 > 1
      {Real::two, real(1, 1, 1, 1), false},
      {real(3, 1, -2, 1), Real::zero, true},        // 9 > 8
      {real(-1, 1, -1, 1), Real::zero, false},      // both parts negative
      {real(1, 1, 1, 1), real(1, 1, 1, 1), false},  // x > x
      {real(0, 1, 1, 1), Real::one, true},          // sqrt 2 > 1
      {Real::one, real(0, 1, 1, 1), false},         // p = 1, q = -1: 1 > 2 fails
      {real(3, 2, 0, 1), real(0, 1, 1, 1), true},   // 9/4 > 2
      {real(0, 1, 3, 1), Real::of_int(4), true},    // 18 > 16
      {real(0, 1, -1, 1), Real::of_int(-1), false},
      {real(0, 1, 1, 1), real(0, 1, 1, 2), true},  // same sign, no square test
      {Real::of_rat(1, 2), Real::of_rat(1, 3), true},
      {Real::of_rat(-1, 2), Real::of_rat(-1, 3), false},
      {real(0, 1, 1, 1, 3), real(0, 1, 1, 1, 3), false},
      {real(-1, 1, 1, 1, 3), Real::of_64_real({0, 1}, {0, 1}, 3), true},  // sqrt 3 > 1
  };
  // ge is expected to be gt or eq. On a tie (gt false) max returns y and min returns x, so the x >
  // x case also pins the tie rule.
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the pair being compared.
    SCOPED_TRACE(Real::to_string(c.x) + " > " + Real::to_string(c.y));
    EXPECT_EQ(Real::gt(c.x, c.y), c.gt);
    bool equal = Real::eq(c.x, c.y);
    EXPECT_EQ(Real::ge(c.x, c.y), c.gt || equal);
    EXPECT_EQ(Real::max(c.x, c.y), c.gt ? c.x : c.y);
    EXPECT_EQ(Real::min(c.x, c.y), c.gt ? c.y : c.x);
  }
}

// x holds 1/2 and y holds 2/4, so eq and ge see one value, while structural_compare, going by the
// stored fields, does not; on this tie min gives the first argument and max the second.
TEST(Real, EqualValuesInMinAndMax) {
  // Equal in value, different in their (non-normal) fields.
  const t x{{1, 2}, {0, 1}, 2};
  const t y{{2, 4}, {0, 1}, 2};
  ASSERT_TRUE(Real::eq(x, y));
  EXPECT_TRUE(Real::ge(x, y));
  EXPECT_EQ(Real::min(x, y), x);
  EXPECT_EQ(Real::max(x, y), y);
  EXPECT_NE(Real::structural_compare(x, y), 0);
}

// Worked products: (1 + sqrt 2)^2 = 1 + 2sqrt 2 + 2 = 3 + 2sqrt 2; (1 + sqrt 2)(1 - sqrt 2) = 1 -
// 2 = -1; and (1/2 + 1/3 sqrt 2) * 6 = 3 + 2sqrt 2. Sums add the rational and root parts apart,
// 1/2 + 1/2 = 1 and 1 - 1/3 = 2/3.
TEST(Real, Arithmetic) {
  using F = std::function<t(const t&, const t&)>;
  const struct {
    const char* name;
    F op;
    t x, y, expected;
  } cases[] = {
      {"add", Real::add, real(1, 2, 1, 1), real(1, 2, -1, 3), real(1, 1, 2, 3)},
      {"sub", Real::sub, real(1, 2, 1, 1), real(1, 2, -1, 3), real(0, 1, 4, 3)},
      {"mul", Real::mul, real(1, 1, 1, 1), real(1, 1, 1, 1), real(3, 1, 2, 1)},
      {"mul", Real::mul, real(1, 1, 1, 1), real(1, 1, -1, 1), real(-1, 1, 0, 1)},
      {"mul", Real::mul, real(0, 1, 1, 1, 3), real(0, 1, 1, 1, 3), real(3, 1, 0, 1, 3)},
      {"mul", Real::mul, real(1, 2, 1, 3), Real::of_int(6), real(3, 1, 2, 1)},
      {"div", Real::div, Real::of_rat(1, 2), Real::of_int(3), Real::of_rat(1, 6)},
  };
  // Results are compared with EXPECT_EQ against values made by the real helper, so each operation
  // must return the same stored form as that constructor.
  for (const auto& c : cases) EXPECT_EQ(c.op(c.x, c.y), c.expected) << c.name;
  EXPECT_EQ(Real::minus(real(1, 2, -1, 3)), real(-1, 2, 1, 3));
  EXPECT_EQ(Real::scale(2, real(1, 2, 1, 4)), real(1, 1, 1, 2));
  // Scaling a value with a zero root part keeps its radicand: -3 * 1/3 gives -1 with radicand 5
  // still set.
  EXPECT_EQ(Real::scale(-3, real(1, 3, 0, 1, 5)), real(-1, 1, 0, 1, 5));
  EXPECT_TRUE(Real::is_zero(Real::zero));
  EXPECT_FALSE(Real::is_zero(real(0, 1, 1, 1)));
  EXPECT_TRUE(Real::is_one(Real::one));
  EXPECT_FALSE(Real::is_one(real(1, 1, 1, 1)));
}

TEST(Real, Conversions) {
  // of_real reduces -3/6 to -1/2 and, with no radicand given, uses 2.
  EXPECT_EQ(Real::of_real({1, 2}, {-3, 6}), real(1, 2, -1, 2));
  EXPECT_EQ(Real::of_real({1, 2}, {1, 1}, 3).d, 3);
  // The big-integer constructor reduces 2/4 to 1/2 as well.
  EXPECT_EQ(Real::of_big_real({Integer::big_int(2), Integer::big_int(4)},
                              {Integer::big_int(1), Integer::big_int(1)}),
            real(1, 2, 1, 1));
  EXPECT_EQ(Real::of_int_string("-5"), Real::of_int(-5));
  EXPECT_EQ(Real::of_big_int(Integer::big_int(9)), Real::of_int(9));
  // The sign of a negative denominator moves to the result: 9 / -3 is -3.
  EXPECT_EQ(Real::of_big_rat(Integer::big_int(9), Integer::big_int(-3)), Real::of_int(-3));

  // to_rat gives numerator and denominator as a pair; 5 comes back as 5/1.
  Integer::big_rat r = Real::to_rat(Real::of_int(5));
  EXPECT_EQ(r.first, 5);
  EXPECT_EQ(r.second, 1);
  // to_real returns each part as a numerator/denominator pair together with the radicand.
  Integer::big_real v = Real::to_real(real(-1, 2, 3, 4, 7));
  EXPECT_EQ(v.a.first, -1);
  EXPECT_EQ(v.a.second, 2);
  EXPECT_EQ(v.b.first, 3);
  EXPECT_EQ(v.b.second, 4);
  EXPECT_EQ(v.d, 7);
}

// Each call must throw platform::Failure with exactly the given text; ADD_FAILURE is reached only
// when the call returns normally.
TEST(Real, Failures) {
  const struct {
    const char* what;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"to_rat of a root", [] { Real::to_rat(real(1, 1, 1, 1)); }, "number not an integer"},
      {"get_minf", [] { Real::get_minf(); }, "not supported"},
      {"zero denominator",
       [] {
         // The zero denominator is in the root part's pair.
         Real::of_real({1, 1}, {1, 0});
       },
       "denumerator zero"},
      {"zero denominator", [] { Real::of_64_rat(1, 0); }, "denumerator zero"},
      {"text", [] { Real::of_int_string("x"); }, "int_of_string"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), c.text) << c.what;
    }
  }
}

// Each call must raise platform::Assert_failure reporting the file build/real and the line given
// in its case. gt's case expects the same line as sub's, and ge's the same as eq's.
TEST(Real, AssertionFailuresNameTheirLines) {
  // The value 1 with radicand 3, so any operation pairing it with a radicand-2 value mixes
  // radicands.
  const t d3 = Real::of_64_real({1, 1}, {0, 1}, 3);
  // Built field by field with radicand 1, bypassing the checking constructors; is_zero, is_one and
  // to_rat are the calls that receive it.
  const t bad{Rational::one, Rational::zero, 1};
  // sqrt(2) with no rational part; div refuses it as either operand.
  const t root = real(0, 1, 1, 1);
  const struct {
    const char* what;
    std::function<void()> call;
    int line;
  } cases[] = {
      {"is_zero", [&] { Real::is_zero(bad); }, 33},
      {"is_one", [&] { Real::is_one(bad); }, 35},
      {"of_real",
       [] {
         Real::of_real({1, 1}, {1, 1}, 1);
       },
       41},
      // The radicand is checked before the pairs.
      {"of_real",
       [] {
         Real::of_real({1, 0}, {1, 0}, 1);
       },
       41},
      {"of_big_real",
       [] {
         Real::of_big_real({Integer::big_int(1), Integer::big_int(1)},
                           {Integer::big_int(0), Integer::big_int(1)}, 0);
       },
       47},
      {"of_64_real",
       [] {
         // A negative radicand is refused by of_64_real.
         Real::of_64_real({1, 1}, {0, 1}, -2);
       },
       52},
      {"to_rat", [&] { Real::to_rat(bad); }, 59},
      // Unequal radicands, even without root parts.
      {"add", [&] { Real::add(Real::one, d3); }, 69},
      {"sub", [&] { Real::sub(Real::one, d3); }, 72},
      {"mul", [&] { Real::mul(Real::one, d3); }, 75},
      {"div", [&] { Real::div(Real::one, d3); }, 78},
      {"div of a root", [&] { Real::div(Real::one, root); }, 79},
      {"div of a root", [&] { Real::div(root, Real::one); }, 79},
      {"eq", [&] { Real::eq(Real::one, d3); }, 85},
      {"gt", [&] { Real::gt(Real::one, d3); }, 72},
      {"ge", [&] { Real::ge(Real::one, d3); }, 85},
      {"fprintfx radicand", [&] { Real::fprintfx(platform::str_formatter(), d3); }, 123},
      {"fprintfx root", [&] { Real::fprintfx(platform::str_formatter(), root); }, 124},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Assert_failure& f) {
      EXPECT_EQ(f.file(), "build/real") << c.what;
      EXPECT_EQ(f.line(), c.line) << c.what;
    }
  }
  // Flushes the string formatter that the two fprintfx cases wrote to before they failed.
  platform::flush_str_formatter();
}

TEST(Real, SelfTestPrintsItsBanner) {
  testing::internal::CaptureStdout();
  Real::test();
  // Flushes the buffered banner to standard output before the capture is read.
  platform::std_formatter().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Testing module Real ...\n");
}

}  // namespace
