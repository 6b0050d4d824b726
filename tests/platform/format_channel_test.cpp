// Tests of a held channel formatter: its text reaches the descriptor only
// when flushed, in one write, after what stdio already held for the channel.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
