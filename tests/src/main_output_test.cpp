// The korvel binary with a standard output that takes no text: a full
// device or a closed descriptor gives one "write error" line on standard
// error and status 1, a pipe without reader ends korvel by SIGPIPE (or,
// with SIGPIPE ignored, by the same line), and a writable file still ends
// with status 0. Every way the answer is printed: in the process itself,
// by the parent of a timed child, after a race, and at the stop of "-s".
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& text) {
  std::string name = "/tmp/korvel-output-test-" + std::to_string(getpid()) + ".smt2";
  std::ofstream(name) << text;
  return name;
}

// Where korvel's standard output goes.
enum class Target { file, full, closed, pipe, pipe_sigpipe_ignored };

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

Outcome run_korvel(const std::vector<std::string>& args, Target target) {
  int out[2], err[2];
  temp_pair(out);
  temp_pair(err);
  int readerless[2];
  EXPECT_EQ(pipe(readerless), 0);
  ::close(readerless[0]);
  std::vector<std::string> words = {KORVEL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, target == Target::pipe_sigpipe_ignored ? SIG_IGN : SIG_DFL);
    dup2(err[1], 2);
    switch (target) {
      case Target::file: dup2(out[1], 1); break;
      case Target::full: {
        int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        close(full);
        break;
      }
      case Target::closed: close(1); break;
      case Target::pipe:
      case Target::pipe_sigpipe_ignored: dup2(readerless[1], 1); break;
    }
    for (int fd : {out[0], out[1], err[0], err[1], readerless[1]}) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  for (int fd : {out[1], err[1], readerless[1]}) close(fd);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  Outcome o{read_to_end(out[0]), read_to_end(err[0]), status};
  close(out[0]);
  close(err[0]);
  return o;
}

TEST(Output, WriteErrorOfStandardOutput) {
  std::string f = fixture("(set-logic QF_LIA)(declare-fun x () Int)(assert (= (+ x 3) 0))");
  const std::string smt =
      "(benchmark unknown\n:logic QF_LIA\n:status unknown\n:extrafuns ((x Int))\n"
      ":assumption (= (+ x 3) 0)\n:formula true)\n";
  struct Run {
    std::vector<std::string> args;
    std::string out;  // what a writable file receives (or begins with, for the option list)
  };
  const Run runs[] = {
      {{"-m", f}, "sat\nx = -3\n"},
      {{"-t", "30", "-m", f}, "sat\nx = -3\n"},
      {{"-comp", "-m", f}, "sat\nx = -3\n"},
      {{"-s", "-smt", f}, smt},
      // The timed child stops at "-s"; its parent answers.
      {{"-t", "30", "-s", "-smt", f}, smt + "unusual termination\n"},
      // The option list is written by the option parser itself.
      {{"-help"}, "Usage: " + std::string(KORVEL_BINARY) + " [flags] [file]\n"},
  };
  const std::string line = std::string(KORVEL_BINARY) + ": write error: ";
  for (const Run& r : runs) {
    std::string what;
    for (const std::string& a : r.args) what += " " + a;
    Outcome file = run_korvel(r.args, Target::file);
    EXPECT_TRUE(WIFEXITED(file.status) && WEXITSTATUS(file.status) == 0) << what << " " << file.status;
    if (r.args[0] == "-help") {
      EXPECT_EQ(file.out.substr(0, r.out.size()), r.out) << what;
    } else {
      EXPECT_EQ(file.out, r.out) << what;
    }
    EXPECT_EQ(file.err, "") << what;
    struct Failing {
      Target target;
      int error;
    };
    for (Failing c : {Failing{Target::full, ENOSPC}, Failing{Target::closed, EBADF},
                      Failing{Target::pipe_sigpipe_ignored, EPIPE}}) {
      Outcome o = run_korvel(r.args, c.target);
      EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << what << " " << o.status;
      EXPECT_EQ(o.err, line + std::strerror(c.error) + "\n") << what;
    }
    Outcome piped = run_korvel(r.args, Target::pipe);
    EXPECT_TRUE(WIFSIGNALED(piped.status) && WTERMSIG(piped.status) == SIGPIPE)
        << what << " " << piped.status;
    EXPECT_EQ(piped.err, "") << what;
  }
  std::remove(f.c_str());
}

}  // namespace
