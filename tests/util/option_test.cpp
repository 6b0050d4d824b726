#include "util/option.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "util/int.hpp"

namespace O = Tovra::Option;

TEST(Option, TheFoldMap) {
  EXPECT_EQ(O::the(O::some(3)), 3);
  try {
    O::the(std::optional<int>());
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "no content");
  }
  auto inc = [](int x) { return x + 1; };
  // A named empty optional: for a temporary one passed to fold, GCC 12 with
  // both sanitizers warns that its value may be read uninitialised.
  const std::optional<int> none;
  EXPECT_EQ(O::fold(inc, 0, std::optional<int>(4)), 5);
  EXPECT_EQ(O::fold(inc, 0, none), 0);
  EXPECT_EQ(O::option(inc, 7, none), 7);
  EXPECT_EQ(O::map(inc, std::optional<int>(1)), std::optional<int>(2));
  EXPECT_EQ(O::map(inc, none), std::nullopt);
  EXPECT_TRUE(O::is_none(none));
  EXPECT_TRUE(O::is_some(O::some(0)));
}

TEST(Option, NoneOrdersFirst) {
  auto c = Tovra::Int::compare;
  std::optional<int> none, one = 1, two = 2;
  EXPECT_EQ(O::compare(c, none, none), 0);
  EXPECT_EQ(O::compare(c, none, one), -1);
  EXPECT_EQ(O::compare(c, one, none), 1);
  EXPECT_EQ(O::compare(c, one, two), -1);
  EXPECT_TRUE(O::equal(c, two, two));
  EXPECT_FALSE(O::equal(c, none, two));
}
