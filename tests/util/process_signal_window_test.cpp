// A stop signal that comes at the earliest moment a call of the process
// runner can see it: the instant its handler is installed. This test
// executable puts its own sigaction in front of the C library's; when armed
// for a signal, it raises that signal right after the first handler for it
// is in place. A call that installs its handler before it blocks the signal
// and clears its stop flag loses that stop and runs on with no deadline.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "util/process.hpp"

namespace {

volatile sig_atomic_t g_armed = 0;

}  // namespace

extern "C" int sigaction(int sig, const struct sigaction* act, struct sigaction* old) noexcept {
  using Real = int (*)(int, const struct sigaction*, struct sigaction*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sigaction"));
  int r = real(sig, act, old);
  if (r == 0 && act != nullptr && sig == g_armed && act->sa_handler != SIG_DFL &&
      act->sa_handler != SIG_IGN) {
    g_armed = 0;
    raise(sig);
  }
  return r;
}

namespace {

using Fn = std::function<int(const int&)>;

// Every stop signal, delivered as its handler goes in, ends the call: the
// process exits with status 0 instead of returning the children's results.
TEST(SignalWindow, StopAtTheFirstHandlerEndsTheRun) {
  for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM}) {
    pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      std::vector<Fn> fs(1, Fn([](const int&) {
                           std::this_thread::sleep_for(std::chrono::seconds(3));
                           return 1;
                         }));
      g_armed = sig;
      Tovra::Process::run_parallel(fs, 0);
      _exit(7);  // the stop was lost
    }
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status)) << sig << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << sig;
  }
}

}  // namespace
