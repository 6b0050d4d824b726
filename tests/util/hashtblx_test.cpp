/*
 * Tests a hash table that has two interfaces. The platform interface takes the table first: add
 * stacks bindings, the newest hides older ones, and remove uncovers them. The module interface is
 * built by H::Make over a key module and a value module, and there add keeps the first binding. A
 * table is a handle: copying the handle shares the table, while H::copy builds an independent one.
 * Iteration follows insertion order, even after removals compact the storage, and callbacks may
 * add to or clear the table during a walk.
 */
#include "util/hashtblx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/int.hpp"

namespace H = Tovra::Hashtblx;
using V = std::vector<int>;

namespace {
// String module for keys or values: compare gives -1, 0 or 1, and hash is never negative.
struct Str {
  using t = std::string;
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
  static int compare(const std::string& a, const std::string& b) {
    // Folds std::string::compare into -1/0/1, for example "ab" vs "b" gives -1 and "b" vs "ab"
    // gives 1.
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  }
  static int hash(const std::string& s) {
    // The mask keeps the low 30 bits, so the result lies in 0..2^30-1 and fits an int with no
    // sign.
    return static_cast<int>(std::hash<std::string>{}(s)&0x3FFFFFFF);
  }
  static std::string copy(const std::string& s) { return s; }
};
// Every key in one bucket, to exercise collisions and removal in clusters.
struct Clash {
  using t = int;
  static int compare(int a, int b) { return Tovra::Int::compare(a, b); }
  static int hash(int) { return 7; }
  static int copy(int n) { return n; }
};
using T = H::Make<Tovra::Int::Module, Str>;
using Pairs = std::vector<std::pair<int, std::string>>;

// Threads the vector through H::fold by value, so the result lists every binding, hidden ones
// included, in the fold's visiting order.
Pairs bindings(const H::Table<int, std::string>& h) {
  return H::fold(
      [](int k, const std::string& v, Pairs acc) {
        acc.emplace_back(k, v);
        return acc;
      },
      h, Pairs{});
}
}  // namespace

// After add a, add b, add c, key 1 holds two bindings: find sees "b", find_all lists newest first,
// and length counts hidden bindings too (3).
TEST(HashtblPlatform, AddHidesRemoveUncovers) {
  auto h = H::create<int, std::string>(16);
  H::add(h, 1, std::string("a"));
  H::add(h, 1, std::string("b"));
  H::add(h, 2, std::string("c"));
  EXPECT_EQ(H::find(h, 1), "b");
  EXPECT_EQ(H::find_all(h, 1), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(H::length(h), 3);
  // replace changes only the visible binding of 1, so the hidden "a" stays under it.
  H::replace(h, 1, std::string("B"));
  EXPECT_EQ(H::find_all(h, 1), (std::vector<std::string>{"B", "a"}));
  H::remove(h, 1);
  EXPECT_EQ(H::find(h, 1), "a");
  EXPECT_EQ(H::length(h), 2);
  H::remove(h, 1);
  EXPECT_FALSE(H::mem(h, 1));
  EXPECT_THROW(H::find(h, 1), platform::Not_found);
  H::remove(h, 1);  // removing an unbound key changes nothing
  EXPECT_EQ(H::length(h), 1);
  H::replace(h, 5, std::string("e"));  // replace without a binding adds
  // Only 2 and 5 are left, still in the order they were added.
  EXPECT_EQ(bindings(h), (Pairs{{2, "c"}, {5, "e"}}));
}

TEST(HashtblPlatform, IterationInInsertionOrderWithHiddenBindings) {
  auto h = H::create<int, std::string>(512);
  // The expected order is the insertion order, not key order, for example 1024 comes after 1 and
  // before 9.
  for (int k : {5, 700, 3, 1, 1024, 9, 4}) H::replace(h, k, std::to_string(k));
  // The added binding hides 3 -> "3", yet the fold still visits both, with the newer one last.
  H::add(h, 3, std::string("x"));
  EXPECT_EQ(
      bindings(h),
      (Pairs{{5, "5"}, {700, "700"}, {3, "3"}, {1, "1"}, {1024, "1024"}, {9, "9"}, {4, "4"}, {3, "x"}}));
}

TEST(HashtblPlatform, HandlesShareCopyIsIndependentClearEmpties) {
  auto h = H::create<int, std::string>(0);
  // Copying the handle shares the table, so the add through h is seen through same.
  auto same = h;
  H::add(h, 1, std::string("a"));
  EXPECT_TRUE(H::mem(same, 1));
  auto c = H::copy(h);
  H::add(c, 2, std::string("b"));
  // Removing 1 from h leaves the copy's binding in place, and c's key 2 never reaches h.
  H::remove(h, 1);
  EXPECT_FALSE(H::mem(h, 2));
  EXPECT_TRUE(H::mem(c, 1));
  H::clear(c);
  EXPECT_EQ(H::length(c), 0);
  EXPECT_FALSE(H::mem(c, 2));
}

TEST(HashtblPlatform, ManyKeysCollisionsAndRemovals) {
  H::Table<int, int> h(0);
  // ModuleHash and ModuleEqual over Clash make all 300 keys share one hash value, so lookups and
  // removals go through a single chain.
  H::Table<int, int, H::ModuleHash<Clash>, H::ModuleEqual<Clash>> clash(0);
  const int n = 20000;
  for (int i = 0; i < n; ++i) h.add(i * 1024, i);
  for (int i = 0; i < 300; ++i) clash.add(i, i);
  // Three bindings in four are removed: 15000 of 20000.
  for (int i = 0; i < n; ++i)
    if (i % 4 != 3) h.remove(i * 1024);  // enough dead bindings to compact
  for (int i = 0; i < 300; i += 3) clash.remove(i);
  // Only i with i % 4 == 3 survive: 20000 / 4 = 5000 bindings.
  EXPECT_EQ(h.length(), n / 4);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(h.mem(i * 1024), i % 4 == 3) << i;
    if (i % 4 == 3) {
      ASSERT_EQ(h.find(i * 1024), i);
    }
  }
  for (int i = 0; i < 300; ++i) ASSERT_EQ(clash.mem(i), i % 3 != 0) << i;
  // Order of the survivors is still the insertion order after compaction.
  V order;
  h.iter([&order](int, int v) { order.push_back(v); });
  // Survivor j is i = 4j + 3 (3, 7, 11, ...), so the values must come out in exactly that order.
  for (std::size_t j = 0; j < order.size(); ++j) ASSERT_EQ(order[j], static_cast<int>(4 * j + 3));
  // Hidden bindings survive compaction and are uncovered in turn.
  h.add(3 * 1024, -1);
  for (int i = 0; i < n; ++i)
    if (i % 4 == 3 && i != 3) h.remove(i * 1024);
  h.remove(3 * 1024);
  EXPECT_EQ(h.find(3 * 1024), 3);
  EXPECT_EQ(h.length(), 1);
}

TEST(HashtblPlatform, CallbacksMayAddWhileIterating) {
  H::Table<int, int> h(0);
  for (int i = 0; i < 10; ++i) h.add(i, i);
  int visited = 0;
  // Bindings added during iter are not visited: the walk still makes 10 calls, while length grows
  // to 20.
  h.iter([&](int k, int) {
    ++visited;
    h.add(k + 100, k);
  });
  EXPECT_EQ(visited, 10);
  EXPECT_EQ(h.length(), 20);
}

TEST(HashtblPlatform, CallbacksMayClearWhileIterating) {
  // The walks of the table: iter, fold and the in-place map. Each callback
  // clears the table at its second binding and adds one more.
  const int n = 100;  // enough for the dead bindings to be dropped after the walk
  for (int walk = 0; walk < 3; ++walk) {
    H::Table<int, int> h(0);
    for (int i = 0; i < n; ++i) h.add(i, i);
    V visited;
    // The first call adds 1000, the second clears the table (dropping 0..99 and 1000) and then
    // adds 1001. The returned v serves fold and map_in_place.
    auto step = [&](int k, int v) {
      visited.push_back(k);
      if (visited.size() == 2) h.clear();
      if (visited.size() <= 2) h.add(1000 + k, v);
      return v;
    };
    if (walk == 0) h.iter([&](int k, int v) { step(k, v); });
    if (walk == 1) h.fold([&](int k, int v, int acc) { return acc + step(k, v); }, 0);
    if (walk == 2) h.map_in_place(step);
    // The clear ends the walk, so only keys 0 and 1 were seen, for each of the three walks.
    EXPECT_EQ(visited, (V{0, 1})) << walk;
    // Only the binding added after the clear is left, and the table works on.
    std::vector<std::pair<int, int>> left;
    h.iter([&left](int k, int v) { left.emplace_back(k, v); });
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{1001, 1}})) << walk;
    EXPECT_EQ(h.length(), 1);
    EXPECT_FALSE(h.mem(0));
    h.add(5, 5);
    EXPECT_EQ(h.find(5), 5);
    EXPECT_EQ(h.length(), 2);
  }
}

TEST(HashtblMake, AddKeepsTheFirstBinding) {
  // of_list goes through add, so the duplicate key 1 keeps "a" and ignores "b".
  T::t h = T::of_list({{1, "a"}, {1, "b"}, {2, "c"}});
  EXPECT_EQ(T::find(1, h), "a");
  T::add(1, "z", h);
  EXPECT_EQ(T::find_all(1, h), (std::vector<std::string>{"a"}));
  // replace is the way to rebind a key here. With no stacking, size and length agree at 2.
  T::replace(1, "b", h);
  EXPECT_EQ(T::find(1, h), "b");
  EXPECT_EQ(T::size(h), 2);
  EXPECT_EQ(T::length(h), 2);
  EXPECT_EQ(T::size(T::singleton(4, "x")), 1);
  EXPECT_EQ(T::length(T::singleton(4, "x")), 1);
}

// This value module's compare only tells equal from not equal, so range can only drop duplicates
// and cannot sort.
TEST(HashtblMake, RangeUnderAValueModuleThatOnlyTellsEqual) {
  struct SameOnly {
    using t = int;
    static int compare(int a, int b) { return a == b ? 0 : 1; }
    static void fprintf(platform::Formatter& f, int n) { platform::fprintf(f, "%i", n); }
  };
  using E = H::Make<Tovra::Int::Module, SameOnly>;
  E::t h = E::of_list({{3, 5}, {1, 6}, {2, 5}, {4, 7}});
  // Trace: the list comes out as 7, 5, 6, 5 (the reverse of the insertion order), and the second 5
  // is dropped, which gives {7, 5, 6}.
  EXPECT_EQ(E::range(h), (V{7, 5, 6}));
}

TEST(HashtblMake, ListsFollowTheIterationOrder) {
  T::t h = T::of_list({{3, "x"}, {1, "y"}, {2, "x"}});
  // to_list, domain and range come out in the reverse of iteri's order, and range drops the
  // repeated "x".
  EXPECT_EQ(T::to_list(h), (Pairs{{2, "x"}, {1, "y"}, {3, "x"}}));
  EXPECT_EQ(T::domain(h), (V{2, 1, 3}));
  EXPECT_EQ(T::range(h), (std::vector<std::string>{"x", "y"}));
  V positions, keys;
  T::iteri(
      [&](int i, int k, const std::string&) {
        positions.push_back(i);
        keys.push_back(k);
      },
      h);
  EXPECT_EQ(positions, (V{0, 1, 2}));
  EXPECT_EQ(keys, (V{3, 1, 2}));
  // foldi pairs each position with its key: 0*3 + 1*1 + 2*2 = 5.
  EXPECT_EQ(T::foldi([](int i, int k, const std::string&, int acc) { return acc + i * k; }, h, 0),
            0 * 3 + 1 * 1 + 2 * 2);
}

TEST(HashtblMake, SearchForAllExistsStopEarly) {
  T::t h = T::of_list({{1, "a"}, {2, "b"}, {5, "c"}});
  int calls = 0;
  auto even = [&calls](int k, const std::string&) {
    ++calls;
    return k % 2 == 0;
  };
  // search stops at the first match: key 1 fails, key 2 matches, so there are 2 calls.
  EXPECT_EQ(T::search(even, h), std::make_pair(2, std::string("b")));
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(T::search([](int k, const std::string&) { return k > 9; }, h), platform::Not_found);
  calls = 0;
  EXPECT_TRUE(T::exists(even, h));
  EXPECT_EQ(calls, 2);
  calls = 0;
  // for_all stops at the first false, and key 1 is odd, so there is 1 call. On an empty table
  // for_all holds and exists fails.
  EXPECT_FALSE(T::for_all(even, h));
  EXPECT_EQ(calls, 1);
  T::t none = T::create(4);
  EXPECT_TRUE(T::for_all(even, none));
  EXPECT_FALSE(T::exists(even, none));
  EXPECT_TRUE(T::is_empty(none));
  // Exceptions of the predicate pass through.
  EXPECT_THROW(T::for_all([](int, const std::string&) -> bool { throw platform::Not_found(); }, h),
               platform::Not_found);
}

TEST(HashtblMake, MapInPlaceReturnsTheSameTable) {
  T::t h = T::of_list({{1, "a"}, {2, "b"}});
  // map rewrites the values in place and returns the same table, not a new one.
  T::t r = T::map([](const std::string& s) { return s + s; }, h);
  EXPECT_TRUE(r.same(h));
  EXPECT_EQ(T::find(2, h), "bb");
  T::mapi([](int k, const std::string& s) { return s + std::to_string(k); }, h);
  // mapi sees the key: the value "aa" becomes "aa" + "1".
  EXPECT_EQ(T::find(1, h), "aa1");
}

TEST(HashtblMake, EmptyIsOneSharedTable) {
  // empty() hands out one shared table, so a binding added through one call is seen by the next.
  T::add(42, "shared", T::empty());
  EXPECT_EQ(T::find(42, T::empty()), "shared");
  EXPECT_TRUE(T::empty().same(T::empty()));
  // Clearing keeps the shared table empty for any later user.
  T::clear(T::empty());
  EXPECT_TRUE(T::is_empty(T::empty()));
}

TEST(HashtblMake, CompareFollowsTheIterationOrder) {
  T::t a = T::of_list({{1, "a"}, {2, "b"}});
  T::t b = T::of_list({{1, "a"}, {2, "b"}});
  T::t c = T::of_list({{2, "b"}, {1, "a"}});
  T::t d = T::of_list({{1, "a"}});
  EXPECT_TRUE(T::equal(a, b));
  // Same bindings in a different insertion order compare unequal, because compare walks both
  // tables in order.
  EXPECT_FALSE(T::equal(a, c));
  EXPECT_NE(T::compare(a, d), 0);
  // Empty tables compare equal whatever their initial size, and empty sorts before non-empty (-1).
  EXPECT_EQ(T::compare(T::create(1), T::create(2)), 0);
  EXPECT_EQ(T::compare(T::create(1), d), -1);
}

TEST(HashtblPartial, PlatformOperationsOverAModule) {
  using P = H::Partial<Str>;
  auto h = P::create<int>(8);
  P::add(h, std::string("k"), 1);
  P::add(h, std::string("k"), 2);
  EXPECT_EQ(P::find(h, std::string("k")), 2);
  EXPECT_EQ(P::find_all(h, std::string("k")), (V{2, 1}));
  EXPECT_EQ(P::length(h), 2);
  // The fold visits 1 and then the newer 2, the hidden binding included: (0*10+1)*10+2 = 12.
  EXPECT_EQ(P::fold([](const std::string&, int v, int acc) { return acc * 10 + v; }, h, 0), 12);
  EXPECT_EQ(H::hash(std::string("x")), H::hash(std::string("x")));
  EXPECT_GE(H::hash(-5), 0);
}

TEST(HashtblMake, PrintsOneBindingPerLine) {
  EXPECT_EQ(T::to_string(T::create(1)), "");
  // Each binding prints as "key -> value", in insertion order, joined by newlines with no trailing
  // one. An empty table prints nothing.
  EXPECT_EQ(T::to_string(T::of_list({{2, "b"}, {1, "a"}})), "2 -> b\n1 -> a");
}

TEST(HashtblPlatform, GenericHashMatchesThePlatformValues) {
  // Pins the generic hash to fixed values. hash_param with these arguments must give the same
  // value as hash(42).
  EXPECT_EQ(H::hash(0), 129913994);
  EXPECT_EQ(H::hash(1), 883721435);
  EXPECT_EQ(H::hash(42), 395478795);
  EXPECT_EQ(H::hash(std::string("")), 0);
  EXPECT_EQ(H::hash(std::string("a")), 721651713);
  EXPECT_EQ(H::hash(std::string("x1")), 129126246);
  EXPECT_EQ(H::hash(std::make_pair(1, std::string("a"))), 973911938);
  EXPECT_EQ(H::hash_param(10, 100, 42), 395478795);
  std::vector<int> v{1, 2};
  // Structurally equal vectors hash alike, whether named or temporary.
  EXPECT_EQ(H::hash(v), H::hash(std::vector<int>{1, 2}));
  EXPECT_GE(H::hash(-5), 0);
}
