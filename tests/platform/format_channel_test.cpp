// Tests of a held channel formatter: its text reaches the descriptor only
// when flushed, in one write, after what stdio already held for the channel.
// And of write errors: every channel formatter records the first, and
// output_error() reports the one of standard output.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/format.hpp"

namespace {

// What the pipe holds right now (the read end is non-blocking).
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

struct Pipe_channel {
  Pipe_channel() {
    EXPECT_EQ(pipe(fd), 0);
    fcntl(fd[0], F_SETFL, O_NONBLOCK);
    fcntl(fd[1], F_SETPIPE_SZ, 1 << 20);
    channel = fdopen(fd[1], "w");
    setvbuf(channel, nullptr, _IONBF, 0);
  }
  ~Pipe_channel() {
    std::fclose(channel);
    ::close(fd[0]);
  }
  int fd[2];
  std::FILE* channel;
};

TEST(HeldFormatter, TextReachesTheDescriptorWhenFlushed) {
  Pipe_channel p;
  platform::Formatter f(p.channel, platform::Formatter::Channel_mode::held);
  platform::fprintf(f, "failure `%s' in subprocess %i@\n", "Not_found", 42);
  EXPECT_EQ(drain(p.fd[0]), "");
  platform::fprintf(f, "... %s (%g)@\n%!", "parsed", 0.5);
  EXPECT_EQ(drain(p.fd[0]), "failure `Not_found' in subprocess 42\n... parsed (0.5)\n");
  // Plain-channel text written before a flush comes before the held text.
  platform::fprintf(f, "held@\n");
  std::fputs("plain\n", p.channel);
  platform::fprintf(f, "%!");
  EXPECT_EQ(drain(p.fd[0]), "plain\nheld\n");
}

TEST(HeldFormatter, LongPendingTextGoesOutInWholeLines) {
  Pipe_channel p;
  platform::Formatter f(p.channel, platform::Formatter::Channel_mode::held);
  std::string line(99, 'x');
  for (int i = 0; i < 1000; ++i) platform::fprintf(f, "%s@\n", line);
  platform::fprintf(f, "tail");
  std::string early = drain(p.fd[0]);
  EXPECT_GT(early.size(), 0u);
  EXPECT_EQ(early.size() % 100, 0u);
  EXPECT_EQ(early.back(), '\n');
  platform::fprintf(f, "%!");
  EXPECT_EQ(early.size() + drain(p.fd[0]).size(), 100000u + 4u);
}

TEST(HeldFormatter, TheStandardErrorFormatterIsHeld) {
  int saved = dup(2);
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  fcntl(fd[0], F_SETFL, O_NONBLOCK);
  dup2(fd[1], 2);
  platform::eprintf("failure `%s' in subprocess %i@\n", "Not_found", 7);
  std::string before = drain(fd[0]);
  platform::eprintf("%!");
  std::string after = drain(fd[0]);
  dup2(saved, 2);
  ::close(saved);
  ::close(fd[0]);
  ::close(fd[1]);
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "failure `Not_found' in subprocess 7\n");
}

// A stdio channel whose descriptor the test points at another file, with
// the flags of its choice, while the channel stays open.
struct Pointed_channel {
  Pointed_channel() {
    fd = ::open("/dev/null", O_WRONLY);
    channel = fdopen(fd, "w");
  }
  ~Pointed_channel() { std::fclose(channel); }
  void point_at(const char* path, int flags) {
    int other = ::open(path, flags);
    dup2(other, fd);
    ::close(other);
  }
  int fd;
  std::FILE* channel;
};

// Both kinds of channel formatter record the errno of the first write that
// fails: a full device, or a descriptor that takes no writes (EBADF, as a
// closed one does). A later failure does not replace it.
TEST(WriteError, FirstFailedWriteIsRecorded) {
  using Mode = platform::Formatter::Channel_mode;
  struct Case {
    const char* what;
    Mode mode;
    const char* path;
    int flags;
    int error;
  };
  const Case cases[] = {
      {"direct, writable", Mode::direct, "/dev/null", O_WRONLY, 0},
      {"direct, full", Mode::direct, "/dev/full", O_WRONLY, ENOSPC},
      {"direct, read only", Mode::direct, "/dev/null", O_RDONLY, EBADF},
      {"held, writable", Mode::held, "/dev/null", O_WRONLY, 0},
      {"held, full", Mode::held, "/dev/full", O_WRONLY, ENOSPC},
      {"held, read only", Mode::held, "/dev/null", O_RDONLY, EBADF},
  };
  for (const Case& c : cases) {
    Pointed_channel p;
    p.point_at(c.path, c.flags);
    platform::Formatter f(p.channel, c.mode);
    platform::fprintf(f, "sat@\nx = %d@\n", -3);
    EXPECT_EQ(f.write_error(), 0) << c.what << ": nothing written before the flush";
    platform::fprintf(f, "%!");
    EXPECT_EQ(f.write_error(), c.error) << c.what;
    p.point_at("/dev/full", O_WRONLY);
    platform::fprintf(f, "y = %d@\n%!", 1);
    EXPECT_EQ(f.write_error(), c.error != 0 ? c.error : ENOSPC) << c.what << ": then full";
  }
}

// Text longer than stdio's buffer is written through at once: its failure
// is recorded before any flush.
TEST(WriteError, LongDirectTextFailsBeforeTheFlush) {
  Pointed_channel p;
  p.point_at("/dev/full", O_WRONLY);
  platform::Formatter f(p.channel);
  platform::fprintf(f, "%s@\n", std::string(1 << 17, 'x'));
  EXPECT_EQ(f.write_error(), ENOSPC);
}

// Points standard output at a file.
void point_stdout(const char* path) {
  int fd = ::open(path, O_WRONLY);
  dup2(fd, 1);
  ::close(fd);
}

// output_error() on standard output, each case in a process of its own (the
// error stays for the rest of the process): the formatter's text, text that
// other code wrote to `stdout`, and an error that the flush before a fork
// met while later writes go through.
TEST(WriteError, OutputErrorOfStandardOutput) {
  struct Case {
    const char* what;
    void (*run)();
    int error;
  };
  const Case cases[] = {
      {"formatter text, full",
       [] {
         point_stdout("/dev/full");
         platform::printf("sat@\n");
       },
       ENOSPC},
      {"formatter text, closed",
       [] {
         ::close(1);
         platform::printf("sat@\n");
       },
       EBADF},
      {"formatter text, writable",
       [] {
         point_stdout("/dev/null");
         platform::printf("sat@\n");
       },
       0},
      {"stdio text flushed here",
       [] {
         point_stdout("/dev/full");
         std::fputs("sat\n", stdout);
       },
       ENOSPC},
      {"stdio text flushed by its writer",
       [] {
         point_stdout("/dev/full");
         std::fputs("sat\n", stdout);
         std::fflush(stdout);
       },
       EIO},
      {"flushed before a fork, then writable",
       [] {
         point_stdout("/dev/full");
         platform::printf("(benchmark unknown@\n");
         platform::flush_all();
         point_stdout("/dev/null");
         platform::printf("sat@\n");
       },
       ENOSPC},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          c.run();
          std::_Exit(platform::output_error());
        },
        ::testing::ExitedWithCode(c.error), "")
        << c.what;
  }
}

}  // namespace
