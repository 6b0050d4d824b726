// Small POSIX helpers shared by the process layers (see posix.hpp).
#include "platform/posix.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace platform::posix {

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

}  // namespace platform::posix
