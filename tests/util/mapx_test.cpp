/*
 * Tests the persistent ordered map built from an integer key module and a string value module.
 * They cover how duplicate keys are resolved on insertion and replacement, the order in which
 * listing, folding, searching and printing visit bindings, and how maps compare. A separate test
 * checks that a large map built with the key-only form keeps a logarithmic height through many
 * inserts and removals.
 */
#include "util/mapx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/int.hpp"

namespace {
// Value module passed to Make: it gives the value type t, how to print a value, and a three-way
// compare used when maps are compared.
struct Str {
  using t = std::string;
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
  // Returns -1, 0 or 1 from std::string ordering; the result of M::compare depends on this sign.
  static int compare(const std::string& a, const std::string& b) { return a < b ? -1 : a == b ? 0 : 1; }
};
using M = Tovra::Mapx::Make<Tovra::Int::Module, Str>;
using Pairs = std::vector<std::pair<int, std::string>>;
using V = std::vector<int>;
}  // namespace

TEST(Mapx, AddKeepsReplaceOverwrites) {
  // Key 1 appears twice and find returns "a", so of_list keeps the first binding of a key and
  // ignores later ones.
  M::t m = M::of_list({{1, "a"}, {1, "b"}});
  EXPECT_EQ(M::find(1, m), "a");
  // add on a key that is already bound also leaves the old value in place; only replace overwrites
  // it.
  EXPECT_EQ(M::find(1, M::add(1, "b", m)), "a");
  M::t r = M::replace(1, "b", m);
  EXPECT_EQ(M::find(1, r), "b");
  EXPECT_EQ(M::find(1, m), "a");  // persistent
  EXPECT_THROW(M::find(2, m), platform::Not_found);
  EXPECT_TRUE(M::is_empty(M::remove(1, m)));
  EXPECT_EQ(M::size(m), 1);
}

TEST(Mapx, OrdersOfListsFoldsAndRange) {
  M::t m = M::of_list({{2, "y"}, {3, "x"}, {1, "x"}});
  // to_list gives keys in descending order, but foldi below visits them in ascending order with
  // positions 0, 1, 2.
  EXPECT_EQ(M::to_list(m), (Pairs{{3, "x"}, {2, "y"}, {1, "x"}}));
  EXPECT_EQ(M::domain(m), (V{3, 2, 1}));
  V seen, positions;
  M::foldi(
      [&](int i, int k, const std::string&, int acc) {
        positions.push_back(i);
        seen.push_back(k);
        return acc;
      },
      m, 0);
  EXPECT_EQ(seen, (V{1, 2, 3}));
  EXPECT_EQ(positions, (V{0, 1, 2}));
  // {1 -> x, 2 -> y, 3 -> x}: x (from key 3), then y.
  EXPECT_EQ(M::range(m), (std::vector<std::string>{"x", "y"}));
}

TEST(Mapx, SearchAndQuantifiers) {
  M::t m = M::of_list({{5, "e"}, {1, "a"}, {2, "b"}, {4, "d"}});
  auto sel = [](int k, const std::string&) { return k == 2 || k == 5; };
  // Keys 2 and 5 both match, and the result is 2, the smallest matching key.
  EXPECT_EQ(M::search(sel, m), std::make_pair(2, std::string("b")));
  EXPECT_THROW(M::search([](int, const std::string&) { return false; }, m), platform::Not_found);
  // On the empty map for_all is vacuously true and exists is false.
  EXPECT_TRUE(M::for_all(sel, M::empty));
  EXPECT_FALSE(M::exists(sel, M::empty));
  EXPECT_TRUE(M::exists(sel, m));
  EXPECT_FALSE(M::for_all(sel, m));
}

TEST(Mapx, CompareAndEqual) {
  M::t a = M::of_list({{1, "a"}, {2, "b"}});
  M::t b = M::of_list({{2, "b"}, {1, "a"}});
  EXPECT_TRUE(M::equal(a, b));
  EXPECT_EQ(M::compare(a, b), 0);
  // A map that is a strict prefix of another, {1} against {1, 2}, compares as smaller.
  EXPECT_EQ(M::compare(M::of_list({{1, "a"}}), a), -1);
  // Keys are equal, so the values decide: "c" against "b" through Str::compare gives 1.
  EXPECT_EQ(M::compare(M::replace(2, "c", a), a), 1);
  EXPECT_FALSE(M::equal(M::replace(2, "c", a), a));
}

TEST(Mapx, LargeMapsStayBalanced) {
  using P = Tovra::Mapx::Partial<Tovra::Int::Module>;
  auto m = P::empty<int>();
  const int n = 100000;
  for (int i = 0; i < n; ++i) m = P::add(i, i * 2, m);
  // 17 is the ceiling of log2(100000), so the bound allows about twice the height of a perfect
  // tree, plus 2.
  EXPECT_LE(P::height(m), 2 * 17 + 2);
  for (int i = 0; i < n; i += 2) m = P::remove(i, m);
  EXPECT_EQ(P::cardinal(m), n / 2);
  // Only the odd keys survive the removal of every even key.
  for (int i = 0; i < n; ++i) ASSERT_EQ(P::mem(i, m), i % 2 == 1);
  auto doubled = P::map([](int v) { return v + 1; }, m);
  // Key 99 is odd, so it survives with value 198, and the mapped function adds one to give 199.
  EXPECT_EQ(P::find(99, doubled), 199);
}

TEST(Mapx, PrintsOneBindingPerLineInKeyOrder) {
  EXPECT_EQ(M::to_string(M::empty), "");
  // Bindings are printed in ascending key order, one per line, with no trailing newline.
  EXPECT_EQ(M::to_string(M::of_list({{2, "b"}, {1, "a"}})), "1 -> a\n2 -> b");
  // A long binding breaks at the hints around the arrow.
  std::string long_value(80, 'v');
  EXPECT_EQ(M::to_string(M::singleton(1, long_value)), "1 ->\n" + long_value);
}
