/*
 * Checks the Exact domain against Number. A grid of values (integers, fractions, values with a
 * sqrt 2 part, minus infinity) is compared pair by pair on order, min, max and arithmetic.
 * Number's assertion failures become text through outcome, so both sides can be compared as
 * strings. Hand-built cases then check sums, products and sqrt 2 comparisons whose parts leave 64
 * bits, and a Number with a zero denominator must be refused.
 */
#include "logic/exact.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/failure.hpp"

namespace {

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// Builds a + b sqrt 2 from two numerator/denominator pairs, the reading the cases below use:
// real({1,1},{-2,1}) is 1 - 2 sqrt 2.
Number::t real(std::pair<Integer::t, Integer::t> a, std::pair<Integer::t, Integer::t> b) {
  return Number::of_64_real(a, b);
}

// What an operation gives: its value's text, or the assertion it fails.
template <class F>
std::string outcome(F f) {
  // Only assertion failures are caught; any other exception leaves the test. File and line make
  // two failures equal only when they come from the same assertion.
  try {
    return f();
  } catch (const platform::Assert_failure& e) {
    return "assert " + e.file() + ":" + std::to_string(e.line());
  }
}

std::string text(bool b) { return b ? "true" : "false"; }

// The exact domain must decide exactly as Number does wherever Number does
// not overflow: the same order, the same min and max, the same values, the
// same assertion failures on minus infinity.
TEST(Exact, AgreesWithNumberWhereNothingOverflows) {
  // Fifteen values give 225 ordered pairs, each pair also in reverse.
  const std::vector<Number::t> values = {
      Number::zero,
      Number::one,
      Number::of_int(-1),
      Number::of_int(7),
      Number::of_rat(-3, 4),
      Number::of_rat(1, 2),
      real({0, 1}, {1, 1}),
      real({0, 1}, {-1, 1}),
      real({0, 1}, {3, 1}),
      real({1, 1}, {1, 1}),
      real({1, 1}, {-2, 1}),
      real({3, 1}, {-2, 1}),
      real({-1, 2}, {-1, 1}),
      Number::minus_infinity,
      Number::add(Number::minus_infinity, Number::of_int(5)),
  };
  // Exact's result is compared with Exact::of_number of Number's result, so that result must
  // convert without failing.
  auto same = [](const Exact::t& e, const Number::t& n) { return Exact::eq(e, Exact::of_number(n)); };
  for (const Number::t& x : values) {
    for (const Number::t& y : values) {
      const std::string pair = Number::to_string(x) + " , " + Number::to_string(y);
      const Exact::t ex = Exact::of_number(x), ey = Exact::of_number(y);
      EXPECT_EQ(Exact::eq(ex, ey), Number::eq(x, y)) << pair;
      EXPECT_EQ(Exact::gt(ex, ey), Number::gt(x, y)) << pair;
      EXPECT_EQ(Exact::ge(ex, ey), Number::ge(x, y)) << pair;
      EXPECT_TRUE(same(Exact::min(ex, ey), Number::min(x, y))) << pair;
      EXPECT_TRUE(same(Exact::max(ex, ey), Number::max(x, y))) << pair;
      EXPECT_TRUE(same(Exact::add(ex, ey), Number::add(x, y))) << pair;
      using Op = std::function<Number::t(const Number::t&, const Number::t&)>;
      using ExactOp = std::function<Exact::t(const Exact::t&, const Exact::t&)>;
      const std::vector<std::pair<Op, ExactOp>> ops = {{Number::sub, Exact::sub},
                                                       {Number::mul, Exact::mul}};
      for (const std::pair<Op, ExactOp>& entry : ops) {
        // Named references: clang 14 lets no lambda capture a structured binding.
        const Op& op = entry.first;
        const ExactOp& exact_op = entry.second;
        // want is Number's value text or its assertion. got returns "differs" when Exact's value
        // is not Number's, which matches no want.
        std::string want = outcome([&] { return Number::to_string(op(x, y)); });
        std::string got = outcome([&] {
          Exact::t r = exact_op(ex, ey);
          return same(r, op(x, y)) ? Number::to_string(op(x, y)) : std::string("differs");
        });
        EXPECT_EQ(got, want) << pair;
      }
    }
  }
}

// Values whose sums, products or root comparisons leave 64 bits: the exact
// domain decides them on the true values.
TEST(Exact, DecidesWhatWrappingPartsGetWrong) {
  using E = Exact::t;
  const E big = Exact::of_number(Number::of_64_int(max64));
  // 2^32 squared is 2^64, which is 0 in 64-bit arithmetic; the case below checks the product is
  // not taken as 0.
  const E two32 = Exact::of_number(Number::of_64_int(std::int64_t{1} << 32));
  // Its denominator squared is 9223372037000250000, above max64, so squaring the fraction leaves
  // 64 bits.
  const E near_one = Exact::of_number(Number::of_64_rat(3037000499, 3037000500));
  const E root = Exact::of_number(real({0, 1}, {8388608, 1}));  // 8388608 sqrt(2)
  const E zero = Exact::of_number(Number::zero), one = Exact::of_number(Number::one);
  const E c127 = Exact::of_number(Number::of_int(127));
  struct Case {
    const char* what;
    std::function<std::string()> got;
    const char* want;
  } cases[] = {
      {"max + 1 > 0", [&] { return text(Exact::gt(Exact::add(big, one), zero)); }, "true"},
      {"14 > 0 - max",
       [&] { return text(Exact::gt(Exact::of_number(Number::of_int(14)), Exact::sub(zero, big))); },
       "true"},
      {"2^32 * 2^32 = 0", [&] { return text(Exact::eq(Exact::mul(two32, two32), zero)); }, "false"},
      {"2^32 * 2^32 > max", [&] { return text(Exact::gt(Exact::mul(two32, two32), big)); }, "true"},
      {"a fraction below 1 squared is below 1",
       [&] { return text(Exact::gt(one, Exact::mul(near_one, near_one))); }, "true"},
      {"(8388608 sqrt 2)^2 > 127 * 8388608 sqrt 2",
       [&] { return text(Exact::gt(Exact::mul(root, root), Exact::mul(c127, root))); }, "true"},
      // p^2 = 3037000499^2 < 2 q^2 = 2^63: the value is negative.
      {"3037000499 - 2^31 sqrt 2 > 0",
       [&] {
         return text(Exact::gt(Exact::of_number(real({3037000499, 1}, {-2147483648, 1})), zero));
       },
       "false"},
      {"2^31 sqrt 2 - 3037000499 > 0",
       [&] {
         // The negation of the case before, so it is positive: 2^31 sqrt 2 is about 3037000499.98.
         return text(Exact::gt(Exact::of_number(real({-3037000499, 1}, {2147483648, 1})), zero));
       },
       "true"},
      {"max + max >= max + max - 1",
       [&] { return text(Exact::ge(Exact::add(big, big), Exact::sub(Exact::add(big, big), one))); },
       "true"},
  };
  // The lambdas capture the local values by reference and run only here, while those values still
  // exist.
  for (const Case& c : cases) EXPECT_EQ(c.got(), c.want) << c.what;
}

TEST(Exact, ZeroDenominatorIsRefused) {
  // The rational part is 1/0; of_number must throw platform::Failure instead of returning a value.
  Number::t bad{Real::t{Rational::t{1, 0}, Rational::zero, 2}, false};
  EXPECT_THROW(Exact::of_number(bad), platform::Failure);
}

}  // namespace
