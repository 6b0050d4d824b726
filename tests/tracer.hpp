// A tracer for the tests of children that cannot run: a process that
// stops a child and holds it, so that a SIGTERM does not end it and its end,
// once it is killed, is reported to the tracer first.
#pragma once

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tracer {

// A tracer of pid (a process of its own, beside it) that stops it and then
// holds it for `seconds` without ever letting it go on: a child asked
// to end then ends only at SIGKILL, and its end is reported to the tracer
// first. The tracer's pid once it holds the child; 0 when this machine does
// not allow tracing.
inline pid_t hold(pid_t pid, unsigned seconds) {
  int ready[2];
  if (pipe(ready) != 0) return 0;
  pid_t tracer = fork();
  if (tracer < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return 0;
  }
  if (tracer == 0) {
    ::close(ready[0]);
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) _exit(1);
    if (ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) _exit(1);
    int st = 0;
    if (::waitpid(pid, &st, __WALL) != pid) _exit(1);
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1) _exit(1);
    for (unsigned left = seconds; left > 0;) left = ::sleep(left);
    _exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  bool held = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!held) {
    ::waitpid(tracer, nullptr, 0);
    return 0;
  }
  return tracer;
}

}  // namespace tracer
