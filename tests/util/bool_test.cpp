/*
 * Bool helpers: to_int and hash map false to 0 and true to 1, of_int gives true for 2 but false
 * for both 0 and -1, and compare orders false before true.
 */
#include "util/bool.hpp"

#include <gtest/gtest.h>

TEST(Bool, IntConversionsAndOrder) {
  namespace B = Tovra::Bool;
  EXPECT_EQ(B::to_int(true), 1);
  EXPECT_EQ(B::hash(false), 0);
  EXPECT_TRUE(B::of_int(2));
  EXPECT_FALSE(B::of_int(0));
  EXPECT_FALSE(B::of_int(-1));
  EXPECT_EQ(B::compare(false, true), -1);
  EXPECT_EQ(B::compare(true, false), 1);
  EXPECT_TRUE(B::equal(true, true));
}
