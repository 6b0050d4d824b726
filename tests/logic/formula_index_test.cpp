// The formula pool's hash index, filled directly: entries stay findable when
// a grow finds no memory, and the index goes on working; dropping entries
// allocates nothing and leaves every kept entry findable, also in clusters
// that wrap around the end of the table.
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

// Adds entries until a fill allocates (the grow, made to fail); true when
// that fill is the one that takes the index to `at` entries.
bool grows_at(Entries& t, std::uint32_t at) {
  while (!fails_for_want_of_memory([&t] { t.add(); })) {
  }
  return t.size == at;
}

// Dropping the entries from a limit on asks for no memory at all (the first
// allocation would fail); the table keeps its size and counts what it kept,
// so it grows where it would have grown without the drop.
TEST(FormulaIndex, KeepBelowAllocatesNothing) {
  for (const Family& f : kFamilies) {
    for (std::uint32_t limit : {0u, 1u, 700u, 2999u, 3000u, 5000u}) {
      Entries t{Index(), f.hash};
      while (t.size < 3000) t.add();  // 4096 slots, grown at 3073 entries
      failing_allocation::armed = true;
      t.index.keep_below(limit);
      const bool allocated = !failing_allocation::armed;
      failing_allocation::armed = false;
      EXPECT_FALSE(allocated) << f.name << ", limit " << limit;
      const std::uint32_t kept = std::min(limit, t.size);
      EXPECT_EQ(t.first_missing(t.size), kept) << f.name << ", limit " << limit;
      for (std::uint32_t e = kept; e < t.size; ++e) ASSERT_FALSE(t.finds(e)) << f.name << ", " << e;
      // The pool numbers its nodes from the limit again.
      t.size = kept;
      EXPECT_TRUE(grows_at(t, 3073)) << f.name << ", limit " << limit << ": grew at " << t.size;
      EXPECT_EQ(t.first_missing(t.size), t.size) << f.name << ", limit " << limit;
    }
  }
}

// Clusters that run over the end of a 1024-slot table into its start, filled
// in several orders so that dropped entries sit before, after and between
// kept ones: after the drop every kept entry is found, no dropped one is,
// and exactly the kept entries fill slots.
TEST(FormulaIndex, KeepBelowRepairsClustersAcrossTheEnd) {
  struct Shape {
    std::string name;
    std::uint32_t (*hash)(std::uint32_t entry);
  };
  const std::vector<Shape> shapes = {
      {"all at the last slot", [](std::uint32_t) { return 1023u; }},
      {"homes on both sides of the end", [](std::uint32_t e) { return (1004u + e % 40) & 1023u; }},
      {"two clusters that meet at the end", [](std::uint32_t e) { return e % 2 ? 980u : 0u; }},
      {"last slot and spread", [](std::uint32_t e) { return e % 3 ? 1023u : e * 2654435761u; }},
  };
  constexpr std::uint32_t n = 600;  // below 3/4 of 1024: no grow
  std::vector<std::vector<std::uint32_t>> orders(3);
  for (std::uint32_t e = 0; e < n; ++e) {
    orders[0].push_back(e);
    orders[1].push_back(n - 1 - e);
    orders[2].push_back(e % 2 ? n / 2 + e / 2 : e / 2);  // low and high taking turns
  }
  for (const Shape& shape : shapes) {
    for (std::size_t o = 0; o < orders.size(); ++o) {
      for (std::uint32_t limit : {0u, 1u, 150u, 300u, 599u, 600u}) {
        const std::string what =
            shape.name + ", order " + std::to_string(o) + ", limit " + std::to_string(limit);
        Entries t{Index(), shape.hash};
        for (std::uint32_t e : orders[o]) t.index.fill(t.probe(e), shape.hash(e), e);
        t.size = n;
        ASSERT_FALSE(t.index.empty_at(1023)) << what;
        ASSERT_FALSE(t.index.empty_at(0)) << what;
        t.index.keep_below(limit);
        std::size_t full = 0;
        for (std::size_t slot = 0; slot < 1024; ++slot) full += !t.index.empty_at(slot);
        EXPECT_EQ(full, limit) << what;
        EXPECT_EQ(t.first_missing(n), limit) << what;
        for (std::uint32_t e = limit; e < n; ++e) ASSERT_FALSE(t.finds(e)) << what << ", " << e;
        // Counted right: the next grow comes at 769 entries of 1024 slots.
        t.size = limit;
        EXPECT_TRUE(grows_at(t, 769)) << what << ": grew at " << t.size;
        EXPECT_EQ(t.first_missing(t.size), t.size) << what;
      }
    }
  }
}

}  // namespace
