// The external back end's job runner (declared in logic/externalSolver.hpp): the
// functions that nothing in the system calls. The signal state it shares
// with a run of the back end (the stop flag and the stop request) lives in
// logic/externalSolver.cpp.
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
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
// overlap; the wait is bounded as killpid's is.
void kill_all(const std::vector<Job>& jobs) {
  std::vector<pid_t> pids;
  for (const Job& j : jobs) {
    pids.push_back(j.first);
    close(j.second);
  }
  int error = platform::posix::end_children(std::move(pids));
  if (error != 0) throw platform::Unix_error(error, "kill");
}

std::vector<Job> kill_by_descr(const std::vector<Job>& jobs, int fd) {
  std::vector<Job> rest;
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

void flag_handlers() { set_signals(on_flag); }

void stop_handlers() {
  stop_requested = 0;
  set_signals(on_stop);
}

void check_stop() {
  if (stop_flag_set || stop_requested) throw Stop();
}

int wait_ready(const std::vector<Job>& jobs) {
  fd_set set;
  FD_ZERO(&set);
  int top = -1;
  for (const Job& j : jobs) {
    FD_SET(j.second, &set);
    top = std::max(top, j.second);
  }
  if (select(top + 1, &set, nullptr, nullptr, nullptr) < 0) {
    if (errno == EINTR) throw Stop();
    throw platform::Unix_error(errno, "select");
  }
  for (const Job& j : jobs)
    if (FD_ISSET(j.second, &set)) return j.second;
  throw Stop();
}

std::optional<std::string> read_frame(int fd) {
  platform::Frame_buffer frame;
  char buf[65536];
  while (frame.state() == platform::Frame_buffer::State::incomplete) {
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

int fork_child() {
  pid_t pid = platform::posix::fork_child();
  if (pid < 0) throw platform::Unix_error(errno, "fork");
  if (pid == 0) default_handlers();
  return pid;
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
