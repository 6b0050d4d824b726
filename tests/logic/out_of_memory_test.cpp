// Korvel under an address-space limit: wherever memory runs out (reading,
// encoding, inside the SAT library while it takes the clauses or searches),
// the answer is "Unusual termination" with status 0, never a crash.
#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  std::string out;
  int status;
  bool killed;  // stopped by the test's own deadline
};

// Runs korvel on file with the address space limited to mb megabytes, for
// at most `seconds`.
Outcome run_limited(const std::string& file, int mb, int seconds) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    rlimit r{static_cast<rlim_t>(mb) << 20, static_cast<rlim_t>(mb) << 20};
    setrlimit(RLIMIT_AS, &r);
    alarm(static_cast<unsigned>(seconds));  // SIGALRM ends a search that fits
    execl(KORVEL_BINARY, KORVEL_BINARY, "-ib", "24", "-ob", "48", file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text = read_to_end(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, status, WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM};
}

TEST(OutOfMemory, EveryLimitEndsInTheUsualAnswer) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of shadow memory at start-up, which
  // no address-space limit allows: the program cannot even start.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  // x^3 + y^3 = z^3 over positive numbers has no model: with wide variables
  // the search goes on and its memory grows, while the encoding is small.
  std::string f = "/tmp/korvel-oom-test-" + std::to_string(getpid()) + ".smt2";
  std::FILE* fp = std::fopen(f.c_str(), "w");
  std::fputs(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
      "(assert (> x 0))(assert (> y 0))(assert (> z 0))"
      "(assert (= (+ (* x x x) (* y y y)) (* z z z)))(check-sat)",
      fp);
  std::fclose(fp);
  int usual = 0;
  for (int mb = 30; mb <= 110; mb += 8) {
    Outcome o = run_limited(f, mb, 3);
    if (o.killed) continue;
    EXPECT_TRUE(WIFEXITED(o.status)) << mb << " MB: signal " << WTERMSIG(o.status);
    EXPECT_EQ(WEXITSTATUS(o.status), 0) << mb << " MB";
    EXPECT_EQ(o.out, "Unusual termination\n") << mb << " MB";
    ++usual;
  }
  EXPECT_GT(usual, 0);
  std::remove(f.c_str());
}

}  // namespace
