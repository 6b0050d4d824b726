// The problem model's interning table, filled directly: entries stay
// findable when a grow finds no memory, and the table goes on working.
#include "src/smtFormula_intern.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/failing_allocation.hpp"

namespace {

using SmtFormula::detail::InternTable;
using failing_allocation::fails_for_want_of_memory;

// A node made of its key alone; the table compares through `same`.
struct Node {
  std::uint32_t key;
};
bool same(const Node* n, std::uint32_t key) { return n->key == key; }

// The hashes given to the keys: spread, in runs of equal hashes, or all alike
// in the low bits that pick a slot (one long probe chain).
struct Family {
  std::string name;
  std::size_t (*hash)(std::uint32_t key);
};
const std::vector<Family> kFamilies = {
    {"spread", [](std::uint32_t k) -> std::size_t { return std::size_t(k) * 0x9e3779b97f4a7c15ULL; }},
    {"runs of five", [](std::uint32_t k) -> std::size_t { return std::size_t(k / 5) * 40503u; }},
    {"one chain", [](std::uint32_t k) -> std::size_t { return std::size_t(k) << 32; }},
};

// Every insert is first made without memory for a new table: an insert that
// must grow the table fails and leaves it as it was, every key inserted
// before still found and the failed one not; made again, it succeeds.
TEST(SmtFormulaIntern, AFailedGrowKeepsTheTable) {
  for (const Family& f : kFamilies) {
    std::vector<Node> nodes(5000);
    for (std::uint32_t k = 0; k < nodes.size(); ++k) nodes[k].key = k;
    InternTable<Node> table;
    const auto first_missing = [&](std::uint32_t below) {
      for (std::uint32_t k = 0; k < below; ++k)
        if (table.find(k, f.hash(k)) != &nodes[k]) return k;
      return below;
    };
    int failed = 0;
    for (std::uint32_t k = 0; k < nodes.size(); ++k) {
      if (fails_for_want_of_memory([&] { table.insert(&nodes[k], f.hash(k)); })) {
        ++failed;
        ASSERT_EQ(first_missing(k), k) << f.name << ", inserting " << k;
        ASSERT_EQ(table.find(k, f.hash(k)), nullptr) << f.name << ", " << k;
        table.insert(&nodes[k], f.hash(k));
      }
      ASSERT_EQ(table.find(k, f.hash(k)), &nodes[k]) << f.name << ", " << k;
    }
    // The first insert makes the table; it grew several times after.
    EXPECT_GE(failed, 4) << f.name;
    EXPECT_EQ(first_missing(nodes.size()), nodes.size()) << f.name;
  }
}

}  // namespace
