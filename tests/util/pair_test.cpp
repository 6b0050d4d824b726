/*
 * Tests the pair helpers. Reshaping helpers are checked against std::pair literals. Logging
 * lambdas show the order in which helpers that apply functions run them, second component before
 * first. A counting lambda shows that exists and for_all skip the second test once the first one
 * decides.
 */
#include "util/pair.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Pair = Tovra::Pair;

TEST(Pair, Shapes) {
  EXPECT_EQ(Pair::flip(std::make_pair(1, 2)), std::make_pair(2, 1));
  EXPECT_EQ(Pair::create(3), std::make_pair(3, 3));
  EXPECT_EQ(Pair::make(1, std::string("a")), std::make_pair(1, std::string("a")));
  auto nested = std::make_pair(std::make_pair(1, 2), 3);
  EXPECT_EQ(Pair::assocr(nested), std::make_pair(1, std::make_pair(2, 3)));
  EXPECT_EQ(Pair::assocl(Pair::assocr(nested)), nested);
  EXPECT_EQ(Pair::uncurry([](int a, int b) { return a - b; }, std::make_pair(5, 2)), 3);
}

TEST(Pair, FoldSeedsTheFirstFunction) {
  // The seed goes to the first function with the first component, 1+2=3, and that result goes to
  // the second with the second component, 3*3=9; seeding multiplies first would give 1*2+3=5.
  EXPECT_EQ(Pair::fold(std::plus<int>(), std::multiplies<int>(), 1, std::make_pair(2, 3)), 9);
}

TEST(Pair, FunctionsRunLastComponentFirst) {
  std::vector<std::string> log;
  auto f = [&log](int x) {
    log.push_back("f");
    return x + 1;
  };
  auto g = [&log](int x) {
    log.push_back("g");
    return x * 10;
  };
  EXPECT_EQ(Pair::pair(std::make_pair(f, g), 2), std::make_pair(3, 20));
  EXPECT_EQ(Pair::cross(std::make_pair(f, g), std::make_pair(1, 2)), std::make_pair(2, 20));
  EXPECT_EQ(Pair::apply(f, g, std::make_pair(1, 2)), std::make_pair(2, 20));
  // Each of the three calls logs g before f, so the log alternates starting with g.
  EXPECT_EQ(log, (std::vector<std::string>{"g", "f", "g", "f", "g", "f"}));
  std::vector<int> seen;
  auto h = [&seen](int x) {
    seen.push_back(x);
    return -x;
  };
  EXPECT_EQ(Pair::map(h, std::make_pair(1, 2)), std::make_pair(-1, -2));
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

TEST(Pair, TestsShortCircuitFromTheFirst) {
  int second_calls = 0;
  auto yes = [](int) { return true; };
  auto no = [](int) { return false; };
  auto counted = [&second_calls](int) {
    ++second_calls;
    return true;
  };
  EXPECT_TRUE(Pair::exists(yes, counted, std::make_pair(0, 0)));
  EXPECT_FALSE(Pair::for_all(no, counted, std::make_pair(0, 0)));
  // yes decides exists and no decides for_all, so counted is never called.
  EXPECT_EQ(second_calls, 0);
  EXPECT_TRUE(Pair::for_all(yes, counted, std::make_pair(0, 0)));
  EXPECT_EQ(second_calls, 1);
}
