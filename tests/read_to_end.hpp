// What a test reads from a pipe or file descriptor: every byte up to its
// end (or the first failed read); and a file for a child's output that the
// test reads afterwards.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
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
