/*
 * Checks that the Util table's entries behave as the Tovra operations they stand for. It also
 * checks that the generic components reached through Util are the very same types as Tovra's, by
 * static_assert, so either name can be used interchangeably. The lazy-list and state-monad
 * sub-tables are run on small values.
 */
#include "util/util.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The table's entries behave as the operations they name, and they can be
// passed on as values.
TEST(Util, EntriesBehaveAsTheirParts) {
  auto inc = [](int x) { return x + 1; };
  EXPECT_EQ(Util::pipe(1, inc), 2);
  EXPECT_EQ(Util::compose(inc, inc, 1), 3);
  EXPECT_EQ(Util::pair(1, std::string("a")), std::make_pair(1, std::string("a")));
  EXPECT_EQ(Util::uncurry([](int a, int b) { return a * b; }, std::make_pair(3, 4)), 12);
  EXPECT_EQ(Util::uncurry3([](int a, int b, int c) { return a + b + c; }, std::make_tuple(1, 2, 3)), 6);
  EXPECT_EQ(Util::option(inc, 0, std::optional<int>(5)), 6);
  EXPECT_EQ(Util::some(3), std::optional<int>(3));
  EXPECT_EQ(Util::cons(0, std::vector<int>{1}), (std::vector<int>{0, 1}));
  // fix repeats the function until the value stops changing: 9, 4, 2, 1, 0, 0.
  EXPECT_EQ(Util::fix([](int x) { return x / 2; }, 9), 0);
  EXPECT_TRUE(Util::even(-2));
  EXPECT_TRUE(Util::odd(-1));
  EXPECT_EQ(Util::Listx::map(Util::id, std::vector<int>{4, 5}), (std::vector<int>{4, 5}));
  // (1 << 33) - 1 sets the low 33 bits, so 33 bits are needed to hold it.
  EXPECT_EQ(Util::Int::bits_int64((int64_t{1} << 33) - 1), 33);
}

TEST(Util, GenericComponentsAreTheSame) {
  using Lit = Util::Index::Standard<Util::Int::Module>;
  static_assert(std::is_same_v<Lit, Tovra::Index::Standard<Tovra::Int::Module>>);
  Lit::t i = Lit::empty(512);
  Lit::index(9, i);
  // The first key indexed in an empty index is expected to get index 0.
  EXPECT_EQ(Lit::find_key(9, i), 0);
  auto h = Util::Hashtblx::create<int, int>(8);
  Util::Hashtblx::add(h, 1, 2);
  EXPECT_EQ(Util::Hashtblx::find(h, 1), 2);
}

TEST(Util, LazyListAndMonadSubTables) {
  auto l = Util::LazyList::map([](int x) { return x * 2; },
                               Util::LazyList::of_list(std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Util::LazyList::to_list(l), (std::vector<int>{2, 4, 6}));
  // nth counts from zero, so index 1 of {2, 4, 6} is 4.
  EXPECT_EQ(Util::LazyList::nth(1, l), 4);
  static_assert(std::is_same_v<Util::Monad::State<int>, Tovra::Monad::State<int>>);
  static_assert(std::is_same_v<Util::Monad::Transformer::State<int, Util::Monad::ListMonad>,
                               Tovra::Monad::Transformer::State<int, Tovra::Monad::ListMonad>>);
  using M = Util::Monad::State<int>;
  auto m = M::bind(M::get(), [](int s) { return M::return_(s + 1); });
  // get yields the initial state 41 and the bound function returns it plus one; run is expected to
  // give that result, 42.
  EXPECT_EQ(M::run(41, m), 42);
}
