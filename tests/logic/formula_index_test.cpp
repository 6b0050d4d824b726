// The formula pool's hash index, filled directly: entries stay findable when
// a grow or a shrink finds no memory, and the index goes on working.
#include "logic/formula_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/failing_allocation.hpp"

namespace {

using Formula::detail::Index;
using failing_allocation::fails_for_want_of_memory;

// The hashes given to the entries: spread, in runs of equal hashes, or all
// alike in the low bits that pick a slot (one long probe chain).
struct Family {
  std::string name;
  std::uint32_t (*hash)(std::uint32_t entry);
};
const std::vector<Family> kFamilies = {
    {"spread", [](std::uint32_t e) { return e * 2654435761u; }},
    {"runs of five", [](std::uint32_t e) { return (e / 5) * 40503u; }},
    {"one chain", [](std::uint32_t e) { return e << 16; }},
};

// An index over entries 0, 1, ... (as the pool's node indices), each found by
// its number.
struct Entries {
  Index index;
  std::uint32_t (*hash)(std::uint32_t);
  std::uint32_t size = 0;

  std::size_t probe(std::uint32_t e) const {
    return index.probe(hash(e), [e](std::uint32_t i) { return i == e; });
  }
  bool finds(std::uint32_t e) const {
    const std::size_t slot = probe(e);
    return !index.empty_at(slot) && index.at(slot) == e;
  }
  // Entry `size` goes in (as the pool fills the slot its lookup found); it
  // counts as added even when the grow after the fill fails.
  void add() {
    const std::uint32_t e = size++;
    index.fill(probe(e), hash(e), e);
  }
  // The first of the entries below `below` that is not found, or `below`.
  std::uint32_t first_missing(std::uint32_t below) const {
    for (std::uint32_t e = 0; e < below; ++e)
      if (!finds(e)) return e;
    return below;
  }
};

// Every fill that grows the table is first made without memory for the new
// one; the entry it filled and all earlier ones stay, and the next fill grows.
TEST(FormulaIndex, AFailedGrowKeepsTheTable) {
  for (const Family& f : kFamilies) {
    Entries t{Index(), f.hash};
    int failed = 0;
    bool retry = false;  // the fill after a failed one grows the table for real
    while (t.size < 7000) {
      if (retry) {
        t.add();
        retry = false;
        continue;
      }
      if (!fails_for_want_of_memory([&t] { t.add(); })) continue;
      ++failed;
      retry = true;
      ASSERT_EQ(t.first_missing(t.size), t.size) << f.name << ", after " << t.size;
      ASSERT_FALSE(t.finds(t.size)) << f.name;
    }
    EXPECT_GE(failed, 3) << f.name;  // it grew several times
    EXPECT_EQ(t.first_missing(t.size), t.size) << f.name;
  }
}

// Dropping the entries from a limit on builds a smaller table; without
// memory for it everything stays, and the same call then succeeds.
TEST(FormulaIndex, AFailedKeepBelowKeepsTheTable) {
  for (const Family& f : kFamilies) {
    for (std::uint32_t limit : {0u, 1u, 700u, 2999u, 3000u, 5000u}) {
      Entries t{Index(), f.hash};
      while (t.size < 3000) t.add();
      EXPECT_TRUE(fails_for_want_of_memory([&] { t.index.keep_below(limit); }));
      ASSERT_EQ(t.first_missing(t.size), t.size) << f.name << ", limit " << limit;
      t.index.keep_below(limit);
      const std::uint32_t kept = std::min(limit, t.size);
      EXPECT_EQ(t.first_missing(t.size), kept) << f.name << ", limit " << limit;
      for (std::uint32_t e = kept; e < t.size; ++e) ASSERT_FALSE(t.finds(e)) << f.name << ", " << e;
      // The pool numbers its nodes from the limit again.
      t.size = kept;
      while (t.size < 3000) t.add();
      EXPECT_EQ(t.first_missing(t.size), t.size) << f.name << ", limit " << limit;
    }
  }
}

}  // namespace
