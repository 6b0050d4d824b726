// The problem model's interning table (src/smtFormula.cpp): open addressing
// with linear probing over (hash, node) slots. Kept in a header of its own
// so that its tests can fill one directly; nothing else includes it.
//
// `find(n, h)` compares a stored node with n through `same(node, n)`, found
// by argument-dependent lookup where the table is used.
#pragma once

#include <cstddef>
#include <utility>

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
    place(n, h);
    ++count_;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    const Node* node = nullptr;
  };
  void place(const Node* n, std::size_t h) {
    std::size_t i = h & mask_;
    while (slots_[i].node) i = (i + 1) & mask_;
    slots_[i] = Slot{h, n};
  }
  void grow() {
    platform::memory::LargeVector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& sl : old)
      if (sl.node) place(sl.node, sl.hash);
  }
  platform::memory::LargeVector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace SmtFormula::detail
