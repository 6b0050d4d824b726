// Tovra::Process: functions run in forked child processes, under a deadline
// or as a race.
//
// Each function runs in a child of its own on a common argument. A child
// resets SIGTERM and SIGALRM to their defaults, writes "sync" on its pipe,
// arms its real-time timer with the time left before the deadline, evaluates
// its function and writes one report: its process id, its result (none when
// the function raised, after the line "failure `%s' in subprocess %i" on
// standard error) and the time its timer still had. The report is one
// checked frame (platform/serialize.hpp); a child that dies, runs out of time
// or sends a damaged report gives no result.
//
// The parent keeps the stop signals (SIGTERM, SIGALRM, SIGINT, SIGHUP,
// SIGQUIT) blocked while it runs the children and lets them in only between
// forks and inside its waits (ppoll), where a handler that only sets a flag
// turns them into a stop: every child is then asked to end (SIGTERM and
// SIGCONT), every pipe closed, every child reaped, and the whole process
// ends with status 0. On every other way out (a normal return, a system
// error, an exception of a caller's predicate) the same clean-up runs before
// the call returns or rethrows, so no child outlives a call and none stays a
// zombie; nothing stays blocked afterwards. Under a `Stopped_children` the
// call hands its children over instead of waiting for them. With a deadline
// the parent stops waiting for its child when the deadline passes. Every
// deadline is kept on the monotonic clock.
//
// The parent keeps its children in reverse order of the functions (the last
// function's child first). When several pipes are ready at once it reads the
// first of them in that order, so a race is decided reproducibly.
//
// Results cross the pipe through platform::Serial<R>; a result type needs a
// specialisation of it. A result may contain functions: a plain function
// pointer, or a std::function that holds one (a captureless lambda converted
// with unary +), crosses as its address, which names the same function in
// the parent since a child is a fork of it running the same program. A
// std::function with captured state cannot cross: encoding it fails inside
// the child, so that child fails (result none, the failure line) instead of
// handing the parent a function whose state stayed behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/posix.hpp"
#include "platform/serialize.hpp"
#include "util/either.hpp"

namespace platform {

template <class R, class... A>
struct Serial<R (*)(A...)> {
  using F = R (*)(A...);
  static void put(Writer& w, F f) { w.u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f))); }
  static F get(Reader& r) { return reinterpret_cast<F>(static_cast<uintptr_t>(r.u64())); }
};

template <class R, class... A>
struct Serial<std::function<R(A...)>> {
  using F = R (*)(A...);
  static void put(Writer& w, const std::function<R(A...)>& f) {
    w.boolean(static_cast<bool>(f));
    if (!f) return;
    const F* plain = f.template target<F>();
    if (plain == nullptr) throw Failure("a function with captured state cannot leave its process");
    Serial<F>::put(w, *plain);
  }
  static std::function<R(A...)> get(Reader& r) {
    if (!r.boolean()) return {};
    return std::function<R(A...)>(Serial<F>::get(r));
  }
};

}  // namespace platform

namespace Tovra::Process {

KORVEL_NAMED_EXCEPTION(Stop, "Process.Stop");

// A deadline: `Left` t is the absolute time t in seconds since the epoch
// (the clock of gettimeofday); `Right` s is s seconds from the call.
using Deadline = Tovra::Either::Either<double, double>;

// The current time in seconds since the epoch.
double now();

// The deadline as a time on the monotonic clock (posix::monotonic_now), on
// which the engine keeps it: a step of the system clock after this call
// moves it no more.
double monotonic_deadline(const Deadline& d);

// One child's report as the parent reads it: the child's pid, its encoded
// result (none for a failure inside the child) and its time left. A pipe
// that ends without a (valid) report gives (none, none, 0.0).
struct Report {
  std::optional<long> pid;
  std::optional<std::string> result;
  double left = 0.0;
};

// What a child runs: the function applied to the argument, its result
// encoded. An exception is a failure of the child.
using Job = std::function<std::string()>;

// The collecting side of one engine call.
class Session {
 public:
  virtual ~Session() = default;
  // No pipe is left to read.
  virtual bool empty() const = 0;
  // Waits for the next report and returns the index of its function in the
  // list of jobs with it. Fails with "no channel to read from" when no pipe
  // is left; raises Stop when a stop was requested.
  virtual std::pair<size_t, Report> read_result() = 0;
};

// The engine: runs every job in a child (with the deadline, if any, a time
// on the monotonic clock), waits for every child to synchronise, then hands
// the reports to `collect`. Afterwards every child is asked to end and
// reaped (or handed to the holder) and every pipe closed; a stop ends the
// whole process with status 0.
void parallel(std::optional<double> deadline, const std::vector<Job>& jobs,
              const std::function<void(Session&)>& collect);

// Gives SIGTERM and then SIGALRM the disposition (SIG_DFL, SIG_IGN or a
// handler).
void set_signals(void (*disposition)(int));

// Terminates and reaps the children: SIGTERM and SIGCONT to each in list
// order (no such process is fine), then a wait for all of them, so that
// their ends overlap (posix::end_children); one that has not ended after
// posix::kProgramGrace is killed. Another error of kill (a pid of 0 or
// below included) is a Unix_error after the others are reaped; that child
// is not waited for.
void kill(const std::vector<long>& pids);

namespace detail {
struct Holder_access;
}

// The children that calls have asked to end and not yet reaped. A killed
// child that holds gigabytes takes the kernel a while to tear down, so a
// program that prints an answer as soon as it has one holds one of these
// for its whole run: while one is alive, calls hand it their children
// instead of waiting for them, and `reap`, after the answer is out, waits
// for them (at most the grace of the process runner, then SIGKILL). Each
// forked child holds its own, so a timed child reaps the children of its
// races itself, after its report. Without one, each call waits for its
// children before it returns. Only the pids that this process forked are
// ever waited for. Children that have ended meanwhile are reaped whenever
// a call hands over more, so a holder kept for a long run of calls keeps
// no pile of zombies.
//
// While it holds children, a stop signal (SIGTERM, SIGALRM, SIGINT, SIGHUP,
// SIGQUIT) or SIGPIPE reaps them at once, and every other holder's of the
// process (with the same bounded wait; the first such signal decides, the
// others wait meanwhile), and then ends the process by that signal with its
// default action, whatever handler the caller had for it (a signal ignored
// on entry stays ignored). SIGCHLD is kept waitable (a caller's ignore
// replaced, its handler left alone), so that no pid it holds is reaped
// behind its back and given to another process. No signal is blocked
// meanwhile. Holders nest: the newest is the one calls use.
//
// Everything it does for a call is prepared before that call's first
// fork (pid capacity included): handing children over and installing its
// handler allocate nothing and cannot fail.
class Stopped_children {
 public:
  Stopped_children();
  Stopped_children(const Stopped_children&) = delete;
  Stopped_children& operator=(const Stopped_children&) = delete;
  ~Stopped_children();

  // Waits for every child handed over; the signals get back the
  // dispositions they had before. An ending signal that comes meanwhile
  // waits for the end of the reap and then takes effect with those.
  void reap() noexcept;

 private:
  // The engine's side (detail::Holder_access, in process.cpp): a caller
  // that could re-arm or reap the holder in the middle of a call would put
  // dispositions back under the engine's feet.
  friend struct detail::Holder_access;

  std::vector<pid_t> pids_;
  std::optional<platform::posix::Handlers> handlers_;
  platform::posix::Saved_action child_signal_;  // SIGCHLD as the first call found it
  Stopped_children* previous_;
  pid_t owner_;  // the process that made it
};

// The newest holder that this process made itself, null when there is none.
Stopped_children* holder() noexcept;

// A placeholder kept beside the engine: any call fails with
// "run_parallel2: not implemented".
template <class A>
[[noreturn]] void parallel(const A&) {
  throw platform::Failure("run_parallel2: not implemented");
}

// The outcome of every child, in the order of the jobs.
std::vector<Report> collect_results(Session& s, size_t jobs);

// The first report (in order of arrival) whose result is present and
// accepted; none when no child gives one.
std::optional<Report> filter_result(Session& s, const std::function<bool(const std::string&)>& accept);

namespace detail {

template <class F, class X>
using result_t = std::decay_t<std::invoke_result_t<const F&, const X&>>;

// Decodes a child's result; a damaged one counts as no result.
template <class R>
std::optional<R> decode_result(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  try {
    return platform::decode<R>(*bytes);
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
}

template <class F, class X>
std::vector<Job> jobs_of(const std::vector<F>& fs, const X& x) {
  using R = result_t<F, X>;
  std::vector<Job> jobs;
  jobs.reserve(fs.size());
  for (const F& f : fs) jobs.push_back([&f, &x]() { return platform::encode<R>(f(x)); });
  return jobs;
}

}  // namespace detail

// The result of every function (none for a child that failed or sent
// nothing), in the order of fs.
template <class F, class X>
std::vector<std::optional<detail::result_t<F, X>>> run_parallel(const std::vector<F>& fs, const X& x) {
  using R = detail::result_t<F, X>;
  std::vector<Job> jobs = detail::jobs_of(fs, x);
  std::vector<std::optional<R>> out;
  parallel(std::nullopt, jobs, [&](Session& s) {
    for (const Report& r : collect_results(s, jobs.size()))
      out.push_back(detail::decode_result<R>(r.result));
  });
  return out;
}

// The first result, in order of arrival, that p accepts; none when no child
// gives one. The other children are stopped as soon as one is accepted.
template <class P, class F, class X>
std::optional<detail::result_t<F, X>> run_parallel_until(const P& p, const std::vector<F>& fs,
                                                         const X& x) {
  using R = detail::result_t<F, X>;
  std::vector<Job> jobs = detail::jobs_of(fs, x);
  std::optional<R> out;
  parallel(std::nullopt, jobs, [&](Session& s) {
    filter_result(s, [&](const std::string& bytes) {
      std::optional<R> v = detail::decode_result<R>(bytes);
      if (!v || !p(*v)) return false;
      out = std::move(v);
      return true;
    });
  });
  return out;
}

// f x run in one child under the deadline: (some v, seconds left) when the
// child reported a value, else (none, 0.0).
template <class F, class X>
std::pair<std::optional<detail::result_t<F, X>>, double> run_timed(Deadline d, const F& f, const X& x) {
  using R = detail::result_t<F, X>;
  double deadline = monotonic_deadline(d);
  std::vector<F> fs{f};
  std::vector<Job> jobs = detail::jobs_of(fs, x);
  std::pair<std::optional<R>, double> out{std::nullopt, 0.0};
  parallel(deadline, jobs, [&](Session& s) {
    std::optional<Report> r = filter_result(s, [&](const std::string& bytes) {
      std::optional<R> v = detail::decode_result<R>(bytes);
      if (!v) return false;
      out.first = std::move(v);
      return true;
    });
    if (r) out.second = r->left;
  });
  return out;
}

}  // namespace Tovra::Process
