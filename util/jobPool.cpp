// Tovra::Process2: the job pool and the supervised program run (see
// jobPool.hpp).
//
// The stop flag is set only by a handler, and a handler only runs while the
// stop signals are let in: inside ppoll, which unblocks and waits in one
// step, and in `poll_signals`, which delivers whatever is pending right
// before the flag is checked. So a stop that comes between a check and a
// wait is never lost. The children and their pipes belong to one `Running`
// object whose destructor kills, reaps and closes whatever is left, so an
// exception cannot leave a child or a descriptor behind.
#include "util/jobPool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/format.hpp"
#include "platform/posix.hpp"
#include "util/debug.hpp"

extern char** environ;

namespace Tovra::Process2 {

namespace {

using platform::posix::end_process;
using platform::posix::flush_everything;
using platform::posix::kMaxTimer;
using platform::posix::poll_signals;
using platform::posix::to_timeval;
using platform::posix::write_all;

volatile sig_atomic_t g_stop = 0;

extern "C" void korvel_pool_request_stop(int) { g_stop = 1; }

timeval armed_timeval(double seconds) {
  timeval tv = to_timeval(seconds);
  // A positive limit below a microsecond still arms the timer.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  return tv;
}

void set_timer(double seconds) {
  itimerval t{};
  if (seconds > 0.0) t.it_value = armed_timeval(std::min(seconds, kMaxTimer));
  setitimer(ITIMER_REAL, &t, nullptr);
}

// Blocks SIGTERM and SIGALRM and installs the flag-setting handler for one
// call; restores the caller's mask and dispositions when it ends. With
// end_on_stop, a stop that came during the call and was not handled yet
// (the call is being left by an exception, or the signal came after the
// last wait) ends the process as a stop does.
//
// SIGCHLD is kept waitable for the call: a caller that ignores it (or sets
// SA_NOCLDWAIT) would have the kernel reap each child the moment it ends,
// and the pool would then signal a pid that may already belong to another
// process. A caller's own handler is left as it is.
class Signal_scope {
 public:
  // The signals are blocked (block_) before the handler is installed
  // (handlers_), so none reaches the handler before the call is ready.
  explicit Signal_scope(bool end_on_stop)
      : end_on_stop_(end_on_stop),
        was_stopped_(g_stop != 0),
        block_({SIGTERM, SIGALRM}),
        handlers_({SIGTERM, SIGALRM}, korvel_pool_request_stop) {}
  Signal_scope(const Signal_scope&) = delete;
  Signal_scope& operator=(const Signal_scope&) = delete;
  ~Signal_scope() {
    poll_signals(block_.open());
    handlers_.restore();
    block_.release();
    if (end_on_stop_ && !was_stopped_ && g_stop) end_process();
  }

  const sigset_t& open() const { return block_.open(); }
  const sigset_t& saved_mask() const { return block_.saved(); }

 private:
  bool end_on_stop_;
  bool was_stopped_;
  platform::posix::Children_waitable children_;
  platform::posix::Signal_block block_;
  platform::posix::Handlers handlers_;
};

// The whole life of a child: never returns.
[[noreturn]] void child(double limit, int fd, const Job& job, const sigset_t& mask) noexcept {
  try {
    set_timer(limit);
    set_signals(SIG_DFL);
    platform::posix::set_mask(mask);
    if (g_stop) _exit(0);
    std::string r = job();
    set_timer(0.0);
    platform::Writer w;
    w.i64(static_cast<int64_t>(getpid()));
    w.bytes(r);
    std::string frame = platform::frame(w.data());
    write_all(fd, frame.data(), frame.size());
    ::close(fd);
  } catch (...) {
    // A failing job ends without a report: its result is none.
  }
  end_process();
}

struct Running_job {
  Record record;
  platform::Frame_buffer frame;
};

// The running jobs, newest first. Whatever way the pool is left, every
// child still here is killed and reaped and its read end closed.
//
// Room for every job of the call is reserved before the first fork, where
// a failure is an ordinary exception with nothing forked yet: adding a
// forked job and ending them all then allocate nothing, so a child cannot
// be lost after its fork and the noexcept ending cannot run out of memory.
class Running {
 public:
  explicit Running(std::size_t jobs) {
    jobs_.reserve(jobs);
    pids_.reserve(jobs);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() { kill_all(); }

  bool empty() const { return jobs_.empty(); }
  // Within the reserved room: no allocation, no exception.
  void add_front(const Record& r) noexcept { jobs_.insert(jobs_.begin(), Running_job{r, {}}); }
  std::vector<Running_job>& jobs() { return jobs_; }

  // Kills the job at position i and drops it.
  void kill_at(size_t i) noexcept {
    Record r = jobs_[i].record;
    jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
    platform::posix::terminate(r.pid);
    ::close(r.fd);
  }

  // Every job is asked to end before any is waited for, so that their
  // ends overlap.
  void kill_all() noexcept {
    pids_.clear();
    for (Running_job& j : jobs_) {
      pids_.push_back(j.record.pid);  // within the reserved room
      ::close(j.record.fd);
    }
    jobs_.clear();
    platform::posix::end_children(pids_.data(), pids_.size(), platform::posix::kProgramGrace);
  }

 private:
  std::vector<Running_job> jobs_;
  std::vector<pid_t> pids_;
};

// Creates the pipe and the child of one job: the record of the new job.
Record fork_pipe(double limit, int index, const std::pair<Job, int>& item, const sigset_t& child_mask) {
  platform::posix::ReportingChild c = platform::posix::fork_reporting_child();
  if (c.pid == 0) child(limit, c.fd, item.first, child_mask);
  return make(c.pid, index, c.fd, item.second);
}

// One finished job: (pid, result, weight) after its child was killed and
// reaped and its pipe closed. Raises Stop when a stop was requested.
struct Finished {
  pid_t pid;
  std::optional<std::string> result;
  int weight;
};

Finished read(Running& running, const sigset_t& open) {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    for (const Running_job& j : running.jobs()) fds.push_back(pollfd{j.record.fd, POLLIN, 0});
    platform::posix::Woken woken =
        platform::posix::wait_ready(fds.data(), fds.size(), open, stop_requested);
    if (woken == platform::posix::Woken::stopped) throw Stop();
    if (woken == platform::posix::Woken::failed) throw platform::Unix_error(errno, "select");
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Running_job& j = running.jobs()[i];
      char buf[65536];
      ssize_t got = ::read(j.record.fd, buf, sizeof buf);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) break;
        throw platform::Unix_error(errno, "read");
      }
      Record r = j.record;
      if (got == 0) {
        // End of file (a partial report counts as none).
        running.kill_at(i);
        return Finished{r.pid, std::nullopt, r.weight};
      }
      j.frame.feed(buf, static_cast<size_t>(got));
      if (j.frame.state() == platform::Frame_buffer::State::incomplete) break;
      if (j.frame.state() == platform::Frame_buffer::State::damaged) platform::bad_object();
      platform::Reader in(j.frame.payload());
      pid_t pid = static_cast<pid_t>(in.i64());
      std::string result = in.bytes();
      in.finish();
      running.kill_at(i);
      if (pid != r.pid) throw platform::Match_failure("build/process2", 138);
      return Finished{pid, std::move(result), r.weight};
    }
  }
}

std::string join(const std::vector<int>& ints) {
  std::string s;
  for (size_t i = 0; i < ints.size(); ++i) {
    if (i > 0) s += ", ";
    s += std::to_string(ints[i]);
  }
  return s;
}

}  // namespace

Record make(pid_t pid, int index, int fd, int weight) { return Record{pid, index, fd, weight}; }

bool stop_requested() { return g_stop != 0; }

void status(const std::vector<int>& ints) { status("", ints); }

void status(const std::string& label, const std::vector<int>& ints) {
  if (!Tovra::Debug::switch_) return;
  Tovra::Debug::eprintf(
      platform::asprintf("%s [%d] <- [%s]", label, static_cast<int>(getpid()), join(ints)));
}

void set_signals(void (*disposition)(int)) {
  platform::posix::set_disposition({SIGTERM, SIGALRM}, disposition);
}

void waitpid(pid_t pid) {
  int e = platform::posix::reap(pid);
  if (e != 0) throw platform::Unix_error(e, "waitpid");
}

void killpid(pid_t pid) {
  int e = platform::posix::terminate(pid);
  if (e != 0) throw platform::Unix_error(e, "kill");
}

Encoded pool(double limit, int capacity, const std::function<bool(const std::string&)>* accept,
             const std::vector<std::pair<Job, int>>& items) {
  Signal_scope signals(true);
  Running running(items.size());
  std::vector<std::pair<pid_t, std::optional<std::string>>> results;  // oldest first
  int load = 0;
  size_t next = 0;
  try {
    for (;;) {
      if (Tovra::Debug::switch_) {
        Tovra::Debug::eprintf(platform::asprintf("%d of %d active", load, capacity));
        Tovra::Debug::eprintf(platform::asprintf("%d remaining", static_cast<int>(items.size() - next)));
      }
      if (running.empty() && next == items.size()) break;
      if (next < items.size() && (load + items[next].second <= capacity || running.empty())) {
        Record r = fork_pipe(limit, static_cast<int>(next), items[next], signals.saved_mask());
        running.add_front(r);
        load += r.weight;
        ++next;
        limit = 0.0;
        continue;
      }
      Finished f = read(running, signals.open());
      load -= f.weight;
      if (accept != nullptr && f.result && (*accept)(*f.result)) {
        running.kill_all();
        return Encoded::Left(std::move(f.result));
      }
      results.emplace_back(f.pid, std::move(f.result));
    }
  } catch (const Stop&) {
    running.kill_all();
    end_process();
  }
  std::reverse(results.begin(), results.end());
  return return_(accept != nullptr, std::move(results));
}

Encoded return_(bool with_predicate, std::vector<std::pair<pid_t, std::optional<std::string>>> results) {
  if (with_predicate) return Encoded::Left(std::nullopt);
  std::stable_sort(results.begin(), results.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::optional<std::string>> out;
  out.reserve(results.size());
  for (auto& [pid, r] : results) out.push_back(std::move(r));
  return Encoded::Right(std::move(out));
}

std::pair<int, std::vector<Record>> create(double limit, int load, int index,
                                           const std::pair<Job, int>& item,
                                           std::vector<Record> records) {
  sigset_t mask = platform::posix::current_mask();
  // Room for the new record before the fork: the insert after it cannot
  // throw and lose the child.
  records.reserve(records.size() + 1);
  Record r = fork_pipe(limit, index, item, mask);
  records.insert(records.begin(), r);
  return {load + r.weight, std::move(records)};
}

void kill(const Record& r) {
  killpid(r.pid);
  ::close(r.fd);
}

void kill_by_descr(const std::vector<Record>& records, int fd) {
  for (const Record& r : records) {
    if (r.fd == fd) {
      kill(r);
      return;
    }
  }
  throw platform::Not_found();
}

double create_process(const std::string& program, const std::vector<std::string>& args, int in, int out,
                      int err) {
  double t0 = platform::posix::monotonic_now();
  Signal_scope signals(false);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The program starts with the caller's mask and default dispositions.
  sigset_t deflt;
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGTERM);
  sigaddset(&deflt, SIGALRM);
  posix_spawnattr_setsigdefault(&attr, &deflt);
  posix_spawnattr_setsigmask(&attr, &signals.saved_mask());
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  flush_everything();
  pid_t pid = -1;
  int e = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (e != 0) throw platform::Unix_error(e, "create_process", program);
  bool stopped = !platform::posix::wait_child(pid, signals.open(), stop_requested);
  if (stopped) killpid(pid);
  return platform::posix::monotonic_now() - t0;
}

}  // namespace Tovra::Process2
