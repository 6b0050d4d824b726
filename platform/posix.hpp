// The POSIX plumbing of korvel's process code, in one place: the clocks,
// flushing before a fork or an exit, writing through EINTR, ending, waiting
// for and reaping a child by its pid, the child's link to its parent,
// starting a program on given descriptors, the timer value of a number of
// seconds, and installing and restoring signal handlers.
//
// Users: the process runner (util/process.cpp: "-t" and "-comp"), the job
// pool (util/jobPool.cpp), the XSLT filter (util/xsltproc.cpp), the
// external back end (logic/externalSolver.cpp) and the pseudo-Boolean pipe
// (logic/accessMinisatP.cpp).
//
// Signals: who installs which handler, for how long, and what it restores.
//
// clang-format off
//   code                      signals           handler, while                  afterwards
//   ------------------------  ----------------  ------------------------------  ------------------
//   driver (src/main.cpp)     SIGCHLD           default from its start, so that (the process ends)
//                                               an exec'd ignore cannot have
//                                               the kernel reap its children
//   process runner, parent    SIGTERM, SIGALRM, sets the stop flag, for one     what was there
//   (util/process.cpp:        SIGINT, SIGHUP,   engine call (blocked, let in    before (or the
//   "-t", "-comp")            SIGQUIT           between forks and in waits),    holder's below)
//                                               unless ignored on entry (a
//                                               signal ignored stays ignored)
//                             SIGCHLD           waitable, for one engine call   what was there
//                                                                               before, once the
//                                                                               holder has reaped
//   process runner, child     SIGTERM, SIGALRM  default from its start          (the child ends)
//                             SIGINT, SIGHUP,   what the parent had before
//                             SIGQUIT           the call
//   a process whose           the five stops,   reaps them (bounded), then      what was there
//   Stopped_children holds    SIGPIPE           ends the process by the same    before
//   children (the driver, a                     signal, the other five blocked
//   timed child)                                meanwhile (the first decides);
//                                               until they are reaped (ignored
//                                               on entry: ignored)
//                             SIGCHLD           waitable, until they are reaped what was there
//                                                                               before the call
//   job pool (jobPool.cpp)    SIGTERM, SIGALRM  sets the stop flag, for one     what was there
//                                               pool call or one supervised     before
//                                               program run
//                             SIGCHLD           waitable, for the same time     what was there
//                                                                               before
//   external back end         SIGTERM, SIGALRM  sets a stop request, while its  default
//   (logic/externalSolver)                      program runs (blocked, let in   dispositions
//                                               only inside its waits)
//                             SIGCHLD           waitable, for the same time     what was there
//                                                                               before
//   pseudo-Boolean back end   SIGINT, SIGTERM   writes an "INTERRUPTED" or      default
//   (logic/accessMinisatP)                      "TERMINATED" comment, for one   dispositions
//                                               solve
//                             SIGPIPE           ignored while the problem is    what was there
//                                               written to the program          before
//                             SIGCHLD           waitable while the program runs what was there
//                                                                               before
//   every forked child        -                 dies by SIGKILL when its        -
//                                               parent dies (die_with_parent)
// clang-format on
//
// "waitable": keep_children_waitable, which replaces only a SIGCHLD that
// would have the kernel reap korvel's children (ignored, or SA_NOCLDWAIT);
// the default and a caller's own handler stay as they are.
//
// A program started through `spawn` begins with default dispositions for
// the signals it is given and with the caller's signal mask.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform::posix {

// The current time in seconds since the epoch (the clock of gettimeofday).
double now() noexcept;

// Seconds on CLOCK_MONOTONIC, which no step of the system clock moves:
// deadlines, time limits and the durations they are checked against are
// kept on it.
double monotonic_now() noexcept;

// Flushes the formatters and every C stream; never throws.
void flush_everything() noexcept;

// Ends the whole process with status 0 after flushing its output.
[[noreturn]] void end_process() noexcept;

// Writes all n bytes, retrying after EINTR; a failure is a Unix_error.
void write_all(int fd, const char* data, std::size_t n);

// The longest timer korvel arms: about three years. A larger deadline (a
// timeout of 1e300 seconds) would not fit a timer value.
constexpr double kMaxTimer = 1e8;

// The timer value of a non-negative number of seconds, microseconds clamped
// to 0..999999.
timeval to_timeval(double seconds);

// Lets the signals open in `open_mask` in and blocks them again, so that
// their handlers run (and set their flags) right before a check.
void poll_signals(const sigset_t& open_mask);

// Waits for the child pid, repeating the wait while it is interrupted.
// Returns 0, or the errno of the failed wait; the status goes to *status.
// For a child that ends on its own; one that was asked to end is waited
// for with reap_ended_by or end_children, which are bounded.
int reap(pid_t pid, int* status = nullptr) noexcept;

// How long a child that was asked to end may take before it is killed, by
// what the child is. Every child of korvel ends at SIGTERM: a grace bounds
// the wait only for one that cannot run (stopped by a tracer) or that
// ignores SIGTERM.
//
// A started program (minisat+, xsltproc, a job of a pool): it holds no
// children of korvel's.
constexpr double kProgramGrace = 0.5;
// The process runner's children at the top of korvel's tree (the driver's
// timed child, its race children): they may be reaping children of their
// own, so each level below gets half its parent's (runner_grace).
constexpr double kRunnerGrace = 2.0;
// The external back end's program, korvel's own driver: it gives its timed
// child kRunnerGrace, so it gets twice that, as the runner's levels do.
constexpr double kKorvelProgramGrace = 2 * kRunnerGrace;
// After SIGKILL, how long a reap polls for a killed child before it leaves
// it: the kernel frees a large child in tens of milliseconds, but one held
// by a tracer is reported to the tracer first and may not be reapable for
// as long as the tracer likes. Such a child stays a zombie until this
// process ends, and then init (or the caller's child subreaper) reaps it.
constexpr double kKillWait = 0.25;

// The grace the process runner gives its children at `depth` forks below
// the process that made the first call: kRunnerGrace there, halved at each
// level, so that a parent waits for the whole grace of a child and as much
// again for the kernel to free what the child killed at its end.
double runner_grace(int depth) noexcept;

// Asks the child pid to end: SIGTERM, then SIGCONT, so that a stopped child
// (SIGSTOP, or SIGTTIN from reading a terminal in the background) runs again
// and dies. Returns 0 (also when the child is already gone), or the errno of
// a kill that failed otherwise (EINVAL for a pid of 0 or below, which would
// name a group).
int signal_end(pid_t pid) noexcept;

// signal_end to each of the n children, in list order. An entry it could not
// signal is set to 0, so that it is not waited for. Returns the first error
// (0 when none).
int signal_ends(pid_t* pids, std::size_t n) noexcept;

// Waits for the children, each already asked to end, until `limit` on the
// monotonic clock; then sends SIGKILL to those left and polls for them at
// most kKillWait more, leaving those it could not reap. Children asked to
// end together and waited for in several calls (one at a time, or list
// after list) share one grace this way instead of getting one each; a limit
// that has passed kills the ones left at once. Each entry is set to 0 once
// its child is reaped or left (0 and negative entries are skipped), so that
// a stop handler that interrupts the wait sees only the rest. Only
// async-signal-safe calls: a handler may call it.
void reap_ended_by(pid_t* pids, std::size_t n, double limit) noexcept;

// The one way korvel ends children: signal_ends to all n, before any wait,
// so that their ends overlap, then reap_ended_by with the grace from now.
// Every entry is 0 afterwards. Returns the first error of signal_end.
int end_children(pid_t* pids, std::size_t n, double grace) noexcept;

// The same for a list of records that each name a child (`pid_of(entry)`),
// such as a job runner's (pid, descriptor) pairs. The pids are reaped from
// a buffer on the stack, a slice at a time: all were asked to end at once
// and share one limit, so the whole wait is bounded as one call's would be.
// Allocates nothing.
template <class Range, class PidOf>
int end_children_of(const Range& list, PidOf pid_of, double grace) noexcept {
  int error = 0;
  for (const auto& entry : list) {
    int e = signal_end(static_cast<pid_t>(pid_of(entry)));
    if (error == 0) error = e;
  }
  // A child whose signal failed is no child of this process (or names no
  // process): its reap finds nothing to wait for.
  const double limit = monotonic_now() + grace;
  constexpr std::size_t kSlice = 64;
  pid_t slice[kSlice];
  std::size_t n = 0;
  for (const auto& entry : list) {
    slice[n++] = static_cast<pid_t>(pid_of(entry));
    if (n == kSlice) {
      reap_ended_by(slice, n, limit);
      n = 0;
    }
  }
  reap_ended_by(slice, n, limit);
  return error;
}

// end_children of one child.
inline int terminate(pid_t pid, double grace = kProgramGrace) noexcept {
  return end_children(&pid, 1, grace);
}

// How a wait with the stop signals let in ended.
enum class Woken { ready, stopped, timed_out, failed };

// The one wait of korvel's process code that a stop signal must be able to
// interrupt: until one of the n descriptors is ready (their revents set),
// or `limit` on the monotonic clock passes (none: no limit), with the
// signals of `open` let in only inside ppoll, which unblocks and waits in
// one step. The caller holds those signals blocked, and their handlers only
// set flags; before each wait they are let in (poll_signals) and
// `stopped()` is asked, so a stop that comes right before the wait is not
// missed. A limit that has passed still takes one look without waiting.
// `failed` leaves the errno of ppoll; an interrupted ppoll is repeated.
Woken wait_ready(pollfd* fds, std::size_t n, const sigset_t& open, bool (*stopped)(),
                 std::optional<double> limit = std::nullopt);

// Waits for the child pid to end and reaps it, through wait_ready on a
// descriptor of the child where the kernel offers one, else looking every
// 20 ms. True once the child is reaped; false as soon as stopped() holds
// (the child is left to the caller to end). A failed wait is a Unix_error.
bool wait_child(pid_t pid, const sigset_t& open, bool (*stopped)());

// Ends the process by the signal sig with its default disposition, as if
// no handler had been installed (async-signal-safe: for a handler that has
// cleaned up first). Ends with status 128 + sig should the signal not end it.
[[noreturn]] void die_by(int sig) noexcept;

// In a child right after fork: have the kernel send SIGKILL when the parent
// ends, and end at once when the parent is already gone (it may have died
// between the fork and this call).
void die_with_parent(pid_t parent) noexcept;

// fork after flushing everything; the child dies with its parent. Returns
// the pid (0 in the child), or -1 with errno set.
pid_t fork_child() noexcept;

// A child that reports to its parent on a pipe (the process runner and the
// job pool): forks as fork_child does, with a close-on-exec pipe made
// first. In the parent, `fd` is the read end; in the child (pid 0) it is the
// write end. Each side has closed the other end. A failed pipe or fork is a
// Unix_error, with nothing left open.
struct ReportingChild {
  pid_t pid;
  int fd;
};
ReportingChild fork_reporting_child();

// Starts the program at `path` with the arguments (argv[0] included) on the
// descriptors in, out and err (-1 keeps the caller's), with
// `default_signals` set to their default dispositions, with the signal mask
// `mask` (the caller's when null) and, when `env` is not null, that
// environment. Only async-signal-safe calls run between the fork and the
// exec; a program that cannot be started ends with status 127, and when
// `exec_error` is not null the call waits for the exec and stores its errno
// there (0 when the program started). Returns the pid; a failed fork is a
// Unix_error.
pid_t spawn(const std::string& path, const std::vector<std::string>& args, int in, int out, int err,
            std::initializer_list<int> default_signals, char* const* env = nullptr,
            const sigset_t* mask = nullptr, int* exec_error = nullptr);

// The first executable file named `name` in the directories of PATH (an
// empty entry is the current directory); `fallback` when there is none. A
// name with a '/' is returned as it is.
std::string find_program(const std::string& name, const std::string& fallback);

// Gives every signal of the list the disposition (SIG_DFL, SIG_IGN or a
// handler, with the sigaction flags; a handler runs with the whole list
// blocked). The signals are blocked while the dispositions change, so one
// that comes meanwhile waits and then reaches the new disposition, never a
// half-changed set.
void set_disposition(std::initializer_list<int> signals, void (*disposition)(int),
                     int flags = 0) noexcept;

// Sets the signal mask of the process; current_mask reads it.
void set_mask(const sigset_t& mask) noexcept;
sigset_t current_mask() noexcept;

// Whether the signal is pending; discard_pending takes a pending (blocked)
// instance of it off the pending set.
bool is_pending(int sig) noexcept;
void discard_pending(int sig) noexcept;

// Blocks a set of signals for a scope. Code that installs a flag-setting
// handler creates one first: a signal that comes before the handler, or
// between clearing the flag and the first check, then waits and is let in
// only where the code checks (`poll_signals`, ppoll with `open()`).
class Signal_block {
 public:
  explicit Signal_block(std::initializer_list<int> signals) noexcept;
  Signal_block(const Signal_block&) = delete;
  Signal_block& operator=(const Signal_block&) = delete;
  ~Signal_block() { release(); }

  // The mask the scope started with.
  const sigset_t& saved() const { return saved_; }
  // That mask with the signals of the block let in: the mask of the waits.
  const sigset_t& open() const { return open_; }
  // Puts the saved mask back now (once); pending signals are delivered.
  void release() noexcept { release_to(saved_); }
  // Ends the block with `mask` instead of the saved one (once).
  void release_to(const sigset_t& mask) noexcept;

 private:
  sigset_t saved_;
  sigset_t open_;
  bool released_ = false;
};

// One signal's disposition as it was before a scope replaced it: plain
// data, so that the scope can hand the duty of putting it back to another
// owner (the process runner's SIGCHLD, kept waitable by a holder of
// stopped children after the call that set it).
struct Saved_action {
  int sig = 0;  // 0: nothing to put back
  struct sigaction action {};
};

// Puts a saved disposition back, once: `s` holds nothing afterwards.
void restore_disposition(Saved_action& s) noexcept;

// Keeps the children of this process waitable. With SIGCHLD ignored, or
// with SA_NOCLDWAIT, the kernel reaps each child the moment it ends, and a
// pid that korvel then signals may already be another process's. Such a
// disposition is replaced (SIG_IGN by SIG_DFL, SA_NOCLDWAIT dropped from a
// handler's flags) and the old one returned, for restore_disposition; any
// other (the default, or a caller's own handler, which goes on hearing its
// own children) is left as it is, and nothing is returned.
Saved_action keep_children_waitable() noexcept;

// keep_children_waitable for a scope: what it replaced is put back at its
// end, unless release() handed that duty on.
class Children_waitable {
 public:
  Children_waitable() noexcept : saved_(keep_children_waitable()) {}
  Children_waitable(const Children_waitable&) = delete;
  Children_waitable& operator=(const Children_waitable&) = delete;
  ~Children_waitable() { restore_disposition(saved_); }

  Saved_action release() noexcept {
    Saved_action s = saved_;
    saved_.sig = 0;
    return s;
  }

 private:
  Saved_action saved_;
};

// Installs one handler (or SIG_DFL / SIG_IGN) for a set of at most
// kMaxSignals signals and puts back what each had when the object ends.
// With `keep_ignored`, a signal that was ignored on entry is left ignored.
// The handler runs with every signal of the set blocked, so that a second
// signal of the set waits until the first one's handler is done instead of
// running it again halfway. The signals are blocked while the handler is
// installed, as in set_disposition. Nothing here allocates: a holder of
// stopped children installs one in noexcept code.
class Handlers {
 public:
  static constexpr std::size_t kMaxSignals = 8;

  // More than kMaxSignals signals is a std::length_error.
  Handlers(std::initializer_list<int> signals, void (*handler)(int), int flags = 0,
           bool keep_ignored = false);
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;
  ~Handlers() { restore(); }

  // Puts the saved dispositions back now (once).
  void restore() noexcept;
  // Installs the handler again where it was installed, after other code
  // has changed those dispositions meanwhile (until restore).
  void reapply() const noexcept;
  // Puts the saved dispositions back in a forked child, whose copy of the
  // object is never restored.
  void restore_in_child() const noexcept;

 private:
  void (*handler_)(int);
  int flags_;
  bool keep_ignored_;
  sigset_t set_;
  Saved_action saved_[kMaxSignals];
  std::size_t count_ = 0;
  bool restored_ = false;
};

}  // namespace platform::posix
