// The external-solver back end: benchmark file, child process, answer.
//
// Stop requests: SIGTERM and SIGALRM stay blocked for the whole run of the
// child and are let in only inside its waits (ppoll with the open mask, for
// its output and for its end), where a handler that sets a flag turns them
// into a stop request. The flag is checked right after the signals were let
// in and before each wait, so a stop that comes between a check and the
// wait wakes that wait instead of being missed until the child ends. The
// child is then ended and reaped (end_program: bounded), and reading
// goes on until its output ends. After the run both signals get their
// default action back; SIGCHLD is kept waitable for the run (a caller's
// ignore replaced, its handler left alone), so that the pid that is
// signalled is still the child's.
#include "logic/externalSolver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "logic/evaluate.hpp"
#include "logic/formula_smt.hpp"
#include "platform/convert.hpp"
#include "util/util.hpp"
#include "platform/format.hpp"
#include "platform/posix.hpp"

namespace Korvel {

namespace detail {

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t stop_flag_set = 0;

void on_stop(int) { stop_requested = 1; }
void on_flag(int) { stop_flag_set = 1; }

// No SA_RESTART: a blocked call returns with EINTR. The signal is blocked
// while the handler is installed, so one that comes meanwhile reaches it.
void set_handler(int sig, void (*h)(int)) { platform::posix::set_disposition({sig}, h); }

void default_handlers() { platform::posix::set_disposition({SIGTERM, SIGALRM}, SIG_DFL); }

bool stop_seen() noexcept { return stop_requested || stop_flag_set; }

}  // namespace detail

using Formula::ArithKind;
using Formula::PropKind;

namespace {

// Asks the program, korvel's own driver, to end and reaps it, within its
// grace.
int end_program(pid_t pid) noexcept {
  return platform::posix::terminate(pid, platform::posix::kKorvelProgramGrace);
}

// The child of the run in progress, killed on a stop request, and the mask
// of the run's waits (null outside a run).
pid_t running_child = -1;
bool child_killed = false;
const sigset_t* run_open = nullptr;

using detail::default_handlers;
using detail::on_stop;
using detail::set_handler;
using detail::stop_flag_set;
using detail::stop_requested;
using detail::stop_seen;

// A stop that honour_stop has not acted on yet.
bool stop_to_honour() noexcept { return stop_seen() && running_child > 0 && !child_killed; }

// Acts on a pending stop request: the child is ended once (SIGTERM and
// SIGCONT, SIGKILL if it outlives the grace) and reaped, so that neither
// the reading of its output nor the wait for it can hang.
void honour_stop() {
  if (stop_seen() && running_child > 0 && !child_killed) {
    child_killed = true;
    int e = end_program(running_child);
    if (e != 0) throw platform::Unix_error(e, "kill");
  }
}

// The child's output is read through one buffer; it belongs to the
// descriptor it was filled from and is dropped when another one is read.
struct Buffer {
  int fd = -1;
  char data[65536];
  std::size_t pos = 0, len = 0;
} input;

// One byte from fd; false at the end of input.
bool read_byte(int fd, char& c) {
  if (input.fd != fd) {
    input.fd = fd;
    input.pos = input.len = 0;
  }
  while (input.pos == input.len) {
    // During a run the read waits where a stop can come in; a failed poll
    // leaves the error to the read.
    if (run_open != nullptr) {
      pollfd p{fd, POLLIN, 0};
      while (platform::posix::wait_ready(&p, 1, *run_open, stop_to_honour) ==
             platform::posix::Woken::stopped)
        honour_stop();
    }
    ssize_t r = ::read(fd, input.data, sizeof input.data);
    if (r > 0) {
      input.pos = 0;
      input.len = static_cast<std::size_t>(r);
      break;
    }
    if (r == 0) return false;
    if (errno == EINTR) {
      honour_stop();
      continue;
    }
    throw platform::Unix_error(errno, "read");
  }
  c = input.data[input.pos++];
  return true;
}

// s split at every occurrence of the literal text sep, empty pieces at
// either end dropped.
std::vector<std::string> split_at(const std::string& sep, const std::string& s) {
  return Util::Stringx::split(sep, s);
}

}  // namespace

// ---------------------------------------------------------------------------
// Processes.

void waitpid(int pid) {
  int status;
  for (;;) {
    // A child that a stop request ended has been reaped already.
    if (child_killed && pid == running_child) return;
    if (::waitpid(pid, &status, 0) >= 0) return;
    if (errno != EINTR) throw platform::Unix_error(errno, "waitpid");
    honour_stop();
  }
}

void killpid(int pid) {
  int e = platform::posix::terminate(pid);
  if (e != 0) throw platform::Unix_error(e, "kill");
}

namespace {

// The run of one child: its end, and the signal state of the run put back,
// on every way out. A child that was neither reaped nor ended yet is ended
// (bounded) before the stop signals are let in again.
struct Run {
  Run(pid_t pid, const sigset_t& open) noexcept {
    running_child = pid;
    child_killed = false;
    stop_requested = 0;
    run_open = &open;
    set_handler(SIGTERM, on_stop);
    set_handler(SIGALRM, on_stop);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    if (!reaped && !child_killed) end_program(running_child);
    // A stop that came after the last wait still reaches the handler.
    platform::posix::poll_signals(*run_open);
    default_handlers();
    running_child = -1;
    run_open = nullptr;
  }
  bool reaped = false;
};

}  // namespace

double create_process(const std::string& prog, const std::vector<std::string>& argv, int in, int out,
                      int err, const std::function<void(int pid)>& running) {
  double t0 = platform::posix::monotonic_now();
  platform::posix::Children_waitable children;
  // Blocked until the run ends: a stop signal that comes before the
  // handlers are in place, or between a check and a wait, waits for the
  // next wait. The program starts with the caller's mask.
  platform::posix::Signal_block block({SIGTERM, SIGALRM});
  pid_t pid =
      platform::posix::spawn(prog, argv, in, out, err, {SIGTERM, SIGALRM}, nullptr, &block.saved());
  Run run(pid, block.open());
  honour_stop();
  if (running) running(pid);
  honour_stop();
  if (!child_killed) {
    run.reaped = platform::posix::wait_child(pid, block.open(), stop_seen);
    honour_stop();
  }
  return platform::posix::monotonic_now() - t0;
}

// ---------------------------------------------------------------------------
// Reading the answer.

std::string read_line(int fd) {
  std::string line;
  char c;
  while (read_byte(fd, c)) {
    if (c == '\n') break;
    line += c;
  }
  return line;
}

std::optional<Assignment::t> read_answer(int fd) {
  input.fd = -1;  // a new answer: nothing buffered belongs to it
  if (read_line(fd) != "sat") return std::nullopt;
  return read_ass(fd);
}

Assignment::t read_ass(int fd) {
  std::vector<std::string> lines;
  while (true) {
    std::string line = read_line(fd);
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  Assignment::t a = Assignment::empty;
  for (std::size_t i = lines.size(); i-- > 0;) a = add(lines[i], std::move(a));
  return a;
}

Assignment::t add(const std::string& line, Assignment::t ass) {
  std::vector<std::string> w = Util::Stringx::split(line);
  if (w.size() != 3) throw platform::Match_failure("logic/externalSolver", __LINE__);
  int id = id_of_name(w[0]);
  if (w[2] == "true" || w[2] == "false")
    return Assignment::add_p(Formula::Atom(id), w[2] == "true", std::move(ass));
  return Assignment::add_a(Formula::arith(id), number_of_string(w[2]), std::move(ass));
}

int id_of_name(const std::string& name) {
  if (name.size() < 2) throw platform::Failure("int_of_string");
  return platform::int_of_string(name.substr(1));
}

std::pair<Integer::t, Integer::t> rat_of_string(const std::string& s) {
  std::vector<std::string> p = split_at("/", s);
  if (p.size() == 1) return {platform::int64_of_string(p[0]), 1};
  if (p.size() == 2) return {platform::int64_of_string(p[0]), platform::int64_of_string(p[1])};
  throw platform::Match_failure("logic/externalSolver", __LINE__);
}

std::pair<Integer::t, Integer::t> rat_of_real_string(const std::string& s) {
  std::vector<std::string> p = split_at("sqrt(2)", s);
  if (p.empty()) return {1, 1};
  if (p.size() == 1) {
    if (p[0] == "-") return {-1, 1};
    return rat_of_string(p[0]);
  }
  throw platform::Match_failure("logic/externalSolver", __LINE__);
}

Number::t number_of_string(const std::string& s) {
  std::vector<std::string> p = split_at("+", s);
  if (p.size() == 1) {
    try {
      auto [n, d] = rat_of_string(p[0]);
      return Number::of_64_rat(n, d);
    } catch (const std::exception&) {
      std::pair<Integer::t, Integer::t> zero{0, 1};
      return Number::of_64_real(zero, rat_of_real_string(p[0]));
    }
  }
  if (p.size() == 2) {
    auto a = rat_of_string(p[0]);
    auto b = rat_of_real_string(p[1]);
    return Number::of_64_real(a, b);
  }
  throw platform::Match_failure("logic/externalSolver", __LINE__);
}

// ---------------------------------------------------------------------------
// Solving.

std::optional<Assignment::t> solve(EncodingState&, const std::vector<std::string>& extra, Prop p) {
  Util::Filenamex::TempFile temp = Util::Filenamex::temp_file("kva", ".smt");
  const std::string& file = temp.name;
  int fd = temp.fd;
  std::FILE* channel = fdopen(fd, "w");
  if (channel == nullptr) {
    int e = errno;
    close(fd);
    throw platform::Unix_error(e, "fdopen", file);
  }
  bool written = true;
  {
    platform::Formatter fmt(channel);
    try {
      platform::fprintf(fmt, "%a%!", platform::pr(Formula::fprintf_smt, p));
    } catch (const platform::Failure&) {
      // A constant without an SMT-LIB 1.2 form: nothing to hand over.
      written = false;
    }
  }
  std::fclose(channel);
  if (!written) return std::nullopt;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  int r = fds[0], w = fds[1];
  std::vector<std::string> argv{"korvel", "-neg", "-m", file, "-t", "3600"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::optional<Assignment::t> answer;
  try {
    create_process("./korvel", argv, STDIN_FILENO, w, STDERR_FILENO, [&](int) {
      close(w);
      w = -1;
      answer = read_answer(r);
      // Nothing more is read: closing now lets a child still writing end.
      close(r);
      r = -1;
    });
  } catch (...) {
    if (w >= 0) close(w);
    if (r >= 0) close(r);
    throw;
  }
  if (w >= 0) close(w);
  if (r >= 0) close(r);
  return answer;
}

// ---------------------------------------------------------------------------
// Evaluation: the shared evaluator (logic/evaluate.hpp) with this back end's
// rules: both operands of every connective are evaluated; a variable without
// a value in the model is zero; a width annotation is a match failure.

namespace {

Evaluate::Rules rules(const Assignment::t& a) {
  Evaluate::Rules r;
  r.var = [&a](Arith x) {
    try {
      return Assignment::find_a(x, a);
    } catch (const platform::Not_found&) {
      return Number::zero;
    }
  };
  r.admit_prop = [](Prop p) {
    if (p.kind() == PropKind::Obits) throw platform::Match_failure("logic/externalSolver", __LINE__);
  };
  return r;
}

}  // namespace

bool eval_p(EncodingState&, Prop p, const Assignment::t& a) { return Evaluate::holds(rules(a), a, p); }

Number::t eval_a(EncodingState&, Arith x, const Assignment::t& a) {
  return Evaluate::value(rules(a), a, x);
}

}  // namespace Korvel
