#include "util/jobPool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "tests/failing_allocation.hpp"
#include "tests/leftovers.hpp"
#include "util/debug.hpp"

namespace P2 = Tovra::Process2;
using Deadline = Tovra::Process::Deadline;

namespace {

using leftovers::no_children;
using leftovers::open_fds;

// A log that jobs in different processes append lines to.
class Log {
 public:
  Log() {
    char name[] = "/tmp/korvel-jobPool-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path_ = name;
  }
  ~Log() { std::remove(path_.c_str()); }
  void add(const std::string& line) const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND);
    std::string l = line + "\n";
    ssize_t w = ::write(fd, l.data(), l.size());
    (void)w;
    ::close(fd);
  }
  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  bool has(const std::string& line) const {
    for (const std::string& l : lines())
      if (l == line) return true;
    return false;
  }
  // Waits (up to 20 s) until the line is in the log.
  bool wait_for(const std::string& line) const {
    for (int i = 0; i < 2000; ++i) {
      if (has(line)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

size_t position(const std::vector<std::string>& l, const std::string& x) {
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == x) return i;
  return l.size();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs body in a forked child: its exit status (100 + the signal for a
// death by a signal).
int in_child(const std::function<int()>& body) { return leftovers::in_helper(body); }

}  // namespace

TEST(Process2, ResultsComeByAscendingPid) {
  int fds = open_fds();
  EXPECT_TRUE(P2::run_parallel(std::vector<std::function<int(int)>>{}, 0).empty());
  using R = std::pair<int, int>;
  std::vector<std::function<R(int)>> fs = {
      [](int x) {
        pause_ms(300);
        return R(getpid(), x + 1);
      },
      [](int x) { return R(getpid(), x + 2); },
      [](int x) -> R {
        throw platform::Failure("job");
        (void)x;
      },
      [](int x) {
        pause_ms(100);
        return R(getpid(), x + 4);
      },
  };
  std::vector<std::optional<R>> rs = P2::run_parallel(fs, 10);
  ASSERT_EQ(rs.size(), 4u);
  std::vector<int> values;
  int last_pid = 0;
  for (const auto& r : rs) {
    if (!r) continue;
    EXPECT_GT(r->first, last_pid);
    last_pid = r->first;
    values.push_back(r->second);
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{11, 12, 14}));
  EXPECT_EQ(std::count(rs.begin(), rs.end(), std::nullopt), 1);
  EXPECT_TRUE(no_children());
  EXPECT_EQ(open_fds(), fds);
}

TEST(Process2, CapacityHoldsLaterJobsBack) {
  Log log;
  auto job = [&log](int i, int ms) {
    return [&log, i, ms]() {
      log.add("s" + std::to_string(i));
      pause_ms(ms);
      log.add("e" + std::to_string(i));
      return i;
    };
  };
  std::vector<std::function<int()>> jobs = {job(1, 300), job(2, 300), job(3, 0)};
  std::vector<std::optional<int>> rs = P2::parallel(0.0, 2, jobs);
  ASSERT_EQ(rs.size(), 3u);
  for (const auto& r : rs) EXPECT_TRUE(r.has_value());
  std::vector<std::string> l = log.lines();
  size_t s3 = position(l, "s3");
  ASSERT_LT(s3, l.size());
  EXPECT_TRUE(position(l, "e1") < s3 || position(l, "e2") < s3);
  EXPECT_TRUE(no_children());
}

TEST(Process2, HeavyJobRunsAloneThenLightOnesTogether) {
  Log log;
  // Each light job waits until the other one has started, so both report
  // true only when they run at the same time.
  auto light = [&log](int me, int other) {
    return std::function<bool()>([&log, me, other]() {
      log.add("s" + std::to_string(me));
      return log.wait_for("s" + std::to_string(other));
    });
  };
  std::function<bool()> heavy = [&log]() {
    log.add("s1");
    pause_ms(200);
    log.add("e1");
    return true;
  };
  std::vector<std::pair<std::function<bool()>, int>> items = {
      {heavy, 2}, {light(2, 3), 1}, {light(3, 2), 1}};
  std::vector<std::optional<bool>> rs = P2::parallel2(0.0, 2, items);
  EXPECT_EQ(rs, (std::vector<std::optional<bool>>{true, true, true}));
  std::vector<std::string> l = log.lines();
  EXPECT_LT(position(l, "e1"), position(l, "s2"));
  EXPECT_LT(position(l, "e1"), position(l, "s3"));
  // A job heavier than the whole capacity still runs, alone.
  EXPECT_EQ(
      P2::parallel2(0.0, 1, std::vector<std::pair<std::function<int()>, int>>{{[] { return 5; }, 3}}),
      (std::vector<std::optional<int>>{5}));
  EXPECT_TRUE(no_children());
}

TEST(Process2, UntilStopsAtTheFirstAcceptedResult) {
  int fds = open_fds();
  std::vector<std::function<int(int)>> fs = {
      [](int x) {
        pause_ms(60000);  // killed once another result is accepted
        return x;
      },
      [](int x) { return x * 2; },
      [](int x) { return x * 3; },
  };
  EXPECT_EQ(P2::run_parallel_until([](int v) { return v == 21; }, fs, 7), std::optional<int>(21));
  EXPECT_TRUE(no_children());
  EXPECT_EQ(open_fds(), fds);
  std::vector<std::function<int(int)>> quick = {[](int x) { return x; }, [](int x) { return x + 1; }};
  EXPECT_EQ(P2::run_parallel_until([](int) { return false; }, quick, 7), std::nullopt);
  EXPECT_EQ(P2::run_parallel_until([](int) { return true; }, std::vector<std::function<int(int)>>{}, 7),
            std::nullopt);
  // A predicate that raises leaves no child behind.
  EXPECT_THROW(P2::run_parallel_until([](int) -> bool { throw platform::Failure("p"); }, fs, 7),
               platform::Failure);
  EXPECT_TRUE(no_children());
  EXPECT_EQ(open_fds(), fds);
}

TEST(Process2, RunTimed) {
  Log log;
  auto f = [&log](int x) {
    log.add("ran");
    return x + 1;
  };
  auto [none, left] = P2::run_timed(Deadline::Right(0.005), f, 1);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_LE(left, 0.005);
  EXPECT_FALSE(log.has("ran"));
  auto [past, left_past] = P2::run_timed(Deadline::Left(Tovra::Process::now() - 5.0), f, 1);
  EXPECT_EQ(past, std::nullopt);
  EXPECT_LT(left_past, 0.0);
  EXPECT_FALSE(log.has("ran"));

  auto [v, left_v] = P2::run_timed(Deadline::Left(Tovra::Process::now() + 30.0), f, 1);
  EXPECT_EQ(v, std::optional<int>(2));
  EXPECT_GT(left_v, 0.0);
  EXPECT_LE(left_v, 30.0);
  EXPECT_TRUE(log.has("ran"));

  auto slow = [](int x) {
    pause_ms(60000);
    return x;
  };
  auto [cut, left_cut] = P2::run_timed(Deadline::Right(0.5), slow, 1);
  EXPECT_EQ(cut, std::nullopt);
  EXPECT_LT(left_cut, 0.5);
  EXPECT_TRUE(no_children());
}

TEST(Process2, OnlyTheFirstJobStartedRunsUnderTheLimit) {
  std::vector<std::function<int()>> jobs = {[] {
                                              pause_ms(60000);
                                              return 1;
                                            },
                                            [] {
                                              pause_ms(1500);
                                              return 2;
                                            }};
  // Capacity 1: the second job starts after the first was cut at 0.5 s, and
  // runs to its end.
  EXPECT_EQ(P2::parallel(0.5, 1, jobs), (std::vector<std::optional<int>>{std::nullopt, 2}));
}

TEST(Process2, StopKillsEveryJobAndEndsTheProcess) {
  Log log;
  pid_t runner = fork();
  if (runner == 0) {
    std::vector<std::function<int()>> jobs(3, std::function<int()>([&log] {
                                             log.add(std::to_string(getpid()));
                                             pause_ms(60000);
                                             return 0;
                                           }));
    P2::parallel(0.0, 3, jobs);
    _exit(1);  // not reached: the stop ends the process
  }
  for (int i = 0; i < 2000 && log.lines().size() < 3; ++i) pause_ms(10);
  std::vector<std::string> pids = log.lines();
  ASSERT_EQ(pids.size(), 3u);
  ::kill(runner, SIGTERM);
  int st = 0;
  ASSERT_EQ(::waitpid(runner, &st, 0), runner);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  for (const std::string& p : pids)
    EXPECT_NE(::kill(std::stoi(p), 0), 0) << "job " << p << " outlived the pool";
}

TEST(Process2, CreateProcess) {
  char name[] = "/tmp/korvel-jobPool-out-XXXXXX";
  int out = mkstemp(name);
  double elapsed = P2::create_process("printf", {"printf", "%s-%s", "a", "b c"}, 0, out, 2);
  EXPECT_GE(elapsed, 0.0);
  close(out);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a-b c");
  std::remove(name);
  EXPECT_THROW(P2::create_process("/nonexistent/korvel-no-such-program", {"x"}, 0, 1, 2),
               platform::Unix_error);
  EXPECT_TRUE(no_children());
  // A stop during the wait kills the program; the flag stays set, so the
  // next run is killed at once too.
  int code = in_child([] {
    alarm(1);
    double t = P2::create_process("sleep", {"sleep", "60"}, 0, 1, 2);
    if (!P2::stop_requested() || t > 30.0) return 1;
    double u = P2::create_process("sleep", {"sleep", "60"}, 0, 1, 2);
    if (u > 30.0 || !no_children()) return 2;
    return 7;
  });
  EXPECT_EQ(code, 7);
  // A program that ignores SIGTERM is killed once the grace has passed.
  code = in_child([] {
    alarm(1);
    double t = P2::create_process("sh", {"sh", "-c", "trap '' TERM; exec sleep 60"}, 0, 1, 2);
    return t < 30.0 && no_children() ? 7 : 1;
  });
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(P2::stop_requested());
}

TEST(Process2, UnityAndStatus) {
  auto jobs = P2::unity(
      3, std::vector<std::function<int(int)>>{[](int x) { return x + 1; }, [](int x) { return 2 * x; }});
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0](), 4);
  EXPECT_EQ(jobs[1](), 6);
  EXPECT_EQ(P2::unity_elt(5, [](int x) { return -x; })(), -5);
  EXPECT_EQ(P2::report_exc([] { return 9; }), 9);
  testing::internal::CaptureStderr();
  P2::status("pool", {3, 4});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Tovra::Debug::on();
  testing::internal::CaptureStderr();
  P2::status("pool", {3, 4});
  P2::status({});
  std::string err = testing::internal::GetCapturedStderr();
  Tovra::Debug::off();
  std::string pid = std::to_string(getpid());
  EXPECT_EQ(err.rfind("--- pool [" + pid + "] <- [3, 4] (", 0), 0u) << err;
  EXPECT_NE(err.find("\n---  [" + pid + "] <- [] ("), std::string::npos) << err;
}

namespace {

// The pool's steps one by one: a started job is in front of the records
// with its weight added; killing by read end reaps it and closes the pipe;
// an unknown read end is Not_found; the end outcome sorts by pid.
TEST(Process2, StepsCreateKillAndReturn) {
  std::pair<P2::Job, int> item{[] {
                                 ::pause();
                                 return std::string();
                               },
                               2};
  auto [load, records] = P2::create(0.0, 1, 0, item, {});
  EXPECT_EQ(load, 3);
  auto [load2, both] = P2::create(0.0, load, 1, item, records);
  EXPECT_EQ(load2, 5);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].index, 1);
  EXPECT_EQ(both[1].index, 0);
  EXPECT_THROW(P2::kill_by_descr(both, -5), platform::Not_found);
  P2::kill_by_descr(both, both[1].fd);
  EXPECT_EQ(::kill(both[1].pid, 0), -1);
  EXPECT_EQ(::fcntl(both[1].fd, F_GETFD), -1);
  P2::kill(both[0]);
  EXPECT_TRUE(no_children());

  std::vector<std::pair<pid_t, std::optional<std::string>>> gathered = {
      {30, std::string("c")}, {10, std::nullopt}, {20, std::string("b")}, {10, std::string("a")}};
  P2::Encoded all = P2::return_(false, gathered);
  ASSERT_TRUE(all.is_right());
  EXPECT_EQ(all.right_value(), (std::vector<std::optional<std::string>>{std::nullopt, "a", "b", "c"}));
  P2::Encoded none = P2::return_(true, gathered);
  ASSERT_TRUE(none.is_left());
  EXPECT_FALSE(none.left_value().has_value());
}

}  // namespace

namespace {

// An allocation that fails anywhere in a pool call, in its bookkeeping
// after a fork or while it ends its jobs, is an ordinary std::bad_alloc (or
// is absorbed): no child is lost, none is left running or unreaped, no
// pipe is left open, and the process is not terminated.
TEST(Process2, AFailedAllocationAnywhereLeavesNoChildNorDescriptor) {
  int status = in_child([] {
    std::vector<std::function<int(int)>> fs = {
        [](int x) {
          pause_ms(60000);  // a loser, killed once a result is accepted
          return x;
        },
        [](int x) { return x * 2; },
        [](int x) { return x * 3; },
    };
    const int fds = open_fds();
    int leftover = 0;
    auto check = [&](long) {
      if (!no_children() || open_fds() != fds) leftover = 1;
    };
    std::optional<int> accepted;
    long until = failing_allocation::fail_each(
        [&] { accepted = P2::run_parallel_until([](int v) { return v == 21; }, fs, 7); }, check);
    if (until <= 0) return 2;
    if (leftover != 0) return 3;
    if (accepted != 21) return 4;
    // Without a predicate every job runs to its end: the quick ones only.
    std::vector<std::optional<int>> all;
    fs.erase(fs.begin());
    until = failing_allocation::fail_each([&] { all = P2::run_parallel(fs, 7); }, check);
    if (until <= 0 || leftover != 0) return 5;
    if (all != std::vector<std::optional<int>>{14, 21}) return 6;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A caller that ignores SIGCHLD (or asks for SA_NOCLDWAIT) would have the
// kernel reap the jobs the moment they end, and the pool would signal pids
// that are free again. For the call SIGCHLD has its default disposition,
// seen here by the predicate, which runs in the pool's process; afterwards
// the caller's is back.
TEST(Process2, SigchldIgnoredByTheCallerIsDefaultDuringTheCall) {
  struct Case {
    void (*disposition)(int);
    int flags;
  } cases[] = {{SIG_IGN, 0}, {SIG_DFL, SA_NOCLDWAIT}};
  for (const Case& c : cases) {
    int status = in_child([&c] {
      struct sigaction sa {};
      sa.sa_handler = c.disposition;
      sa.sa_flags = c.flags;
      sigaction(SIGCHLD, &sa, nullptr);
      auto during_call_default = [] {
        struct sigaction now {};
        sigaction(SIGCHLD, nullptr, &now);
        return now.sa_handler == SIG_DFL && (now.sa_flags & SA_NOCLDWAIT) == 0;
      };
      bool seen = false;
      std::vector<std::function<int(int)>> fs = {[](int x) {
                                                   pause_ms(60000);
                                                   return x;
                                                 },
                                                 [](int x) { return x + 1; }};
      auto r = P2::run_parallel_until(
          [&](int v) {
            seen = during_call_default();
            return v == 8;
          },
          fs, 7);
      if (r != 8 || !seen) return 1;
      // The supervised run reaps its program by pid, which needs a child
      // the kernel has not reaped.
      P2::create_process("true", {"true"}, 0, 1, 2);
      struct sigaction after {};
      sigaction(SIGCHLD, nullptr, &after);
      if (after.sa_handler != c.disposition || (after.sa_flags & SA_NOCLDWAIT) != c.flags) return 2;
      return no_children() ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << (c.disposition == SIG_IGN ? "SIG_IGN" : "SA_NOCLDWAIT");
  }
}

}  // namespace
