// Tovra::Process: the engine behind run_timed and the races (see process.hpp).
//
// Why the signal handling is shaped as it is: a handler may only set a flag,
// and a flag set between a check and a wait would be lost if the wait then
// slept. So the parent blocks the stop signals for the whole call and opens
// them only inside ppoll (which unblocks and waits in one step) and in
// `poll_signals`, which delivers whatever is pending right before a check.
// A child inherits the blocked mask, so a SIGTERM sent to it before it has
// reset its dispositions stays pending and kills it once it unblocks. The
// signals are blocked before any handler is installed and before the flag
// is cleared, so a stop that comes at the very start of a call waits for the
// first check instead of being cleared with the flag. Nothing stays blocked
// once a call has returned.
//
// Why the children are signalled first and waited for later: a killed child
// that holds gigabytes takes the kernel tens of milliseconds to tear down,
// and a wait returns only after that. So every child is asked to end before
// any is waited for, and under a `Stopped_children` (the driver's, and each
// child's own) the call does not wait at all: it hands over their pids, the
// answer goes out, and the holder waits for them afterwards. With a deadline
// the parent also keeps the deadline itself instead of waiting for its
// child's end of file, which comes only after the child's memory is torn
// down. Every wait for an ended child is bounded (posix::reap_ended), and
// every process waits only for the pids it forked.
#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <algorithm>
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
constexpr std::initializer_list<int> kAllStops = {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT};

// The signals that would end the process while a holder has children to
// reap: the stops, and a broken pipe while the answer is written.
constexpr std::initializer_list<int> kEnding = {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

// The newest live holder, null when there is none. A forked child inherits
// its parent's (a copy that holds the parent's children), so the holders
// that count are those made by the process itself: `holder()`.
Stopped_children* g_holder = nullptr;

// A stop ends the process with status 0, after the children in `pids` and
// the holder's have been asked to end and reaped; further stop signals are
// ignored by then.
[[noreturn]] void stop_process(std::vector<pid_t> pids) noexcept {
  posix::reap_ended(pids.data(), pids.size(), posix::kEndGrace);
  for (Stopped_children* h = g_holder; h != nullptr; h = h->previous()) h->reap_now();
  posix::end_process();
}

// The whole life of a child: never returns. Its own holder takes the
// children of the races its job runs, so that they are reaped after the
// report has gone, or at once when the child is stopped.
[[noreturn]] void child(std::optional<double> deadline, int fd, const Job& job,
                        const sigset_t& open_mask, const posix::Handlers& others) noexcept {
  Stopped_children own;
  try {
    set_signals(SIG_DFL);
    others.restore_in_child();
    posix::set_mask(open_mask);
    posix::write_all(fd, "sync", 4);
    double remaining = 0.0;
    if (deadline) {
      remaining = *deadline - posix::monotonic_now();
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
  own.reap();
  posix::end_process();
}

struct Child {
  pid_t pid;
  int fd;
  size_t index;  // of its job
  platform::Frame_buffer frame;
  bool done = false;
  bool signalled = false;  // asked to end, not reaped or handed over yet
  bool reporting = false;  // the first bytes of its report have come
};

// Owns the children and their pipes: whatever way the engine is left, every
// child is asked to end, every read end closed, and every child reaped (by
// the engine, or later by the holder).
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() { end(); }

  // Asks every child to end, all of them before any wait, and closes every
  // read end. Returns the first error of kill other than ESRCH (0 when
  // none); such a child is not waited for.
  int signal_all() noexcept {
    int error = 0;
    for (Child& c : list) {
      if (c.pid <= 0 || c.signalled) continue;
      int e = posix::signal_end(c.pid);
      if (e == 0) {
        c.signalled = true;
      } else {
        if (error == 0) error = e;
        c.pid = -1;
      }
    }
    for (Child& c : list) {
      if (c.fd >= 0) ::close(c.fd);
      c.fd = -1;
    }
    return error;
  }

  // The pids of the signalled children, which then are no longer this
  // object's to reap.
  std::vector<pid_t> release() noexcept {
    std::vector<pid_t> pids;
    for (Child& c : list) {
      if (c.signalled) pids.push_back(c.pid);
      c.signalled = false;
      c.pid = -1;
    }
    return pids;
  }

  // Signals every child and hands them to the holder, or reaps them when
  // the process has none. Returns what signal_all returns.
  int end() noexcept {
    int error = signal_all();
    std::vector<pid_t> pids = release();
    if (Stopped_children* h = holder()) {
      h->take(pids);
    } else {
      posix::reap_ended(pids.data(), pids.size(), posix::kEndGrace);
    }
    return error;
  }

  // A stop: ends the process once every child is reaped.
  [[noreturn]] void end_stopped() noexcept {
    signal_all();
    stop_process(release());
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
  // The stop signals are blocked first (block_ is the first member), so
  // none reaches a handler before the flag is cleared.
  Signal_scope() : block_(kAllStops), others_(kOtherStops, request_stop, 0, true) {
    g_stop = 0;
    set_signals(request_stop);
  }
  Signal_scope(const Signal_scope&) = delete;
  Signal_scope& operator=(const Signal_scope&) = delete;

  // Leaving by an exception: a stop that came meanwhile still ends the
  // process; otherwise the exception goes on with default dispositions.
  ~Signal_scope() {
    if (!active_) return;
    posix::poll_signals(block_.open());
    if (g_stop) {
      ignore_all();
      stop_process({});
    }
    release();
  }

  // Gives the signals their dispositions after the call (the defaults, or
  // the holder's while it has children to reap) and then unblocks them.
  void release() noexcept {
    active_ = false;
    set_signals(SIG_DFL);
    others_.restore();
    if (Stopped_children* h = holder()) h->arm();
    block_.release();
  }

  // After a stop: no further stop signal may end the process before its
  // children are reaped.
  void ignore_all() noexcept {
    set_signals(SIG_IGN);
    posix::set_disposition(kOtherStops, SIG_IGN);
  }

  const posix::Handlers& others() const { return others_; }

  // The mask inside the waits: the caller's with the stop signals open.
  const sigset_t& open() const { return block_.open(); }

 private:
  posix::Signal_block block_;
  posix::Handlers others_;
  bool active_ = true;
};

// A stop that comes while the children are forked is seen between two
// forks (forking a process that holds much memory takes a while).
void create_processes(Children& children, std::optional<double> deadline, const std::vector<Job>& jobs,
                      const sigset_t& open_mask, const posix::Handlers& others) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    posix::poll_signals(open_mask);
    if (g_stop) throw Stop();
    posix::ReportingChild c = posix::fork_reporting_child();
    if (c.pid == 0) child(deadline, c.fd, jobs[i], open_mask, others);
    children.list.insert(children.list.begin(), Child{c.pid, c.fd, i, {}, false, false, false});
  }
}

// How long past the deadline a report that is being read may take to
// arrive whole: its child finished its function in time.
constexpr double kReportGrace = 0.02;

timespec to_timespec(double seconds) {
  timeval tv = posix::to_timeval(seconds);
  return timespec{tv.tv_sec, static_cast<long>(tv.tv_usec) * 1000};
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

// Reads the children's pipes, waiting with the stop signals let in and, when
// the call has a deadline, no longer than until the deadline: the pipes that
// have not reported by then count as ended without a report.
class Pipe_session : public Session {
 public:
  Pipe_session(Children& children, const sigset_t& open, std::optional<double> deadline)
      : children_(children), open_(open), deadline_(deadline) {}

  // Reads the 4 bytes "sync" (or end of file) from every pipe in list order.
  void read_sync() {
    for (Child& c : children_.list) {
      char buf[4];
      size_t got = 0;
      while (got < sizeof buf) {
        pollfd fd{c.fd, POLLIN, 0};
        if (!wait_ready(&fd, 1)) {
          expire();
          return;
        }
        ssize_t n = ::read(c.fd, buf + got, sizeof buf - got);
        if (n < 0) {
          if (errno == EINTR || errno == EAGAIN) continue;
          throw platform::Unix_error(errno, "read");
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
      }
    }
  }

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
      fds.clear();
      who.clear();
      for (Child& c : children_.list) {
        if (c.done) continue;
        fds.push_back(pollfd{c.fd, POLLIN, 0});
        who.push_back(&c);
      }
      if (!wait_ready(fds.data(), fds.size())) return {expire(), Report{}};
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
        c.reporting = true;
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
  // Waits until one of the descriptors is ready. Raises Stop when a stop is
  // requested; returns false once the deadline has passed.
  bool wait_ready(pollfd* fds, size_t n) {
    for (;;) {
      posix::poll_signals(open_);
      if (g_stop) throw Stop();
      timespec limit{};
      if (deadline_) {
        double left = *deadline_ - posix::monotonic_now();
        // A report that began before the deadline is read to its end.
        if (reporting()) left += kReportGrace;
        // Past the deadline: one last look, without waiting, for a pipe
        // that is ready already.
        if (!(left > 0.0)) {
          if (looked_) return false;
          looked_ = true;
          return ppoll(fds, n, &limit, &open_) > 0;
        }
        limit = to_timespec(std::min(left, posix::kMaxTimer));
      }
      int r = ppoll(fds, n, deadline_ ? &limit : nullptr, &open_);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) throw platform::Unix_error(errno, "select");
    }
  }

  bool reporting() const {
    for (const Child& c : children_.list)
      if (!c.done && c.reporting) return true;
    return false;
  }

  // The deadline has passed: every pipe still open ends without a report.
  // Returns the job index of one of them.
  size_t expire() {
    size_t index = 0;
    for (Child& c : children_.list) {
      if (c.done) continue;
      c.done = true;
      index = c.index;
    }
    return index;
  }

  Children& children_;
  const sigset_t& open_;
  std::optional<double> deadline_;
  bool looked_ = false;  // the last look past the deadline is taken
};

}  // namespace

double now() { return posix::now(); }

double monotonic_deadline(const Deadline& d) {
  double from_now = d.is_left() ? d.left_value() - posix::now() : d.right_value();
  return posix::monotonic_now() + from_now;
}

void set_signals(void (*disposition)(int)) { posix::set_disposition({SIGTERM, SIGALRM}, disposition); }

Stopped_children* holder() noexcept {
  for (Stopped_children* h = g_holder; h != nullptr; h = h->previous())
    if (h->owned()) return h;
  return nullptr;
}

void kill(const std::vector<long>& pids) {
  std::vector<pid_t> children(pids.begin(), pids.end());
  int error = posix::end_children(children);
  if (error != 0) throw platform::Unix_error(error, "kill");
}

namespace {

// A stop signal while a holder has children to reap: they are reaped now
// (they were asked to end when they were handed over, and get the usual
// grace, in which a timed child reaps the children of its own races), and
// the signal then ends the process as it would have.
extern "C" void end_with_children(int sig) {
  for (Stopped_children* h = g_holder; h != nullptr; h = h->previous()) h->reap_now();
  posix::die_by(sig);
}

}  // namespace

Stopped_children::Stopped_children() : previous_(g_holder), owner_(getpid()) { g_holder = this; }

Stopped_children::~Stopped_children() {
  reap();
  g_holder = previous_;
}

void Stopped_children::take(std::vector<pid_t> pids) noexcept {
  if (pids.empty()) return;
  posix::Signal_block block(kEnding);
  try {
    pids_.insert(pids_.end(), pids.begin(), pids.end());
  } catch (...) {
    // Out of memory: they are reaped now instead.
    posix::reap_ended(pids.data(), pids.size(), posix::kEndGrace);
  }
}

void Stopped_children::arm() noexcept {
  if (pids_.empty()) return;
  if (handlers_) {
    handlers_->reapply();
  } else {
    handlers_.emplace(kEnding, end_with_children, 0, true);
  }
}

void Stopped_children::reap_now() noexcept {
  if (owned()) posix::reap_ended(pids_.data(), pids_.size(), posix::kEndGrace);
}

bool Stopped_children::owned() const noexcept { return owner_ == getpid(); }

void Stopped_children::reap() noexcept {
  if (pids_.empty()) return;
  reap_now();
  posix::Signal_block block(kEnding);
  pids_.clear();
  if (handlers_) handlers_->restore();
  handlers_.reset();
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
  Pipe_session session(children, signals.open(), deadline);
  try {
    create_processes(children, deadline, jobs, signals.open(), signals.others());
    session.read_sync();
    posix::poll_signals(signals.open());
    if (g_stop) throw Stop();
    collect(session);
  } catch (const Stop&) {
    signals.ignore_all();
    children.end_stopped();
  }
  int error = children.end();
  // A stop that came while the call ended still counts as a stop.
  posix::poll_signals(signals.open());
  if (g_stop) {
    signals.ignore_all();
    stop_process({});
  }
  signals.release();
  if (error != 0) throw platform::Unix_error(error, "kill");
}

}  // namespace Tovra::Process
