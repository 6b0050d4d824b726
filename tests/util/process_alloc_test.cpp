// The process runner out of memory: a race whose nth allocation fails, for
// every n, with a holder of stopped children and without one. The call
// either returns or throws std::bad_alloc; it never ends the process
// (std::terminate from noexcept code), and it leaves no child, not even a
// zombie, and no descriptor open.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/failing_allocation.hpp"
#include "tests/leftovers.hpp"
#include "util/process.hpp"

namespace {

using namespace Tovra::Process;
using Fn = std::function<int(const int&)>;

// The walk runs in a forked helper, so that the helper holds the children
// and a terminate ends only it. The holder, when there is one, ends within
// each call: what it still holds is reaped before the check.
TEST(OutOfMemory, EveryFailedAllocationOfARaceIsAnOrdinaryFailure) {
  for (bool holder : {false, true}) {
    int status = leftovers::in_helper([holder] {
      std::vector<Fn> fs = {Fn([](const int&) { return 1; }), Fn([](const int&) {
                              std::this_thread::sleep_for(std::chrono::seconds(60));
                              return 2;
                            })};
      const int fds = leftovers::open_fds();
      int leftover = 0;
      long until = failing_allocation::fail_each(
          [&] {
            std::optional<Stopped_children> stopped;
            if (holder) stopped.emplace();
            run_parallel_until([](int v) { return v == 1; }, fs, 0);
          },
          [&](long) {
            if (!leftovers::no_children() || leftovers::open_fds() != fds) leftover = 1;
          });
      if (until <= 0) return 1;
      return leftover == 0 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << (holder ? "with" : "without") << " a holder";
  }
}

}  // namespace
