// Tests of the process runner. They fork; every deadline is generous and
// every check is on results and on the process table, not on durations
// (one, with room, says so).
#include "util/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/leftovers.hpp"
#include "tests/read_to_end.hpp"
#include "tests/tracer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace Tovra::Process;
using Fn = std::function<int(const int&)>;
using leftovers::in_helper;
using leftovers::no_children;
using leftovers::open_fds;

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The process runs (a zombie nobody reaps does not count).
bool running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  size_t close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() &&
         line[close_paren + 2] != 'Z';
}

// A fresh folder where children leave files with their pids.
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/korvel-process-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() { std::system(("rm -rf " + dir).c_str()); }
  void mark(const std::string& name) const { std::ofstream(dir + "/" + name) << getpid(); }
  std::vector<pid_t> pids() const {
    std::vector<pid_t> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name);
      pid_t p = 0;
      if (in >> p) out.push_back(p);
    }
    closedir(d);
    return out;
  }
  // Waits (generously) until n children have left their marks.
  std::vector<pid_t> wait_for(size_t n) const {
    for (int i = 0; i < 3000; ++i) {
      std::vector<pid_t> p = pids();
      if (p.size() >= n) return p;
      sleep_s(0.01);
    }
    return pids();
  }
};

TEST(RunParallel, ResultsComeInTheOrderOfTheFunctions) {
  std::vector<Fn> fs = {
      [](const int& x) {
        sleep_s(0.3);
        return x + 1;
      },
      [](const int& x) {
        sleep_s(0.1);
        return x + 2;
      },
      [](const int& x) { return x + 3; },
  };
  std::vector<std::optional<int>> r = run_parallel(fs, 0);
  EXPECT_EQ(r, (std::vector<std::optional<int>>{1, 2, 3}));
  EXPECT_TRUE(no_children());
}

TEST(RunParallel, FailedOrSilentChildGivesNone) {
  std::vector<Fn> fs = {
      [](const int&) -> int { throw platform::Failure("boom"); },
      [](const int&) -> int { _exit(0); },
      [](const int& x) { return x * 2; },
  };
  testing::internal::CaptureStderr();
  std::vector<std::optional<int>> r = run_parallel(fs, 21);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 42}));
  EXPECT_NE(err.find("failure `Failure(\"boom\")' in subprocess "), std::string::npos) << err;
  EXPECT_TRUE(no_children());
}

// The open descriptors of this process.
std::vector<int> fd_list() {
  std::vector<int> out;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') out.push_back(std::atoi(e->d_name));
  closedir(d);
  return out;
}

// In a child: the write end of its report pipe, the one writable pipe that
// was not open before the runner was called.
int report_fd(const std::vector<int>& before) {
  for (int fd : fd_list()) {
    if (std::find(before.begin(), before.end(), fd) != before.end()) continue;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) return fd;
  }
  return -1;
}

// A child whose report is cut short or damaged gives no result; the other
// children's results are unaffected.
TEST(RunParallel, TruncatedOrDamagedReportGivesNone) {
  std::vector<int> before = fd_list();
  auto writes = [&before](std::string bytes) {
    return Fn([bytes, &before](const int&) -> int {
      int fd = report_fd(before);
      if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) < 0) _exit(1);
      _exit(0);
    });
  };
  // A valid report written by hand, to show that the pipe is the one read.
  platform::Writer w;
  w.i64(getpid());
  w.boolean(true);
  w.bytes(platform::encode<int>(41));
  w.f64(0.0);
  std::string good = platform::frame(w.data());
  std::vector<Fn> fs = {
      writes(good.substr(0, 10)),               // cut in the payload
      writes(good.substr(0, good.size() - 1)),  // cut in the checksum
      writes("JUNKJUNKJUNKJUNKJUNKJUNK"),       // no frame at all
      writes(platform::frame("\x01")),          // a frame, but no valid report
      writes(good),                             // the control
      [](const int& x) { return x + 1; },
  };
  EXPECT_EQ(run_parallel(fs, 1), (std::vector<std::optional<int>>{std::nullopt, std::nullopt,
                                                                  std::nullopt, std::nullopt, 41, 2}));
  EXPECT_TRUE(no_children());
}

TEST(RunParallel, EmptyListRunsNothing) {
  std::vector<Fn> none;
  EXPECT_TRUE(run_parallel(none, 1).empty());
  EXPECT_EQ(run_parallel_until([](const int&) { return true; }, none, 1), std::nullopt);
}

TEST(RunParallel, ResultsMayBeStructuredValues) {
  using Model = std::vector<std::pair<std::string, std::optional<std::string>>>;
  std::vector<std::function<Model(const std::string&)>> fs = {
      [](const std::string& s) {
        return Model{{s, std::nullopt}, {"y", std::string(100000, 'z')}};
      },
  };
  auto r = run_parallel(fs, std::string("x"));
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(r[0]);
  EXPECT_EQ((*r[0])[0].first, "x");
  EXPECT_EQ((*r[0])[1].second->size(), 100000u);
}

TEST(RunParallelUntil, FirstAcceptedResultWins) {
  struct Case {
    const char* what;
    std::function<bool(const int&)> p;
    std::optional<int> want;
  };
  std::vector<Fn> fs = {
      [](const int&) {
        sleep_s(30);
        return 1;
      },
      [](const int&) { return 2; },
      [](const int&) {
        sleep_s(0.2);
        return 3;
      },
      [](const int&) -> int { throw platform::Not_found(); },
  };
  std::vector<Case> cases = {
      {"any result: the fast child", [](const int&) { return true; }, 2},
      {"only 3: the slower child", [](const int& v) { return v == 3; }, 3},
      {"nothing accepted", [](const int&) { return false; }, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_parallel_until(c.p, std::vector<Fn>(fs.begin() + 1, fs.end()), 0), c.want) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(no_children()) << c.what;
  }
  // The sleeper is stopped as soon as a result is accepted.
  EXPECT_EQ(run_parallel_until([](const int&) { return true; }, fs, 0), 2);
  EXPECT_TRUE(no_children());
}

TEST(RunParallelUntil, ExceptionOfThePredicateLeavesNoChildAndNoPipe) {
  std::vector<Fn> fs = {
      [](const int&) {
        sleep_s(30);
        return 1;
      },
      [](const int&) { return 2; },
  };
  int before = open_fds();
  EXPECT_THROW(run_parallel_until([](const int&) -> bool { throw platform::Not_found(); }, fs, 0),
               platform::Not_found);
  EXPECT_TRUE(no_children());
  EXPECT_EQ(open_fds(), before);
}

TEST(RunTimed, ValueAndTimeLeft) {
  auto [v, left] = run_timed(Deadline::Right(60.0), Fn([](const int& x) { return x + 1; }), 1);
  EXPECT_EQ(v, 2);
  EXPECT_GT(left, 0.0);
  EXPECT_LE(left, 60.0);
  EXPECT_TRUE(no_children());
}

TEST(RunTimed, HugeTimeoutArmsAValidTimer) {
  for (double t : {1e300, double(INFINITY)}) {
    auto [v, left] = run_timed(Deadline::Right(t), Fn([](const int& x) { return x; }), 5);
    EXPECT_EQ(v, 5) << t;
    EXPECT_GT(left, 0.0) << t;
  }
}

TEST(RunTimed, RaisingFunctionGivesNoneAndTheFailureLine) {
  testing::internal::CaptureStderr();
  auto [v, left] = run_timed(Deadline::Right(10.0),
                             Fn([](const int&) -> int { throw platform::Failure("effi"); }), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, std::nullopt);
  EXPECT_EQ(left, 0.0);
  ASSERT_EQ(err.rfind("failure `Failure(\"effi\")' in subprocess ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
}

TEST(RunTimed, DueDeadlineDoesNotRunTheFunction) {
  Scratch s;
  Fn f = [&s](const int& x) {
    s.mark("ran");
    return x;
  };
  for (Deadline d : {Deadline::Left(now() - 100.0), Deadline::Right(0.001), Deadline::Right(-5.0)}) {
    auto [v, left] = run_timed(d, f, 1);
    EXPECT_EQ(v, std::nullopt);
    EXPECT_EQ(left, 0.0);
  }
  EXPECT_TRUE(s.pids().empty());
  EXPECT_TRUE(no_children());
}

// A child still running at the deadline gives no result. The parent keeps
// the deadline itself: a child that outlives its own timer (it ignores
// SIGALRM) does not make the call wait for its late report.
TEST(RunTimed, ExpiredDeadlineGivesNone) {
  std::vector<Fn> late = {Fn([](const int&) {
                            sleep_s(30);
                            return 1;
                          }),
                          Fn([](const int&) {
                            signal(SIGALRM, SIG_IGN);
                            sleep_s(5);
                            return 1;
                          })};
  for (size_t i = 0; i < late.size(); ++i) {
    auto [v, left] = run_timed(Deadline::Right(0.3), late[i], 0);
    EXPECT_EQ(v, std::nullopt) << i;
    EXPECT_EQ(left, 0.0) << i;
    EXPECT_TRUE(no_children()) << i;
  }
}

// A race inside a timed child is stopped by the child's own timer: its
// children are killed and the timed call gives no result.
TEST(RunTimed, NestedRaceEndsWithTheDeadline) {
  Scratch s;
  Fn race = [&s](const int&) {
    std::vector<Fn> fs(2, Fn([&s](const int&) {
                         s.mark(std::to_string(getpid()));
                         sleep_s(60);
                         return 1;
                       }));
    auto r = run_parallel(fs, 0);
    return r[0].value_or(0);
  };
  auto [v, left] = run_timed(Deadline::Right(3.0), race, 0);
  EXPECT_EQ(v, std::nullopt);
  std::vector<pid_t> grandchildren = s.pids();
  EXPECT_EQ(grandchildren.size(), 2u);
  for (pid_t p : grandchildren) EXPECT_FALSE(process_exists(p)) << p;
  EXPECT_TRUE(no_children());
}

// A stop signal reaching a process that waits for its children ends it with
// status 0, no output and no child left; SIGKILL ends it at once, and its
// children end with it.
TEST(Stop, SignalToTheParentEndsItCleanly) {
  for (int sig : {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
    Scratch s;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      std::vector<Fn> fs(3, Fn([&s](const int&) {
                           s.mark(std::to_string(getpid()));
                           sleep_s(60);
                           return 1;
                         }));
      run_parallel(fs, 0);
      std::printf("returned\n");
      std::fflush(stdout);
      _exit(7);
    }
    close(out[1]);
    std::vector<pid_t> children = s.wait_for(3);
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(::kill(parent, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    if (sig == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
      close(out[0]);
      // The kernel ends them right after their parent; allow it a moment.
      for (int i = 0; i < 200 && std::any_of(children.begin(), children.end(), running); ++i)
        sleep_s(0.01);
      for (pid_t p : children) EXPECT_FALSE(running(p)) << p;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 0) << sig;
    std::string output = read_to_end(out[0]);
    close(out[0]);
    EXPECT_EQ(output, "") << sig;
    for (pid_t p : children) EXPECT_FALSE(process_exists(p)) << p;
  }
  EXPECT_TRUE(no_children());
}

// A stop signal the caller ignores (korvel under nohup) stays ignored while
// children run, and stays ignored afterwards, each of the five.
TEST(Stop, IgnoredSignalStaysIgnored) {
  for (int sig : {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT}) {
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      signal(sig, SIG_IGN);
      std::vector<Fn> fs(2, Fn([sig](const int&) {
                           ::kill(getppid(), sig);
                           sleep_s(0.2);
                           return 1;
                         }));
      std::vector<std::optional<int>> r = run_parallel(fs, 0);
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      _exit(r.size() == 2 && r[0] == 1 && r[1] == 1 && now.sa_handler == SIG_IGN ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << sig << " " << status;
  }
}

// What children print and have not flushed when they report reaches the
// output: the parent kills a child as soon as it has read its report.
TEST(RunParallel, ChildOutputIsWrittenBeforeItsReport) {
  char name[] = "/tmp/korvel-process-out-XXXXXX";
  int file = mkstemp(name);
  ASSERT_GE(file, 0);
  constexpr int kRuns = 30, kChildren = 3, kLines = 200;
  pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    dup2(file, 1);
    std::vector<Fn> fs(kChildren, Fn([](const int& k) {
                         for (int i = 0; i < kLines; ++i) std::printf("child %d line %d\n", k, i);
                         return k;
                       }));
    for (int run = 0; run < kRuns; ++run) run_parallel(fs, run);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  std::ifstream in(name);
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  close(file);
  std::remove(name);
  EXPECT_EQ(lines, kRuns * kChildren * kLines);
}

}  // namespace

namespace {

// Every child ends: one already a zombie, one waiting, one stopped and one
// that ignores SIGTERM (killed after the grace).
TEST(Kill, TerminatesAndReapsEveryChild) {
  std::vector<long> pids;
  for (int i = 0; i < 4; ++i) {
    pid_t p = fork();
    if (p == 0) {
      if (i == 3) signal(SIGTERM, SIG_IGN);
      ::pause();
      _exit(0);
    }
    pids.push_back(p);
  }
  ::kill(static_cast<pid_t>(pids[0]), SIGKILL);
  ::kill(static_cast<pid_t>(pids[2]), SIGSTOP);
  sleep_s(0.05);
  Tovra::Process::kill(pids);
  EXPECT_TRUE(no_children());
}

// A child that ignores SIGTERM, marks itself and would go on for a minute.
Fn stubborn(const Scratch& s) {
  return [&s](const int&) {
    signal(SIGTERM, SIG_IGN);
    s.mark("loser");
    sleep_s(60);
    return 2;
  };
}

// A race whose winner answers 1 once the stubborn loser has marked itself.
std::vector<Fn> winner_and_stubborn_loser(const Scratch& s) {
  return {Fn([&s](const int&) {
            s.wait_for(1);
            return 1;
          }),
          stubborn(s)};
}

// Under a holder a race returns as soon as it has its answer, without
// waiting for the loser, and `reap` ends it: a child that ignores SIGTERM
// is killed once the grace has passed.
TEST(StoppedChildren, RaceReturnsBeforeTheLoserEndsAndReapEndsIt) {
  Scratch s;
  int status = in_helper([&s]() {
    Stopped_children stopped;
    auto r = run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(s), 0);
    if (r != 1) return 1;
    std::vector<pid_t> loser = s.pids();
    if (loser.size() != 1 || !running(loser[0])) return 2;
    stopped.reap();
    if (process_exists(loser[0]) || !no_children()) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A stop signal or a broken pipe that reaches the holder's process while it
// holds children kills and reaps them, and then ends the process as that
// signal would have; no signal is blocked meanwhile.
TEST(StoppedChildren, SignalAfterTheCallEndsTheChildrenAndThenTheProcess) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE}) {
    Scratch s;
    int status = in_helper([&s, sig]() {
      Stopped_children stopped;
      run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(s), 0);
      sigset_t mask;
      sigprocmask(SIG_SETMASK, nullptr, &mask);
      if (sigismember(&mask, sig)) return 1;
      ::kill(getpid(), sig);
      return 2;  // not reached
    });
    EXPECT_EQ(status, 100 + sig) << sig;
    std::vector<pid_t> loser = s.pids();
    ASSERT_EQ(loser.size(), 1u) << sig;
    EXPECT_FALSE(process_exists(loser[0])) << sig;
  }
}

// A timed child whose race ends at the deadline reaps that race's children
// itself: after the holder's reap none is left, not even as a zombie of
// the system's first process.
TEST(StoppedChildren, TimedChildReapsItsOwnRace) {
  Scratch s;
  int status = in_helper([&s]() {
    Stopped_children stopped;
    Fn race = [&s](const int&) {
      std::vector<Fn> fs(2, Fn([&s](const int&) {
                           s.mark(std::to_string(getpid()));
                           sleep_s(60);
                           return 1;
                         }));
      return run_parallel(fs, 0)[0].value_or(0);
    };
    auto [v, left] = run_timed(Deadline::Right(1.0), race, 0);
    if (v) return 1;
    stopped.reap();
    std::vector<pid_t> grandchildren = s.pids();
    if (grandchildren.size() != 2) return 2;
    for (pid_t p : grandchildren)
      if (process_exists(p)) return 3;
    return no_children() ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

// A stop right after a timed call whose child raced: the timed child, which
// still holds its race's loser, is given the time to reap it before it
// ends, so nothing is left orphaned (this test process adopts orphans, so
// it would see one, even a zombie).
TEST(StoppedChildren, StopAfterATimedRaceLeavesNoOrphan) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Scratch s;
  int status = in_helper([&s]() {
    Stopped_children stopped;
    Fn race = [&s](const int&) {
      std::vector<Fn> fs = {Fn([&s](const int&) {
                              s.wait_for(1);
                              return 1;
                            }),
                            Fn([&s](const int&) {
                              s.mark("loser");
                              sleep_s(60);
                              return 2;
                            })};
      return run_parallel_until([](int v) { return v == 1; }, fs, 0).value_or(0);
    };
    auto [v, left] = run_timed(Deadline::Right(30.0), race, 0);
    if (v != 1) return 1;
    ::kill(getpid(), SIGTERM);
    return 2;  // not reached
  });
  EXPECT_EQ(status, 100 + SIGTERM);
  std::vector<pid_t> loser = s.pids();
  ASSERT_EQ(loser.size(), 1u);
  EXPECT_FALSE(process_exists(loser[0]));
  EXPECT_TRUE(no_children());
}

// A loser that has stopped itself (as one reading the terminal in the
// background is stopped) is woken to die: the race returns and leaves no
// child, with a holder and without one.
TEST(RunParallelUntil, StoppedLoserIsWokenAndReaped) {
  for (bool holder : {false, true}) {
    int status = in_helper([holder]() {
      std::optional<Stopped_children> stopped;
      if (holder) stopped.emplace();
      std::vector<Fn> fs = {Fn([](const int&) {
                              sleep_s(0.2);
                              return 1;
                            }),
                            Fn([](const int&) {
                              raise(SIGSTOP);
                              return 2;
                            })};
      auto r = run_parallel_until([](int v) { return v == 1; }, fs, 0);
      if (r != 1) return 1;
      if (stopped) stopped->reap();
      return no_children() ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << holder;
  }
}

// The runner waits only for the children it started: a child that the
// caller started itself, and that ends while a race runs, is still the
// caller's to wait for, with its exit status.
TEST(RunParallel, OtherChildrenOfTheCallerAreLeftToIt) {
  for (bool holder : {false, true}) {
    int status = in_helper([holder]() {
      pid_t own = fork();
      if (own == 0) _exit(42);
      std::optional<Stopped_children> stopped;
      if (holder) stopped.emplace();
      std::vector<Fn> fs(2, Fn([](const int&) {
                           sleep_s(0.3);
                           return 1;
                         }));
      run_parallel(fs, 0);
      run_parallel_until([](int v) { return v == 1; }, fs, 0);
      if (stopped) stopped->reap();
      int st = 0;
      if (waitpid(own, &st, 0) != own) return 1;
      return WIFEXITED(st) && WEXITSTATUS(st) == 42 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << holder;
  }
}

// The zombies among this process's children.
int zombie_children() {
  int n = 0;
  leftovers::for_each_process([&n](const leftovers::Process_stat& p) {
    if (p.state == 'Z' && p.ppid == getpid()) ++n;
  });
  return n;
}

// A child that a tracer holds does not hold the call that ends it: after
// its grace it is killed, and once the short wait after SIGKILL is over it
// is left (a zombie until the tracer lets it go), instead of the call
// waiting as long as the tracer likes. The one check on a duration, with
// room: the tracer holds the child for 10 s, the call may take its grace
// (0.5 s) and the wait after the kill (0.25 s).
TEST(Kill, ATracedChildHoldsTheCallOnlyForItsGraceAndTheWaitAfterTheKill) {
  int status = in_helper([]() {
    pid_t child = fork();
    if (child == 0) {
      ::pause();
      _exit(0);
    }
    pid_t tracer = tracer::hold(child, 10);
    if (tracer == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return 77;
    }
    auto start = std::chrono::steady_clock::now();
    Tovra::Process::kill({static_cast<long>(child)});
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::kill(tracer, SIGKILL);
    ::waitpid(tracer, nullptr, 0);
    ::waitpid(child, nullptr, 0);  // let go with its tracer: now it is this process's
    if (!no_children()) return 2;
    return took.count() < 2.5 ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "tracing is not allowed here";
  EXPECT_EQ(status, 0);
}

// A holder kept over a long run of calls reaps, at each handover, the
// children that have ended meanwhile: after 100 races of two children, at
// most the last races' losers are left as zombies.
TEST(StoppedChildren, ManyRacesLeaveNoPileOfZombies) {
  int status = in_helper([]() {
    Stopped_children stopped;
    std::vector<Fn> fs = {Fn([](const int&) { return 1; }), Fn([](const int&) {
                            sleep_s(60);
                            return 2;
                          })};
    for (int i = 0; i < 100; ++i)
      if (run_parallel_until([](int v) { return v == 1; }, fs, 0) != 1) return 1;
    sleep_s(0.1);
    if (zombie_children() > 4) return 2;
    stopped.reap();
    return no_children() ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

// Forks a helper that keeps a holder, wins a race against a stubborn loser
// (which the holder takes) and then runs `then`; returns once the race is
// over, -1 when the helper could not be started.
pid_t helper_after_a_race(const Scratch& s, void (*then)(Stopped_children&)) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  pid_t helper = fork();
  if (helper == 0) {
    close(pipe_fds[0]);
    Stopped_children stopped;
    run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(s), 0);
    if (write(pipe_fds[1], "r", 1) != 1) _exit(1);
    then(stopped);
    _exit(2);
  }
  close(pipe_fds[1]);
  char c = 0;
  if (helper > 0 && read(pipe_fds[0], &c, 1) != 1) helper = -1;
  close(pipe_fds[0]);
  return helper;
}

// The helper ended by SIGTERM, and its loser is gone.
void expect_ended_by_sigterm(pid_t helper, const Scratch& s) {
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::vector<pid_t> loser = s.pids();
  ASSERT_EQ(loser.size(), 1u);
  EXPECT_FALSE(process_exists(loser[0]));
}

// Stop signals that follow one another while the holder reaps a loser that
// ignores SIGTERM do not start its grace again: the process ends by the
// first of them once that grace is over, not by the last.
TEST(StoppedChildren, TheFirstEndingSignalDecides) {
  Scratch s;
  pid_t helper = helper_after_a_race(s, [](Stopped_children&) { sleep_s(60); });
  ASSERT_GT(helper, 0);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE}) {
    ::kill(helper, sig);
    sleep_s(0.3);
  }
  expect_ended_by_sigterm(helper, s);
}

// An ending signal that comes while `reap` waits for a loser that ignores
// SIGTERM waits for that reap: the process ends by it once the grace (2 s
// here) is over, not a whole grace after the signal. The one check on a
// duration, with room: the signal comes 1.5 s into the reap, so a grace
// started again would end the process 3.5 s in.
TEST(StoppedChildren, ASignalDuringTheReapWaitsForIt) {
  Scratch s;
  pid_t helper = helper_after_a_race(s, [](Stopped_children& stopped) { stopped.reap(); });
  ASSERT_GT(helper, 0);
  auto start = std::chrono::steady_clock::now();
  sleep_s(1.5);
  ::kill(helper, SIGTERM);
  expect_ended_by_sigterm(helper, s);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.75);
}

// A caller that ignores SIGCHLD would have the kernel reap the children
// behind the runner's back, which would then signal pids that may be
// another process's by now. SIGCHLD is at its default for the length of a
// call (and of a holder's keeping), and the caller's disposition comes back.
TEST(RunParallelUntil, SigchldIsAtItsDefaultWhileChildrenLive) {
  auto ignored = []() {
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    return now.sa_handler == SIG_IGN;
  };
  for (bool holder : {false, true}) {
    Scratch s;
    int status = in_helper([&]() {
      signal(SIGCHLD, SIG_IGN);
      std::optional<Stopped_children> stopped;
      if (holder) stopped.emplace();
      bool ignored_in_call = true;
      auto r = run_parallel_until(
          [&](int v) {
            ignored_in_call = ignored();
            return v == 1;
          },
          winner_and_stubborn_loser(s), 0);
      if (r != 1 || ignored_in_call) return 1;
      if (holder) {
        if (ignored()) return 2;
        std::vector<pid_t> loser = s.pids();
        if (loser.size() != 1 || !running(loser[0])) return 3;
        stopped->reap();
      }
      return ignored() && no_children() ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << holder;
  }
}

// A caller's own SIGCHLD handler is left in place: it hears its own
// child's end while a race runs, and while a holder keeps the loser of a
// race (the runner replaces only an ignored SIGCHLD).
volatile sig_atomic_t g_own_heard = 0;
pid_t g_own = 0;

extern "C" void hear_own_child(int) {
  int saved = errno;
  if (g_own > 0 && ::waitpid(g_own, nullptr, WNOHANG) == g_own) g_own_heard = 1;
  errno = saved;
}

TEST(RunParallelUntil, ACallersSigchldHandlerHearsItsOwnChild) {
  for (bool holder : {false, true}) {
    int status = in_helper([holder]() {
      struct sigaction sa {};
      sa.sa_handler = hear_own_child;
      sa.sa_flags = SA_RESTART;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGCHLD, &sa, nullptr);
      auto own_child_ending_soon = []() {
        g_own_heard = 0;
        g_own = fork();
        if (g_own == 0) {
          sleep_s(0.1);
          _exit(0);
        }
      };
      std::optional<Stopped_children> stopped;
      if (holder) stopped.emplace();
      // The winner reports well after the caller's own child has ended,
      // also on a loaded machine.
      std::vector<Fn> fs = {Fn([](const int&) {
                              sleep_s(1.5);
                              return 1;
                            }),
                            Fn([](const int&) {
                              sleep_s(60);
                              return 2;
                            })};
      if (!holder) own_child_ending_soon();
      bool heard_in_call = false;
      auto r = run_parallel_until(
          [&](int v) {
            heard_in_call = g_own_heard != 0;
            return v == 1;
          },
          fs, 0);
      if (r != 1) return 1;
      if (!holder) return heard_in_call ? 0 : 2;
      // The loser is still the holder's to reap.
      own_child_ending_soon();
      for (int i = 0; i < 300 && g_own_heard == 0; ++i) sleep_s(0.01);
      bool heard = g_own_heard != 0;
      stopped->reap();
      return heard && no_children() ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << holder;
  }
}

// A timed call whose function races a loser that ignores SIGTERM: at the
// deadline the timed child still reaps that loser before it ends, so a
// caller that adopts orphans is handed none, not even a zombie.
TEST(RunTimed, DeadlineHandsNoRaceChildToTheCaller) {
  Scratch s;
  int status = in_helper([&s]() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
    Fn race = [&s](const int&) {
      run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(s), 0);
      sleep_s(60);
      return 1;
    };
    // Long enough for the loser to have started and marked itself (so that
    // it ignores SIGTERM) on a loaded machine, in a sanitizer build too.
    auto [v, left] = run_timed(Deadline::Right(1.5), race, 0);
    if (v) return 2;
    std::vector<pid_t> loser = s.pids();
    if (loser.size() != 1) return 3;
    sleep_s(0.2);
    return no_children() ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

// A stop in a timed child whose holders still have the losers of earlier
// races gives every child of it one grace, side by side: the losers were
// asked to end long before. So the timed child ends within its own grace,
// and a caller that adopts orphans is handed none; graces taken one after
// another (three here) would outlast the grace its parent gives it.
TEST(RunTimed, StopAfterEarlierRacesEndsWithinOneGrace) {
  Scratch first, second, third;
  int status = in_helper([&]() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
    Fn races = [&](const int&) {
      Stopped_children a;
      run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(first), 0);
      Stopped_children b;
      run_parallel_until([](int v) { return v == 1; }, winner_and_stubborn_loser(second), 0);
      run_parallel(std::vector<Fn>{stubborn(third)}, 0);
      return 1;
    };
    auto [v, left] = run_timed(Deadline::Right(1.0), races, 0);
    if (v) return 2;
    if (first.pids().size() != 1 || second.pids().size() != 1) return 3;
    sleep_s(0.2);
    return no_children() ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

// The holder's engine side is the engine's alone: a caller cannot re-arm it
// or hand it pids in the middle of a call.
template <class H>
concept exposes_engine_side = requires {
  &H::take;
}
|| requires { &H::arm; }
|| requires { &H::reap_now; }
|| requires { &H::previous; }
|| requires { &H::owned; };
static_assert(!exposes_engine_side<Stopped_children>);

TEST(Placeholder, ParallelOfOneArgumentFails) {
  try {
    Tovra::Process::parallel(0);
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "run_parallel2: not implemented");
  }
}

}  // namespace

namespace {

int twice(int x) { return 2 * x; }

// Results that contain functions: plain functions and std::functions that
// hold one come back callable; one with captured state makes its child
// fail instead of crossing without its state.
TEST(RunParallel, ResultsMayContainFunctions) {
  using Op = std::function<int(int)>;
  using Table = std::vector<std::pair<std::string, Op>>;
  std::vector<std::function<Table(const int&)>> fs = {
      [](const int&) {
        return Table{
            {"twice", Op(&twice)}, {"square", Op(+[](int x) { return x * x; })}, {"none", Op()}};
      },
      [](const int& k) {
        return Table{{"captured", Op([k](int x) { return x + k; })}};
      },
  };
  testing::internal::CaptureStderr();
  auto r = run_parallel(fs, 5);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.size(), 2u);
  ASSERT_TRUE(r[0]);
  const Table& t = *r[0];
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].second(21), 42);
  EXPECT_EQ(t[1].second(7), 49);
  EXPECT_FALSE(t[2].second);
  EXPECT_FALSE(r[1]);
  EXPECT_NE(err.find("failure `Failure(\"a function with captured state cannot leave its process\")' in "
                     "subprocess"),
            std::string::npos)
      << err;
  using Plain = int (*)(int);
  std::vector<std::function<Plain(const int&)>> gs = {[](const int&) { return &twice; }};
  auto p = run_timed(Deadline::Right(30.0), gs[0], 0);
  ASSERT_TRUE(p.first);
  EXPECT_EQ((*p.first)(4), 8);
}

}  // namespace
