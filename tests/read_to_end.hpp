// What a test reads from a pipe or file descriptor: every byte up to its
// end (or the first failed read).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

inline std::string read_to_end(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}
