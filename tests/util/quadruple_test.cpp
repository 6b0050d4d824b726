/*
 * Checks the four-element tuple helpers on int tuples. Reshaping calls drop, insert, reverse or
 * replace one position. fold threads an accumulator from the first element to the fourth, and the
 * calls cross records show it applies its functions to the fourth element first.
 */
#include "util/quadruple.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace Q = Tovra::Quadruple;
using T4 = std::tuple<int, int, int, int>;
using T3 = std::tuple<int, int, int>;

TEST(Quadruple, Shapes) {
  EXPECT_EQ(Q::drop_fth(T4{1, 2, 3, 4}), (T3{1, 2, 3}));
  EXPECT_EQ(Q::drop_thd(T4{1, 2, 3, 4}), (T3{1, 2, 4}));
  EXPECT_EQ(Q::insert_thd(0, T3{1, 2, 3}), (T4{1, 2, 0, 3}));
  EXPECT_EQ(Q::insert_fth(0, T3{1, 2, 3}), (T4{1, 2, 3, 0}));
  EXPECT_EQ(Q::flip(T4{1, 2, 3, 4}), (T4{4, 3, 2, 1}));
  EXPECT_EQ(Q::replace_snd(9, T4{1, 2, 3, 4}), (T4{1, 9, 3, 4}));
  EXPECT_EQ(Q::fth(Q::create(7)), 7);
}

TEST(Quadruple, FoldAndOrderOfApplication) {
  auto step = [](char name) {
    return [name](int x, const std::string& acc) { return acc + name + std::to_string(x); };
  };
  EXPECT_EQ(Q::fold(step('f'), step('g'), step('h'), step('i'), std::string(), T4{1, 2, 3, 4}),
            "f1g2h3i4");
  std::vector<int> seen;
  // Each call to k logs its argument, so the log below fixes the order in which cross runs its
  // four functions.
  auto k = [&seen](int x) {
    seen.push_back(x);
    return x * 2;
  };
  EXPECT_EQ(Q::cross(std::make_tuple(k, k, k, k), T4{1, 2, 3, 4}), (T4{2, 4, 6, 8}));
  EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1}));
}
