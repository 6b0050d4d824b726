// Tovra::Process: the engine behind run_timed and the races (see process.hpp).
//
// Why the signal handling is shaped as it is: a handler may only set a flag,
// and a flag set between a check and a wait would be lost if the wait then
// slept. So the parent blocks SIGTERM and SIGALRM for the whole call and
// opens them only inside ppoll (which unblocks and waits in one step) and in
// `poll_signals`, which delivers whatever is pending right before a check.
// A child inherits the blocked mask, so a SIGTERM sent to it before it has
// reset its dispositions stays pending and kills it once it unblocks.
#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/format.hpp"
#include "platform/posix.hpp"

namespace Tovra::Process {

namespace {

namespace posix = platform::posix;

volatile sig_atomic_t g_stop = 0;

extern "C" void request_stop(int) { g_stop = 1; }

// The stop signals beside SIGTERM and SIGALRM: a supervisor's or a
// terminal's way of stopping korvel, treated as SIGTERM while children run.
constexpr std::initializer_list<int> kOtherStops = {SIGINT, SIGHUP, SIGQUIT};

sigset_t stop_signals() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGALRM);
  for (int sig : kOtherStops) sigaddset(&s, sig);
  return s;
}

// The whole life of a child: never returns.
[[noreturn]] void child(std::optional<double> deadline, int fd, const Job& job,
                        const sigset_t& open_mask, const posix::Handlers& others) noexcept {
  try {
    set_signals(SIG_DFL);
    others.restore_in_child();
    sigprocmask(SIG_SETMASK, &open_mask, nullptr);
    posix::write_all(fd, "sync", 4);
    double remaining = 0.0;
    if (deadline) {
      remaining = *deadline - now();
      if (!(remaining >= 0.001)) remaining = 0.001;  // also catches NaN
      if (remaining > posix::kMaxTimer) remaining = posix::kMaxTimer;
    }
    // The deadline is due or past: end without running the function.
    if (remaining >= 0.0005 && remaining <= 0.0015) _exit(0);
    if (remaining > 0.0) {
      itimerval t{};
      t.it_value = posix::to_timeval(remaining);
      setitimer(ITIMER_REAL, &t, nullptr);
    }
    std::optional<std::string> result;
    try {
      result = job();
    } catch (...) {
      std::string text = platform::printed_form(std::current_exception());
      platform::eprintf("failure `%s' in subprocess %i@\n%!", text, static_cast<int>(getpid()));
    }
    double left = 0.0;
    if (deadline) {
      itimerval t{};
      getitimer(ITIMER_REAL, &t);
      left = static_cast<double>(t.it_value.tv_sec) + static_cast<double>(t.it_value.tv_usec) / 1e6;
      t.it_value = timeval{0, 0};
      setitimer(ITIMER_REAL, &t, nullptr);
    }
    // The parent kills this child as soon as it has read the report, so
    // whatever the child printed must be out before the report is.
    posix::flush_everything();
    platform::Writer w;
    w.i64(static_cast<int64_t>(getpid()));
    w.boolean(result.has_value());
    if (result) w.bytes(*result);
    w.f64(left);
    std::string report = platform::frame(w.data());
    posix::write_all(fd, report.data(), report.size());
    ::close(fd);
  } catch (...) {
  }
  posix::end_process();
}

struct Child {
  pid_t pid;
  int fd;
  size_t index;  // of its job
  platform::Frame_buffer frame;
  bool done = false;
};

// Owns the children and their pipes: whatever way the engine is left, every
// child is sent SIGTERM and reaped and every read end closed.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() { reap(); }

  // Kills and reaps every child, then closes every read end. Returns the
  // first error of kill other than ESRCH (0 when none); such a child is not
  // waited for.
  int reap() noexcept {
    int error = 0;
    for (Child& c : list) {
      if (c.pid <= 0) continue;
      int e = posix::terminate(c.pid);
      if (e != 0 && error == 0) error = e;
      c.pid = -1;
    }
    for (Child& c : list) {
      if (c.fd >= 0) ::close(c.fd);
      c.fd = -1;
    }
    return error;
  }

  // Reverse order of the jobs: the last job's child first.
  std::vector<Child> list;
};

// Blocks the stop signals and installs the flag-setting handler for the
// length of one engine call. SIGINT, SIGHUP and SIGQUIT get it too, unless
// the caller ignores them (korvel started by nohup, or in the background),
// and get their former dispositions back afterwards.
class Signal_scope {
 public:
  Signal_scope() : others_(kOtherStops, request_stop, 0, true) {
    sigset_t s = stop_signals();
    sigprocmask(SIG_BLOCK, &s, &saved_);
    open_ = saved_;
    sigset_t all = stop_signals();
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&all, sig) == 1) sigdelset(&open_, sig);
    g_stop = 0;
    set_signals(request_stop);
  }
  Signal_scope(const Signal_scope&) = delete;
  Signal_scope& operator=(const Signal_scope&) = delete;

  // Leaving by an exception: a stop that came meanwhile still ends the
  // process; otherwise the exception goes on with default dispositions.
  ~Signal_scope() {
    if (!active_) return;
    release();
    if (g_stop) posix::end_process();
  }

  // Restores the signal mask (pending stop signals reach the flag) and the
  // default dispositions.
  void release() noexcept {
    active_ = false;
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
    set_signals(SIG_DFL);
    others_.restore();
  }

  // After a stop: no further stop signal may end the process before its
  // children are reaped.
  void ignore_all() noexcept {
    set_signals(SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    for (int sig : kOtherStops) sigaction(sig, &sa, nullptr);
  }

  const posix::Handlers& others() const { return others_; }

  const sigset_t& saved() const { return saved_; }
  // The mask inside the waits: the saved one with the stop signals open.
  const sigset_t& open() const { return open_; }

 private:
  posix::Handlers others_;
  sigset_t saved_;
  sigset_t open_;
  bool active_ = true;
};

void create_processes(Children& children, std::optional<double> deadline, const std::vector<Job>& jobs,
                      const sigset_t& child_mask, const posix::Handlers& others) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    posix::ReportingChild c = posix::fork_reporting_child();
    if (c.pid == 0) child(deadline, c.fd, jobs[i], child_mask, others);
    children.list.insert(children.list.begin(), Child{c.pid, c.fd, i, {}, false});
  }
}

// Reads the 4 bytes "sync" (or end of file) from every pipe in list order.
void read_sync(Children& children) {
  for (Child& c : children.list) {
    char buf[4];
    size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = ::read(c.fd, buf + got, sizeof buf - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw platform::Unix_error(errno, "read");
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
  }
}

Report parse_report(const std::string& payload) {
  Report r;
  try {
    platform::Reader in(payload);
    long pid = static_cast<long>(in.i64());
    std::optional<std::string> result;
    if (in.boolean()) result = in.bytes();
    double left = in.f64();
    in.finish();
    r.pid = pid;
    r.result = std::move(result);
    r.left = left;
  } catch (const platform::Failure&) {
    return Report{};
  }
  return r;
}

class Pipe_session : public Session {
 public:
  Pipe_session(Children& children, const sigset_t& open) : children_(children), open_(open) {}

  bool empty() const override {
    for (const Child& c : children_.list)
      if (!c.done) return false;
    return true;
  }

  std::pair<size_t, Report> read_result() override {
    if (empty()) throw platform::Failure("no channel to read from");
    std::vector<pollfd> fds;
    std::vector<Child*> who;
    for (;;) {
      posix::poll_signals(open_);
      if (g_stop) throw Stop();
      fds.clear();
      who.clear();
      for (Child& c : children_.list) {
        if (c.done) continue;
        fds.push_back(pollfd{c.fd, POLLIN, 0});
        who.push_back(&c);
      }
      int r = ppoll(fds.data(), fds.size(), nullptr, &open_);
      if (r < 0) {
        if (errno == EINTR) continue;
        throw platform::Unix_error(errno, "select");
      }
      for (size_t k = 0; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        Child& c = *who[k];
        char buf[65536];
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n < 0) {
          if (errno == EINTR || errno == EAGAIN) break;
          throw platform::Unix_error(errno, "read");
        }
        if (n == 0) {
          c.done = true;
          return {c.index, Report{}};
        }
        c.frame.feed(buf, static_cast<size_t>(n));
        if (c.frame.state() == platform::Frame_buffer::State::complete) {
          c.done = true;
          return {c.index, parse_report(c.frame.payload())};
        }
        if (c.frame.state() == platform::Frame_buffer::State::damaged) {
          c.done = true;
          return {c.index, Report{}};
        }
        break;  // only the first ready pipe is read per wait
      }
    }
  }

 private:
  Children& children_;
  const sigset_t& open_;
};

}  // namespace

double now() { return posix::now(); }

void set_signals(void (*disposition)(int)) {
  struct sigaction sa {};
  sa.sa_handler = disposition;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGALRM, &sa, nullptr);
}

void kill(const std::vector<long>& pids) {
  for (long pid : pids) {
    int e = posix::terminate(static_cast<pid_t>(pid));
    if (e != 0) throw platform::Unix_error(e, "kill");
  }
}

std::vector<Report> collect_results(Session& s, size_t jobs) {
  std::vector<Report> out(jobs);
  while (!s.empty()) {
    auto [index, report] = s.read_result();
    if (index < out.size()) out[index] = std::move(report);
  }
  return out;
}

std::optional<Report> filter_result(Session& s, const std::function<bool(const std::string&)>& accept) {
  while (!s.empty()) {
    auto [index, report] = s.read_result();
    (void)index;
    if (report.result && accept(*report.result)) return report;
  }
  return std::nullopt;
}

void parallel(std::optional<double> deadline, const std::vector<Job>& jobs,
              const std::function<void(Session&)>& collect) {
  Signal_scope signals;
  Children children;
  sigset_t child_mask = signals.open();
  create_processes(children, deadline, jobs, child_mask, signals.others());
  Pipe_session session(children, signals.open());
  bool stopped = false;
  try {
    read_sync(children);
    posix::poll_signals(signals.open());
    if (g_stop) throw Stop();
    collect(session);
  } catch (const Stop&) {
    stopped = true;
  }
  if (stopped) {
    signals.ignore_all();
    children.reap();
    posix::end_process();
  }
  int error = children.reap();
  signals.release();
  if (g_stop) posix::end_process();
  if (error != 0) throw platform::Unix_error(error, "kill");
}

}  // namespace Tovra::Process
