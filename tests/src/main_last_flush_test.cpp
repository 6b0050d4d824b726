// The driver out of memory once its answer is printed: the flushes after
// `main` (the last one, in the exit status, and the exit handler's) with
// each of their allocations failing in turn. The answer is then whole with
// status 0, or its text could not all be printed: what came out is a start
// of it, and the status is 1 with the write-error line "korvel: write
// error: Out of memory", as for any write that failed. Never a
// std::terminate. A failure earlier, while the run or its answer is being
// printed, is the ordinary "Unusual termination" and not looked at here.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "src/main.hpp"
#include "tests/failing_allocation.hpp"
#include "tests/read_to_end.hpp"

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
  long allocations;  // what Main::start allocated, -1 when it did not return
};

// Main::start on the words in a child whose nth allocation from the start
// fails, with standard output and standard error on files; the child ends
// by exit() with the status start returned, as korvel does.
Outcome run_start(std::vector<std::string> words, long n, bool stays = false) {
  Captured c = run_captured([&](int tell) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
      failing_allocation::owner = getpid();
      failing_allocation::left = n;
      failing_allocation::stays = stays;
      int status = Main::start(static_cast<int>(words.size()), argv.data());
      long made = n - failing_allocation::left;
      if (::write(tell, &made, sizeof made) != sizeof made) _exit(120);
      std::exit(status);
    } catch (...) {
      // Out of the exit handler too: korvel's exit from main ends there.
      std::terminate();
    }
  });
  long made = -1;
  if (c.told.size() == sizeof made) std::memcpy(&made, c.told.data(), sizeof made);
  return Outcome{c.out, c.err, c.status, made};
}

std::string fixture(const std::string& name, const std::string& text) {
  std::string path = "/tmp/korvel-last-flush-test-" + std::to_string(getpid()) + "-" + name + ".smt2";
  std::ofstream(path) << text;
  return path;
}

TEST(LastFlush, OutOfMemoryAfterTheAnswerIsAWriteErrorOrNothing) {
  const std::string sat =
      fixture("sat", "(set-logic QF_LIA)(declare-fun x () Int)(assert (= (+ x 3) 0))");
  const std::string bad = fixture("bad", "(assert (= x");
  struct Run {
    std::vector<std::string> args;
    std::string out;  // the answer
    // Whether the answer is still queued when main returns (its printer
    // does not flush), so that the last flush has text to print.
    bool queued;
  };
  const Run runs[] = {
      {{"-m", sat}, "sat\nx = -3\n", false},
      {{"-t", "30", "-m", sat}, "sat\nx = -3\n", false},
      {{bad}, "parse error\n", true},
      {{"-v"}, "0.4\n", true},
  };
  const std::string line = "korvel: write error: Out of memory\n";
  for (const Run& r : runs) {
    std::vector<std::string> words = {"korvel"};
    words.insert(words.end(), r.args.begin(), r.args.end());
    std::string what;
    for (const std::string& a : r.args) what += " " + a;
    Outcome whole = run_start(words, 1L << 60);
    ASSERT_GT(whole.allocations, 0) << what;
    ASSERT_EQ(whole.out, r.out) << what;
    // From the first allocation after start returned (the exit handler's)
    // back to the first one whose failure ends in "Unusual termination".
    int reported = 0;
    for (long n = whole.allocations + 1; n > 0; --n) {
      Outcome o = run_start(words, n);
      std::string at =
          what + ", allocation " + std::to_string(n) + " of " + std::to_string(whole.allocations);
      if (!WIFEXITED(o.status)) {
        ADD_FAILURE() << at << ": ended by signal " << WTERMSIG(o.status) << "; " << o.err;
        break;
      }
      if (o.out.find("Unusual termination") != std::string::npos) break;
      int code = WEXITSTATUS(o.status);
      if (o.out == r.out && o.err.empty()) {
        EXPECT_EQ(code, 0) << at;
        continue;
      }
      ++reported;
      EXPECT_EQ(code, 1) << at;
      EXPECT_EQ(o.err, line) << at;
      EXPECT_EQ(r.out.compare(0, o.out.size(), o.out), 0) << at << ": " << o.out;
      EXPECT_LT(o.out.size(), r.out.size()) << at;
    }
    if (r.queued) {
      EXPECT_GT(reported, 0) << what << ": no failure of the last flush";
    }
  }
  std::remove(sat.c_str());
  std::remove(bad.c_str());
}

// Memory that runs out near the end of a run and stays exhausted: every
// allocation from the nth on fails, through the printing of the answer, the
// "Unusual termination" that its failure gives, the last flush and the exit
// handler. korvel still ends by exit, with status 0, or 1 and the
// write-error line when text was lost; never by std::terminate.
TEST(LastFlush, MemoryThatStaysExhaustedNeverEndsInTerminate) {
  const std::string sat =
      fixture("sat-stays", "(set-logic QF_LIA)(declare-fun x () Int)(assert (= (+ x 3) 0))");
  const std::string bad = fixture("bad-stays", "(assert (= x");
  const std::string line = "korvel: write error: Out of memory\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"korvel", "-m", sat}, std::vector<std::string>{"korvel", bad}}) {
    Outcome whole = run_start(words, 1L << 60);
    ASSERT_GT(whole.allocations, 0) << words.back();
    // The last allocations of the run: the answer, its failure and the end.
    for (long n = whole.allocations + 1; n > 0 && n > whole.allocations - 300; --n) {
      Outcome o = run_start(words, n, true);
      std::string at = words.back() + ", allocation " + std::to_string(n) + " on";
      ASSERT_TRUE(WIFEXITED(o.status)) << at << ": ended by signal " << WTERMSIG(o.status);
      int code = WEXITSTATUS(o.status);
      EXPECT_TRUE(code == 0 || code == 1) << at;
      if (code == 1) {
        EXPECT_EQ(o.err, line) << at;
      }
    }
  }
  std::remove(sat.c_str());
  std::remove(bad.c_str());
}

}  // namespace
