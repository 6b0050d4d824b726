// Rational: normal form, texts, the constructor failures, the cross-multiplied
// order and the self-test.
#include "logic/rational.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

using Rational::t;
// Extremes of Integer::t, used in the cases that wrap around.
constexpr Integer::t kMin = std::numeric_limits<Integer::t>::min();
constexpr Integer::t kMax = std::numeric_limits<Integer::t>::max();

// Records a test failure if call returns normally; otherwise the Failure text must match exactly.
// Any other exception type escapes and fails the test.
void expect_failure(const std::function<void()>& call, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no failure, expected \"" << text << "\"";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), text);
  }
}

// cancel moves the sign to the denominator's positive side and divides by the gcd, so 4/-6 becomes
// -2/3. A zero numerator gives 0/1, and any nonzero numerator over zero gives 1/0 whatever its
// sign.
TEST(Rational, CancelGivesTheNormalForm) {
  const struct {
    Integer::t n, d;
    t expected;
  } cases[] = {
      {4, -6, {-2, 3}},
      {0, -5, {0, 1}},
      {3, -6, {-1, 2}},
      {-3, -6, {1, 2}},
      {6, 3, {2, 1}},
      {5, 0, {1, 0}},
      {-5, 0, {1, 0}},
      // Wrapping, not undefined behaviour.
      {kMin, -1, {kMin, 1}},
      {kMin, kMin, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rational::cancel(c.n, c.d), c.expected) << c.n << "/" << c.d;
  // Only 0/0 throws; every other pair returns a value.
  EXPECT_THROW(Rational::cancel(0, 0), platform::Division_by_zero);
}

TEST(Rational, Texts) {
  const struct {
    t q;
    const char* text;
  } cases[] = {
      {Rational::zero, "0"},
      {{0, 7}, "0"},  // a zero numerator prints alone whatever the denominator
      {Rational::of_int(7), "7"},
      {Rational::of_rat(3, -6), "-1/2"},
      {Rational::of_rat(-3, 4), "-3/4"},
      {Rational::of_64_rat(kMin, 1), "-9223372036854775808"},
      {{1, 0}, "1/0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rational::to_string(c.q), c.text);
    // Printing through the formatter must give the same text as to_string.
    EXPECT_EQ(platform::to_string(Rational::fprintf, c.q), c.text);
  }
  // The XML tags print nothing with the formatter's default settings.
  EXPECT_EQ(platform::to_string(Rational::fprintfx, Rational::of_rat(3, 1)), "3");
  // With default settings the tags are empty, so 1/2 prints as its numerator followed by its
  // denominator, "12".
  EXPECT_EQ(platform::to_string(Rational::fprintfx, Rational::of_rat(1, 2)), "12");
}

TEST(Rational, ZeroDenominatorFailsBeforeAnyOtherWork) {
  expect_failure([] { Rational::of_rat(1, 0); }, "denumerator zero");
  // (0, 0) would be a division by zero in cancel.
  expect_failure([] { Rational::of_rat(0, 0); }, "denumerator zero");
  expect_failure([] { Rational::of_64_rat(0, 0); }, "denumerator zero");
  expect_failure([] { Rational::of_64_rat(kMin, 0); }, "denumerator zero");
  expect_failure([] { Rational::of_big_rat(Integer::big_int(0), Integer::big_int(0)); },
                 "denumerator zero");
  // A zero numerator normalises to 0/1, and 6/-4 from big integers becomes -3/2.
  EXPECT_EQ(Rational::of_rat(0, 7), (t{0, 1}));
  EXPECT_EQ(Rational::of_big_rat(Integer::big_int(6), Integer::big_int(-4)), (t{-3, 2}));
}

TEST(Rational, ConversionsOut) {
  EXPECT_EQ(Rational::to_int(Rational::of_int(5)), "5");
  // to_int returns the integer as text and fails with the value in its message when the
  // denominator is not 1.
  expect_failure([] { Rational::to_int(Rational::of_rat(3, 2)); }, "3/2 is not an integer");
  expect_failure([] { Rational::get_minf(); }, "not supported");
  expect_failure([] { Rational::of_int_string("1/2"); }, "int_of_string");
  EXPECT_EQ(Rational::of_int_string("-12"), (t{-12, 1}));
  // to_rat gives the normalised parts as big integers, so -4/6 becomes -2 and 3.
  Integer::big_rat r = Rational::to_rat(Rational::of_rat(-4, 6));
  EXPECT_EQ(r.first, Integer::big_int(-2));
  EXPECT_EQ(r.second, Integer::big_int(3));
  auto [a, b] = Rational::to_real(Rational::of_rat(1, 2));
  EXPECT_EQ(a, (t{1, 2}));
  EXPECT_EQ(b, Rational::zero);
}

TEST(Rational, Predicates) {
  EXPECT_TRUE(Rational::is_one(Rational::of_rat(2, 2)));
  EXPECT_FALSE(Rational::is_one(Rational::two));
  EXPECT_FALSE(Rational::is_one(Rational::of_rat(-1, 1)));
  EXPECT_TRUE(Rational::is_zero(t{0, 5}));
  EXPECT_TRUE(Rational::is_zero(Rational::zero));
  EXPECT_FALSE(Rational::is_zero(Rational::of_rat(1, 9)));
}

TEST(Rational, Arithmetic) {
  using F = std::function<t(const t&, const t&)>;
  const struct {
    const char* name;
    F op;
    t a, b, expected;
  } cases[] = {
      {"add", Rational::add, {1, 2}, {1, 3}, {5, 6}},
      {"add", Rational::add, {1, 2}, {-1, 2}, {0, 1}},
      {"sub", Rational::sub, {1, 2}, {1, 3}, {1, 6}},
      {"sub", Rational::sub, {1, 3}, {1, 2}, {-1, 6}},
      {"mul", Rational::mul, {2, 3}, {3, 4}, {1, 2}},
      {"mul", Rational::mul, {-2, 3}, {3, 4}, {-1, 2}},
      {"div", Rational::div, {1, 2}, {1, 4}, {2, 1}},
      {"div", Rational::div, {1, 2}, {-1, 4}, {-2, 1}},
      // An unchecked zero divisor gives the non-normal (1, 0).
      {"div", Rational::div, {-1, 2}, {0, 1}, {1, 0}},
      // Wrapping sum.
      {"add", Rational::add, {kMax, 1}, {1, 1}, {kMin, 1}},
  };
  // The cases include a sum past kMax, which wraps to kMin instead of failing.
  for (const auto& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.name;
  EXPECT_THROW(Rational::div(Rational::zero, Rational::zero), platform::Division_by_zero);
  // scale multiplies the numerator and then normalises, so 3·1/6 = 3/6 = 1/2.
  EXPECT_EQ(Rational::scale(3, t{1, 6}), (t{1, 2}));
  EXPECT_EQ(Rational::scale(-4, t{1, 6}), (t{-2, 3}));
  EXPECT_EQ(Rational::minus(t{1, 6}), (t{-1, 6}));
}

// a/b is compared with c/d through a·d against c·b. For 1/3 against 1/2, 2 < 3 gives -1; for -1/3
// against -1/2, -2 > -3 gives 1.
TEST(Rational, OrderCrossMultiplies) {
  const struct {
    t a, b;
    int compare;
  } cases[] = {
      {{0, 1}, {-4, 5}, 1}, {{-4, 5}, {0, 1}, -1}, {{1, 2}, {2, 4}, 0},
      {{1, 3}, {1, 2}, -1}, {{-1, 3}, {-1, 2}, 1}, {{7, 1}, {7, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Rational::to_string(c.a) + " vs " + Rational::to_string(c.b));
    EXPECT_EQ(Rational::compare(c.a, c.b), c.compare);
    EXPECT_EQ(Rational::gt(c.a, c.b), c.compare > 0);
    EXPECT_EQ(Rational::ge(c.a, c.b), c.compare >= 0);
    EXPECT_EQ(Rational::eq(c.a, c.b), c.compare == 0);
  }
  // Equal values: min gives the first argument, max the second.
  const t half{1, 2}, half2{2, 4};
  // On a tie, min returns its first argument and max its second, which is visible here because 1/2
  // and 2/4 are different pairs.
  EXPECT_EQ(Rational::min(half, half2), half);
  EXPECT_EQ(Rational::max(half, half2), half2);
  EXPECT_EQ(Rational::min(t{1, 3}, half), (t{1, 3}));
  EXPECT_EQ(Rational::max(t{1, 3}, half), half);
}

TEST(Rational, StructuralOrderIsNotTheArithmeticOne) {
  const t half{1, 2}, half2{2, 4};
  EXPECT_EQ(Rational::compare(half, half2), 0);
  // The structural order compares fields, numerator first, so 1/2 comes before 2/4 even though
  // they are equal as numbers.
  EXPECT_EQ(Rational::structural_compare(half, half2), -1);
  EXPECT_EQ(Rational::structural_compare(half2, half), 1);
  EXPECT_EQ(Rational::structural_compare(half, half), 0);
  // Numerator first: -1/2 before 1/3.
  EXPECT_EQ(Rational::structural_compare(t{-1, 2}, t{1, 3}), -1);
  // std::map keys by the structural order, so the equal values 1/2 and 2/4 stay as two entries.
  std::map<t, int> m{{half, 1}, {half2, 2}};
  EXPECT_EQ(m.size(), 2u);
  // of_rat normalises 2/4 to 1/2, so both hashes come from the same pair.
  EXPECT_EQ(Rational::hash(Rational::of_rat(2, 4)), Rational::hash(half));
}

TEST(Rational, SelfTestPrintsItsLines) {
  testing::internal::CaptureStdout();
  Rational::test();
  // The self-test writes through the buffered formatter, so it must be flushed before the captured
  // output is read.
  platform::std_formatter().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Testing module Rat ...\n"
            "0, 1/2, 1, 3/2, 2, 5/2, 3, 7/2, 4, 9/2\n"
            "a = -4/5, b = 0\n");
}

}  // namespace
