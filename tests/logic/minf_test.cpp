// Minf (and Number, the same module): the arctic order, minus infinity in
// sums, texts, and the operations that refuse minus infinity.
#include "logic/minf.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_set>

#include "logic/number.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

using Minf::t;

const t five = Minf::of_int(5);
const t three = Minf::of_int(3);
const t minf = Minf::minus_infinity;
// Minus infinity with a value part, as a sum makes it.
const t minf5 = Minf::add(Minf::minus_infinity, Minf::of_int(5));

// Adding to minus infinity keeps the flag and also the value part, 5 here. eq, is_minf and
// to_string ignore that value, while structural_compare sees it. A value of one under a set flag
// is still not one.
TEST(Minf, MinusInfinityInSums) {
  EXPECT_TRUE(minf5.minf);
  EXPECT_EQ(minf5.value, Real::of_int(5));
  EXPECT_TRUE(Minf::is_minf(minf5));
  EXPECT_TRUE(Minf::eq(minf5, minf));
  EXPECT_EQ(Minf::to_string(minf5), "-&");
  EXPECT_FALSE(Minf::is_zero(minf));
  EXPECT_FALSE(Minf::is_one(t{Real::one, true}));
  EXPECT_EQ(Minf::add(five, three), Minf::of_int(8));
  EXPECT_EQ(Minf::get_minf(), minf);
  // Structurally the two minus infinities stay apart.
  EXPECT_NE(Minf::structural_compare(minf5, minf), 0);
}

// In this arctic order, minus infinity is greater than itself, so a pair of them is both gt and eq
// while compare reports 0. Against any finite value, minus infinity is below.
TEST(Minf, ArcticOrder) {
  const struct {
    const char* what;
    t x, y;
    bool gt, eq;
    int compare;
  } cases[] = {
      {"-& > -&", minf, minf, true, true, 0}, {"-& > -& with values", minf5, minf, true, true, 0},
      {"5 > -&", five, minf, true, false, 1}, {"-& > 5", minf, five, false, false, -1},
      {"5 > 3", five, three, true, false, 1}, {"3 > 5", three, five, false, false, -1},
      {"5 > 5", five, five, false, true, 0},
  };
  // SCOPED_TRACE labels every failure of the four checks with the row's description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Minf::gt(c.x, c.y), c.gt);
    EXPECT_EQ(Minf::eq(c.x, c.y), c.eq);
    EXPECT_EQ(Minf::ge(c.x, c.y), c.gt || c.eq);
    EXPECT_EQ(Minf::compare(c.x, c.y), c.compare);
  }
  EXPECT_EQ(Minf::min(five, minf), minf);
  EXPECT_EQ(Minf::max(five, minf), five);
  EXPECT_EQ(Minf::min(minf, five), minf);
  EXPECT_EQ(Minf::max(minf, five), five);
  // gt of two minus infinities holds, so min takes the second and max the first.
  EXPECT_EQ(Minf::min(minf5, minf), minf);
  EXPECT_EQ(Minf::max(minf5, minf), minf5);
  // Equal finite values: min gives the first, max the second.
  const t half{Real::t{{1, 2}, Rational::zero, 2}, false};
  // half2 stores the rational as 2/4 rather than 1/2, the same value in another form, so the
  // expectations can tell which argument min and max returned.
  const t half2{Real::t{{2, 4}, Rational::zero, 2}, false};
  EXPECT_EQ(Minf::min(half, half2), half);
  EXPECT_EQ(Minf::max(half, half2), half2);
}

// The structural order lets t serve as a std::map key, and the hash lets it serve as an
// unordered_set key. minf5 and five share the value 5 but differ in flag, so they stay separate
// keys. of_rat(10,2) collides with five, leaving 3 entries of the 4 inserted.
TEST(Minf, StructuralOrderKeysContainers) {
  // Value before flag, false before true.
  EXPECT_LT(Minf::structural_compare(minf, five), 0);
  EXPECT_LT(Minf::structural_compare(Minf::zero, minf), 0);
  EXPECT_EQ(Minf::structural_compare(five, Minf::of_64_int(5)), 0);
  std::map<t, int> ordered{{minf, 0}, {minf5, 1}, {five, 2}, {Minf::of_rat(10, 2), 3}};
  EXPECT_EQ(ordered.size(), 3u);
  std::unordered_set<t> hashed{minf, minf5, five, Minf::of_rat(10, 2)};
  EXPECT_EQ(hashed.size(), 3u);
}

// to_string and fprintf must give the same text. The irrational part prints after a plus sign even
// when its coefficient is negative, as in 1/2+-sqrt(2), and a zero rational part is left out.
TEST(Minf, Texts) {
  const struct {
    t x;
    const char* text;
  } cases[] = {
      {minf, "-&"},
      {Minf::of_64_real({1, 2}, {-1, 1}), "1/2+-sqrt(2)"},
      {Minf::of_real({0, 1}, {1, 1}, 3), "sqrt(3)"},
      {Minf::of_rat(-3, 4), "-3/4"},
      {Minf::zero, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Minf::to_string(c.x), c.text);
    EXPECT_EQ(platform::to_string(Minf::fprintf, c.x), c.text);
  }
  EXPECT_EQ(platform::to_string(Minf::fprintfx, minf), "<minusInfinity/>");
  EXPECT_EQ(platform::to_string(Minf::fprintfx, Minf::of_int(12)), "12");
  // The intp printers write only a fixed placeholder message. fprintfx_intp writes into the string
  // formatter, whose text flush_str_formatter then returns.
  EXPECT_EQ(platform::asprintf("%a", platform::pr(Minf::fprintf_intp<int>, 0)),
            "Logic.Number.fprintf_intp: to implement");
  Minf::fprintfx_intp(0, platform::str_formatter(), 0);
  EXPECT_EQ(platform::flush_str_formatter(), "Logic.Number.fprintfx_intp: to implement");
}

// Ordinary finite arithmetic: 3/5 stays an exact rational, and scale multiplies by a big integer
// (3·1/2 = 3/2). The big-integer constructors give the same values as the small ones.
TEST(Minf, Arithmetic) {
  EXPECT_EQ(Minf::sub(five, three), Minf::two);
  EXPECT_EQ(Minf::mul(five, three), Minf::of_int(15));
  EXPECT_EQ(Minf::div(three, five), Minf::of_rat(3, 5));
  EXPECT_EQ(Minf::minus(five), Minf::of_int(-5));
  EXPECT_EQ(Minf::scale(Integer::big_int(3), Minf::of_rat(1, 2)), Minf::of_rat(3, 2));
  EXPECT_EQ(Minf::of_big_real({Integer::big_int(1), Integer::big_int(1)},
                              {Integer::big_int(1), Integer::big_int(1)}, 5),
            Minf::of_real({1, 1}, {1, 1}, 5));
  EXPECT_EQ(Minf::of_int_string("5"), five);
  EXPECT_EQ(Minf::of_big_int(Integer::big_int(5)), five);
  EXPECT_EQ(Minf::of_big_rat(Integer::big_int(10), Integer::big_int(2)), five);
  EXPECT_TRUE(Minf::is_one(Minf::one));
  EXPECT_TRUE(Minf::is_zero(Minf::zero));
}

// Each listed operation rejects a minus infinity operand with an Assert_failure, whose file and
// line are recorded per operation, and both sub operands share one line. Conversion to a real or a
// rational raises a Failure instead, even for the minf5 form that has a value part.
TEST(Minf, MinusInfinityIsRefused) {
  const struct {
    const char* what;
    std::function<void()> call;
    int line;
  } cases[] = {
      {"minus", [] { Minf::minus(minf); }, 61},
      {"sub left", [] { Minf::sub(minf, five); }, 63},
      {"sub right", [] { Minf::sub(five, minf); }, 63},
      {"mul", [] { Minf::mul(five, minf); }, 64},
      {"div", [] { Minf::div(minf, five); }, 65},
      {"scale", [] { Minf::scale(Integer::big_int(2), minf); }, 66},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Assert_failure& f) {
      EXPECT_EQ(f.file(), "build/minf") << c.what;
      EXPECT_EQ(f.line(), c.line) << c.what;
    }
  }
  for (const auto& call : std::initializer_list<std::function<void()>>{[] { Minf::to_real(minf); },
                                                                       [] { Minf::to_rat(minf5); }}) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "number not a real");
    }
  }
  // Finite values still convert: five's rational has 5 as its first component, and the real keeps
  // its irrational coefficient of -1.
  EXPECT_EQ(Minf::to_rat(five).first, 5);
  EXPECT_EQ(Minf::to_real(Minf::of_64_real({1, 2}, {-1, 1})).b.first, -1);
}

// Number names the same functions as Minf, as the two equal fprintf addresses show.
TEST(Minf, NumberIsTheSameModule) {
  const Number::t x = Number::of_64_int(7);
  EXPECT_TRUE(Number::gt(x, Number::minus_infinity));
  EXPECT_EQ(Number::to_string(Number::add(x, Number::one)), "8");
  EXPECT_EQ(&Number::fprintf, &Minf::fprintf);
}

// Minf::test writes through the standard formatter, which is flushed so that its text reaches
// stdout before the capture is read.
TEST(Minf, SelfTestPrintsItsBanner) {
  testing::internal::CaptureStdout();
  Minf::test();
  platform::std_formatter().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Testing module Minf ...\n");
}

}  // namespace
