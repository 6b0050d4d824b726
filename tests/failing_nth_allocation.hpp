// A replacement of the global operator new that fails the Nth allocation
// of the process that armed it, so that a test can make each allocation of
// a call fail in turn and look at what the call leaves behind. The children
// that process forks allocate normally: a job in a child is not what such a
// test looks at.
//
// The replacement functions are defined here: include this header in one
// file of a test executable only, and not together with
// failing_allocation.hpp. Every form allocates and frees with malloc and
// free, so that the pairs stay matched under AddressSanitizer too.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace failing_nth_allocation {

inline long left = 0;  // > 0: the allocation that fails is the left-th from now
inline pid_t owner = 0;
inline bool failed = false;

inline void* allocate(std::size_t bytes) {
  if (left > 0 && getpid() == owner && --left == 0) {
    failed = true;
    return nullptr;
  }
  return std::malloc(bytes == 0 ? 1 : bytes);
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

}  // namespace failing_nth_allocation

// Not inlined, as in failing_allocation.hpp: inlined, they would show the
// compiler free() applied to what operator new returned.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
  void* p = failing_nth_allocation::allocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return failing_nth_allocation::allocate(bytes);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
