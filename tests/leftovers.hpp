// What a call that starts children leaves behind: open descriptors and
// children of the calling process. The checks run in a forked helper, so
// that a child or a descriptor lost by the code under test (or a
// std::terminate) stays in the helper and shows in its exit status.
#pragma once

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace leftovers {

// The number of descriptors open in this process.
inline int open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// No child of this process is left, not even a zombie.
inline bool no_children() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Runs body in a forked helper: its return value, 99 for an exception, 100
// + the signal that ended the helper.
inline int in_helper(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

}  // namespace leftovers
