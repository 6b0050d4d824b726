// The process runner out of memory: a race whose nth allocation fails, for
// every n, with a holder of stopped children and without one. The call
// either returns or throws std::bad_alloc; it never ends the process
// (std::terminate from noexcept code), and it leaves no child, not even a
// zombie, and no descriptor open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/failing_allocation.hpp"
#include "util/process.hpp"

namespace {

using namespace Tovra::Process;
using Fn = std::function<int(const int&)>;

int open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

bool no_children() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// What one race with its nth allocation failing came to, in a forked helper
// so that the helper holds the children and a terminate ends only it.
enum Outcome { kAllocatedLess = 10, kReturned = 11, kThrew = 12, kLeftChild = 13, kLeftDescriptor = 14 };

int race_failing_at(long n, bool holder) {
  pid_t helper = fork();
  if (helper == 0) {
    // A child whose own allocation fails reports a failure line; the test
    // watches the parent.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    std::vector<Fn> fs = {Fn([](const int&) { return 1; }), Fn([](const int&) {
                            std::this_thread::sleep_for(std::chrono::seconds(60));
                            return 2;
                          })};
    int fds = open_fds();
    int outcome = kReturned;
    {
      std::optional<Stopped_children> stopped;
      if (holder) stopped.emplace();
      failing_allocation::fail_after = n;
      try {
        run_parallel_until([](int v) { return v == 1; }, fs, 0);
      } catch (const std::bad_alloc&) {
        outcome = kThrew;
      }
      if (failing_allocation::fail_after >= 0) outcome = kAllocatedLess;
      failing_allocation::fail_after = -1;
    }
    if (!no_children()) outcome = kLeftChild;
    if (open_fds() != fds) outcome = kLeftDescriptor;
    _exit(outcome);
  }
  int status = 0;
  waitpid(helper, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(OutOfMemory, EveryFailedAllocationOfARaceIsAnOrdinaryFailure) {
  for (bool holder : {false, true}) {
    long n = 0;
    for (; n < 5000; ++n) {
      int outcome = race_failing_at(n, holder);
      if (outcome == kAllocatedLess) break;
      ASSERT_TRUE(outcome == kReturned || outcome == kThrew)
          << "allocation " << n << (holder ? " with" : " without") << " a holder: " << outcome;
    }
    EXPECT_GT(n, 0) << holder;
    EXPECT_LT(n, 5000) << holder;
  }
}

}  // namespace
