// The formula pool's hash index (logic/formula.cpp): an open-addressing set
// of node indices, each stored with its node's hash. Kept in a header of its
// own so that its tests can fill one directly; nothing else includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.hpp"

namespace Formula::detail {

// Open-addressing set of node indices, linear probing, load below 3/4.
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

  // Removes every node index from limit on; the table shrinks to fit.
  void keep_below(std::uint32_t limit) {
    platform::memory::LargeVector<Slot> old;
    old.swap(slots_);
    count_ = 0;
    for (const Slot& s : old) count_ += s.index != kEmpty && s.index < limit;
    std::size_t n = 1024;
    while (4 * count_ > 3 * n / 2) n *= 2;
    slots_.assign(n, Slot{0, kEmpty});
    mask_ = n - 1;
    for (const Slot& s : old) {
      if (s.index == kEmpty || s.index >= limit) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  // Fills an empty slot found by probe; grows (rehashing) when half full.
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
  void grow() {
    platform::memory::LargeVector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{0, kEmpty});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.index == kEmpty) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }
  platform::memory::LargeVector<Slot> slots_;  // on huge pages once large
  std::size_t mask_;
  std::size_t count_ = 0;
};

}  // namespace Formula::detail
