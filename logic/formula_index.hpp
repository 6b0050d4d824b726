// The formula pool's hash index (logic/formula.cpp): an open-addressing set
// of node indices, each stored with its node's hash. Kept in a header of its
// own so that its tests can fill one directly; nothing else includes it.
//
// A grown table is built aside and switched in once complete: when its memory
// cannot be had (std::bad_alloc), the index keeps its old slots, mask and
// count and goes on working. keep_below runs in a noexcept destructor
// (~NodeScope), so it works in place and allocates nothing: the table keeps
// its size, and the kept entries are placed again within their clusters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.hpp"

namespace Formula::detail {

// Linear probing, load below 3/4.
class Index {
 public:
  Index() : slots_(1024, Slot{0, kEmpty}), mask_(1023) {}

  // Finds the slot of a node with this hash equal under `same`, or the empty
  // slot where it goes.
  template <class Same>
  std::size_t probe(std::uint32_t h, Same&& same) const {
    std::size_t i = h & mask_;
    while (true) {
      const Slot& s = slots_[i];
      if (s.index == kEmpty) return i;
      if (s.hash == h && same(s.index)) return i;
      i = (i + 1) & mask_;
    }
  }
  std::uint32_t at(std::size_t slot) const { return slots_[slot].index; }
  bool empty_at(std::size_t slot) const { return slots_[slot].index == kEmpty; }

  // Removes every node index from limit on, in place; the table keeps its
  // size. The walk starts after an empty slot, so that no cluster (a run of
  // full slots) is entered in its middle, even one that wraps around the end.
  // Each entry met is taken out and, when kept, placed again at the first
  // empty slot from its hash: that slot lies between the start of its
  // cluster and the slot it came from, every slot of the cluster before it
  // is already final, and so each kept entry stays behind an unbroken run
  // from its hash, where probe finds it. There is always an empty slot:
  // probe relies on one too.
  void keep_below(std::uint32_t limit) noexcept {
    std::size_t start = 0;
    while (slots_[start].index != kEmpty) start = (start + 1) & mask_;
    std::size_t kept = 0;
    for (std::size_t k = 1; k <= mask_; ++k) {
      Slot& cell = slots_[(start + k) & mask_];
      if (cell.index == kEmpty) continue;
      const Slot s = cell;
      cell.index = kEmpty;
      if (s.index >= limit) continue;
      place(slots_, mask_, s);
      ++kept;
    }
    count_ = kept;
  }

  // Fills an empty slot found by probe; grows (rehashing) when 3/4 full. The
  // slot is filled first: if growing fails, the node is in the old table.
  void fill(std::size_t slot, std::uint32_t h, std::uint32_t index) {
    slots_[slot] = Slot{h, index};
    ++count_;
    if (4 * count_ > 3 * slots_.size()) grow();
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  struct Slot {
    std::uint32_t hash;
    std::uint32_t index;
  };
  using Slots = platform::memory::LargeVector<Slot>;  // on huge pages once large

  static void place(Slots& table, std::size_t mask, const Slot& s) {
    std::size_t i = s.hash & mask;
    while (table[i].index != kEmpty) i = (i + 1) & mask;
    table[i] = s;
  }
  void grow() {
    Slots next(slots_.size() * 2, Slot{0, kEmpty});
    const std::size_t mask = next.size() - 1;
    for (const Slot& s : slots_) {
      if (s.index == kEmpty) continue;
      place(next, mask, s);
    }
    slots_.swap(next);
    mask_ = mask;
  }

  Slots slots_;
  std::size_t mask_;
  std::size_t count_ = 0;
};

}  // namespace Formula::detail
