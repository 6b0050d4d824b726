/*
 * Tests Stream::Make with int states and int values. A stream is applied to a state and returns an
 * optional cell of value, next state and continuation, and eval turns it into a lazy list that
 * remembers its cells. The tests fix how each combinator threads state: gen, of_values,
 * of_streams, append, merge, filter, concat, flat_map, sieve and iterate. They also check that
 * eval repeats neither a cell nor a failure, and that deep chains of append neither overflow the
 * stack when dropped nor when run.
 */
#include "util/stream.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/failure.hpp"

namespace {
struct IntInt {
  using state = int;
  using value = int;
};
using S = Tovra::Stream::Make<IntInt>;
using SS = Tovra::Stream::Make<S::Streams>;
using LL = Tovra::LazyList::t<std::pair<int, int>>;
using Pairs = std::vector<std::pair<int, int>>;
using V = std::vector<int>;
using Opt = std::optional<std::pair<int, int>>;

// The first overload forces the whole lazy list, and the second takes only the first n cells,
// which infinite streams need.
Pairs run(const S::t& st, int s) { return Tovra::LazyList::to_list_all(S::eval(st, s)); }
Pairs run(int n, const S::t& st, int s) { return Tovra::LazyList::take_list(n, S::eval(st, s)); }
V values(const Pairs& p) {
  V v;
  for (const auto& [x, s] : p) v.push_back(x);
  return v;
}
// The values of l, each delivered with the state counted up by one.
S::t counting(const V& l) {
  // The step never refuses, so every value of l is delivered.
  return S::of_values([](int v, int s) { return Opt({v, s + 1}); }, l);
}
}  // namespace

TEST(Stream, GenSeedsEachStepWithTheValueBefore) {
  int calls = 0;
  auto f = [&calls](int a, int s) -> Opt {
    ++calls;
    if (a >= 4) return std::nullopt;
    // Each delivered value becomes the next seed, so seeds run 1, 2, 3 and the stream stops when
    // the seed reaches 4.
    return Opt({a + 1, s * 2});
  };
  S::t st = S::gen(f, 1);
  // Starting from state 1, the state doubles at each step: 2, 4, 8.
  EXPECT_EQ(run(st, 1), (Pairs{{2, 2}, {3, 4}, {4, 8}}));
  // No memory: every application repeats the step.
  calls = 0;
  st(1);
  st(1);
  EXPECT_EQ(calls, 2);
}

TEST(Stream, OfValuesSkipsRefusedElementsWithTheSameState) {
  EXPECT_TRUE(run(S::of_values([](int, int) -> Opt { return std::nullopt; }, V{}), 0).empty());
  std::vector<std::pair<int, int>> asked;
  auto even = [&asked](int h, int s) -> Opt {
    asked.emplace_back(h, s);
    if (h % 2 != 0) return std::nullopt;
    return Opt({h, s + h});
  };
  EXPECT_TRUE(run(S::of_values(even, V{1, 3, 5}), 0).empty());
  // A refused element leaves the state unchanged, so every call sees 0.
  EXPECT_EQ(asked, (Pairs{{1, 0}, {3, 0}, {5, 0}}));
  asked.clear();
  EXPECT_EQ(run(S::of_values(even, V{1, 2, 3, 4}), 0), (Pairs{{2, 2}, {4, 6}}));
  // Accepting 2 moves the state to 0+2 = 2, which the calls for 3 and 4 then see.
  EXPECT_EQ(asked, (Pairs{{1, 0}, {2, 0}, {3, 2}, {4, 2}}));
}

TEST(Stream, OfStreamsAppendAndMerge) {
  // A zero seed gives an empty inner stream, which of_streams skips, and the state keeps counting
  // across the inner streams.
  auto f = [](int a) { return a == 0 ? counting({}) : counting({a, a + 1}); };
  EXPECT_EQ(run(S::of_streams(f, V{10, 0, 0, 20}), 0), (Pairs{{10, 1}, {11, 2}, {20, 3}, {21, 4}}));
  EXPECT_TRUE(run(S::of_streams(f, V{}), 0).empty());
  // The second stream starts from the state where the first ended.
  EXPECT_EQ(run(S::append(counting({1, 2}), counting({3})), 5), (Pairs{{1, 6}, {2, 7}, {3, 8}}));
  EXPECT_EQ(run(S::append(counting({}), counting({3, 4})), 5), run(counting({3, 4}), 5));
  // merge alternates between the two streams and goes on with the longer one after the other runs
  // out.
  EXPECT_EQ(values(run(S::merge(counting({10, 20, 30}), counting({1, 2})), 0)), (V{10, 1, 20, 2, 30}));
  EXPECT_EQ(values(run(S::merge(counting({}), counting({1, 2})), 0)), (V{1, 2}));
}

TEST(Stream, FilterRetriesFromTheStateItWasGiven) {
  // Each step delivers seed + 1 and counts the state up; the log shows the
  // (seed, state) of every step taken.
  Pairs log;
  auto f = [&log](int a, int s) {
    log.emplace_back(a, s);
    return Opt({a + 1, s + 1});
  };
  S::t evens = S::filter([](int x) { return x % 2 == 0; }, S::gen(f, 0));
  // From state 100, seed 0 delivers 1 with state 101, which is rejected. The retry from seed 1
  // runs from state 100 again, so the accepted 2 carries 101.
  EXPECT_EQ(run(2, evens, 100), (Pairs{{2, 101}, {4, 102}}));
  EXPECT_EQ(log, (Pairs{{0, 100}, {1, 100}, {2, 101}, {3, 101}}));
  EXPECT_TRUE(run(S::filter([](int) { return false; }, counting({1, 2, 3})), 0).empty());
}

TEST(Stream, ConcatAndFlatMapIgnoreTheOuterStates) {
  SS::t outer = SS::of_values(
      [](const S::t& st, int s) {
        // The outer step adds 1000 to the state, and the results below show that concat never
        // passes this to the inner streams.
        return std::optional<std::pair<S::t, int>>({st, s + 1000});
      },
      std::vector<S::t>{counting({10, 11}), counting({}), counting({20})});
  EXPECT_EQ(run(S::concat(outer), 0), (Pairs{{10, 1}, {11, 2}, {20, 3}}));
  S::t st = S::of_values([](int v, int s) { return Opt({v, s + 100}); }, V{1, 2});
  S::t fm = S::flat_map([](int x) { return counting({10 * x, 10 * x + 1}); }, st);
  // The states 1 to 4 come from the inner counting streams alone, and the +100 steps of st never
  // show up.
  EXPECT_EQ(run(fm, 0), (Pairs{{10, 1}, {11, 2}, {20, 3}, {21, 4}}));
}

TEST(Stream, SieveOfTheIntegersGivesThePrimes) {
  S::t ints = S::gen([](int a, int s) { return Opt({a + 1, s}); }, 1);
  // sieve filters the values after each delivered value p with the predicate built from p; gen
  // seeded with 1 first delivers 2.
  S::t primes = S::sieve([](int p) { return [p](int y) { return y % p != 0; }; }, ints);
  EXPECT_EQ(values(run(10, primes, 0)), (V{2, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
  // Many delivered values stack many predicates.
  EXPECT_EQ(values(run(3000, primes, 0)).back(), 27449);
}

TEST(Stream, IterateAndEval) {
  EXPECT_TRUE(Tovra::LazyList::null(S::eval(counting({}), 0)));
  int calls = 0;
  auto dbl = [&calls](int x, int s) {
    ++calls;
    return std::pair<int, int>(2 * x, s + 1);
  };
  S::t it = S::iterate(dbl, 1);
  auto first = it(0);
  EXPECT_EQ(calls, 1);  // the next value is computed at once
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<0>(*first), 1);
  EXPECT_EQ(std::get<1>(*first), 0);
  // The continuation ignores the state it is given.
  auto second = std::get<2>(*first)(777);
  EXPECT_EQ(std::get<0>(*second), 2);
  EXPECT_EQ(std::get<1>(*second), 1);
  // The first cell carries the state given to run, and after that each value doubles while the
  // state counts up by one.
  EXPECT_EQ(run(4, it, 0), (Pairs{{1, 0}, {2, 1}, {4, 2}, {8, 3}}));
}

TEST(Stream, EvalRemembersCellsAndFailures) {
  int calls = 0;
  S::t st = S::gen(
      [&calls](int a, int s) -> Opt {
        ++calls;
        if (a == 2) throw platform::Failure("step");
        return Opt({a + 1, s});
      },
      0);
  // eval remembers each cell, so reading the head twice costs a single step.
  LL l = S::eval(st, 0);
  EXPECT_EQ(Tovra::LazyList::hd(l).first, 1);
  EXPECT_EQ(Tovra::LazyList::hd(l).first, 1);
  EXPECT_EQ(calls, 1);
  LL rest = Tovra::LazyList::tl(l);
  EXPECT_EQ(Tovra::LazyList::hd(rest).first, 2);
  // The failure is remembered: forcing again rethrows without calling the step, so calls stops at
  // 3.
  EXPECT_THROW(Tovra::LazyList::tl(rest).force(), platform::Failure);
  EXPECT_THROW(Tovra::LazyList::tl(rest).force(), platform::Failure);
  EXPECT_EQ(calls, 3);
}

TEST(Stream, DroppingAMillionRightNestedAppendsKeepsTheStackFlat) {
  const int n = 1000000;
  S::t one = counting({7});
  {
    S::t st = counting({});
    // This nest is built and dropped without ever being applied, and the test expects its
    // destruction not to recurse a million levels deep.
    for (int i = 0; i < n; ++i) st = S::append(one, st);
  }  // never applied, dropped here
  S::t st = counting({});
  for (int i = 0; i < n; ++i) st = S::append(one, st);
  // Evaluated: a million values, the state counted up once per value.
  Pairs p = run(st, 0);
  ASSERT_EQ(p.size(), static_cast<std::size_t>(n));
  // Each of the n copies of one delivers 7 and counts the state up once, so the last state is n.
  EXPECT_EQ(p.back(), std::make_pair(7, n));
}
