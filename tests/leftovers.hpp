// What a call that starts children leaves behind: open descriptors and
// children of the calling process. The checks run in a forked helper, so
// that a child or a descriptor lost by the code under test (or a
// std::terminate) stays in the helper and shows in its exit status.
#pragma once

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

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

// What /proc/<pid>/stat tells of one process.
struct Process_stat {
  pid_t pid;
  char state;  // 'Z' for a zombie
  pid_t ppid;
  pid_t pgrp;
};

// Calls f on every process of the system that can still be read.
inline void for_each_process(const std::function<void(const Process_stat&)>& f) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    size_t close_paren = line.rfind(')');  // the command name may hold spaces and parentheses
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(line.substr(close_paren + 1));
    Process_stat st{static_cast<pid_t>(std::stol(e->d_name)), 0, 0, 0};
    if (rest >> st.state >> st.ppid >> st.pgrp) f(st);
  }
  closedir(d);
}

}  // namespace leftovers
