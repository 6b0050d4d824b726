/*
 * Tests Replacement::Make, a map from string keys to values, built from a key module and a value
 * module that each supply a three-way compare and fprintf. Three value modules are used: ints,
 * strings equal up to letter case, and terms that are lists of variable names. add and union_
 * reject a key bound to a value that compares unequal by throwing Inconsistent. The term tests
 * build subst from apply and pass it to compose and power, which rewrite one replacement's values
 * with another.
 */
#include "util/replacement.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "util/int.hpp"

namespace {
struct Str {
  using t = std::string;
  // Maps string ordering to -1, 0 or 1, the shape of compare that Make expects from both modules.
  static int compare(const std::string& a, const std::string& b) { return a < b ? -1 : a == b ? 0 : 1; }
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
};
// Values equal when they differ in letter case only.
struct NoCase {
  using t = std::string;
  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  static int compare(const std::string& a, const std::string& b) {
    // Lowers both sides before comparing, so "abc" and "ABC" compare equal and add treats them as
    // the same value.
    return Str::compare(lower(a), lower(b));
  }
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
};
// A term is a sum of variables; a replacement maps variables to terms.
struct Term {
  using t = std::vector<std::string>;
  static int compare(const t& a, const t& b) { return a < b ? -1 : a == b ? 0 : 1; }
  static void fprintf(platform::Formatter& f, const t& v) {
    // Prints the names joined by '+', so {"x","y"} prints as x+y.
    for (std::size_t i = 0; i < v.size(); ++i) platform::fprintf(f, i == 0 ? "%s" : "+%s", v[i]);
  }
};
using RI = Tovra::Replacement::Make<Str, Tovra::Int::Module>;
using RC = Tovra::Replacement::Make<Str, NoCase>;
using RT = Tovra::Replacement::Make<Str, Term>;
using T = Term::t;

// Substitutes every variable of v that r binds.
T subst(const RT::t& r, const T& v) {
  T out;
  for (const std::string& x : v) {
    // apply returns the default T{x} when x is unbound, so unbound variables stay as they are,
    // while a bound one is replaced by its whole term, spliced in place.
    T y = RT::apply(x, T{x}, r);
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}
}  // namespace

TEST(Replacement, AddIsConsistencyChecked) {
  RI::t r = RI::add("x", 1, RI::empty);
  // Re-adding an identical binding is accepted and gives an equal replacement.
  EXPECT_TRUE(RI::equal(RI::add("x", 1, r), r));
  EXPECT_THROW(RI::add("x", 2, r), Tovra::Replacement::Inconsistent);
  EXPECT_EQ(RI::find("x", r), 1);  // unchanged
  EXPECT_EQ(RI::size(RI::add("y", 2, r)), 2);
  // An equal value under the value compare rebuilds the binding with it.
  RC::t c = RC::add("x", "abc", RC::empty);
  EXPECT_EQ(RC::find("x", RC::add("x", "ABC", c)), "ABC");
  EXPECT_THROW(RC::add("x", "abd", c), Tovra::Replacement::Inconsistent);
  // replace binds without the check.
  EXPECT_EQ(RI::find("x", RI::replace("x", 2, r)), 2);
  EXPECT_EQ(Tovra::Replacement::Inconsistent().printed(), "Replacement.Inconsistent");
}

TEST(Replacement, OfListAndUnion) {
  // of_list drops a repeated identical binding, but it throws when a key comes back with another
  // value, even with other keys in between.
  EXPECT_EQ(RI::to_list(RI::of_list({{"x", 1}, {"x", 1}})),
            (std::vector<std::pair<std::string, int>>{{"x", 1}}));
  EXPECT_THROW(RI::of_list({{"x", 1}, {"y", 3}, {"x", 2}}), Tovra::Replacement::Inconsistent);
  RI::t a = RI::of_list({{"x", 1}, {"y", 2}});
  // union_ accepts the shared key y because both sides bind it to 2, while a shared key with
  // differing values throws.
  RI::t u = RI::union_(a, RI::of_list({{"y", 2}, {"z", 3}}));
  // to_list gives keys in descending order, while to_string prints them ascending, one "key ->
  // value" per line.
  EXPECT_EQ(RI::to_list(u), (std::vector<std::pair<std::string, int>>{{"z", 3}, {"y", 2}, {"x", 1}}));
  EXPECT_THROW(RI::union_(a, RI::of_list({{"y", 5}})), Tovra::Replacement::Inconsistent);
  EXPECT_EQ(RI::to_string(a), "x -> 1\ny -> 2");
}

TEST(Replacement, ApplyAndInjectivity) {
  EXPECT_EQ(RI::apply("x", 7, RI::empty), 7);
  EXPECT_EQ(RI::apply("x", 7, RI::singleton("x", 1)), 1);
  struct Case {
    std::vector<std::pair<std::string, int>> bindings;
    bool injective;
  };
  // A replacement is injective when no two keys map to equal values, and the last case fails
  // because a and d both map to 3.
  const Case cases[] = {
      {{}, true},
      {{{"x", 1}, {"y", 1}}, false},
      {{{"x", 1}, {"y", 2}}, true},
      {{{"a", 3}, {"b", 1}, {"c", 2}, {"d", 3}}, false},
  };
  for (const Case& k : cases) {
    RI::t r = RI::of_list(k.bindings);
    EXPECT_EQ(RI::is_injective(r), k.injective) << RI::to_string(r);
    // For these int cases is_renaming agrees with is_injective.
    EXPECT_EQ(RI::is_renaming(r), k.injective);
  }
  // Injectivity compares values with the value compare.
  EXPECT_FALSE(RC::is_injective(RC::of_list({{"x", "a"}, {"y", "A"}})));
}

TEST(Replacement, ComposeAppliesTheFirstThenTheSecond) {
  RT::t xy = RT::singleton("x", T{"y"});
  RT::t yz = RT::singleton("y", T{"z"});
  // subst lets the second replacement rewrite the first one's values, so x -> y becomes x -> z and
  // y -> z is kept.
  RT::t c = RT::compose(subst, xy, yz);
  EXPECT_EQ(RT::find("x", c), T{"z"});
  EXPECT_EQ(RT::find("y", c), T{"z"});
  EXPECT_EQ(RT::size(c), 2);
  // A key of both: only the first's binding, rewritten by the second.
  RT::t same = RT::compose(subst, xy, RT::singleton("x", T{"w"}));
  EXPECT_EQ(RT::size(same), 1);
  EXPECT_EQ(RT::find("x", same), T{"y"});
  // Here x -> x rewritten by x -> w gives w, so the second replacement is still applied to the
  // first one's value.
  EXPECT_EQ(RT::find("x", RT::compose(subst, RT::singleton("x", T{"x"}), RT::singleton("x", T{"w"}))),
            T{"w"});
}

TEST(Replacement, Powers) {
  RT::t r = RT::of_list({{"x", T{"x", "y"}}, {"y", T{"z"}}});
  // Powers of zero and below give the empty replacement.
  EXPECT_TRUE(RT::is_empty(RT::power(0, subst, r)));
  EXPECT_TRUE(RT::is_empty(RT::power(-1, subst, r)));
  EXPECT_TRUE(RT::equal(RT::power(1, subst, r), r));
  RT::t r2 = RT::power(2, subst, r);
  // Power 2 substitutes r into its own values: x+y becomes (x+y)+z, because x maps to x+y and y
  // maps to z.
  EXPECT_EQ(RT::find("x", r2), (T{"x", "y", "z"}));
  EXPECT_EQ(RT::find("y", r2), T{"z"});
  RT::t r3 = RT::power(3, subst, r);
  EXPECT_EQ(RT::find("x", r3), (T{"x", "y", "z", "z"}));
}

TEST(Replacement, MapOperations) {
  RI::t r = RI::of_list({{"b", 2}, {"a", 1}, {"c", 2}});
  // domain lists keys in descending order, and range lists their values in that order with repeats
  // dropped, giving 2 before 1.
  EXPECT_EQ(RI::domain(r), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(RI::range(r), (std::vector<int>{2, 1}));
  EXPECT_TRUE(RI::mem("a", r));
  EXPECT_FALSE(RI::mem("a", RI::remove("a", r)));
  // search tries keys in ascending order, so it returns b and not c, although both map to 2.
  EXPECT_EQ(RI::search([](const std::string&, int v) { return v == 2; }, r),
            std::make_pair(std::string("b"), 2));
  EXPECT_THROW(RI::find("z", r), platform::Not_found);
  EXPECT_EQ(
      RI::fold([](const std::string& k, int v, std::string acc) { return acc + k + std::to_string(v); },
               r, std::string()),
      "a1b2c2");
  // foldi numbers bindings from zero in ascending key order: 0*1 + 1*2 + 2*2 = 6.
  EXPECT_EQ(RI::foldi([](int i, const std::string&, int v, int acc) { return acc + i * v; }, r, 0), 6);
  EXPECT_EQ(RI::to_list(RI::map([](int v) { return v * 10; }, r)),
            (std::vector<std::pair<std::string, int>>{{"c", 20}, {"b", 20}, {"a", 10}}));
  EXPECT_EQ(
      RI::find("b",
               RI::mapi([](const std::string& k, int v) { return static_cast<int>(k.size()) + v; }, r)),
      3);
  EXPECT_TRUE(RI::exists([](const std::string&, int v) { return v == 1; }, r));
  EXPECT_FALSE(RI::for_all([](const std::string&, int v) { return v == 1; }, r));
  int n = 0;
  RI::iter([&n](const std::string&, int v) { n += v; }, r);
  RI::iteri([&n](int i, const std::string&, int) { n += i; }, r);
  // iter adds the values 1+2+2 = 5 and iteri adds the indices 0+1+2 = 3, for 8.
  EXPECT_EQ(n, 8);
  // Removing c gives a replacement that compares below r.
  EXPECT_LT(RI::compare(RI::remove("c", r), r), 0);
  EXPECT_TRUE(RI::equal(RI::copy(r), r));
}
