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
#include <algorithm>
#include <cstdio>

#include "platform/format.hpp"
#include "platform/posix.hpp"

namespace Tovra::Process {

namespace {

namespace posix = platform::posix;

volatile sig_atomic_t g_stop = 0;

extern "C" void request_stop(int) { g_stop = 1; }

bool stop_requested() noexcept { return g_stop != 0; }

// The stop signals: a supervisor's, a timer's or a terminal's way of
// stopping korvel, all treated as SIGTERM while children run.
constexpr std::initializer_list<int> kAllStops = {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT};

// The signals that would end the process while a holder has children to
// reap: the stops, and a broken pipe while the answer is written.
constexpr std::initializer_list<int> kEnding = {SIGTERM, SIGALRM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};
static_assert(kEnding.size() <= posix::Handlers::kMaxSignals);

// How many of the runner's forks lie between this process and the one that
// made the first call: 0 there, 1 in its children, 2 in a timed child's
// race children.
int g_depth = 0;

// How long this process gives the children it ends before it kills them:
// a child asked to end may first be reaping children of its own (a timed
// child its race's losers), so the grace shrinks with the depth.
double end_grace() noexcept { return posix::runner_grace(g_depth); }

// The newest live holder, null when there is none. A forked child inherits
// its parent's (a copy that holds the parent's children), so the holders
// that count are those made by the process itself: `holder()`.
Stopped_children* g_holder = nullptr;

// A stop signal while a holder has children to reap: they are reaped now
// (they were asked to end when they were handed over, and get the usual
// grace, in which a timed child reaps the children of its own races), and
// the signal then ends the process as it would have. The other ending
// signals are blocked meanwhile (posix::Handlers), so the first one decides.
extern "C" void end_with_children(int sig);

}  // namespace

// The engine's side of a holder; see Stopped_children.
struct detail::Holder_access {
  // Makes room for n more pids, after dropping those that have ended:
  // called before the first fork of a call, so that `take` cannot fail.
  static void reserve(Stopped_children& h, size_t n) {
    posix::Signal_block block(kEnding);
    drop_ended(h);
    h.pids_.reserve(h.pids_.size() + n);
  }

  // Adds children that were asked to end, within the room reserve made
  // (any beyond it are reaped now, within one grace), after dropping those
  // that have ended.
  static void take(Stopped_children& h, const pid_t* pids, size_t n) noexcept {
    if (n == 0) return;
    posix::Signal_block block(kEnding);
    drop_ended(h);
    size_t room = h.pids_.capacity() - h.pids_.size();
    size_t kept = std::min(n, room);
    h.pids_.insert(h.pids_.end(), pids, pids + kept);
    const double limit = posix::monotonic_now() + end_grace();
    for (size_t i = kept; i < n; ++i) {
      pid_t pid = pids[i];
      posix::reap_ended_by(&pid, 1, limit);
    }
  }

  // Once the call has put its own dispositions back: the holder's handler
  // for the ending signals, and SIGCHLD (whose disposition before the call
  // is in `child_signal`) kept at its default until the holder reaps. Does
  // nothing (and puts SIGCHLD back) when the holder has no children.
  static void arm(Stopped_children& h, posix::Saved_action& child_signal) noexcept {
    if (h.pids_.empty()) {
      posix::restore_disposition(child_signal);
      return;
    }
    if (h.child_signal_.sig == 0) {
      h.child_signal_ = child_signal;
      child_signal.sig = 0;
    } else {
      posix::restore_disposition(child_signal);  // SIGCHLD stays at its default
    }
    if (h.handlers_) {
      h.handlers_->reapply();
    } else {
      h.handlers_.emplace(kEnding, end_with_children, 0, true);
    }
  }

  // Reaps the holder's children, killing those left when `limit` (on the
  // monotonic clock) has passed, also from a signal handler or a stop
  // (async-signal-safe); does nothing in a forked child, whose copy of its
  // parent's holder names the parent's children.
  static void reap_now(Stopped_children& h, double limit) noexcept {
    if (owned(h)) posix::reap_ended_by(h.pids_.data(), h.pids_.size(), limit);
  }

  static bool owned(const Stopped_children& h) noexcept { return h.owner_ == getpid(); }

  // Reaps every holder's children (a stop, or a signal that ends the
  // process), all by the same limit: they were asked to end when they were
  // handed over, so their graces run side by side, not one after another.
  static void reap_all(double limit) noexcept {
    for (Stopped_children* h = g_holder; h != nullptr; h = h->previous_) reap_now(*h, limit);
  }

  // The newest holder that this process made itself, null when there is none.
  static Stopped_children* newest() noexcept {
    for (Stopped_children* h = g_holder; h != nullptr; h = h->previous_)
      if (owned(*h)) return h;
    return nullptr;
  }

 private:
  // Takes the ended children off the list in place, by pid, without
  // blocking (async-signal-safe).
  static void drop_ended(Stopped_children& h) noexcept {
    if (!owned(h)) return;
    size_t kept = 0;
    for (pid_t pid : h.pids_) {
      if (pid <= 0) continue;
      pid_t w = ::waitpid(pid, nullptr, WNOHANG);
      if (w == pid || (w < 0 && errno != EINTR)) continue;  // reaped, or not ours
      h.pids_[kept++] = pid;
    }
    h.pids_.erase(h.pids_.begin() + static_cast<std::ptrdiff_t>(kept), h.pids_.end());
  }
};

namespace {

using Holder = detail::Holder_access;

// A stop ends the process with status 0, after the n children in `pids`
// and the holders' are reaped, all within one grace (every one of them has
// been asked to end by now). Every caller has made the stop signals
// ignored first (Signal_scope::ignore_all), so that a second stop cannot
// end the process before its children are reaped.
[[noreturn]] void stop_process(pid_t* pids, size_t n) noexcept {
  const double limit = posix::monotonic_now() + end_grace();
  posix::reap_ended_by(pids, n, limit);
  Holder::reap_all(limit);
  posix::end_process();
}

// The whole life of a child: never returns. Its own holder takes the
// children of the races its job runs, so that they are reaped after the
// report has gone, or at once when the child is stopped.
[[noreturn]] void child(std::optional<double> deadline, int fd, const Job& job,
                        const sigset_t& open_mask, const posix::Handlers& stops) noexcept {
  ++g_depth;
  Stopped_children own;
  try {
    stops.restore_in_child();
    set_signals(SIG_DFL);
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
  bool reporting = false;  // the first bytes of its report have come
};

// A vector walked from its last element to its first, in a range-for.
template <class V>
struct Reversed {
  V& v;
  auto begin() const { return v.rbegin(); }
  auto end() const { return v.rend(); }
};

// Owns the children and their pipes: whatever way the engine is left, every
// child is asked to end, every read end closed, and every child reaped (by
// the engine, or later by the holder). Its room is reserved before the
// first fork, so that recording a child and ending them all allocate
// nothing.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() { end(); }

  void reserve(size_t n) {
    list_.reserve(n);
    ended_.reserve(n);
  }

  // Records a child right after its fork; within the reserved room this
  // cannot fail, so no forked child goes unrecorded.
  void add(pid_t pid, int fd, size_t index) noexcept { list_.push_back(Child{pid, fd, index, {}}); }

  // The children in reverse order of their jobs (the last job's child
  // first): the order in which they are signalled and read, so that a
  // race whose reports come together is decided reproducibly.
  auto in_order() { return Reversed<std::vector<Child>>{list_}; }
  auto in_order() const { return Reversed<const std::vector<Child>>{list_}; }

  // Signals every child still here and hands them to the holder, or ends
  // them (posix::end_children) when the process has none. Returns the first
  // error of kill other than ESRCH (0 when none); such a child is not waited
  // for.
  int end() noexcept {
    release();
    int error = 0;
    if (Stopped_children* h = Holder::newest()) {
      error = posix::signal_ends(ended_.data(), ended_.size());
      Holder::take(*h, ended_.data(), ended_.size());
    } else {
      error = posix::end_children(ended_.data(), ended_.size(), end_grace());
    }
    ended_.clear();
    return error;
  }

  // A stop: ends the process once every child is reaped.
  [[noreturn]] void end_stopped() noexcept {
    release();
    posix::signal_ends(ended_.data(), ended_.size());
    stop_process(ended_.data(), ended_.size());
  }

 private:
  // Closes every read end and moves the pids of the children still here to
  // ended_ (within its reserved room), in the order in which they are
  // signalled; they are no longer this object's to end.
  void release() noexcept {
    for (Child& c : in_order()) {
      if (c.pid > 0) ended_.push_back(c.pid);
      c.pid = -1;
      if (c.fd >= 0) ::close(c.fd);
      c.fd = -1;
    }
  }

  std::vector<Child> list_;
  std::vector<pid_t> ended_;
};

// Blocks the stop signals and installs the flag-setting handler for the
// length of one engine call, except on a stop signal that the caller
// ignores (korvel started by nohup, or in the background): that one stays
// ignored. SIGCHLD is kept waitable for the call (a caller's ignore is
// replaced, its handler left alone), so that the kernel keeps every ended
// child as a zombie until this process reaps it and no pid it signals can
// have gone to another process meanwhile. Every disposition is put back
// afterwards (SIGCHLD by the holder, while it has children to reap).
class Signal_scope {
 public:
  // The stop signals are blocked first (block_ is the first member), so
  // none reaches a handler before the flag is cleared.
  Signal_scope()
      : block_(kAllStops),
        stops_(kAllStops, request_stop, 0, true),
        child_signal_(posix::keep_children_waitable()) {
    g_stop = 0;
  }
  Signal_scope(const Signal_scope&) = delete;
  Signal_scope& operator=(const Signal_scope&) = delete;

  // Leaving by an exception: a stop that came meanwhile still ends the
  // process; otherwise the exception goes on with the caller's
  // dispositions.
  ~Signal_scope() {
    if (!active_) return;
    posix::poll_signals(block_.open());
    if (g_stop) {
      ignore_all();
      stop_process(nullptr, 0);
    }
    release();
  }

  // Gives the signals their dispositions after the call (the caller's, or
  // the holder's while it has children to reap) and then unblocks them.
  void release() noexcept {
    active_ = false;
    stops_.restore();
    if (Stopped_children* h = Holder::newest()) {
      Holder::arm(*h, child_signal_);
    } else {
      posix::restore_disposition(child_signal_);
    }
    block_.release();
  }

  // After a stop: no further stop signal may end the process before its
  // children are reaped.
  void ignore_all() noexcept { posix::set_disposition(kAllStops, SIG_IGN); }

  const posix::Handlers& stops() const { return stops_; }

  // The mask inside the waits: the caller's with the stop signals open.
  const sigset_t& open() const { return block_.open(); }

 private:
  posix::Signal_block block_;
  posix::Handlers stops_;
  posix::Saved_action child_signal_;
  bool active_ = true;
};

// A stop that comes while the children are forked is seen between two
// forks (forking a process that holds much memory takes a while). Every
// room the call needs is made before the first fork, where running out of
// memory is an ordinary exception with nothing forked yet.
void create_processes(Children& children, std::optional<double> deadline, const std::vector<Job>& jobs,
                      const sigset_t& open_mask, const posix::Handlers& stops) {
  children.reserve(jobs.size());
  if (Stopped_children* h = Holder::newest()) Holder::reserve(*h, jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    posix::poll_signals(open_mask);
    if (g_stop) throw Stop();
    posix::ReportingChild c = posix::fork_reporting_child();
    if (c.pid == 0) child(deadline, c.fd, jobs[i], open_mask, stops);
    children.add(c.pid, c.fd, i);
  }
}

// How long past the deadline a report that is being read may take to
// arrive whole: its child finished its function in time.
constexpr double kReportGrace = 0.02;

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
    for (Child& c : children_.in_order()) {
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
    for (const Child& c : children_.in_order())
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
      for (Child& c : children_.in_order()) {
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
  // requested; returns false once the deadline has passed, after one last
  // look, without waiting, for a pipe that is ready already.
  bool wait_ready(pollfd* fds, size_t n) {
    std::optional<double> limit = deadline_;
    // A report that began before the deadline is read to its end.
    if (limit && reporting()) *limit += kReportGrace;
    if (limit && !(*limit > posix::monotonic_now())) {
      if (looked_) return false;
      looked_ = true;
    }
    switch (posix::wait_ready(fds, n, open_, stop_requested, limit)) {
      case posix::Woken::ready: return true;
      case posix::Woken::stopped: throw Stop();
      case posix::Woken::timed_out: looked_ = true; return false;
      case posix::Woken::failed: break;
    }
    throw platform::Unix_error(errno, "select");
  }

  bool reporting() const {
    for (const Child& c : children_.in_order())
      if (!c.done && c.reporting) return true;
    return false;
  }

  // The deadline has passed: every pipe still open ends without a report.
  // Returns the job index of one of them.
  size_t expire() {
    size_t index = 0;
    for (Child& c : children_.in_order()) {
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

Stopped_children* holder() noexcept { return Holder::newest(); }

void kill(const std::vector<long>& pids) {
  std::vector<pid_t> children(pids.begin(), pids.end());
  int error = posix::end_children(children.data(), children.size(), posix::kProgramGrace);
  if (error != 0) throw platform::Unix_error(error, "kill");
}

namespace {

extern "C" void end_with_children(int sig) {
  Holder::reap_all(posix::monotonic_now() + end_grace());
  posix::die_by(sig);
}

}  // namespace

Stopped_children::Stopped_children() : previous_(g_holder), owner_(getpid()) { g_holder = this; }

Stopped_children::~Stopped_children() {
  reap();
  g_holder = previous_;
}

// The ending signals are blocked for the whole reap: one that comes
// meanwhile waits until the children are reaped and then takes effect with
// the caller's disposition, instead of starting the grace again in the
// holder's handler.
void Stopped_children::reap() noexcept {
  if (pids_.empty() && !handlers_) return;
  posix::Signal_block block(kEnding);
  Holder::reap_now(*this, posix::monotonic_now() + end_grace());
  pids_.clear();
  if (handlers_) handlers_->restore();
  handlers_.reset();
  posix::restore_disposition(child_signal_);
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
    create_processes(children, deadline, jobs, signals.open(), signals.stops());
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
    stop_process(nullptr, 0);
  }
  signals.release();
  if (error != 0) throw platform::Unix_error(error, "kill");
}

}  // namespace Tovra::Process
