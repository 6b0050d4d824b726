// Shared by the tests of tables that grow: a replacement of the global
// operator new that can be told to fail once, so that a test can watch a
// table meet std::bad_alloc halfway through growing. Below 1 MB the
// large-array allocator of platform/memory.hpp takes its memory from
// operator new, so a small table's new slots come from here.
//
// The replacement functions are defined here, not only declared: include
// this header in one file of a test executable only (each test file is an
// executable of its own). Every form that a program may pair with the
// replaced ones allocates and frees with malloc and free, so that the pairs
// stay matched under AddressSanitizer too.
#pragma once

#include <cstdlib>
#include <new>

namespace failing_allocation {

inline bool armed = false;

// When not negative: the number of allocations that still succeed before
// one fails (0: the next one fails). A test that walks a call through
// every point where it allocates sets it to 0, 1, 2, ... in turn; it is
// -1 again once the failure has happened.
inline long fail_after = -1;

// Runs f with its first allocation failing; true when f ended in that
// failure, false when it allocated nothing (or ended otherwise).
template <class F>
bool fails_for_want_of_memory(F&& f) {
  armed = true;
  try {
    f();
  } catch (const std::bad_alloc&) {
    return !armed;
  }
  armed = false;
  return false;
}

inline void* allocate(std::size_t bytes) {
  if (armed) {
    armed = false;
    return nullptr;
  }
  if (fail_after >= 0 && fail_after-- == 0) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace failing_allocation

// None of these is inlined: inlined, they would show the compiler free()
// applied to what operator new returned, or operator delete applied to what
// malloc returned, which it reports as a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
  void* p = failing_allocation::allocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return failing_allocation::allocate(bytes);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
