/*
 * Checks the strict list helpers in Tovra::Listx against expected results on small vectors: folds
 * and their seeds, maps and generators, slicing, edits, searches, set operations, association
 * lists, zips, products and the standard operations. Several tests record the order in which a
 * callback runs, since generators and unzips call it from the end of the list. Failures are
 * checked either by exception type or by the text failure_text gives. The long-list tests push a
 * million elements through the linear operations to show they need no deep recursion.
 */
#include "util/listx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "tests/failure_text.hpp"

namespace L = Tovra::Listx;
using V = std::vector<int>;
using VV = std::vector<V>;
using PS = std::pair<int, std::string>;

// A three-way comparison on the integer key alone, ignoring the string, so pairs with equal keys
// compare equal.
static auto by_first = [](const PS& a, const PS& b) { return a.first - b.first; };

TEST(ListxFolds, SeedsAndDirections) {
  auto minus = [](int a, int b) { return a - b; };
  // foldl1 seeds with the first element: (10-3)-2 = 5; a one-element list gives that element
  // untouched.
  EXPECT_EQ(L::foldl1(minus, V{10, 3, 2}), 5);
  EXPECT_EQ(L::foldr1(minus, V{1, 2, 3}), 0);  // 2 - (3 - 1)
  EXPECT_EQ(L::foldr1(minus, V{4}), 4);
  EXPECT_EQ(L::foldr(std::plus<int>(), 0, V{}), 0);
  EXPECT_EQ(L::foldr(minus, 0, V{1, 2, 3}), 2);   // 1 - (2 - (3 - 0))
  EXPECT_EQ(L::foldl(minus, 0, V{1, 2, 3}), -6);  // ((0 - 1) - 2) - 3
  // Pairs the lists element by element from the right: 1*3 + (2*4 + 0) = 11; lists of different
  // lengths raise Invalid_argument.
  EXPECT_EQ(L::foldr2([](int x, int y, int acc) { return x * y + acc; }, 0, V{1, 2}, V{3, 4}), 11);
  EXPECT_THROW(L::foldl2([](int a, int x, int y) { return a + x + y; }, 0, V{1}, V{1, 2}),
               platform::Invalid_argument);
}

TEST(ListxFolds, EmptyListAndFailuresOfTheFoldedFunction) {
  auto minus = [](int a, int b) { return a - b; };
  // Empty input to the seedless folds, init and last raises with the text "empty list".
  EXPECT_EQ(failure_text([&] { L::foldl1(minus, V{}); }), "empty list");
  EXPECT_EQ(failure_text([&] { L::foldr1(minus, V{}); }), "empty list");
  EXPECT_EQ(failure_text([&] { L::init(V{}); }), "empty list");
  EXPECT_EQ(failure_text([&] { L::last(V{}); }), "empty list");
  auto failing = [](int, int) -> int { throw platform::Failure("own"); };
  // A Failure raised by the folded function is reported with the same "empty list" text, while
  // Not_found from the function comes out as Not_found.
  EXPECT_EQ(failure_text([&] { L::foldl1(failing, V{1, 2}); }), "empty list");
  auto not_found = [](int, int) -> int { throw platform::Not_found(); };
  EXPECT_THROW(L::foldr1(not_found, V{1, 2}), platform::Not_found);
}

TEST(ListxFolds, IndexedFoldsSeeIndicesInTheirOrder) {
  V left, right;
  L::foldli(
      [&left](int i, int acc, int) {
        left.push_back(i);
        return acc;
      },
      0, V{7, 8, 9});
  L::foldri(
      [&right](int i, int, int acc) {
        right.push_back(i);
        return acc;
      },
      0, V{7, 8, 9});
  // foldli hands indices up from 0 and foldri hands them down from the last.
  EXPECT_EQ(left, (V{0, 1, 2}));
  EXPECT_EQ(right, (V{2, 1, 0}));
  // fold_righti takes the list before the seed and works from the right: index 1 with 8 is pushed
  // first as 18, then index 0 with 7 as 7.
  EXPECT_EQ(L::fold_righti(
                [](int i, int x, V acc) {
                  acc.push_back(i * 10 + x);
                  return acc;
                },
                V{7, 8}, V{}),
            (V{18, 7}));
}

TEST(ListxMaps, GeneratorsRunFromTheHighestIndexDown) {
  V order;
  auto f = [&order](int i) {
    order.push_back(i);
    return i * i;
  };
  // The result holds f(0), f(1), f(2) in index order even though f runs for index 2 first.
  EXPECT_EQ(L::gen(f, 3), (V{0, 1, 4}));
  EXPECT_EQ(order, (V{2, 1, 0}));
  // Ranges are half-open: map_range from 2 to 4 covers 2 and 3, giving 4 and 9, and equal bounds
  // give nothing; range likewise excludes its upper bound.
  EXPECT_TRUE(L::map_range(f, 3, 3).empty());
  EXPECT_EQ(L::map_range(f, 2, 4), (V{4, 9}));
  EXPECT_EQ(L::range(-1, 2), (V{-1, 0, 1}));
  int calls = 0;
  // replicate also fills from the back: the last slot gets 10+0, the middle 10+1 and the front
  // 10+2. A negative count gives an empty list.
  EXPECT_EQ(L::replicate([&calls](int x) { return x + calls++; }, 3, 10), (V{12, 11, 10}));
  EXPECT_TRUE(L::replicate(-2, 1).empty());
}

TEST(ListxMaps, MapsAndIndexes) {
  EXPECT_EQ(L::mapi([](int i, int x) { return i * 10 + x; }, V{1, 2, 3}), (V{1, 12, 23}));
  // rev_mapi keeps each element's original index but returns the results reversed.
  EXPECT_EQ(L::rev_mapi([](int i, int x) { return i * 10 + x; }, V{1, 2, 3}), (V{23, 12, 1}));
  // The per-element lists are concatenated; an element mapping to an empty list, here 0, vanishes.
  EXPECT_EQ(L::flat_map([](int x) { return V(static_cast<std::size_t>(x), x); }, V{1, 0, 2}),
            (V{1, 2, 2}));
  EXPECT_EQ(L::flat_mapi([](int i, int x) { return V{i, x}; }, V{5, 6}), (V{0, 5, 1, 6}));
  EXPECT_EQ(
      L::map_option([](int x) { return x % 2 ? std::optional<int>(x) : std::nullopt; }, V{1, 2, 3}),
      (V{1, 3}));
  // The concatenation is reversed as a whole: {1,2} then {3} come out as 3, 2, 1.
  EXPECT_EQ(L::rev_concat(VV{{1, 2}, {3}}), (V{3, 2, 1}));
}

TEST(ListxMaps, ExtendRepeatsCyclically) {
  // The source repeats from its start until n elements are taken; a count of 0 or less gives an
  // empty result even from an empty source, but a positive count over an empty source raises
  // Invalid_argument.
  EXPECT_EQ(L::extend(5, V{1, 2}), (V{1, 2, 1, 2, 1}));
  EXPECT_EQ(L::extend([](int x) { return x * 10; }, 5, V{1, 2}), (V{10, 20, 10, 20, 10}));
  EXPECT_TRUE(L::extend(0, V{1}).empty());
  EXPECT_TRUE(L::extend(-3, V{}).empty());
  EXPECT_THROW(L::extend(2, V{}), platform::Invalid_argument);
}

TEST(ListxSlices, SplitsTakesAndDrops) {
  struct Case {
    int n;
    V first, second;
  };
  const V l{1, 2, 3};
  // A count of 0 or less leaves everything in the second part and a count past the end puts
  // everything in the first; rev_split_at gives the same split with the first part reversed.
  const Case split_at[] = {
      {0, {}, {1, 2, 3}}, {-1, {}, {1, 2, 3}}, {2, {1, 2}, {3}}, {5, {1, 2, 3}, {}}};
  for (const Case& c : split_at) {
    EXPECT_EQ(L::split_at(c.n, l), std::make_pair(c.first, c.second)) << c.n;
    EXPECT_EQ(L::rev_split_at(c.n, l), std::make_pair(L::rev(c.first), c.second)) << c.n;
    EXPECT_EQ(L::take(c.n, l), c.first);
    EXPECT_EQ(L::drop(c.n, l), c.second);
  }
  // split_last counts from the end: the last n elements form the second part, and asking for more
  // than the list holds leaves the first part empty.
  EXPECT_EQ(L::split_last(1, l), std::make_pair(V{1, 2}, V{3}));
  EXPECT_EQ(L::split_last(5, V{1, 2}), std::make_pair(V{}, V{1, 2}));
  EXPECT_EQ(L::rev_split_last(1, l), std::make_pair(V{2, 1}, V{3}));
  auto small = [](int x) { return x < 3; };
  // span stops at the first element failing the test, so the trailing 1 stays in the second part
  // though it is small; rev_span reverses the first part.
  EXPECT_EQ(L::span(small, V{1, 2, 3, 1}), std::make_pair(V{1, 2}, V{3, 1}));
  EXPECT_EQ(L::rev_span(small, V{1, 2, 3, 1}), std::make_pair(V{2, 1}, V{3, 1}));
  EXPECT_EQ(L::spani([](int i, int) { return i < 1; }, l), std::make_pair(V{1}, V{2, 3}));
  EXPECT_EQ(L::take_while(small, l), (V{1, 2}));
  EXPECT_EQ(L::drop_while(small, l), (V{3}));
  EXPECT_EQ(L::init(l), (V{1, 2}));
  EXPECT_EQ(L::last(l), 3);
}

TEST(ListxSlices, Transpose) {
  EXPECT_EQ(L::transpose(VV{{1, 2, 3}, {4, 5, 6}}), (VV{{1, 4}, {2, 5}, {3, 6}}));
  EXPECT_TRUE(L::transpose(VV{}).empty());
  EXPECT_TRUE(L::transpose(VV{{}, {}}).empty());
  // Every row must have the same length; any mismatch, even an empty row beside a non-empty one,
  // raises "different list lengths", while all-empty rows give an empty result.
  for (const VV& bad : {VV{{1, 2}, {3}}, VV{{1}, {2, 3}}, VV{{}, {1}}})
    EXPECT_EQ(failure_text([&] { L::transpose(bad); }), "different list lengths");
}

TEST(ListxEdits, InsertReplaceRemove) {
  // The position is clamped: an index past the end appends and a negative one prepends.
  EXPECT_EQ(L::insert(1, 9, V{1, 2, 3}), (V{1, 9, 2, 3}));
  EXPECT_EQ(L::insert(7, 9, V{1}), (V{1, 9}));
  EXPECT_EQ(L::insert(-2, 9, V{1}), (V{9, 1}));
  // remove drops only the first equal element, remove_all drops all of them, and replace
  // substitutes every occurrence.
  EXPECT_EQ(L::remove(2, V{1, 2, 3, 2}), (V{1, 3, 2}));
  EXPECT_EQ(L::remove(5, V{1, 2}), (V{1, 2}));
  EXPECT_EQ(L::remove_all(2, V{1, 2, 3, 2}), (V{1, 3}));
  EXPECT_EQ(L::replace(2, 0, V{2, 1, 2}), (V{0, 1, 0}));
  // The elements common to both lists, 1 and 2 here, are stripped, and what is left of each list
  // is returned.
  EXPECT_EQ(L::remove_equal(V{1, 2, 3}, V{1, 2, 4, 5}), std::make_pair(V{3}, V{4, 5}));
  // The caller's value goes first into the comparison.
  std::vector<std::pair<int, int>> calls;
  // The comparison calls every pair different, so nothing is removed; the recorded pairs show 7
  // first and the list elements second, in list order.
  L::remove(
      [&calls](int x, int y) {
        calls.emplace_back(x, y);
        return 1;
      },
      7, V{1, 2});
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{7, 1}, {7, 2}}));
}

TEST(ListxEdits, GroupKeepsRunsWithTheKeyLast) {
  EXPECT_EQ(L::group(V{1, 1, 2, 1}), (VV{{1, 1}, {2}, {1}}));
  EXPECT_TRUE(L::group(V{}).empty());
  std::vector<PS> l{{1, "a"}, {1, "b"}, {2, "c"}};
  // Adjacent elements equal under the comparison form one run; with by_first the run of key 1
  // comes out in reverse input order, {1,"b"} before {1,"a"}.
  EXPECT_EQ(L::group(by_first, l), (std::vector<std::vector<PS>>{{{1, "b"}, {1, "a"}}, {{2, "c"}}}));
}

TEST(ListxEdits, CollapseIntoAtMostNLists) {
  VV five{{1}, {2}, {3}, {4}, {5}};
  EXPECT_EQ(L::collapse(VV{{1}, {2, 3}}), (VV{{1}, {2, 3}}));
  // Consecutive lists are joined in groups of ceil(5/n) lists: n=2 gives groups of 3 and 2, n=4
  // gives 2, 2 and 1, so only three lists come out; n=0 leaves the lists as they are.
  EXPECT_EQ(L::collapse(1, VV{{1}, {2, 3}}), (VV{{1, 2, 3}}));
  EXPECT_EQ(L::collapse(2, five), (VV{{1, 2, 3}, {4, 5}}));
  EXPECT_EQ(L::collapse(4, five), (VV{{1, 2}, {3, 4}, {5}}));
  EXPECT_EQ(L::collapse(0, five), five);
  for (int n : {-1, 0, 1, 3}) EXPECT_TRUE(L::collapse(n, VV{}).empty());
  EXPECT_TRUE(L::collapse(VV{}).empty());
}

TEST(ListxSearch, FindsAndTests) {
  // position returns the 0-based index of the first match and raises Not_found when none matches;
  // findi also raises Not_found and its test sees the index.
  EXPECT_EQ(L::position([](int x) { return x > 1; }, V{1, 2, 3}), 1);
  EXPECT_THROW(L::position([](int x) { return x > 5; }, V{1, 2}), platform::Not_found);
  EXPECT_THROW(L::findi([](int, int) { return false; }, V{1}), platform::Not_found);
  EXPECT_EQ(L::findi([](int i, int) { return i == 2; }, V{4, 5, 6}), 6);
  EXPECT_EQ(L::filteri([](int i, int) { return i % 2 == 0; }, V{4, 5, 6}), (V{4, 6}));
  EXPECT_EQ(L::count(1, V{1, 2, 1}), 2);
  // The proper forms reject equal lists, and the empty list is a prefix of any list, even another
  // empty one.
  EXPECT_TRUE(L::is_proper_prefix(V{1}, V{1, 2}));
  EXPECT_FALSE(L::is_proper_prefix(V{1, 2}, V{1, 2}));
  EXPECT_TRUE(L::is_prefix(V{}, V{3}));
  EXPECT_TRUE(L::is_prefix(V{}, V{}));
  EXPECT_FALSE(L::is_prefix(V{1, 2}, V{1}));
  EXPECT_TRUE(L::is_suffix(V{2, 3}, V{1, 2, 3}));
  EXPECT_TRUE(L::is_proper_suffix(V{3}, V{1, 2, 3}));
  EXPECT_FALSE(L::is_proper_suffix(V{1, 2, 3}, V{1, 2, 3}));
  EXPECT_TRUE(L::is_singleton(V{0}));
  EXPECT_TRUE(L::is_empty(V{}));
}

TEST(ListxSets, OrderAndDuplicatesOfTheSourceKept) {
  // Only elements of the second list absent from the first are added, with the second list's own
  // duplicates (3 twice) kept.
  EXPECT_EQ(L::union_(V{1, 1, 2}, V{2, 3, 3}), (V{1, 1, 2, 3, 3}));
  // diff drops every occurrence found in the second list; intersect keeps every occurrence found
  // there.
  EXPECT_EQ(L::diff(V{1, 2, 2, 3}, V{2}), (V{1, 3}));
  EXPECT_EQ(L::intersect(V{1, 2, 2, 3}, V{2, 4}), (V{2, 2}));
  // equal and the subset tests compare as sets, ignoring order and repetition, so {1} is not a
  // proper subset of {1,1}.
  EXPECT_TRUE(L::equal(V{1, 2, 2}, V{2, 1}));
  EXPECT_FALSE(L::equal(V{1, 2}, V{1}));
  EXPECT_FALSE(L::is_proper_subset(V{1}, V{1, 1}));
  EXPECT_TRUE(L::is_proper_subset(V{1}, V{1, 2}));
  EXPECT_TRUE(L::is_supset(V{1, 2}, V{2}));
}

TEST(ListxSets, UniqueKeepsFirstOccurrences) {
  EXPECT_EQ(L::unique(V{3, 1, 3, 2, 1}), (V{3, 1, 2}));
  EXPECT_EQ(L::unique_hash(V{3, 1, 3, 2, 1}), (V{3, 1, 2}));
  EXPECT_TRUE(L::unique(V{}).empty());
  EXPECT_TRUE(L::unique_hash(V{}).empty());
  std::vector<PS> l{{1, "a"}, {1, "b"}, {2, "c"}};
  EXPECT_EQ(L::unique(by_first, l), (std::vector<PS>{{1, "a"}, {2, "c"}}));
  // Inner lists are compared as whole sequences, so {1,2} and {2,1} stay distinct and the empty
  // list is kept once.
  EXPECT_EQ(L::unique_hash(VV{{1, 2}, {2, 1}, {1, 2}, {}}), (VV{{1, 2}, {2, 1}, {}}));
}

TEST(ListxAssoc, FirstMatchWins) {
  std::vector<PS> l{{1, "a"}, {2, "b"}, {2, "c"}};
  // With key 2 repeated the first entry wins: assoc gives "b" and remove_assoc drops only that
  // entry.
  EXPECT_EQ(L::assoc(2, l), "b");
  EXPECT_THROW(L::assoc(3, l), platform::Not_found);
  EXPECT_TRUE(L::mem_assoc(1, l));
  EXPECT_EQ(L::remove_assoc(2, l), (std::vector<PS>{{1, "a"}, {2, "c"}}));
  EXPECT_TRUE(L::mem(3, V{1, 3}));
  EXPECT_FALSE(L::mem(4, V{1, 3}));
}

TEST(ListxZips, StopAtTheShorterAndOrderOfApplication) {
  std::vector<std::string> ab{"a", "b"};
  EXPECT_EQ(L::zip(V{1, 2, 3}, ab), (std::vector<PS>{{1, "a"}, {2, "b"}}));
  EXPECT_EQ(L::rev_zip(V{1, 2, 3}, ab), (std::vector<PS>{{2, "b"}, {1, "a"}}));
  EXPECT_EQ(L::unzip(std::vector<PS>{}), std::make_pair(V{}, std::vector<std::string>{}));
  EXPECT_EQ(L::rev_unzip(std::vector<PS>{{1, "a"}, {2, "b"}}),
            std::make_pair(V{2, 1}, std::vector<std::string>{"b", "a"}));
  V seen;
  auto f = [&seen](int x) {
    seen.push_back(x);
    return std::make_pair(x, -x);
  };
  // unzip_with returns results in list order but calls f from the last element to the first;
  // rev_unzip_with calls f in list order and returns reversed lists.
  EXPECT_EQ(L::unzip_with(f, V{1, 2, 3}), std::make_pair(V{1, 2, 3}, V{-1, -2, -3}));
  EXPECT_EQ(seen, (V{3, 2, 1}));
  seen.clear();
  EXPECT_EQ(L::rev_unzip_with(f, V{1, 2, 3}), std::make_pair(V{3, 2, 1}, V{-3, -2, -1}));
  EXPECT_EQ(seen, (V{1, 2, 3}));
}

TEST(ListxProducts, OrdersOfChoices) {
  EXPECT_EQ(L::product(V{1, 2}, V{3, 4}),
            (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {2, 3}, {2, 4}}));
  // In times the first list varies fastest; rev_times puts the later list's element first in each
  // tuple. No lists give one empty tuple, and any empty factor gives none.
  EXPECT_EQ(L::times(VV{{1, 2}, {3, 4}}), (VV{{1, 3}, {2, 3}, {1, 4}, {2, 4}}));
  EXPECT_EQ(L::rev_times(VV{{1, 2}, {3, 4}}), (VV{{3, 1}, {3, 2}, {4, 1}, {4, 2}}));
  EXPECT_EQ(L::times(VV{}), (VV{{}}));
  EXPECT_TRUE(L::times(VV{{1, 2}, {}}).empty());
  auto cat = [](const std::string& a, const std::string& x) { return a + x; };
  using VS = std::vector<std::string>;
  // Each tuple is folded with cat from the empty string, in the same order as times.
  EXPECT_EQ(L::flat_times(cat, std::string(), std::vector<VS>{{"a", "b"}, {"c", "d"}}),
            (VS{"ac", "bc", "ad", "bd"}));
  EXPECT_EQ(L::times(VV{{1, 2}, {3}, {4, 5}}), (VV{{1, 3, 4}, {2, 3, 4}, {1, 3, 5}, {2, 3, 5}}));
}

TEST(ListxProducts, PowersetAndCombinations) {
  // Subsets holding 1 come first, from {1} growing outward, then those starting with 2, with the
  // empty set last.
  EXPECT_EQ(L::powerset(V{1, 2}), (VV{{1}, {1, 2}, {2}, {}}));
  EXPECT_EQ(L::powerset(V{1, 2, 3}), (VV{{1}, {1, 3}, {1, 2, 3}, {1, 2}, {2}, {2, 3}, {3}, {}}));
  EXPECT_EQ(L::powerset(V{}), (VV{{}}));
  // All ordered choices with repetition, 3^2 = 9; a count of 0 or below gives one empty choice,
  // and a positive count over an empty list gives none.
  EXPECT_EQ(L::combinations(2, V{1, 2, 3}),
            (VV{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}));
  EXPECT_EQ(L::combinations(0, V{1, 2}), (VV{{}}));
  EXPECT_EQ(L::combinations(-1, V{1, 2}), (VV{{}}));
  EXPECT_TRUE(L::combinations(2, V{}).empty());
}

TEST(ListxPlatform, StandardOperations) {
  EXPECT_EQ(failure_text([] { L::hd(V{}); }), "hd");
  EXPECT_EQ(failure_text([] { L::tl(V{}); }), "tl");
  // These take the list first and the index second; index 1 of a one-element list fails with
  // "nth", a negative index raises Invalid_argument.
  EXPECT_EQ(failure_text([] { L::nth(V{1}, 1); }), "nth");
  EXPECT_THROW(L::nth(V{1}, -1), platform::Invalid_argument);
  EXPECT_EQ(L::nth(V{1, 2}, 1), 2);
  EXPECT_EQ(L::rev_append(V{1, 2}, V{3}), (V{2, 1, 3}));
  EXPECT_THROW(L::combine(V{1}, V{}), platform::Invalid_argument);
  EXPECT_EQ(L::merge([](int a, int b) { return a - b; }, V{1, 3}, V{2, 4}), (V{1, 2, 3, 4}));
  std::vector<PS> l{{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}};
  // The sort is stable: among equal keys "a" stays before "c" and "b" before "d", as in the input.
  EXPECT_EQ(L::sort(by_first, l), (std::vector<PS>{{1, "b"}, {1, "d"}, {2, "a"}, {2, "c"}}));
  // The elements passing the test come first and the rest second, each in list order.
  EXPECT_EQ(L::partition([](int x) { return x > 1; }, V{1, 2, 3}), std::make_pair(V{2, 3}, V{1}));
}

// A million elements go through every linear operation without deep recursion.
TEST(ListxLong, MillionElementLists) {
  const int n = 1000000;
  V big = L::gen([](int i) { return i % 1000; }, n);
  // Elements cycle 0..999 a thousand times, so the sum is 1000 * (0+...+999) = 499500 * 1000, kept
  // in long long.
  EXPECT_EQ(L::foldr([](int x, long long acc) { return acc + x; }, 0LL, big), 499500LL * 1000);
  EXPECT_EQ(L::foldl1([](int a, int b) { return a > b ? a : b; }, big), 999);
  EXPECT_EQ(L::foldr1([](int a, int b) { return a > b ? a : b; }, big), 999);
  EXPECT_EQ(L::map([](int x) { return x + 1; }, big).back(), 1000);
  EXPECT_EQ(L::unique_hash(big), L::range(0, 1000));
  EXPECT_EQ(L::unique(big), L::range(0, 1000));
  // Neighbours always differ, each step adding 1 or wrapping 999 to 0, so every run has length one
  // and group returns n lists.
  EXPECT_EQ(static_cast<int>(L::group(big).size()), n);
  EXPECT_EQ(L::length(L::extend(n, V{1, 2, 3})), n);
}

TEST(Listx, UniqueWithAComparisonThatOnlyTellsEqual) {
  // 0 for equal, 1 for different: nothing to order by.
  auto same = [](int a, int b) { return a == b ? 0 : 1; };
  // The comparison cannot order elements, so unique may only test equality; first occurrences stay
  // in input order.
  EXPECT_EQ(L::unique(same, V{3, 1, 3, 2, 1}), (V{3, 1, 2}));
  // Also over a type that has only ==, under the structural comparison.
  struct Tag {
    int n;
    bool operator==(const Tag&) const = default;
  };
  std::vector<Tag> tags = L::unique(std::vector<Tag>{{2}, {1}, {2}, {3}, {1}});
  std::vector<int> ns;
  for (const Tag& t : tags) ns.push_back(t.n);
  EXPECT_EQ(ns, (V{2, 1, 3}));
  // Repetitions are what c calls equal; the first occurrence stays.
  auto same_parity = [](int a, int b) { return a % 2 == b % 2 ? 0 : 1; };
  // 4 is the first even and 7 the first odd value; 6, 2 and 9 repeat a parity already seen and are
  // dropped.
  EXPECT_EQ(L::unique(same_parity, V{4, 6, 7, 2, 9}), (V{4, 7}));
  // A total order said to be one takes the ordered set, with the same result.
  EXPECT_EQ(
      L::unique(Tovra::total_order([](int a, int b) { return (a > b) - (a < b); }), V{3, 1, 3, 2, 1}),
      (V{3, 1, 2}));
}
