// The end of the program out of memory: the last flush of the shared
// formatters (output_error, which the driver's exit status comes from, and
// the exit handler) with each of its allocations failing in turn. The rule
// it keeps: nothing throws (an exception there would end the program by
// std::terminate), what was printed before the failure still reaches the
// channel, the text still queued is dropped, and output_error() tells it by
// ENOMEM; the exit handler leaves the status that exit() was given. With
// nothing pending neither allocates at all. The line that reports the
// error gets out in one piece even then.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/format.hpp"
#include "tests/failing_allocation.hpp"
#include "tests/read_to_end.hpp"

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
  bool failed;  // an allocation of the end failed
};

// The write end of the pipe that tells the test whether an allocation
// failed: written by an exit handler registered before the formatters
// register theirs, so that it runs after them.
int told = -1;
void tell_failed() {
  char c = failing_allocation::failed ? 'f' : 'n';
  if (::write(told, &c, 1) != 1) _exit(120);
}

// In a child with standard output and standard error on files: queue()
// prints, then the nth allocation from there on fails, and end() ends the
// child. An exception out of them ends the child as it would end korvel.
Outcome run_child(void (*queue)(), void (*end)(), long n) {
  Captured c = run_captured([&](int tell) {
    told = tell;
    std::atexit(tell_failed);
    try {
      queue();
      failing_allocation::owner = getpid();
      failing_allocation::left = n;
      end();
    } catch (...) {
      // Out of an exit handler too, past frames that compiled with no
      // handler: korvel's exit from main ends there.
      std::terminate();
    }
    _exit(121);
  });
  return Outcome{c.out, c.err, c.status, c.told == "f"};
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

const char* const kAnswer = "sat\nx = -3\n";

TEST(FinalFlush, OutOfMemoryAtTheEndDropsTheQueuedTextAndNeverThrows) {
  enum class Ending { output_error, exit_handler, error_line };
  struct Case {
    const char* what;
    void (*queue)();
    Ending ending;
    std::string out;  // standard output when every allocation succeeds
    std::string err;  // standard error then, the report line excluded
    bool allocates;   // whether the end has anything to print
  };
  const Case cases[] = {
      {"answer queued, output_error", []() { platform::printf("sat@\nx = %d@\n", -3); },
       Ending::output_error, kAnswer, "", true},
      {"answer in a box left open, output_error",
       []() { platform::printf("@[<v 2>sat@,@[x =@ %d@]", -3); }, Ending::output_error, "sat\n  x = -3",
       "", true},
      {"answer and a failure line queued, exit handler",
       []() {
         platform::printf("sat@\nx = %d@\n", -3);
         platform::eprintf("failure `%s' in subprocess %i@\n", "Not_found", 7);
       },
       Ending::exit_handler, kAnswer, "failure `Not_found' in subprocess 7\n", true},
      {"failure line queued, then the report line",
       []() { platform::eprintf("failure `%s' in subprocess %i@\n", "Not_found", 7); },
       Ending::error_line, "", "failure `Not_found' in subprocess 7\n", true},
      // The normal end: the answer flushed, no text on standard error ever.
      {"answer flushed, output_error", []() { platform::printf("sat@\nx = %d@\n%!", -3); },
       Ending::output_error, kAnswer, "", false},
      {"answer flushed, exit handler", []() { platform::printf("sat@\nx = %d@\n%!", -3); },
       Ending::exit_handler, kAnswer, "", false},
  };
  const std::string line = "korvel: write error: Out of memory\n";
  for (const Case& c : cases) {
    void (*end)() = nullptr;
    switch (c.ending) {
      case Ending::output_error: end = []() { std::exit(platform::output_error()); }; break;
      case Ending::exit_handler: end = []() { std::exit(7); }; break;
      case Ending::error_line:
        end = []() {
          platform::write_error_line("korvel", ": write error: ", "Out of memory");
          std::exit(1);
        };
        break;
    }
    // The nth allocation of the end fails, for n = 1, 2, ... up to the run
    // that goes through without a failure.
    long n = 1;
    bool ended = false;  // by a signal
    for (; n <= 100 && !ended; ++n) {
      Outcome o = run_child(c.queue, end, n);
      std::string at = std::string(c.what) + ", allocation " + std::to_string(n);
      if (!WIFEXITED(o.status)) {
        ADD_FAILURE() << at << ": ended by signal " << WTERMSIG(o.status);
        ended = true;
        continue;
      }
      int code = WEXITSTATUS(o.status);
      bool whole = o.out == c.out;
      EXPECT_TRUE(is_prefix(o.out, c.out)) << at << ": " << o.out;
      std::string err = o.err;
      switch (c.ending) {
        case Ending::output_error:
          // The status tells a dropped text, and only that.
          EXPECT_EQ(code, whole ? 0 : ENOMEM) << at;
          break;
        case Ending::exit_handler: EXPECT_EQ(code, 7) << at; break;
        case Ending::error_line:
          EXPECT_EQ(code, 1) << at;
          // The report line comes last, whole, after what was printed.
          if (err.size() >= line.size() && err.compare(err.size() - line.size(), line.size(), line) == 0)
            err.resize(err.size() - line.size());
          else
            ADD_FAILURE() << at << ": no report line at the end: " << o.err;
          break;
      }
      EXPECT_TRUE(is_prefix(err, c.err)) << at << ": " << o.err;
      if (!o.failed) {
        EXPECT_EQ(o.out, c.out) << at;
        EXPECT_EQ(err, c.err) << at;
        break;
      }
    }
    if (ended) continue;
    EXPECT_LE(n, 100) << c.what << ": every run met a failed allocation";
    if (c.allocates)
      EXPECT_GT(n, 1) << c.what << ": no allocation of the end failed";
    else
      EXPECT_EQ(n, 1) << c.what << ": the end allocated";
  }
}

}  // namespace
