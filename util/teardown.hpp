// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::detail::Teardown: destroys long chains of shared nodes with a
// bounded stack.
//
// A lazy-list cell or a stream step holds the rest of its chain through a
// closure or a tail pointer, so dropping the last reference to the front of
// a chain of a million nodes would destroy a million nodes one inside the
// other. A node's destructor hands its parts (closure, value, stored
// exception) to `release` instead of letting them die as members. The first
// few levels of nested releases are destroyed in place; deeper ones are
// queued and destroyed one after the other by the outermost release, so the
// stack depth stays bounded whatever the shape of the chain.
#pragma once

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace Tovra::detail {

class Teardown {
 public:
  // Destroys the parts now, or queues them when the releases running on
  // this thread are already nested deep. Each part is left empty (T{}).
  template <class... T>
  static void release(T&... parts) noexcept {
    if (depth_ >= kInlineDepth) {
      try {
        queue_.push_back(std::make_unique<Parts<T...>>(std::exchange(parts, T{})...));
        return;
      } catch (...) {
        // No memory for the queue: the parts (already moved into the failed
        // node or still in place) are destroyed here, nested.
      }
    }
    ++depth_;
    { std::tuple<T...> doomed(std::exchange(parts, T{})...); }
    --depth_;
    if (depth_ == 0) drain();
  }

 private:
  struct Queued {
    virtual ~Queued() = default;
  };
  template <class... T>
  struct Parts : Queued {
    explicit Parts(T&&... p) : parts(std::move(p)...) {}
    std::tuple<T...> parts;
  };

  // Destroys the queued parts one by one; those they release in turn are
  // queued again (or destroyed in place while shallow) until none is left.
  static void drain() noexcept {
    ++depth_;
    while (!queue_.empty()) {
      std::unique_ptr<Queued> next = std::move(queue_.back());
      queue_.pop_back();
      next.reset();
    }
    --depth_;
  }

  static constexpr int kInlineDepth = 32;
  static inline thread_local int depth_ = 0;
  static inline thread_local std::vector<std::unique_ptr<Queued>> queue_;
};

}  // namespace Tovra::detail
