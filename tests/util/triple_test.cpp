/*
 * Tests the tuple helpers of Tovra::Triple: reshaping between pairs and triples, and the order in
 * which fold, map, triple, for_all and exists call their functions.
 */
#include "util/triple.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace Triple = Tovra::Triple;
using T3 = std::tuple<int, int, int>;

// Each insert_* puts the new value at the position its suffix names, shifting the pair's elements
// around it.
TEST(Triple, Shapes) {
  EXPECT_EQ(Triple::flip(T3{1, 2, 3}), (T3{3, 2, 1}));
  EXPECT_EQ(Triple::insert_fst(0, std::make_pair(1, 2)), (T3{0, 1, 2}));
  EXPECT_EQ(Triple::insert_snd(0, std::make_pair(1, 2)), (T3{1, 0, 2}));
  EXPECT_EQ(Triple::insert_thd(0, std::make_pair(1, 2)), (T3{1, 2, 0}));
  EXPECT_EQ(Triple::drop_snd(T3{1, 2, 3}), std::make_pair(1, 3));
  EXPECT_EQ(Triple::replace_thd(9, T3{1, 2, 3}), (T3{1, 2, 9}));
  EXPECT_EQ(Triple::uncurry([](int a, int b, int c) { return a * 100 + b * 10 + c; }, T3{1, 2, 3}), 123);
  EXPECT_EQ(Triple::thd(Triple::make(1, std::string("b"), 'c')), 'c');
}

TEST(Triple, FoldAndOrderOfApplication) {
  // h c (g b (f a d))
  auto f = [](int a, const std::string& d) { return d + "f" + std::to_string(a); };
  auto g = [](int b, const std::string& d) { return d + "g" + std::to_string(b); };
  auto h = [](int c, const std::string& d) { return d + "h" + std::to_string(c); };
  // f sees the first component and the seed, g the second with f's result, h the third with g's:
  // "d", "df1", "df1g2", "df1g2h3".
  EXPECT_EQ(Triple::fold(f, g, h, std::string("d"), T3{1, 2, 3}), "df1g2h3");
  std::vector<int> seen;
  auto k = [&seen](int x) {
    seen.push_back(x);
    return x;
  };
  EXPECT_EQ(Triple::map(k, T3{1, 2, 3}), (T3{1, 2, 3}));
  EXPECT_EQ(Triple::triple(std::make_tuple(k, k, k), 5), (T3{5, 5, 5}));
  // map is expected to call k on the third component first, then the second, then the first;
  // triple calls each of its three functions once on 5.
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 5, 5, 5}));
}

TEST(Triple, TestsShortCircuit) {
  int calls = 0;
  auto counted = [&calls](int) {
    ++calls;
    return true;
  };
  EXPECT_FALSE(Triple::for_all(
      counted, [](int) { return false; }, counted, T3{}));
  EXPECT_TRUE(Triple::exists([](int) { return false; }, counted, counted, T3{}));
  // for_all stops at the second test's false, so only the first counted runs; exists stops at its
  // second test's true, so the third never runs: one call each.
  EXPECT_EQ(calls, 2);
}
