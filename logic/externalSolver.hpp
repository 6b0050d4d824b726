// Not called by a korvel run: library code, built and tested with the rest.
// Korvel: the external-solver back end.
//
// Solves a formula by running this solver program itself ("./korvel",
// relative to the current directory) on an SMT-LIB 1.2 benchmark of the
// formula, and reads the child's answer and model lines back into an
// `Assignment`. The benchmark is written to an exclusively created
// temporary file through the descriptor that created it (the file is left
// in the temporary directory). The child's output is read while it runs, so
// a model larger than a pipe holds never blocks it; SIGTERM and SIGALRM
// during the run kill and reap the child, and what it had written is still
// read.
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"
#include "platform/failure.hpp"
#include "platform/posix.hpp"
#include "platform/serialize.hpp"

namespace Korvel {

using Formula::Arith;
using Formula::Prop;

// A stop request while the child runs.
KORVEL_NAMED_EXCEPTION(Stop, "Korvel.Stop");

// The model of p found by the child, or none (an answer other than "sat",
// no output, a program that cannot be run, or a formula with a constant that
// has no SMT-LIB 1.2 form). extra is appended to the child's arguments.
std::optional<Assignment::t> solve(EncodingState& s, const std::vector<std::string>& extra, Prop p);

// Runs prog (no shell, no path search) with argv and the three descriptors
// as the child's standard input, output and error, and waits for it; while
// it runs, SIGTERM and SIGALRM are stop requests that kill and reap it
// (blocked, and let in only inside its waits), and SIGCHLD is kept
// waitable (posix::keep_children_waitable), so that the child is not
// reaped behind its back.
// running, when given, is called in the parent once the child is started
// and before the wait (it reads the child's output). Returns the elapsed
// seconds.
double create_process(const std::string& prog, const std::vector<std::string>& argv, int in, int out,
                      int err, const std::function<void(int pid)>& running = {});
// Waits for pid, repeating a wait interrupted by a signal.
void waitpid(int pid);
// SIGTERM to pid (a missing process is no error), then waitpid.
void killpid(int pid);

// Reading the child's output.
// One line without its newline; at the end of input what was read ("").
std::string read_line(int fd);
// Some model after a first line "sat", else none.
std::optional<Assignment::t> read_answer(int fd);
// Lines up to an empty line or the end of input; when a name occurs twice,
// the first line wins.
Assignment::t read_ass(int fd);
// A line "name = value" added to ass: "true"/"false" bind the atom, number
// text the variable; other than three words is a match failure.
Assignment::t add(const std::string& line, Assignment::t ass);
// The name without its first character, as a decimal integer.
int id_of_name(const std::string& name);
Number::t number_of_string(const std::string& s);
std::pair<Integer::t, Integer::t> rat_of_string(const std::string& s);
std::pair<Integer::t, Integer::t> rat_of_real_string(const std::string& s);

// mite: the if-then-else of the evaluation: runs mc, then only ma when it
// gave true, else only mb, and gives that branch's value.
template <class C, class A, class B>
auto mite(C&& mc, A&& ma, B&& mb) {
  const bool c = std::invoke(mc);
  if (c) return std::invoke(ma);
  return std::invoke(mb);
}

// Evaluation under a solution of this back end.
bool eval_p(EncodingState& s, Prop p, const Assignment::t& a);
Number::t eval_a(EncodingState& s, Arith x, const Assignment::t& a);

// ---------------------------------------------------------------------------
// A small fork-and-pipe job runner (nothing in the system calls it): each
// function runs in a child of its own and sends back its process id and
// result as one checked frame. While the runner waits between reads,
// SIGTERM and SIGALRM set the module's stop flag, which stays set: a later
// `read` stops at once, and a later `create_process` kills its child at
// once. During a read they are stop requests that kill every job; its waits
// let them in only inside ppoll, so one that comes just before a wait is
// not missed. Room for a job's entry is reserved before its fork, so that
// no child is lost to a failed allocation after it.

// (process id, read end of the job's pipe).
using Job = std::pair<int, int>;

// Whether the stop flag is set.
bool stop_flag();
// Installs h for SIGTERM and SIGALRM.
void set_signals(void (*h)(int));
// Kills the job's child (killpid) and closes its read end.
void kill(const Job& job);
// Kills every job (detail::end_jobs); an error of kill is a Unix_error.
void kill_all(const std::vector<Job>& jobs);
// Kills the job reading from fd; the other jobs.
std::vector<Job> kill_by_descr(const std::vector<Job>& jobs, int fd);

namespace detail {
// The signal state shared by a run of the back end and the job runner: a
// stop request (SIGTERM or SIGALRM during a run or a read) and the job
// runner's stop flag (set by its handlers, never reset).
extern volatile sig_atomic_t stop_requested;
extern volatile sig_atomic_t stop_flag_set;
void on_stop(int);
void on_flag(int);
// Installs h without SA_RESTART, so that a blocked call returns with EINTR.
void set_handler(int sig, void (*h)(int));
// The handlers that set the stop flag.
void flag_handlers();
// The default actions.
void default_handlers();
// The handlers of a read: a signal is a stop request.
void stop_handlers();
// Raises Stop when the flag is set.
void check_stop();
// A stop request or the stop flag.
bool stop_seen() noexcept;
// Every job's read end closed, then every job ended together
// (posix::end_children_of, with posix::kProgramGrace). Allocates nothing;
// the first error of kill, or 0.
int end_jobs(const std::vector<Job>& jobs) noexcept;
// The first job (in list order) whose read end is ready; Stop on a stop
// request or the stop flag.
int wait_ready(const std::vector<Job>& jobs);
// The payload of the frame on fd; none at the end of input or for a
// damaged frame. Stop on a stop request.
std::optional<std::string> read_frame(int fd);
void write_report(int fd, const std::string& payload);
}  // namespace detail

// In the child: default signal actions, then the function's result with the
// process id, written to fd; the process ends with status 0. A function that
// fails ends the child without a report (the parent sees the end of input).
template <class R>
[[noreturn]] void child(int fd, const std::function<R()>& f) {
  try {
    detail::write_report(fd,
                         platform::encode(std::make_pair(static_cast<std::int64_t>(::getpid()), f())));
  } catch (...) {
  }
  ::_exit(0);
}

// A child running f on a new pipe: (its process id, the read end).
template <class R>
Job fork_pipe(const std::function<R()>& f) {
  platform::posix::ReportingChild c = platform::posix::fork_reporting_child();
  if (c.pid == 0) {
    detail::default_handlers();
    child<R>(c.fd, f);
  }
  return {c.pid, c.fd};
}

template <class R, class D>
std::pair<Job, D> create(const std::function<R()>& f, D d) {
  return {fork_pipe<R>(f), std::move(d)};
}

// Waits for the first report: (the other jobs, the result), with the
// reporting child killed; at the end of a job's input that job is killed and
// dropped with no result; on a stop request, and on any other exception
// before a job was killed, every job is killed.
template <class R>
std::pair<std::vector<Job>, std::optional<R>> read(std::vector<Job> jobs) {
  detail::stop_handlers();
  try {
    detail::check_stop();
    int fd = detail::wait_ready(jobs);
    std::optional<std::string> payload = detail::read_frame(fd);
    std::optional<std::pair<std::int64_t, R>> report;
    if (payload) {
      try {
        report = platform::decode<std::pair<std::int64_t, R>>(*payload);
      } catch (const platform::Failure&) {
      }
    }
    detail::flag_handlers();
    if (!report) return {kill_by_descr(jobs, fd), std::nullopt};
    std::vector<Job> rest;
    rest.reserve(jobs.size());  // no allocation once a job is killed
    for (const Job& j : jobs) {
      if (j.first == report->first) {
        kill(j);
      } else {
        rest.push_back(j);
      }
    }
    // Moved, not copied: nothing may fail once a job is killed, or the
    // catch below would end the reaped job again.
    return {std::move(rest), std::move(report->second)};
  } catch (const Stop&) {
    kill_all(jobs);
    return {{}, std::nullopt};
  } catch (...) {
    detail::end_jobs(jobs);
    throw;
  }
}

// Runs the functions, at most n at a time; the results in reverse order of
// completion. No result from a read ends the loop with the results so far
// (the jobs still running are killed); so does an exception, after killing
// them. SIGTERM and SIGALRM get their default action back when it returns;
// SIGCHLD is kept waitable while it runs (a caller that ignores it would
// have the kernel reap the jobs, whose pids could then be another
// process's when they are killed; a caller's handler stays in place).
template <class R>
std::vector<R> run_parallel(int n, std::vector<std::function<R()>> fs) {
  platform::posix::Children_waitable children;
  std::vector<Job> jobs;
  struct Restore {
    std::vector<Job>& jobs;
    ~Restore() {
      detail::end_jobs(jobs);
      detail::default_handlers();
    }
  } restore{jobs};
  detail::flag_handlers();
  std::vector<R> results;
  std::size_t next = 0;
  while (true) {
    if (jobs.empty() && next == fs.size()) return results;
    if (static_cast<int>(jobs.size()) < n && next < fs.size()) {
      jobs.reserve(jobs.size() + 1);  // the insert after the fork cannot throw
      jobs.insert(jobs.begin(), fork_pipe<R>(fs[next++]));
      continue;
    }
    auto [rest, r] = read<R>(std::move(jobs));
    jobs = std::move(rest);
    if (!r) {
      std::vector<Job> left;
      left.swap(jobs);
      kill_all(left);
      return results;
    }
    results.insert(results.begin(), std::move(*r));
  }
}

}  // namespace Korvel
