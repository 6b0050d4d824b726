// The POSIX plumbing of korvel's process code (see posix.hpp).
#include "platform/posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace platform::posix {

double now() noexcept {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

double monotonic_now() noexcept {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Exceptions from flush_all are swallowed so that the function stays noexcept; the formatters are
// flushed first, then every C output stream through fflush(nullptr).
void flush_everything() noexcept {
  try {
    platform::flush_all();
  } catch (...) {
  }
  std::fflush(nullptr);
}

// _exit runs no atexit handlers and no static destructors, so the flush before it is the only one
// the process gets.
void end_process() noexcept {
  flush_everything();
  _exit(0);
}

// A write may take fewer bytes than asked, so the loop advances by what was written; n of 0
// returns at once.
void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw platform::Unix_error(errno, "write");
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Example: 2.75 gives tv_sec 2 and tv_usec 750000; the clamp keeps the microseconds in the range a
// timeval accepts.
timeval to_timeval(double seconds) {
  timeval tv;
  double whole = std::floor(seconds);
  tv.tv_sec = static_cast<time_t>(whole);
  long usec = static_cast<long>((seconds - whole) * 1e6);
  if (usec > 999999) usec = 999999;
  if (usec < 0) usec = 0;
  tv.tv_usec = usec;
  return tv;
}

// A signal pending and open in open_mask is delivered while the first sigprocmask switches masks,
// so its handler has run before the old mask is put back.
void poll_signals(const sigset_t& open_mask) {
  sigset_t old;
  sigprocmask(SIG_SETMASK, &open_mask, &old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A null status is redirected to a local, since waitpid is always given somewhere to write; a wait
// that fails for another reason than EINTR, such as ECHILD, returns its errno.
int reap(pid_t pid, int* status) noexcept {
  int ignored;
  while (::waitpid(pid, status != nullptr ? status : &ignored, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// ldexp(2.0, -depth) halves per level: depth 0 gives 2.0 s, depth 1 gives 1.0 s, depth 3 gives
// 0.25 s; a negative depth counts as 0, and any depth above 16 gives 2^-15 s.
double runner_grace(int depth) noexcept {
  return std::ldexp(kRunnerGrace, -std::min(std::max(depth, 0), 16));
}

// SIGTERM is sent before SIGCONT, so a stopped child that is woken finds the termination already
// pending; the result of the SIGCONT is not checked.
int signal_end(pid_t pid) noexcept {
  if (pid <= 0) return EINVAL;  // 0 and -1 would name a group, or every process
  if (::kill(pid, SIGTERM) != 0) return errno == ESRCH ? 0 : errno;
  ::kill(pid, SIGCONT);
  return 0;
}

// A zeroed entry is skipped by reap_ended_by, which ignores entries of 0 or below.
int signal_ends(pid_t* pids, std::size_t n) noexcept {
  int error = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int e = signal_end(pids[i]);
    if (e == 0) continue;
    if (error == 0) error = e;
    pids[i] = 0;  // not waited for
  }
  return error;
}

namespace {

// Reaps the entries of pids whose children have ended, without blocking,
// and sets them to 0 (also those that are no child of this process).
// Whether any is left.
bool reap_those_ended(pid_t* pids, std::size_t n) noexcept {
  bool left = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (pids[i] <= 0) continue;
    pid_t w = ::waitpid(pids[i], nullptr, WNOHANG);
    // waitpid with WNOHANG returns 0 while the child runs, which keeps the entry; an EINTR also
    // keeps it for the next pass, while ECHILD or another error drops it.
    if (w == pids[i] || (w < 0 && errno != EINTR)) {
      pids[i] = 0;  // reaped, or not a child of this process
    } else {
      left = true;
    }
  }
  return left;
}

// Polls until none is left or `limit` passes; whether any is left. The
// pause doubles from 0.1 ms up to 2 ms: prompt for a quick end, idle for a
// slow one.
bool reap_until(pid_t* pids, std::size_t n, double limit) noexcept {
  // Traced through the doubling: 0.1, 0.2, 0.4, 0.8 and 1.6 ms, then 3.2 ms, which is no longer
  // below 2 ms and so repeats.
  long pause_ns = 100 * 1000;
  for (;;) {
    bool left = reap_those_ended(pids, n);
    // The limit is checked after a reap pass, so a limit that has already passed still reaps
    // whatever has ended before returning.
    if (!left || !(monotonic_now() < limit)) return left;
    timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    if (pause_ns < 2 * 1000 * 1000) pause_ns *= 2;
  }
}

}  // namespace

void reap_ended_by(pid_t* pids, std::size_t n, double limit) noexcept {
  // When every child ended within the limit nothing is killed; otherwise only the entries still
  // above 0 get SIGKILL.
  if (!reap_until(pids, n, limit)) return;
  for (std::size_t i = 0; i < n; ++i)
    if (pids[i] > 0) ::kill(pids[i], SIGKILL);
  // A killed child that its tracer holds cannot be reaped before the
  // tracer lets it go: it is left, and this process does not wait for it.
  reap_until(pids, n, monotonic_now() + kKillWait);
  // Every entry is zeroed here, including a killed child that could not be reaped within
  // kKillWait.
  for (std::size_t i = 0; i < n; ++i) pids[i] = 0;
}

// All signals go out before the first wait, and the grace is measured once from now, so n children
// share one grace instead of taking n of them.
int end_children(pid_t* pids, std::size_t n, double grace) noexcept {
  int error = signal_ends(pids, n);
  reap_ended_by(pids, n, monotonic_now() + grace);
  return error;
}

Woken wait_ready(pollfd* fds, std::size_t n, const sigset_t& open, bool (*stopped)(),
                 std::optional<double> limit) {
  // Once the limit has passed, the zero-initialized timeout makes ppoll return at once for that
  // one look; the next pass returns timed_out.
  bool looked = false;  // the one look past the limit is taken
  for (;;) {
    poll_signals(open);
    if (stopped()) return Woken::stopped;
    timespec timeout{};
    if (limit) {
      double left = *limit - monotonic_now();
      if (!(left > 0.0)) {
        if (looked) return Woken::timed_out;
        looked = true;
      } else {
        // Capping at kMaxTimer keeps a huge limit convertible to a timespec; the loop recomputes
        // what is left after each wakeup.
        timeval tv = to_timeval(std::min(left, kMaxTimer));
        timeout = timespec{tv.tv_sec, static_cast<long>(tv.tv_usec) * 1000};
      }
    }
    // ppoll installs `open` as the mask only for the wait, so a blocked signal cannot slip in
    // between the check of stopped() and the wait; a return of 0 is a timeout and loops to
    // recompute.
    int r = ppoll(fds, static_cast<nfds_t>(n), limit ? &timeout : nullptr, &open);
    if (r > 0) return Woken::ready;
    if (r < 0 && errno != EINTR) return Woken::failed;
  }
}

bool wait_child(pid_t pid, const sigset_t& open, bool (*stopped)()) {
  // A descriptor of the process, where the kernel offers one, makes the end
  // of the child wake the wait; otherwise it looks every 20 ms. The stop is
  // asked before every look, so a child is never reaped once a stop is seen.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // When pidfd_open failed, pidfd is -1 and p is unused: the fallback waits on no descriptors, a
  // 20 ms sleep that a stop signal can still interrupt.
  pollfd p{pidfd, POLLIN, 0};
  for (;;) {
    Woken woken = pidfd >= 0 ? wait_ready(&p, 1, open, stopped)
                             : wait_ready(nullptr, 0, open, stopped, monotonic_now() + 0.02);
    if (woken == Woken::stopped) break;
    // WNOHANG returns 0 while the child still runs, so a wakeup that finds it alive simply waits
    // again.
    pid_t w = ::waitpid(pid, nullptr, WNOHANG);
    if (w == pid) {
      if (pidfd >= 0) ::close(pidfd);
      return true;
    }
    if (w < 0 && errno != EINTR) {
      int error = errno;
      if (pidfd >= 0) ::close(pidfd);
      throw platform::Unix_error(error, "waitpid");
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return false;
}

// The handler is reset and the signal unblocked first; otherwise raise would run the installed
// handler again or leave the signal pending.
void die_by(int sig) noexcept {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);
  // Reached only for a signal whose default does not end the process, giving status 128 + sig.
  _exit(128 + sig);
}

void die_with_parent(pid_t parent) noexcept {
  // If the parent ended before this call, the child has been reparented, getppid no longer
  // matches, and the kernel will never send the death signal, so the child exits itself.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
}

pid_t fork_child() noexcept {
  // Flushing before the fork keeps buffered output from being copied into the child and written
  // twice; the parent's pid is read before the fork so the child can compare.
  flush_everything();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) die_with_parent(parent);
  return pid;
}

ReportingChild fork_reporting_child() {
  int p[2];
  // O_CLOEXEC keeps either end from leaking into a program that either side later execs.
  if (pipe2(p, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  pid_t pid = fork_child();
  if (pid < 0) {
    // errno is saved first because the closes below may overwrite it.
    int e = errno;
    ::close(p[0]);
    ::close(p[1]);
    throw platform::Unix_error(e, "fork");
  }
  if (pid == 0) {
    ::close(p[0]);
    return ReportingChild{0, p[1]};
  }
  ::close(p[1]);
  return ReportingChild{pid, p[0]};
}

pid_t spawn(const std::string& path, const std::vector<std::string>& args, int in, int out, int err,
            std::initializer_list<int> default_signals, char* const* env, const sigset_t* mask,
            int* exec_error) {
  // Everything the child needs is prepared before the fork.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The argv pointers point into the strings of args, which stay alive for the whole call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The signal list is copied into a vector before the fork because allocating in the child is not
  // async-signal-safe.
  std::vector<int> deflt(default_signals);
  // The child reports a failed exec on a pipe that a successful exec closes.
  int report[2] = {-1, -1};
  if (exec_error != nullptr && pipe2(report, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  pid_t pid = fork_child();
  if (pid < 0) {
    int e = errno;
    if (report[0] >= 0) {
      ::close(report[0]);
      ::close(report[1]);
    }
    throw platform::Unix_error(e, "fork");
  }
  if (pid == 0) {
    if (report[0] >= 0) ::close(report[0]);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // Dispositions that are ignored survive an exec, so the listed signals are reset explicitly
    // before it.
    for (int sig : deflt) sigaction(sig, &sa, nullptr);
    if (mask != nullptr) sigprocmask(SIG_SETMASK, mask, nullptr);
    // dup2 leaves the source descriptors open in the child unless they are close-on-exec.
    if (in >= 0 && in != STDIN_FILENO) dup2(in, STDIN_FILENO);
    if (out >= 0 && out != STDOUT_FILENO) dup2(out, STDOUT_FILENO);
    if (err >= 0 && err != STDERR_FILENO) dup2(err, STDERR_FILENO);
    if (env != nullptr) {
      execve(path.c_str(), argv.data(), env);
    } else {
      execv(path.c_str(), argv.data());
    }
    // A successful exec closes the close-on-exec write end, so errno reaches the pipe only when
    // the exec failed.
    if (report[1] >= 0) {
      int e = errno;
      ssize_t w = ::write(report[1], &e, sizeof e);
      (void)w;
    }
    // _exit rather than exit, so the child runs none of the parent's exit handlers and flushes
    // none of its copied buffers.
    _exit(127);
  }
  if (exec_error != nullptr) {
    ::close(report[1]);
    int e = 0;
    ssize_t got;
    // A read of 0 bytes is end-of-file, meaning the exec succeeded; a full int is the child's
    // errno, such as ENOENT for a missing path.
    while ((got = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    *exec_error = got == static_cast<ssize_t>(sizeof e) ? e : 0;
  }
  return pid;
}

std::string find_program(const std::string& name, const std::string& fallback) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return fallback;
  std::string dirs = path;
  size_t start = 0;
  for (;;) {
    // Example: PATH "/usr/bin::/bin" tries "/usr/bin/x", then "./x" for the empty entry, then
    // "/bin/x".
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    // Requiring a regular file skips a directory that also passes the X_OK check.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return fallback;
    start = colon + 1;
  }
}

namespace {

sigset_t set_of(std::initializer_list<int> signals) noexcept {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : signals) sigaddset(&s, sig);
  return s;
}

}  // namespace

void set_disposition(std::initializer_list<int> signals, void (*disposition)(int), int flags) noexcept {
  // The block ends with this scope, after every sigaction, so a signal that arrived meanwhile is
  // delivered to the new disposition.
  Signal_block block(signals);
  struct sigaction sa {};
  sa.sa_handler = disposition;
  sa.sa_mask = set_of(signals);
  sa.sa_flags = flags;
  for (int sig : signals) sigaction(sig, &sa, nullptr);
}

Saved_action keep_children_waitable() noexcept {
  Saved_action s{SIGCHLD, {}};
  sigaction(SIGCHLD, nullptr, &s.action);
  // With SA_SIGINFO the handler field holds sa_sigaction, so sa_handler is compared with SIG_IGN
  // only when that flag is clear.
  bool ignored = s.action.sa_handler == SIG_IGN && (s.action.sa_flags & SA_SIGINFO) == 0;
  // An empty Saved_action has sig 0, which makes the later restore_disposition do nothing.
  if (!ignored && (s.action.sa_flags & SA_NOCLDWAIT) == 0) return Saved_action{};
  struct sigaction sa = s.action;
  if (ignored) sa.sa_handler = SIG_DFL;
  sa.sa_flags &= ~SA_NOCLDWAIT;
  sigaction(SIGCHLD, &sa, nullptr);
  return s;
}

void restore_disposition(Saved_action& s) noexcept {
  if (s.sig == 0) return;
  sigaction(s.sig, &s.action, nullptr);
  s.sig = 0;
}

void set_mask(const sigset_t& mask) noexcept { sigprocmask(SIG_SETMASK, &mask, nullptr); }

sigset_t current_mask() noexcept {
  sigset_t mask;
  // SIG_SETMASK with a null set changes nothing and only reads the current mask.
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool is_pending(int sig) noexcept {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, sig) == 1;
}

void discard_pending(int sig) noexcept {
  sigset_t s = set_of({sig});
  timespec zero{0, 0};
  // A zero timeout makes sigtimedwait take one pending instance, or fail with EAGAIN when there is
  // none; it is repeated only after EINTR.
  while (sigtimedwait(&s, nullptr, &zero) < 0 && errno == EINTR) {
  }
}

Signal_block::Signal_block(std::initializer_list<int> signals) noexcept {
  sigset_t block = set_of(signals);
  sigprocmask(SIG_BLOCK, &block, &saved_);
  // A signal of the list that was already blocked before the scope is still removed from open_, so
  // the waits let it in as well.
  open_ = saved_;
  for (int sig : signals) sigdelset(&open_, sig);
}

void Signal_block::release_to(const sigset_t& mask) noexcept {
  if (released_) return;
  // The flag makes the destructor's release a no-op once release or release_to has run.
  released_ = true;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

Handlers::Handlers(std::initializer_list<int> signals, void (*handler)(int), int flags,
                   bool keep_ignored)
    : handler_(handler), flags_(flags), keep_ignored_(keep_ignored), set_(set_of(signals)) {
  // The check precedes any write to saved_, whose size is fixed at kMaxSignals.
  if (signals.size() > kMaxSignals) throw std::length_error("posix::Handlers: too many signals");
  for (int sig : signals) {
    Saved_action& s = saved_[count_++];
    s.sig = sig;
    sigaction(sig, nullptr, &s.action);
  }
  reapply();
}

void Handlers::reapply() const noexcept {
  // reapply uses the actions saved at construction, so keep_ignored follows what each signal had
  // on entry, not what other code set later.
  if (restored_) return;
  sigset_t before;
  sigprocmask(SIG_BLOCK, &set_, &before);
  struct sigaction sa {};
  sa.sa_handler = handler_;
  sa.sa_mask = set_;
  sa.sa_flags = flags_;
  for (std::size_t i = 0; i < count_; ++i)
    if (!(keep_ignored_ && saved_[i].action.sa_handler == SIG_IGN))
      sigaction(saved_[i].sig, &sa, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void Handlers::restore() noexcept {
  if (restored_) return;
  restored_ = true;
  restore_in_child();
}

// const and leaving restored_ unset, since only the child's copy of the object is touched here.
void Handlers::restore_in_child() const noexcept {
  for (std::size_t i = 0; i < count_; ++i) sigaction(saved_[i].sig, &saved_[i].action, nullptr);
}

}  // namespace platform::posix
