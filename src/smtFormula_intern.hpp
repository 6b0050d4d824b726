// The problem model's interning table (src/smtFormula.cpp): open addressing
// with linear probing over (hash, node) slots. Kept in a header of its own
// so that its tests can fill one directly; nothing else includes it.
//
// `find(n, h)` compares a stored node with n through `same(node, n)`, found
// by argument-dependent lookup where the table is used.
//
// A grown table is built aside and switched in once complete: when its
// memory cannot be had (std::bad_alloc), the table keeps its old slots, mask
// and count, the node being inserted is not in it, and it goes on working.
#pragma once

#include <cstddef>

#include "platform/memory.hpp"

namespace SmtFormula::detail {

// Kept at most half full. Lookups touch one flat array and compare node
// contents only on equal hashes.
template <class Node>
class InternTable {
 public:
  // The stored node made of n, or nullptr; h is n's hash.
  template <class P>
  const Node* find(const P& n, std::size_t h) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& sl = slots_[i];
      if (!sl.node) return nullptr;
      if (sl.hash == h && same(sl.node, n)) return sl.node;
    }
  }
  void insert(const Node* n, std::size_t h) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(slots_, mask_, n, h);
    ++count_;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    const Node* node = nullptr;
  };
  using Slots = platform::memory::LargeVector<Slot>;

  static void place(Slots& table, std::size_t mask, const Node* n, std::size_t h) {
    std::size_t i = h & mask;
    while (table[i].node) i = (i + 1) & mask;
    table[i] = Slot{h, n};
  }
  void grow() {
    Slots next(slots_.empty() ? 1024 : 2 * slots_.size(), Slot{});
    const std::size_t mask = next.size() - 1;
    for (const Slot& sl : slots_)
      if (sl.node) place(next, mask, sl.node, sl.hash);
    slots_.swap(next);
    mask_ = mask;
  }

  Slots slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace SmtFormula::detail
