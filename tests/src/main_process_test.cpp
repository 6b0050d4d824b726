// The korvel binary with child processes, as a supervisor sees it: every
// stop signal (and SIGKILL) to korvel, at any moment, leaves no korvel
// process behind; korvel waits for nothing it did not start; a deadline
// holds through a step of the system clock; and the standard-error lines of
// racing children arrive whole. Processes are counted by a mark of this test's own (an
// environment variable with a value unique to the run), not by name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"
#include "tests/tracer.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/regex.hpp"

namespace {

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::string fixture(const std::string& text) {
  static int count = 0;
  std::string name =
      "/tmp/korvel-process-test-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".smt2";
  std::ofstream(name) << text;
  return name;
}

// The environment entry that marks the processes of one run.
std::string mark_of(int run) {
  return "KORVEL_TEST_MARK=" + std::to_string(getpid()) + "-" + std::to_string(run);
}

// The live processes (zombies do not count) whose environment holds the
// mark.
std::vector<pid_t> marked(const std::string& mark) {
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string dir = std::string("/proc/") + e->d_name;
    std::ifstream env(dir + "/environ", std::ios::binary);
    std::string entry;
    bool marked = false;
    while (std::getline(env, entry, '\0'))
      if (entry == mark) marked = true;
    if (!marked) continue;
    std::ifstream stat(dir + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close_paren = line.rfind(')');
    if (close_paren != std::string::npos && close_paren + 2 < line.size() &&
        line[close_paren + 2] != 'Z')
      found.push_back(static_cast<pid_t>(std::stol(e->d_name)));
  }
  closedir(d);
  return found;
}

int marked_processes(const std::string& mark) { return static_cast<int>(marked(mark).size()); }

// Standard output and standard error go to files, so that a child left
// behind cannot keep the test waiting for the end of a pipe.
struct Started {
  pid_t pid;
  int out;  // standard output, read from the start
  int err;  // standard error, read from the start
};

// Starts the program with the mark and the extra entries in its
// environment, standard output on `out`, standard error on `err` and the
// `ignored` signals ignored, as a caller's ignored signals pass through exec.
pid_t launch(const std::vector<std::string>& words, const std::string& mark,
             const std::vector<std::string>& extra_env, int out, int err,
             std::initializer_list<int> ignored = {}) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = extra_env;
  entries.push_back(mark);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    for (std::string& e : entries) putenv(e.data());
    for (int sig : ignored) signal(sig, SIG_IGN);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Starts korvel with the mark in its environment.
Started start(const std::vector<std::string>& args, const std::string& mark,
              const std::vector<std::string>& extra_env = {}) {
  int out[2], err[2];
  temp_pair(out);
  temp_pair(err);
  std::vector<std::string> words = {KORVEL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  pid_t pid = launch(words, mark, extra_env, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Waits at most `limit` seconds for the process; kills it when it has not
// ended by then. Returns the seconds it took (or the limit) and its status.
std::pair<double, int> wait_at_most(pid_t pid, double limit) {
  auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (waitpid(pid, &status, WNOHANG) == pid) return {t, status};
    if (t > limit) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return {limit, status};
    }
    sleep_s(0.002);
  }
}

// Waits a moment for the marked processes to go (children killed with
// their parent end just after it); returns how many are left and kills them.
int left_behind(const std::string& mark) {
  int left = marked_processes(mark);
  for (int i = 0; i < 400 && left > 0; ++i) {
    sleep_s(0.005);
    left = marked_processes(mark);
  }
  for (pid_t p : marked(mark)) ::kill(p, SIGKILL);
  return left;
}

std::string read_all(int fd) {
  std::string text = read_to_end(fd);
  close(fd);
  return text;
}

// x^3 + y^3 = z^3 has no positive solution: with wide variables the search
// goes on far longer than the test waits.
const char* const kSlow =
    "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
    "(assert (>= x 1))(assert (>= y 1))(assert (= (+ (* x x x) (* y y y)) (* z z z)))";

TEST(Signals, NoKorvelProcessOutlivesAStoppedRun) {
  std::string f = fixture(kSlow);
  struct Mode {
    const char* what;
    std::vector<std::string> args;
  };
  const Mode modes[] = {
      {"-t", {"-ib", "24", "-ob", "48", "-t", "600", f}},
      {"-comp", {"-comp", f}},
      {"-comp -t", {"-comp", "-t", "600", f}},
  };
  int run = 0;
  for (const Mode& m : modes) {
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGKILL}) {
      std::string mark = mark_of(run++);
      Started r = start(m.args, mark);
      int seen = 0;
      for (int i = 0; i < 3000 && seen < 2; ++i) {
        seen = marked_processes(mark);
        if (seen < 2) sleep_s(0.005);
      }
      ASSERT_GE(seen, 2) << m.what << " " << sig;
      ASSERT_EQ(::kill(r.pid, sig), 0);
      int status = 0;
      ASSERT_EQ(waitpid(r.pid, &status, 0), r.pid);
      std::string out = read_all(r.out);
      close(r.err);
      if (sig == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status)) << m.what;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << m.what << " " << sig << " " << status;
        EXPECT_EQ(out, "") << m.what << " " << sig;
      }
      EXPECT_EQ(left_behind(mark), 0) << m.what << " " << sig;
    }
  }
  std::remove(f.c_str());
}

// A stop that reaches korvel while a tracer holds its timed child (a
// debugger left at its prompt) ends korvel once the child's grace (2 s)
// and the short wait after its kill (0.25 s) are over, not when the tracer
// lets the child go. The one check on a duration here, with room: the
// tracer holds the child for 20 s.
TEST(Signals, ATracedChildHoldsAStopOnlyForItsGraceAndTheWaitAfterItsKill) {
  std::string f = fixture(kSlow);
  std::string mark = mark_of(1000);
  Started r = start({"-ib", "24", "-ob", "48", "-t", "600", f}, mark);
  pid_t child = 0;
  for (int i = 0; i < 3000 && child == 0; ++i) {
    for (pid_t p : marked(mark))
      if (p != r.pid) child = p;
    if (child == 0) sleep_s(0.005);
  }
  ASSERT_GT(child, 0);
  pid_t holder = tracer::hold(child, 20);
  if (holder == 0) {
    ::kill(r.pid, SIGKILL);
    waitpid(r.pid, nullptr, 0);
    GTEST_SKIP() << "tracing is not allowed here";
  }
  ASSERT_EQ(::kill(r.pid, SIGTERM), 0);
  auto [took, status] = wait_at_most(r.pid, 15);
  ::kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(r.out);
  close(r.err);
  EXPECT_LT(took, 4.0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(left_behind(mark), 0);
  std::remove(f.c_str());
}

const char* const kSat =
    "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)"
    "(assert (= (* x y) 6))(assert (> x 1))(assert (> y 1))(assert (< x y))";

// The three ways korvel runs children.
const std::vector<std::vector<std::string>> kChildModes = {
    {"-t", "30"}, {"-comp"}, {"-comp", "-t", "30"}};

// A stop signal at any moment of a run (start-up, solving, the answer, the
// reaping of the children) ends korvel with status 0 or by that signal, and
// leaves no process, no zombie and no temporary file. The test adopts what
// korvel's processes would leave orphaned, so a leftover zombie is seen too.
TEST(Signals, StopAtAnyMomentLeavesNothing) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::string f = fixture(kSat);
  char tmpl[] = "/tmp/korvel-process-tmp-XXXXXX";
  std::string tmp = mkdtemp(tmpl);
  int run = 2000;
  for (const std::vector<std::string>& mode : kChildModes) {
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM}) {
      for (double delay : {0.0, 0.003, 0.01, 0.03, 0.06}) {
        std::string mark = mark_of(run++);
        std::vector<std::string> args = mode;
        args.insert(args.end(), {"-m", f});
        Started r = start(args, mark, {"TMPDIR=" + tmp});
        sleep_s(delay);
        ::kill(r.pid, sig);
        auto [took, status] = wait_at_most(r.pid, 10.0);
        close(r.out);
        close(r.err);
        std::string what = mode.back() + " " + std::to_string(sig) + " " + std::to_string(delay);
        EXPECT_LT(took, 10.0) << what;
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                    (WIFSIGNALED(status) && WTERMSIG(status) == sig))
            << what << " " << status;
        EXPECT_EQ(left_behind(mark), 0) << what;
        // Orphans come to this process; none may come.
        sleep_s(0.01);
        errno = 0;
        pid_t orphan = waitpid(-1, nullptr, WNOHANG);
        EXPECT_TRUE(orphan == -1 && errno == ECHILD) << what << " " << orphan;
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
      }
    }
  }
  DIR* d = opendir(tmp.c_str());
  int files = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++files;
  closedir(d);
  EXPECT_EQ(files, 0);
  rmdir(tmp.c_str());
  std::remove(f.c_str());
}

// korvel waits only for the processes it started: run by a shell that has a
// background job and then execs korvel (the job becomes korvel's child),
// it ends as soon as it has answered.
TEST(Processes, ABackgroundJobOfTheShellDoesNotHoldKorvel) {
  std::string f = fixture(kSat);
  std::vector<std::vector<std::string>> modes = kChildModes;
  modes.push_back({});
  int run = 3000;
  for (const std::vector<std::string>& mode : modes) {
    std::string mark = mark_of(run++);
    std::vector<std::string> words = {"/bin/sh", "-c", "sleep 30 >/dev/null 2>&1 & exec \"$0\" \"$@\"",
                                      KORVEL_BINARY};
    words.insert(words.end(), mode.begin(), mode.end());
    words.push_back(f);
    int out[2], err[2];
    temp_pair(out);
    temp_pair(err);
    pid_t pid = launch(words, mark, {}, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    auto [took, status] = wait_at_most(pid, 20.0);
    std::string what = mode.empty() ? "plain" : mode.back();
    EXPECT_LT(took, 5.0) << what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << " " << status;
    EXPECT_EQ(read_all(out[0]), "sat\n") << what;
    close(err[0]);
    for (pid_t p : marked(mark)) ::kill(p, SIGKILL);  // the background job
  }
  std::remove(f.c_str());
}

// Whether the process ignores the signal, from its SigIgn mask.
bool ignores(pid_t pid, int sig) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigIgn:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

// A caller that ignores SIGCHLD (a daemon, to avoid zombies) passes that on
// through exec: korvel gives SIGCHLD its default disposition back, so that
// its children stay its own to reap, and answers as usual.
TEST(Processes, SigchldIgnoredByTheCallerIsNotInherited) {
  std::string sat = fixture(kSat);
  std::string slow = fixture(kSlow);
  struct Case {
    std::vector<std::string> args;
    const std::string& file;
    const char* answer;
  };
  // The slow problem runs into its deadline (the plain mode gives it up at
  // once): korvel is looked at meanwhile.
  const Case cases[] = {
      {{"-t", "30"}, sat, "sat\n"},
      {{"-comp"}, sat, "sat\n"},
      {{"-comp", "-t", "30"}, sat, "sat\n"},
      {{"-comp", "-t", "1"}, slow, "unusual termination\n"},
  };
  int run = 4000;
  for (const Case& c : cases) {
    std::string what = c.args[0] + (&c.file == &slow ? " slow" : " sat");
    std::string mark = mark_of(run++);
    std::vector<std::string> words = {KORVEL_BINARY};
    words.insert(words.end(), c.args.begin(), c.args.end());
    words.push_back(c.file);
    int out[2], err[2];
    temp_pair(out);
    temp_pair(err);
    pid_t pid = launch(words, mark, {}, out[1], err[1], {SIGCHLD});
    close(out[1]);
    close(err[1]);
    if (&c.file == &slow) {
      sleep_s(0.4);
      EXPECT_FALSE(ignores(pid, SIGCHLD)) << what;
    }
    auto [took, status] = wait_at_most(pid, 20.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << " " << status;
    EXPECT_EQ(read_all(out[0]), c.answer) << what;
    close(err[0]);
    EXPECT_EQ(left_behind(mark), 0) << what;
  }
  std::remove(sat.c_str());
  std::remove(slow.c_str());
}

// A caller that reads the output only after korvel has ended: the answer
// and a model of 30 000 lines fill the pipe, and a SIGTERM then still ends
// korvel at once, leaving no process behind.
TEST(Signals, StopWhileTheAnswerWaitsForAReader) {
  std::string text = "(set-logic QF_LIA)";
  for (int i = 0; i < 30000; ++i) text += "(declare-fun x" + std::to_string(i) + " () Int)";
  for (int i = 0; i < 30000; ++i)
    text += "(assert (= x" + std::to_string(i) + " " + std::to_string(i % 3) + "))";
  std::string f = fixture(text);
  int run = 4000;
  for (std::vector<std::string> mode : {std::vector<std::string>{"-t", "30"}, {"-comp"}}) {
    std::string mark = mark_of(run++);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    int err = open("/dev/null", O_WRONLY);
    mode.insert(mode.end(), {"-m", f});
    std::vector<std::string> words = {KORVEL_BINARY};
    words.insert(words.end(), mode.begin(), mode.end());
    pid_t pid = launch(words, mark, {}, out[1], err);
    close(out[1]);
    close(err);
    // Until the pipe is full: korvel is then blocked in its answer.
    int pending = 0;
    for (int i = 0; i < 6000 && pending < 65536; ++i) {
      sleep_s(0.005);
      ioctl(out[0], FIONREAD, &pending);
    }
    ASSERT_GE(pending, 65536) << mode[0];
    sleep_s(0.05);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    auto [took, status] = wait_at_most(pid, 5.0);
    EXPECT_LT(took, 1.0) << mode[0];
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << mode[0] << " " << status;
    close(out[0]);
    EXPECT_EQ(left_behind(mark), 0) << mode[0];
  }
  std::remove(f.c_str());
}

// A step of the system clock moves no deadline. The preloaded clock_step
// library makes the wall clock of every process that korvel forks differ
// from its own by a minute: a deadline kept on the wall clock would then
// have passed long ago (+60) or lie a minute further off (-60).
TEST(Deadlines, AClockStepMovesNoDeadline) {
  std::string sat = fixture(kSat);
  std::string slow = fixture(kSlow);
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + a;
  struct Case {
    const char* step;
    std::vector<std::string> args;
    const char* answer;
    double at_most;  // seconds
  };
  const Case cases[] = {
      {"60", {"-t", "30", sat}, "sat\n", 20.0},
      {"60", {"-comp", "-t", "30", sat}, "sat\n", 20.0},
      {"-60", {"-ib", "24", "-ob", "48", "-t", "1", slow}, "unusual termination\n", 10.0},
      {"-60", {"-comp", "-t", "1", slow}, "unusual termination\n", 10.0},
  };
  int run = 5000;
  for (const Case& c : cases) {
    std::string mark = mark_of(run++);
    Started r = start(c.args, mark,
                      {std::string("LD_PRELOAD=") + KORVEL_CLOCK_STEP,
                       std::string("KORVEL_TEST_CLOCK_STEP=") + c.step, asan});
    auto [took, status] = wait_at_most(r.pid, 90.0);
    std::string what = std::string(c.step) + " " + c.args[0];
    EXPECT_LT(took, c.at_most) << what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << " " << status;
    EXPECT_EQ(read_all(r.out), c.answer) << what;
    close(r.err);
    EXPECT_EQ(left_behind(mark), 0) << what;
  }
  std::remove(sat.c_str());
  std::remove(slow.c_str());
}

// Every line korvel's racing children write on standard error is whole:
// the debug lines of a solving race, and the failure line of each child.
TEST(StandardError, RacingChildrenWriteWholeLines) {
  std::string sat = fixture(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)"
      "(assert (= (* x y) 6))(assert (> x 1))(assert (> y 1))(assert (< x y))");
  // The undeclared z makes every child of the race fail.
  std::string failing = fixture("(set-logic QF_NIA)(declare-fun x () Int)(assert (= (* x z) 6))");
  // One "... " at the start, one time stamp at the end.
  const std::regex debug_line(R"(\.\.\. (?!.*\.\.\. )(?!.*\([0-9.e+-]+\).).* \([0-9.e+-]+\))");
  const std::regex failure_line(R"(failure `Not_found' in subprocess [0-9]+)");
  struct Case {
    std::vector<std::string> args;
    const std::regex& line;
    size_t min_lines;
  };
  const Case cases[] = {{{"-comp", "-d", sat}, debug_line, 8}, {{"-comp", failing}, failure_line, 4}};
  int run = 1000;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 5; ++repeat) {
      Started r = start(c.args, mark_of(run++));
      int status = 0;
      waitpid(r.pid, &status, 0);
      close(r.out);
      std::istringstream err(read_all(r.err));
      size_t lines = 0;
      for (std::string line; std::getline(err, line); ++lines)
        EXPECT_TRUE(std::regex_match(line, c.line)) << c.args[1] << ": " << line;
      EXPECT_GE(lines, c.min_lines) << c.args[1];
    }
  }
  std::remove(sat.c_str());
  std::remove(failing.c_str());
}

}  // namespace
