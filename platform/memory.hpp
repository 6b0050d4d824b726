// Memory for large structures that are filled once and read often: an arena
// for objects that are never freed one by one, and an allocator for big flat
// arrays (hash tables, walk stacks, clause lists).
//
// Both take big blocks straight from the kernel, aligned to 2 MB and marked
// for transparent huge pages, so that filling 100 MB of nodes costs about 50
// page faults instead of 25 000; on a virtual machine the first touch of a
// page is often the largest single cost of reading or encoding a large
// problem. Small uses stay on ordinary pages and the ordinary heap: a tiny
// problem never maps a huge page. Where huge pages are not available the
// blocks are plain anonymous memory and everything works the same.
//
// Failure to get memory throws std::bad_alloc, as operator new does. Under
// AddressSanitizer the blocks come from the checked heap instead, so that
// the sanitizer sees overruns inside them and its leak check scans them.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace platform::memory {

// A block of at least `bytes` zeroed bytes from the kernel, huge-page
// advised when it is 2 MB or more; `release` gives it back.
void* map_block(std::size_t bytes);
void release_block(void* p, std::size_t bytes);

// Bump allocation in chunks that grow from 64 KB to 32 MB; the memory is
// returned only when the arena is destroyed (no destructor of an object in
// it is run).
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  void* allocate(std::size_t bytes, std::size_t align) {
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (at + bytes > size_) {
      grow(bytes + align);
      at = (used_ + align - 1) & ~(align - 1);
    }
    used_ = at + bytes;
    return chunk_ + at;
  }
  template <class T, class... Args>
  T* make(Args&&... args) {
    return new (allocate(sizeof(T), alignof(T))) T(static_cast<Args&&>(args)...);
  }

 private:
  void grow(std::size_t at_least);

  struct Chunk {
    void* base;
    std::size_t bytes;
  };
  std::vector<Chunk> chunks_;
  char* chunk_ = nullptr;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
};

// Arrays of 1 MB or more go to `map_block`, smaller ones to operator new.
// The choice depends on the size alone, so `deallocate` (which is given the
// same size) always returns memory to where it came from.
inline constexpr std::size_t kLargeArray = std::size_t(1) << 20;

template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeArray) return static_cast<T*>(map_block(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeArray)
      release_block(p, bytes);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const {
    return true;
  }
};

// A vector whose buffer, once large, lives on huge pages.
template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace platform::memory
