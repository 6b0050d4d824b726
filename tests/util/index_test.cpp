/*
 * Tests index types that map elements to integer keys. Standard is mutable: it numbers each new
 * element from a next_key counter and keeps lookups in both directions. Default is persistent:
 * each call returns a new index and leaves the old one unchanged, and indexing an element again
 * gives it one more key.
 */
#include "util/index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/int.hpp"

namespace {
struct Str {
  using t = std::string;
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
  static int compare(const std::string& a, const std::string& b) { return a < b ? -1 : a == b ? 0 : 1; }
  static int hash(const std::string& s) {
    return static_cast<int>(std::hash<std::string>{}(s)&0x3FFFFFFF);
  }
  static std::string copy(const std::string& s) { return s; }
};
using Lit = Tovra::Index::Standard<Tovra::Int::Module>;
using SI = Tovra::Index::Standard<Str>;
using DI = Tovra::Index::Default<Str>;
using V = std::vector<int>;
using VS = std::vector<std::string>;
}  // namespace

TEST(IndexStandard, AtomsNumberedInOrderOfFirstIndex) {
  Lit::t i = Lit::empty(512);
  // Keys follow the order of first indexing: 7 gets 0 and 3 gets 1. Indexing 7 again keeps 0 and
  // does not advance the counter.
  Lit::index(7, i);
  Lit::index(3, i);
  Lit::index(7, i);  // the result is dropped: the index changes in place
  EXPECT_EQ(Lit::find_key(7, i), 0);
  EXPECT_EQ(Lit::find_key(3, i), 1);
  EXPECT_EQ(Lit::find_elt(1, i), 3);
  EXPECT_EQ(Lit::size(i), 2);
  // fresh hands out 2 and advances the counter in i itself, so 11 later gets 3 although key 2 is
  // never bound.
  auto [k, same] = Lit::fresh(i);
  EXPECT_EQ(k, 2);
  EXPECT_FALSE(Lit::mem_key(2, same));
  Lit::index(11, i);
  EXPECT_EQ(Lit::find_key(11, i), 3);
  V elements = Lit::elements(i);
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(elements, (V{3, 7, 11}));
  EXPECT_THROW(Lit::find_key(99, i), platform::Not_found);
  EXPECT_THROW(Lit::find_elt(2, i), platform::Not_found);
}

TEST(IndexStandard, AddAndReplaceAdvanceTheNextKey) {
  SI::t i = SI::empty(4);
  SI::add(0, "a", i);  // k equal to next_key: next_key moves to 1
  SI::index("b", i);
  EXPECT_EQ(SI::find_key("b", i), 1);
  SI::add(5, "c", i);  // greater: next_key becomes 6
  SI::index("d", i);
  EXPECT_EQ(SI::find_key("d", i), 6);
  SI::add(3, "e", i);  // smaller: unchanged
  SI::index("f", i);
  EXPECT_EQ(SI::find_key("f", i), 7);
  SI::add(8, "a", i);  // "a" already has a key: nothing changes, no advance
  SI::index("g", i);
  EXPECT_EQ(SI::find_key("g", i), 8);
  // replace moves "a" from key 0 to 20, unbinds 0, and pushes the next key past 20.
  SI::replace(20, "a", i);
  EXPECT_EQ(SI::find_key("a", i), 20);
  EXPECT_FALSE(SI::mem_key(0, i));
  EXPECT_EQ(SI::fresh(i).first, 21);
  // clear also resets the counter, so "z" starts again at 0.
  SI::clear(i);
  EXPECT_EQ(SI::size(i), 0);
  SI::index("z", i);
  EXPECT_EQ(SI::find_key("z", i), 0);
}

TEST(IndexStandard, CopyAndLists) {
  // The second binding of key 2 is ignored, and the next key is one past the largest key, 2, so
  // "x" gets 3.
  SI::t i = SI::of_list({{2, "b"}, {0, "a"}, {2, "c"}});
  EXPECT_EQ(SI::size(i), 2);
  SI::t c = SI::copy(i);
  // The copy advances on its own: "x" never appears in i.
  SI::index("x", c);
  EXPECT_EQ(SI::find_key("x", c), 3);
  EXPECT_FALSE(SI::mem_elt("x", i));
  auto l = SI::to_list(i);
  std::sort(l.begin(), l.end());
  EXPECT_EQ(l, (std::vector<std::pair<int, std::string>>{{0, "a"}, {2, "b"}}));
  V keys = SI::keys(i);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (V{0, 2}));
}

TEST(IndexDefault, PersistentAndIndexesAgain) {
  DI::t e = DI::empty;
  DI::t a = DI::index("x", e);
  // e and a stay as they were: their sizes are 0 and 1.
  DI::t b = DI::index("x", a);  // the map index gives the element a second key
  EXPECT_EQ(DI::size(e), 0);
  EXPECT_EQ(DI::size(a), 1);
  EXPECT_EQ(DI::size(b), 2);
  // Keys list newest first. Elements are listed once even when bound to two keys.
  EXPECT_EQ(DI::keys(b), (V{1, 0}));
  EXPECT_EQ(DI::elements(b), (VS{"x"}));
  DI::t c = DI::add(5, "y", b);
  EXPECT_EQ(DI::fresh(c).first, 6);
  // add ignores a key that is already bound, while replace overrides it.
  DI::t d = DI::add(5, "z", c);  // 5 stays bound to "y"
  EXPECT_EQ(DI::find(5, d), "y");
  EXPECT_EQ(DI::find(5, DI::replace(5, "z", d)), "z");
  // to_list lists the newest key first: 5, then 1, then 0.
  EXPECT_EQ(DI::to_list(c), (std::vector<std::pair<int, std::string>>{{5, "y"}, {1, "x"}, {0, "x"}}));
  EXPECT_THROW(DI::find(3, c), platform::Not_found);
  EXPECT_EQ(DI::size(DI::clear(c)), 0);
  // fresh on a persistent index returns the key and a new index, so asking e again still yields 0.
  auto [k, next] = DI::fresh(e);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(DI::fresh(next).first, 1);
  EXPECT_EQ(DI::fresh(e).first, 0);
}

TEST(Index, Printers) {
  SI::t i = SI::empty(4);
  SI::index("a", i);
  SI::index("b", i);
  // Standard prints "key <-> element" and Default prints "key -> element", one line each in key
  // order, with no trailing newline.
  EXPECT_EQ(SI::to_string(i), "0 <-> a\n1 <-> b");
  DI::t d = DI::index("y", DI::index("x", DI::empty));
  EXPECT_EQ(DI::to_string(d), "0 -> x\n1 -> y");
  EXPECT_EQ(Lit::to_string(Lit::index(5, Lit::empty(2))), "0 <-> 5");
}
