/*
 * Tests a mutable one-to-one map between int and string. add ignores a pair whose domain or range
 * side is already bound. replace first drops the old partners of both sides. Copying the handle
 * shares the map, while copy builds an independent one.
 */
#include "util/isomorphism.hpp"

#include <gtest/gtest.h>

#include <string>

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
using B = Tovra::Isomorphism::Make<Tovra::Int::Module, Str>;
}  // namespace

TEST(Isomorphism, AddIgnoresBoundSides) {
  B::t b = B::empty(8);
  B::add(1, "a", b);
  B::add(1, "b", b);  // 1 is bound
  B::add(2, "a", b);  // "a" is bound
  EXPECT_EQ(B::size(b), 1);
  EXPECT_EQ(B::find_ran(1, b), "a");
  EXPECT_EQ(B::find_dom("a", b), 1);
  EXPECT_FALSE(B::mem_dom(2, b));
  EXPECT_FALSE(B::mem_ran("b", b));
  // Lookups of unbound values on either side throw Not_found.
  EXPECT_THROW(B::find_dom("b", b), platform::Not_found);
  EXPECT_THROW(B::find_ran(3, b), platform::Not_found);
}

TEST(Isomorphism, ReplaceDropsOldPartners) {
  B::t b = B::empty(8);
  B::add(1, "a", b);
  B::add(2, "b", b);
  // Rebinding 1 to "b" drops 1 -> "a" and also 2 -> "b", so a single pair is left.
  B::replace(1, "b", b);
  EXPECT_EQ(B::size(b), 1);
  EXPECT_EQ(B::find_ran(1, b), "b");
  EXPECT_EQ(B::find_dom("b", b), 1);
  EXPECT_FALSE(B::mem_ran("a", b));
  EXPECT_FALSE(B::mem_dom(2, b));
  EXPECT_EQ(B::domain(b), (std::vector<int>{1}));
  EXPECT_EQ(B::range(b), (std::vector<std::string>{"b"}));
}

TEST(Isomorphism, CopyIsIndependentHandlesShare) {
  B::t b = B::empty(2);
  B::add(1, "a", b);
  B::t alias = b;
  B::t c = B::copy(b);
  B::add(2, "b", c);
  // The clear reaches alias, since both handles name one map, but not the copy c.
  B::clear(b);
  EXPECT_EQ(B::size(alias), 0);
  EXPECT_EQ(B::size(c), 2);
  EXPECT_EQ(B::find_ran(1, c), "a");
  B::add(3, "c", b);
  EXPECT_FALSE(B::mem_dom(3, c));
  int n = 0;
  // Positions are 0 and 1: n = 1 + 2 = 3. The fold sums the keys 1 + 2 = 3.
  B::iteri([&n](int i, int, const std::string&) { n += i + 1; }, c);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(B::fold([](int k, const std::string&, int acc) { return acc + k; }, 0, c), 3);
}

TEST(Isomorphism, PrintsOnePairPerLine) {
  B::t b = B::empty(4);
  EXPECT_EQ(B::to_string(b), "");
  B::add(1, "a", b);
  B::add(2, "b", b);
  // Each pair prints as "dom <-> ran", in order of addition, with no trailing newline.
  EXPECT_EQ(B::to_string(b), "1 <-> a\n2 <-> b");
}
