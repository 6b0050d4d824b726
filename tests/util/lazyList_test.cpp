// Tovra::LazyList: memoised forcing, stored failures, laziness of the
// builders, the combinatorial enumerations and long lists.
#include "util/lazyList.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

namespace LL = Tovra::LazyList;

// Forces every cell of a character list and packs the elements into a string, so list results can
// be compared with string literals.
std::string chars(const LL::t<char>& l) {
  std::vector<char> v = LL::to_list_all(l);
  return std::string(v.begin(), v.end());
}

// Turns a list of character lists into one string per inner list, in order; the enumeration tests
// compare against these.
std::vector<std::string> lists(const LL::t<LL::t<char>>& ls) {
  std::vector<std::string> out;
  for (const auto& l : LL::to_list_all(ls)) out.push_back(chars(l));
  return out;
}

// A list whose first forcing raises.
LL::t<int> failing(int* calls) {
  // The counter records how often the suspension's body actually runs, which lets tests tell a
  // memoised failure from a retried computation.
  return LL::t<int>::suspend([calls]() -> LL::Cell<int> {
    ++*calls;
    throw platform::Failure("boom");
  });
}

// Runs f and turns the platform exception it raises into text: Failure and Invalid_argument get
// their kind put before the message, and any other platform::Exn (Not_found, Sys_error,
// Lazy.Undefined in these tests) is compared by its printed form. A call that returns normally
// yields "no failure", so an expected failure that does not happen shows up as a mismatch.
template <class F>
std::string failure_text(F f) {
  try {
    f();
  } catch (const platform::Failure& e) {
    return "Failure " + e.text();
  } catch (const platform::Invalid_argument& e) {
    return "Invalid_argument " + e.text();
  } catch (const platform::Exn& e) {
    return e.printed();
  }
  return "no failure";
}

TEST(LazyList, CellsAreForcedOnce) {
  std::vector<int> calls;
  // Index 0 gives 0 and index 1 gives 10; at index 2 the function returns nullopt, which ends the
  // list at two elements.
  auto l = LL::of_function([&calls](int i) -> std::optional<int> {
    calls.push_back(i);
    if (i < 2) return i * 10;
    return std::nullopt;
  });
  // Building the list must not call the function at all; forcing begins only at the first hd.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(LL::hd(l), 0);
  // The second hd and the second to_list_all read memoised cells, which is why calls ends with
  // each index exactly once.
  EXPECT_EQ(LL::hd(l), 0);
  EXPECT_EQ(LL::to_list_all(l), (std::vector<int>{0, 10}));
  EXPECT_EQ(LL::to_list_all(l), (std::vector<int>{0, 10}));
  // f 2 ends the list; f 3 is never called.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
}

TEST(LazyList, AFailureIsKeptAndRaisedAgain) {
  int calls = 0;
  LL::t<int> l = failing(&calls);
  // The first access runs the suspension and stores its Failure; the hd on the next line raises
  // that stored failure again without rerunning the body, so calls stays at 1.
  EXPECT_EQ(failure_text([&] { LL::null(l); }), "Failure boom");
  EXPECT_EQ(failure_text([&] { LL::hd(l); }), "Failure boom");
  EXPECT_EQ(calls, 1);
  // take of a count below 1 never touches the list.
  EXPECT_TRUE(LL::null(LL::take(0, l)));
  EXPECT_TRUE(LL::null(LL::take(-1, l)));
  EXPECT_TRUE(LL::take_list(0, l).empty());
  EXPECT_EQ(calls, 1);
  // A suspension forced from inside its own computation.
  std::function<LL::t<int>()> self;
  // Forcing loop runs its body, which asks for loop itself while it is still being forced; the
  // expected outcome is Lazy.Undefined, not endless recursion.
  LL::t<int> loop = LL::t<int>::suspend([&self]() { return self().force(); });
  self = [&loop] { return loop; };
  EXPECT_EQ(failure_text([&] { LL::null(loop); }), "Lazy.Undefined");
  self = nullptr;
}

TEST(LazyList, FailuresOfTheAccessors) {
  // Each case pairs a call expected to raise with the exact text failure_text gives for it; what
  // only labels the case in the test output.
  const struct {
    const char* what;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"hd", [] { LL::hd(LL::empty<int>()); }, "Failure empty"},
      {"tl", [] { LL::tl(LL::empty<int>()); }, "Failure empty"},
      {"nth past the end", [] { LL::nth(1, LL::singleton(5)); }, "Failure out of bounds"},
      {"nth negative", [] { LL::nth(-1, LL::iterate([](int n) { return n + 1; }, 0)); },
       "Invalid_argument nth"},
      {"find",
       [] {
         LL::find([](int x) { return x > 5; }, LL::of_list(std::vector<int>{1, 2}));
       },
       "Not_found"},
      {"init", [] { LL::init(-1, [](int i) { return i; }); }, "Invalid_argument init"},
      {"combinations", [] { LL::combinations(-1, LL::of_string("ab")); },
       "Invalid_argument combinations"},
      {"of_file", [] { LL::of_file("/nonexistent/x"); },
       "Sys_error(\"/nonexistent/x: No such file or directory\")"},
  };
  // The negative nth case uses an infinite list, so the index must be rejected before any walking;
  // the of_file case only builds the list, so a missing file raises Sys_error at the call, before
  // any cell is forced.
  for (const auto& c : cases) EXPECT_EQ(failure_text(c.call), c.text) << c.what;
  // Indices start at 0: index 0 of a one-element list is its element, while index 1 failed above
  // as out of bounds.
  EXPECT_EQ(LL::nth(0, LL::singleton(5)), 5);
}

TEST(LazyList, Builders) {
  auto nat = LL::iterate([](int n) { return n + 1; }, 0);
  EXPECT_EQ(LL::to_list(3, nat), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(LL::to_list(LL::of_list(std::vector<int>{4, 5})), (std::vector<int>{4, 5}));
  EXPECT_EQ(chars(LL::of_string("abc")), "abc");
  EXPECT_TRUE(LL::null(LL::of_string("")));
  EXPECT_TRUE(LL::null(LL::init(0, [](int i) { return i; })));
  EXPECT_EQ(LL::to_list_all(LL::init(3, [](int i) { return i * i; })), (std::vector<int>{0, 1, 4}));
  // make ends right after the value on which the step raised End_of_list.
  auto upto3 = LL::make(1, [](int n) {
    if (n >= 3) throw LL::End_of_list();
    return n + 1;
  });
  // From 1 the step gives 2 and then 3; the step on 3 raises End_of_list, so 3 is the last
  // element.
  EXPECT_EQ(LL::to_list_all(upto3), (std::vector<int>{1, 2, 3}));
  // find walks the infinite naturals until the test holds: 3*3=9 fails and 4*4=16 is the first
  // square above 10.
  EXPECT_EQ(LL::find([](int x) { return x * x > 10; }, nat), 4);
  // filter over an infinite list stays usable as long as only finitely many matches are asked for;
  // the first two multiples of 3 are 0 and 3.
  EXPECT_EQ(LL::to_list(2, LL::filter([](int x) { return x % 3 == 0; }, nat)), (std::vector<int>{0, 3}));
  EXPECT_EQ(LL::to_list(3, LL::map([](int x) { return -x; }, nat)), (std::vector<int>{0, -1, -2}));
}

TEST(LazyList, AppendAndFlattenAreLazy) {
  int calls = 0;
  auto joined = LL::append(LL::of_list(std::vector<int>{1, 2}), failing(&calls));
  // Taking only the two elements of the first list must not force the second list, so the failing
  // suspension's counter stays at 0.
  EXPECT_EQ(LL::take_list(2, joined), (std::vector<int>{1, 2}));
  EXPECT_EQ(calls, 0);
  // Forcing the whole list reaches the second part, whose Failure comes out of to_list_all.
  EXPECT_EQ(failure_text([&] { LL::to_list_all(joined); }), "Failure boom");
  auto parts = LL::of_list(std::vector<LL::t<int>>{LL::empty<int>(), LL::singleton(1), LL::empty<int>(),
                                                   LL::of_list(std::vector<int>{2, 3})});
  // Empty inner lists contribute nothing; flatten and concat give the same result on these parts.
  EXPECT_EQ(LL::to_list_all(LL::flatten(parts)), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(LL::to_list_all(LL::concat(parts)), (std::vector<int>{1, 2, 3}));
}

TEST(LazyList, MemZipAndMap2) {
  auto l = LL::of_list(std::vector<int>{7, 8, 9});
  // The three-argument mem searches only the first n elements: n=0 searches nothing, n=2 searches
  // 7 and 8, so 9 at index 2 is not found.
  EXPECT_FALSE(LL::mem(0, 7, l));
  EXPECT_TRUE(LL::mem(2, 8, l));
  EXPECT_FALSE(LL::mem(2, 9, l));
  EXPECT_TRUE(LL::mem(9, l));
  EXPECT_FALSE(LL::mem(10, l));
  // zip stops at the shorter list, so 9 has no partner and is dropped.
  auto z = LL::zip(l, LL::of_string("ab"));
  EXPECT_EQ(LL::to_list_all(z), (std::vector<std::pair<int, char>>{{7, 'a'}, {8, 'b'}}));
  auto sums = LL::map2([](int a, int b) { return a + b; }, LL::of_list(std::vector<int>{1, 2}), l);
  // The lengths differ, 2 against 3, yet the sums 1+7 and 2+8 are produced; the mismatch raises
  // Invalid_argument only when the third cell is forced.
  EXPECT_EQ(LL::take_list(2, sums), (std::vector<int>{8, 10}));
  EXPECT_EQ(failure_text([&] { LL::nth(2, sums); }), "Invalid_argument map2");
}

TEST(LazyList, Enumerations) {
  const auto ab = LL::of_string("ab");
  // Prefixes come shortest first and suffixes longest first; both include the empty list.
  EXPECT_EQ(lists(LL::prefix(ab)), (std::vector<std::string>{"", "a", "ab"}));
  EXPECT_EQ(lists(LL::suffix(ab)), (std::vector<std::string>{"ab", "b", ""}));
  // interleave places x at every position from the front to the end, giving one more result than
  // the list's length.
  EXPECT_EQ(lists(LL::interleave('x', ab)), (std::vector<std::string>{"xab", "axb", "abx"}));
  EXPECT_EQ(lists(LL::permutations(LL::empty<char>())), (std::vector<std::string>{""}));
  EXPECT_EQ(lists(LL::permutations(LL::of_string("abc"))),
            (std::vector<std::string>{"abc", "bac", "bca", "acb", "cab", "cba"}));
  EXPECT_EQ(lists(LL::combinations(0, ab)), (std::vector<std::string>{""}));
  // Every ordered choice of k elements with repetition, 2^2=4 here; k=0 gives one empty choice and
  // a positive k over an empty list gives none.
  EXPECT_EQ(lists(LL::combinations(2, ab)), (std::vector<std::string>{"aa", "ab", "ba", "bb"}));
  EXPECT_TRUE(lists(LL::combinations(1, LL::empty<char>())).empty());
  // Prefixes of an infinite list come one at a time.
  auto firsts = LL::take_list(3, LL::prefix(LL::iterate([](int n) { return n + 1; }, 0)));
  // Only three prefixes are demanded, so the infinite source is forced just far enough; the third
  // prefix, index 2, holds two elements.
  EXPECT_EQ(LL::to_list_all(firsts[2]), (std::vector<int>{0, 1}));
}

TEST(LazyList, FoldrDecidesHowFarToLook) {
  auto nat = LL::iterate([](int n) { return n + 1; }, 0);
  // The accumulator is lazy: when x>5 the function returns without touching rest, so folding the
  // infinite naturals stops at 6 and the seed -1 is never reached.
  auto first_big =
      LL::foldr([](int x, LL::Lazy<int> rest) { return x > 5 ? LL::Lazy<int>::from_val(x) : rest; },
                LL::Lazy<int>::from_val(-1), nat);
  EXPECT_EQ(first_big.force(), 6);
  auto sum = LL::foldr(
      [](int x, LL::Lazy<int> rest) {
        // Here every step forces rest, so the whole list is consumed: 1+(2+(3+100)) = 106.
        return LL::Lazy<int>::from_fun([x, rest] { return x + rest.force(); });
      },
      LL::Lazy<int>::from_val(100), LL::of_list(std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sum.force(), 106);
}

TEST(LazyList, PrintsInOneBoxWithSeparatorsBetween) {
  auto print_char = [](platform::Formatter& f, char c) { platform::fprintf(f, "%c", c); };
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {{"abc", "a, b, c"}, {"a", "a"}, {"", ""}};
  for (const auto& c : cases) {
    platform::Formatter f;
    // ",@ " is a comma and a break hint that prints as a space when the line fits; separators go
    // only between elements, so one element prints alone and the empty list prints nothing.
    LL::fprintf(print_char, ",@ ", f, LL::of_string(c.text));
    EXPECT_EQ(f.take(), c.printed);
  }
  platform::Formatter f;
  // fprintfi passes each element's 0-based index along with the formatter and the element.
  LL::fprintfi([](int i, platform::Formatter& out, char c) { platform::fprintf(out, "%d%c", i, c); },
               ";", f, LL::of_string("xy"));
  EXPECT_EQ(f.take(), "0x;1y");
}

TEST(LazyList, ReadsFilesLazily) {
  std::string name = testing::TempDir() + "lazyList_test.txt";
  // Written in binary mode so the bytes read back are exactly "hey"; the file is removed after the
  // check.
  std::FILE* out = std::fopen(name.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("hey", out);
  std::fclose(out);
  EXPECT_EQ(chars(LL::of_file(name)), "hey");
  std::remove(name.c_str());
}

TEST(LazyList, LongListsNeitherRecurseNorOverflow) {
  const int n = 2000000;
  long long sum = 0;
  {
    auto l = LL::init(n, [](int i) { return i; });
    for (int x : LL::to_list_all(l)) sum += x;
    EXPECT_EQ(LL::nth(n - 1, l), n - 1);
  }  // the forced chain is destroyed here
  // 0+1+...+(n-1) = n(n-1)/2 = 1,999,999,000,000, far beyond int, so both sides are long long.
  EXPECT_EQ(sum, static_cast<long long>(n) * (n - 1) / 2);
  // Only the last of n elements passes the filter, so hd must skip n-1 rejected cells before it
  // finds one.
  auto sparse = LL::filter([](int x) { return x == n - 1; }, LL::init(n, [](int i) { return i; }));
  EXPECT_EQ(LL::hd(sparse), n - 1);
}

}  // namespace

namespace {

// A chain of n pending nodes built by `step` from the empty list, dropped
// without forcing anything.
template <class Step>
void drop_pending_chain(int n, Step step) {
  {
    // Each step wraps the previous list in a new unforced node; nothing forces a cell, so only
    // destroying the chain is exercised.
    LL::t<int> l = LL::empty<int>();
    for (int i = 0; i < n; ++i) l = step(l, i);
  }  // never forced, dropped here
}

}  // namespace

TEST(LazyList, DroppingLongPendingChainsKeepsTheStackFlat) {
  const int n = 200000;
  // Both append orders are dropped: one nests the chain on the left, the other on the right.
  drop_pending_chain(n, [](const LL::t<int>& l, int i) { return LL::append(l, LL::singleton(i)); });
  drop_pending_chain(n, [](const LL::t<int>& l, int i) { return LL::append(LL::singleton(i), l); });
  drop_pending_chain(n,
                     [](const LL::t<int>& l, int) { return LL::map([](int x) { return x + 1; }, l); });
  drop_pending_chain(
      n, [](const LL::t<int>& l, int) { return LL::filter([](int x) { return x > 0; }, l); });
  // A count far above the list's length still adds one pending node per step.
  drop_pending_chain(n, [](const LL::t<int>& l, int) { return LL::take(1000000, l); });
  // A right-nested chain forced half way and then dropped: forced cells and
  // pending nodes mixed.
  {
    LL::t<int> l = LL::empty<int>();
    for (int i = 0; i < n; ++i) l = LL::append(LL::singleton(i), l);
    // Prepending 0..n-1 gives n-1, n-2, ..., 0, so index k holds n-1-k; for k = n/2 = 100000 that
    // is 99999, which is n/2 - 1.
    EXPECT_EQ(LL::nth(n / 2, l), n / 2 - 1);
  }
}
