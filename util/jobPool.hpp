// Not called by a korvel run: library code, built and tested with the rest.
// Tovra::Process2: a pool of jobs in forked child processes, the sum of the
// weights of the running jobs kept within a capacity.
//
// Jobs start strictly in the order given: the next one starts as soon as it
// fits beside the running ones (a job heavier than the whole capacity starts
// alone once nothing else runs), otherwise the pool waits for the first
// running job to report. Each child runs its job, writes one checked frame
// (platform/serialize.hpp) with its pid and the encoded result, and exits
// with status 0; a child that raises, dies or runs out of time ends without
// a report, which gives the result none. A job is killed (SIGTERM) and
// reaped, and its pipe closed, as soon as its report or its end of file has
// been read.
//
// Only the first job a call starts runs under the call's time limit (the
// child's real-time timer); the later ones run without one.
//
// Signals follow the process runner's discipline (util/process.hpp): the
// pool blocks SIGTERM and SIGALRM and lets them in only inside its waits,
// where a handler that sets the process-wide stop flag turns them into a
// stop. A stop kills and reaps every running job, closes every pipe and ends
// the whole process with status 0. The flag is never reset: once set, every
// later pool stops at its first wait and every later `create_process` kills
// the program it has just started. On every other way out (a normal return,
// a system error, an exception of the caller's predicate) every child is
// killed and reaped and every pipe closed before the call returns or
// rethrows, and the signal dispositions and mask in force before the call
// are restored. For the length of a call SIGCHLD is kept waitable
// (posix::keep_children_waitable), so that every pid the pool signals is
// still its child or its zombie, also for a caller that ignores SIGCHLD; a
// caller's own handler stays in place.
//
// Results cross the pipe through platform::Serial<R> and must be plain data.
// `return` is return_.
#pragma once

#include <sys/types.h>

#include <cstddef>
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
#include "util/process.hpp"

namespace Tovra::Process2 {

KORVEL_NAMED_EXCEPTION(Stop, "Process2.Stop");

// A deadline: `Left` absolute time, `Right` seconds from now.
using Deadline = Tovra::Process::Deadline;

// A running job: (pid, index, read end of its pipe, weight).
struct Record {
  pid_t pid;
  int index;
  int fd;
  int weight;
};
Record make(pid_t pid, int index, int fd, int weight);

// Whether SIGTERM or SIGALRM has reached a pool (or `create_process`).
bool stop_requested();

// With the switch of Tovra::Debug on: "%s [%d] <- [%s]" through
// Tovra::Debug::eprintf, with the label, the pid and the ints joined by ", ".
void status(const std::vector<int>& ints);
void status(const std::string& label, const std::vector<int>& ints);

// f ().
template <class F>
decltype(auto) report_exc(F&& f) {
  return std::forward<F>(f)();
}

// Gives SIGTERM, then SIGALRM, the disposition.
void set_signals(void (*disposition)(int));
// Waits for pid, repeating the wait while it is interrupted.
void waitpid(pid_t pid);
// SIGTERM and SIGCONT to pid (no such process is fine), then a wait of at
// most posix::kProgramGrace before SIGKILL; another error of kill is a
// Unix_error and the pid is not waited for.
void killpid(pid_t pid);

// Runs the program (searched in PATH, no shell) with the argument array
// (args[0] is the program's name for itself) and the three descriptors as
// its standard input, output and error, and waits for it. A stop requested
// before or during the wait kills it. The seconds elapsed.
double create_process(const std::string& program, const std::vector<std::string>& args, int in, int out,
                      int err);

// The pool over encoded jobs: what every typed entry below runs.
using Job = std::function<std::string()>;
using Encoded =
    Tovra::Either::Either<std::optional<std::string>, std::vector<std::optional<std::string>>>;
// With accept: `Left` (the first result accept holds for, or none); without:
// `Right` (every job's result, by ascending pid).
Encoded pool(double limit, int capacity, const std::function<bool(const std::string&)>* accept,
             const std::vector<std::pair<Job, int>>& items);

// Starts the item (index, weighted job) in a child under the limit (0.0:
// none): (load + its weight, its record in front of the records).
std::pair<int, std::vector<Record>> create(double limit, int load, int index,
                                           const std::pair<Job, int>& item, std::vector<Record> records);
// killpid of the record's pid, then its read end closed.
void kill(const Record& r);
// kill of the first record with the read end fd; Not_found when none has it.
void kill_by_descr(const std::vector<Record>& records, int fd);
// The outcome at the end of a pool from the gathered (pid, result) pairs,
// newest first: with a predicate `Left` none (no result was accepted);
// without, `Right` of the results stably sorted by ascending pid.
Encoded return_(bool with_predicate, std::vector<std::pair<pid_t, std::optional<std::string>>> results);

namespace detail {

template <class J>
using job_result_t = std::decay_t<std::invoke_result_t<const J&>>;

template <class R>
std::optional<R> decode(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  try {
    return platform::decode<R>(*bytes);
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
}

template <class J>
std::vector<std::pair<Job, int>> encode_jobs(const std::vector<std::pair<J, int>>& items) {
  using R = job_result_t<J>;
  std::vector<std::pair<Job, int>> out;
  out.reserve(items.size());
  // A named reference, not a structured binding: lambdas may capture bindings
  // only from C++20 on, which clang implements from version 16.
  for (const std::pair<J, int>& item : items) {
    const J& j = item.first;
    out.emplace_back([&j]() { return platform::encode<R>(j()); }, item.second);
  }
  return out;
}

template <class J>
std::vector<std::pair<J, int>> weight_one(const std::vector<J>& jobs) {
  std::vector<std::pair<J, int>> out;
  out.reserve(jobs.size());
  for (const J& j : jobs) out.emplace_back(j, 1);
  return out;
}

}  // namespace detail

// The pool over weighted jobs (job, weight): with a predicate `Left` of the
// first result it accepts (none when none does), the remaining jobs killed;
// without, `Right` of every job's result (none for a job that ended without
// a report) by ascending pid.
template <class J, class P>
auto parallel_main(double limit, int capacity, const std::optional<P>& p,
                   const std::vector<std::pair<J, int>>& items)
    -> Tovra::Either::Either<std::optional<detail::job_result_t<J>>,
                             std::vector<std::optional<detail::job_result_t<J>>>> {
  using R = detail::job_result_t<J>;
  using Out = Tovra::Either::Either<std::optional<R>, std::vector<std::optional<R>>>;
  std::vector<std::pair<Job, int>> jobs = detail::encode_jobs(items);
  if (p) {
    std::optional<R> accepted;
    std::function<bool(const std::string&)> accept = [&](const std::string& bytes) {
      std::optional<R> v = detail::decode<R>(bytes);
      if (!v || !(*p)(*v)) return false;
      accepted = std::move(v);
      return true;
    };
    pool(limit, capacity, &accept, jobs);
    return Out::Left(std::move(accepted));
  }
  Encoded e = pool(limit, capacity, nullptr, jobs);
  std::vector<std::optional<R>> all;
  for (const auto& bytes : e.right_value()) all.push_back(detail::decode<R>(bytes));
  return Out::Right(std::move(all));
}

// Every weighted job's result, by ascending pid.
template <class J>
std::vector<std::optional<detail::job_result_t<J>>> parallel2(
    double limit, int capacity, const std::vector<std::pair<J, int>>& items) {
  return parallel_main(limit, capacity, std::optional<bool (*)(const detail::job_result_t<J>&)>(), items)
      .right_value();
}

// The first result p accepts, or none.
template <class P, class J>
std::optional<detail::job_result_t<J>> parallel_until2(double limit, int capacity, const P& p,
                                                       const std::vector<std::pair<J, int>>& items) {
  return parallel_main(limit, capacity, std::optional<P>(p), items).left_value();
}

// parallel2 with every job of weight 1.
template <class J>
std::vector<std::optional<detail::job_result_t<J>>> parallel(double limit, int capacity,
                                                             const std::vector<J>& jobs) {
  return parallel2(limit, capacity, detail::weight_one(jobs));
}

// parallel_until2 with every job of weight 1.
template <class P, class J>
std::optional<detail::job_result_t<J>> parallel_until(double limit, int capacity, const P& p,
                                                      const std::vector<J>& jobs) {
  return parallel_until2(limit, capacity, p, detail::weight_one(jobs));
}

// The job () -> f x.
template <class X, class F>
std::function<std::decay_t<std::invoke_result_t<const F&, const X&>>()> unity_elt(const X& x,
                                                                                  const F& f) {
  return [x, f]() { return f(x); };
}

// The jobs () -> f x for every f, in order.
template <class X, class F>
std::vector<std::function<std::decay_t<std::invoke_result_t<const F&, const X&>>()>> unity(
    const X& x, const std::vector<F>& fs) {
  std::vector<std::function<std::decay_t<std::invoke_result_t<const F&, const X&>>()>> out;
  out.reserve(fs.size());
  for (const F& f : fs) out.push_back(unity_elt(x, f));
  return out;
}

// The largest native int: no capacity limit.
inline constexpr int unlimited = 1073741823;

// f x for every f, by ascending pid; no capacity or time limit.
template <class F, class X>
auto run_parallel(const std::vector<F>& fs, const X& x) {
  return parallel(0.0, unlimited, unity(x, fs));
}

// The first f x that p accepts, or none; no capacity or time limit.
template <class P, class F, class X>
auto run_parallel_until(const P& p, const std::vector<F>& fs, const X& x) {
  return parallel_until(0.0, unlimited, p, unity(x, fs));
}

// f x in one child under the deadline: (result, seconds left). With less
// than 0.01 s left nothing runs and the result is none.
template <class F, class X>
std::pair<std::optional<std::decay_t<std::invoke_result_t<const F&, const X&>>>, double> run_timed(
    Deadline deadline, const F& f, const X& x) {
  using R = std::decay_t<std::invoke_result_t<const F&, const X&>>;
  double d = deadline.is_left() ? deadline.left_value() - Tovra::Process::now() : deadline.right_value();
  double t0 = platform::posix::monotonic_now();
  std::optional<R> result;
  if (d >= 0.01) {
    std::vector<std::optional<R>> l = parallel(d, 1, std::vector<std::function<R()>>{unity_elt(x, f)});
    if (l.size() != 1) throw platform::Match_failure("build/process2", 239);
    result = std::move(l[0]);
  }
  return {std::move(result), d - (platform::posix::monotonic_now() - t0)};
}

}  // namespace Tovra::Process2
