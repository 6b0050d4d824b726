// The external back end's job runner (declared in logic/externalSolver.hpp): the
// functions that nothing in the system calls. The signal state it shares
// with a run of the back end (the stop flag and the stop request) lives in
// logic/externalSolver.cpp.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "logic/externalSolver.hpp"
#include "platform/format.hpp"
#include "platform/posix.hpp"

namespace Korvel {

using detail::on_flag;
using detail::on_stop;
using detail::set_handler;
using detail::stop_flag_set;
using detail::stop_requested;

bool stop_flag() { return stop_flag_set != 0; }

void set_signals(void (*h)(int)) {
  set_handler(SIGTERM, h);
  set_handler(SIGALRM, h);
}

void kill(const Job& job) {
  killpid(job.first);
  close(job.second);
}

// Every job is asked to end before any is waited for, so that their ends
// overlap; the waits share one grace, so the whole is bounded as killpid's
// wait is. Nothing is allocated: it runs on the way out of a stop or an
// exception too.
void kill_all(const std::vector<Job>& jobs) {
  int error = detail::end_jobs(jobs);
  if (error != 0) throw platform::Unix_error(error, "kill");
}

std::vector<Job> kill_by_descr(const std::vector<Job>& jobs, int fd) {
  std::vector<Job> rest;
  rest.reserve(jobs.size());  // no allocation once a job is killed
  for (const Job& j : jobs) {
    if (j.second == fd) {
      kill(j);
    } else {
      rest.push_back(j);
    }
  }
  return rest;
}

namespace detail {

int end_jobs(const std::vector<Job>& jobs) noexcept {
  for (const Job& j : jobs) close(j.second);
  return platform::posix::end_children_of(
      jobs, [](const Job& j) { return j.first; }, platform::posix::kProgramGrace);
}

void flag_handlers() { set_signals(on_flag); }

void stop_handlers() {
  stop_requested = 0;
  set_signals(on_stop);
}

void check_stop() {
  if (stop_flag_set || stop_requested) throw Stop();
}

namespace {

bool stop_request() noexcept { return stop_requested != 0; }

}  // namespace

// The waits block SIGTERM and SIGALRM and let them in only inside ppoll, so
// that a stop that comes between the check and the wait wakes the wait.
int wait_ready(const std::vector<Job>& jobs) {
  std::vector<pollfd> fds;
  fds.reserve(jobs.size());
  for (const Job& j : jobs) fds.push_back(pollfd{j.second, POLLIN, 0});
  platform::posix::Signal_block block({SIGTERM, SIGALRM});
  platform::posix::Woken woken =
      platform::posix::wait_ready(fds.data(), fds.size(), block.open(), stop_seen);
  if (woken == platform::posix::Woken::stopped) throw Stop();
  if (woken == platform::posix::Woken::failed) throw platform::Unix_error(errno, "poll");
  for (const pollfd& p : fds)
    if (p.revents != 0) return p.fd;
  throw Stop();
}

std::optional<std::string> read_frame(int fd) {
  platform::Frame_buffer frame;
  char buf[65536];
  while (frame.state() == platform::Frame_buffer::State::incomplete) {
    {
      platform::posix::Signal_block block({SIGTERM, SIGALRM});
      pollfd p{fd, POLLIN, 0};
      // A failed poll: the read reports it.
      if (platform::posix::wait_ready(&p, 1, block.open(), stop_request) ==
          platform::posix::Woken::stopped)
        throw Stop();
    }
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) {
        if (stop_requested) throw Stop();
        continue;
      }
      throw platform::Unix_error(errno, "read");
    }
    if (r == 0) return std::nullopt;
    frame.feed(buf, static_cast<std::size_t>(r));
  }
  if (frame.state() != platform::Frame_buffer::State::complete) return std::nullopt;
  return frame.payload();
}

void write_report(int fd, const std::string& payload) {
  std::string bytes = platform::frame(payload);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(w);
  }
  close(fd);
}

}  // namespace detail

}  // namespace Korvel
