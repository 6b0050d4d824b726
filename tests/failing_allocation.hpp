// A replacement of the global operator new that can be told to fail, for
// the tests that watch code meet std::bad_alloc. It fails in one of two
// ways:
//
// - `armed` (fails_for_want_of_memory): the next allocation fails, so that
//   a test can watch a table meet std::bad_alloc halfway through growing.
//   Below 1 MB the large-array allocator of platform/memory.hpp takes its
//   memory from operator new, so a small table's new slots come from here.
// - the Nth allocation of the process that asked for it (fail_each), so
//   that a test can make each allocation of a call fail in turn and look at
//   what the call leaves behind. The children that process forks allocate
//   normally: a job in a child is not what such a test looks at.
//
// The replacement functions are defined here, not only declared: include
// this header in one file of a test executable only (each test file is an
// executable of its own). Every form that a program may pair with the
// replaced ones allocates and frees with malloc and free, so that the pairs
// stay matched under AddressSanitizer too.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace failing_allocation {

// The next allocation fails, in whichever process makes it.
inline bool armed = false;

// When > 0: the allocation that fails is the left-th from now of the
// process `owner`; `failed` tells that it has. With `stays`, every later
// allocation of that process fails as well: memory that stays exhausted.
inline long left = 0;
inline pid_t owner = 0;
inline bool failed = false;
inline bool stays = false;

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

// Runs call with its 1st, 2nd, ... allocation failing, until it runs
// through without meeting the failure (at most `most` times); after each
// run, check(n) looks at what it left. A std::bad_alloc that is not the
// one made here propagates. Returns the number of allocations the call
// made (the n of the run that went through), or -1 when it never did.
inline long fail_each(const std::function<void()>& call, const std::function<void(long)>& check,
                      long most = 5000) {
  for (long n = 1; n <= most; ++n) {
    owner = getpid();
    failed = false;
    left = n;
    try {
      call();
    } catch (const std::bad_alloc&) {
      left = 0;
      if (!failed) throw;
    }
    left = 0;
    check(n);
    if (!failed) return n - 1;
  }
  return -1;
}

inline void* allocate(std::size_t bytes) {
  if (armed) {
    armed = false;
    return nullptr;
  }
  if (stays && failed && getpid() == owner) return nullptr;
  if (left > 0 && getpid() == owner && --left == 0) {
    failed = true;
    return nullptr;
  }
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
