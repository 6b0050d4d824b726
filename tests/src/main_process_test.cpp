// The korvel binary with child processes, as a supervisor sees it: every
// stop signal (and SIGKILL) to korvel while its children run leaves no
// korvel process behind, and the standard-error lines of racing children
// arrive whole. Processes are counted by a mark of this test's own (an
// environment variable with a value unique to the run), not by name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"

#include <chrono>
#include <cstdio>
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

// A deleted temporary file opened twice: the child's end and the test's.
void temp_pair(int fds[2]) {
  char name[] = "/tmp/korvel-process-test-out-XXXXXX";
  fds[1] = mkstemp(name);
  fds[0] = open(name, O_RDONLY);
  unlink(name);
}

// Starts korvel with the mark in its environment.
Started start(const std::vector<std::string>& args, const std::string& mark) {
  int out[2], err[2];
  temp_pair(out);
  temp_pair(err);
  std::vector<std::string> words = {KORVEL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string entry = mark;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    putenv(entry.data());
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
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
      // Children killed with their parent end a moment after it.
      int left = marked_processes(mark);
      for (int i = 0; i < 400 && left > 0; ++i) {
        sleep_s(0.005);
        left = marked_processes(mark);
      }
      EXPECT_EQ(left, 0) << m.what << " " << sig;
      for (pid_t p : marked(mark)) ::kill(p, SIGKILL);
    }
  }
  std::remove(f.c_str());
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
