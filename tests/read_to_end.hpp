// What a test reads from a pipe or file descriptor: every byte up to its
// end (or the first failed read); and a file for a child's output that the
// test reads afterwards.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

inline std::string read_to_end(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// A deleted temporary file opened twice: fds[1] the child's end (for
// writing), fds[0] the test's (reading from the start). A file, not a pipe,
// so that a child left behind cannot keep the test waiting for its end.
inline void temp_pair(int fds[2]) {
  char name[] = "/tmp/korvel-test-out-XXXXXX";
  fds[1] = mkstemp(name);
  fds[0] = open(name, O_RDONLY);
  unlink(name);
}

// What a child run by run_captured left: its standard output and error,
// what it wrote on its report pipe, and its wait status.
struct Captured {
  std::string out;
  std::string err;
  std::string told;
  int status = 0;
};

// Runs body in a forked child with standard output and standard error on
// files, and hands it the write end of a report pipe; body ends the child
// itself (if it returns, the child ends with status 122).
inline Captured run_captured(const std::function<void(int tell)>& body) {
  int out[2], err[2], tell[2];
  temp_pair(out);
  temp_pair(err);
  if (pipe(tell) != 0) return Captured{"", "", "", -1};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1], tell[0]}) close(fd);
    body(tell[1]);
    _exit(122);
  }
  for (int fd : {out[1], err[1], tell[1]}) close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Captured c{read_to_end(out[0]), read_to_end(err[0]), read_to_end(tell[0]), status};
  for (int fd : {out[0], err[0], tell[0]}) close(fd);
  return c;
}
