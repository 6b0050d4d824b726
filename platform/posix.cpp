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

void flush_everything() noexcept {
  try {
    platform::flush_all();
  } catch (...) {
  }
  std::fflush(nullptr);
}

void end_process() noexcept {
  flush_everything();
  _exit(0);
}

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

void poll_signals(const sigset_t& open_mask) {
  sigset_t old;
  sigprocmask(SIG_SETMASK, &open_mask, &old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

int reap(pid_t pid, int* status) noexcept {
  int ignored;
  while (::waitpid(pid, status != nullptr ? status : &ignored, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int signal_end(pid_t pid) noexcept {
  if (pid <= 0) return EINVAL;  // 0 and -1 would name a group, or every process
  if (::kill(pid, SIGTERM) != 0) return errno == ESRCH ? 0 : errno;
  ::kill(pid, SIGCONT);
  return 0;
}

void reap_ended(pid_t* pids, std::size_t n, double grace) noexcept {
  reap_ended_by(pids, n, monotonic_now() + grace);
}

void reap_ended_by(pid_t* pids, std::size_t n, double limit) noexcept {
  long pause_ns = 100 * 1000;  // doubled up to 2 ms: prompt for a quick end, idle for a slow one
  for (;;) {
    bool left = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (pids[i] <= 0) continue;
      pid_t w = ::waitpid(pids[i], nullptr, WNOHANG);
      if (w == pids[i] || (w < 0 && errno != EINTR)) {
        pids[i] = 0;  // reaped, or not a child of this process
      } else {
        left = true;
      }
    }
    if (!left || !(monotonic_now() < limit)) break;
    timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    if (pause_ns < 2 * 1000 * 1000) pause_ns *= 2;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (pids[i] > 0) ::kill(pids[i], SIGKILL);
  for (std::size_t i = 0; i < n; ++i) {
    if (pids[i] <= 0) continue;
    reap(pids[i]);
    pids[i] = 0;
  }
}

bool wait_child(pid_t pid, const sigset_t& open, bool (*stopped)()) {
  // A descriptor of the process, where the kernel offers one, makes the end
  // of the child wake the wait; otherwise it looks every 20 ms.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool reaped = false;
  for (;;) {
    poll_signals(open);
    if (stopped()) break;
    pid_t w = ::waitpid(pid, nullptr, WNOHANG);
    reaped = w == pid;
    if (reaped) break;
    if (w < 0 && errno != EINTR) {
      int error = errno;
      if (pidfd >= 0) ::close(pidfd);
      throw platform::Unix_error(error, "waitpid");
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ppoll(&p, 1, nullptr, &open);
    } else {
      timespec tick{0, 20 * 1000 * 1000};
      ppoll(nullptr, 0, &tick, &open);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return reaped;
}

int end_children(pid_t* pids, std::size_t n) noexcept {
  int error = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int e = signal_end(pids[i]);
    if (e == 0) continue;
    if (error == 0) error = e;
    pids[i] = 0;  // not waited for
  }
  reap_ended(pids, n, kEndGrace);
  return error;
}

int terminate(pid_t pid, double grace) noexcept {
  int e = signal_end(pid);
  if (e == 0) reap_ended(&pid, 1, grace);
  return e;
}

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
  _exit(128 + sig);
}

void die_with_parent(pid_t parent) noexcept {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
}

pid_t fork_child() noexcept {
  flush_everything();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) die_with_parent(parent);
  return pid;
}

ReportingChild fork_reporting_child() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  pid_t pid = fork_child();
  if (pid < 0) {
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
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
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
    for (int sig : deflt) sigaction(sig, &sa, nullptr);
    if (mask != nullptr) sigprocmask(SIG_SETMASK, mask, nullptr);
    if (in >= 0 && in != STDIN_FILENO) dup2(in, STDIN_FILENO);
    if (out >= 0 && out != STDOUT_FILENO) dup2(out, STDOUT_FILENO);
    if (err >= 0 && err != STDERR_FILENO) dup2(err, STDERR_FILENO);
    if (env != nullptr) {
      execve(path.c_str(), argv.data(), env);
    } else {
      execv(path.c_str(), argv.data());
    }
    if (report[1] >= 0) {
      int e = errno;
      ssize_t w = ::write(report[1], &e, sizeof e);
      (void)w;
    }
    _exit(127);
  }
  if (exec_error != nullptr) {
    ::close(report[1]);
    int e = 0;
    ssize_t got;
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
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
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
  Signal_block block(signals);
  struct sigaction sa {};
  sa.sa_handler = disposition;
  sa.sa_mask = set_of(signals);
  sa.sa_flags = flags;
  for (int sig : signals) sigaction(sig, &sa, nullptr);
}

Saved_action replace_disposition(int sig, void (*disposition)(int)) noexcept {
  Saved_action s{sig, {}};
  struct sigaction sa {};
  sa.sa_handler = disposition;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, &s.action);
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
  while (sigtimedwait(&s, nullptr, &zero) < 0 && errno == EINTR) {
  }
}

Signal_block::Signal_block(std::initializer_list<int> signals) noexcept {
  sigset_t block = set_of(signals);
  sigprocmask(SIG_BLOCK, &block, &saved_);
  open_ = saved_;
  for (int sig : signals) sigdelset(&open_, sig);
}

void Signal_block::release_to(const sigset_t& mask) noexcept {
  if (released_) return;
  released_ = true;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

Handlers::Handlers(std::initializer_list<int> signals, void (*handler)(int), int flags,
                   bool keep_ignored)
    : handler_(handler), flags_(flags), keep_ignored_(keep_ignored), set_(set_of(signals)) {
  if (signals.size() > kMaxSignals) throw std::length_error("posix::Handlers: too many signals");
  for (int sig : signals) {
    Saved_action& s = saved_[count_++];
    s.sig = sig;
    sigaction(sig, nullptr, &s.action);
  }
  reapply();
}

void Handlers::reapply() const noexcept {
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

void Handlers::restore_in_child() const noexcept {
  for (std::size_t i = 0; i < count_; ++i) sigaction(saved_[i].sig, &saved_[i].action, nullptr);
}

}  // namespace platform::posix
