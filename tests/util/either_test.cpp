/*
 * Checks Either, where left and right are tags and not types: equal payloads on different sides
 * compare unequal, the side accessors throw on the wrong side, either calls exactly one of its two
 * functions, and map keeps the side it was given.
 */
#include "util/either.hpp"

#include <gtest/gtest.h>

#include <string>

namespace E = Tovra::Either;
using Deadline = E::Either<double, double>;

// strip returns the payload whichever side holds it, so 5.0 comes back from both values.
TEST(Either, SidesAreTagsNotTypes) {
  Deadline at = E::make_left<double>(5.0);
  Deadline in = E::make_right<double>(5.0);
  EXPECT_TRUE(E::is_left(at));
  EXPECT_TRUE(E::is_right(in));
  EXPECT_FALSE(at == in);
  EXPECT_EQ(E::strip(at), 5.0);
  EXPECT_EQ(E::strip(in), 5.0);
}

TEST(Either, AccessorsFailOnTheOtherSide) {
  auto l = E::Either<int, std::string>::Left(3);
  auto r = E::Either<int, std::string>::Right("x");
  EXPECT_EQ(E::left(l), 3);
  EXPECT_EQ(E::right(r), "x");
  // right on a Left throws a Failure with the text "right no content", and left on a Right throws
  // "left no content".
  try {
    E::right(l);
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "right no content");
  }
  try {
    E::left(r);
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "left no content");
  }
}

TEST(Either, EitherAppliesExactlyOneFunction) {
  int lefts = 0, rights = 0;
  auto f = [&lefts](int a) {
    ++lefts;
    return a * 2;
  };
  auto g = [&rights](const std::string& s) {
    ++rights;
    return static_cast<int>(s.size());
  };
  EXPECT_EQ(E::either(f, g, E::Either<int, std::string>::Left(4)), 8);
  EXPECT_EQ(E::either(f, g, E::Either<int, std::string>::Right("abc")), 3);
  EXPECT_EQ(lefts, 1);
  EXPECT_EQ(rights, 1);
  // map on Right("ab") calls only g, so the result stays Right with 2, and lefts is still 1 from
  // the earlier call.
  auto m = E::map(f, g, E::Either<int, std::string>::Right("ab"));
  EXPECT_TRUE(m.is_right());
  EXPECT_EQ(m.right_value(), 2);
  EXPECT_EQ(lefts, 1);
}
