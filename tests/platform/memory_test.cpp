// The arena and the large-array allocator.
#include "platform/memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <string>

namespace {

using platform::memory::Arena;
using platform::memory::LargeVector;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(Memory, ArenaKeepsEveryObjectWhereItWasPutAcrossChunks) {
  Arena arena;
  std::vector<std::uint64_t*> cells;
  // 64 KB chunks doubling: 300 000 cells of 8 bytes fill several of them.
  for (std::uint64_t i = 0; i < 300000; ++i) cells.push_back(arena.make<std::uint64_t>(i * 7));
  for (std::uint64_t i = 0; i < cells.size(); ++i) ASSERT_EQ(*cells[i], i * 7) << i;
  std::set<std::uint64_t*> distinct(cells.begin(), cells.end());
  EXPECT_EQ(distinct.size(), cells.size());
}

TEST(Memory, ArenaAlignsAndTakesObjectsLargerThanAChunk) {
  Arena arena;
  for (std::size_t align : {1, 2, 8, 16, 64}) {
    arena.allocate(3, 1);  // leave the next position unaligned
    void* p = arena.allocate(24, align);
    EXPECT_EQ(address(p) % align, 0u) << align;
  }
  // Bigger than the first chunks: gets a chunk of its own, fully usable.
  const std::size_t big = std::size_t(5) << 20;
  char* p = static_cast<char*>(arena.allocate(big, 16));
  std::memset(p, 0x5a, big);
  EXPECT_EQ(p[big - 1], 0x5a);
  // Objects with a destructor of their own can live there too (it is not run).
  std::string* s = arena.make<std::string>(std::string(100, 'x'));
  EXPECT_EQ(*s, std::string(100, 'x'));
}

TEST(Memory, BlocksAreZeroedAndLargeOnesStartOnA2MBBoundary) {
  for (std::size_t bytes : {std::size_t(1), std::size_t(4096), std::size_t(1) << 20,
                            std::size_t(2) << 20, (std::size_t(3) << 20) + 5}) {
    unsigned char* p = static_cast<unsigned char*>(platform::memory::map_block(bytes));
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += 4093) zero = zero && p[i] == 0;
    EXPECT_TRUE(zero && p[bytes - 1] == 0) << bytes;
    if (bytes >= (std::size_t(2) << 20)) {
      EXPECT_EQ(address(p) % (std::size_t(2) << 20), 0u) << bytes;
    }
    p[bytes - 1] = 1;
    platform::memory::release_block(p, bytes);
  }
}

TEST(Memory, LargeVectorKeepsItsContentsAcrossTheThresholdBothWays) {
  LargeVector<std::uint32_t> v;
  // From the ordinary heap to mapped blocks as it grows past 1 MB, and back
  // when it is shrunk to fit.
  for (std::uint32_t i = 0; i < 1000000; ++i) v.push_back(i);
  EXPECT_EQ(std::accumulate(v.begin(), v.end(), std::uint64_t{0}), 999999ull * 1000000 / 2);
  v.resize(1000);
  v.shrink_to_fit();
  EXPECT_EQ(v.size(), 1000u);
  EXPECT_EQ(v.back(), 999u);
  LargeVector<std::uint32_t> w(std::move(v));
  EXPECT_EQ(w[500], 500u);
}

}  // namespace
