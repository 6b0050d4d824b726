/*
 * Tests the prelude combinators by their results. Application helpers are checked against plain
 * arithmetic and failure helpers by which exception escapes. The readers are checked against an
 * empty pipe, a 10004-byte temporary file and a missing path. Structural compare and hash are
 * checked on standard containers.
 */
#include "util/prelude.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/failure.hpp"

namespace P = Tovra::Prelude;

TEST(Prelude, ApplicationCombinators) {
  auto inc = [](int x) { return x + 1; };
  auto dbl = [](int x) { return x * 2; };
  EXPECT_EQ(P::pipe(3, inc), 4);
  EXPECT_EQ(P::compose(inc, dbl, 5), 11);
  EXPECT_EQ(P::compose(inc, dbl)(5), 11);
  EXPECT_EQ(P::flip([](int a, int b) { return a - b; }, 1, 10), 9);
  EXPECT_EQ(P::drop(inc, 1, std::string("ignored")), 2);
  EXPECT_EQ(P::const_(7, 8), 7);
  EXPECT_EQ(P::nop(inc, 1), 2);
  EXPECT_EQ(P::swap(1, inc), 2);
  EXPECT_EQ(P::id(std::string("x")), "x");
  // curry hands 1 and 2 over as one pair: 1*10+2=12.
  EXPECT_EQ(P::curry([](const std::pair<int, int>& p) { return p.first * 10 + p.second; }, 1, 2), 12);
  // Only the first and third elements are used: 1+3=4.
  EXPECT_EQ(P::curry3([](const std::tuple<int, int, int>& t) { return std::get<0>(t) + std::get<2>(t); },
                      1, 2, 3),
            4);
}

TEST(Prelude, RenameFailureOnlyRewritesGenericFailures) {
  auto fails = [](int) -> int { throw platform::Failure("inner"); };
  auto not_found = [](int) -> int { throw platform::Not_found(); };
  try {
    P::rename_failure(fails, "outer", 0);
    ADD_FAILURE();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "outer");
  }
  EXPECT_THROW(P::rename_failure(not_found, "outer", 0), platform::Not_found);
  EXPECT_EQ(P::rename_failure([](int x) { return x; }, "outer", 4), 4);
}

TEST(Prelude, CatchComparesExceptionsStructurally) {
  auto fails = [](int) -> int { throw platform::Failure("a"); };
  // catch_ gives the fallback 9 only when the thrown exception matches the given one in type and
  // text; Failure("b") and Not_found do not match, so the thrown Failure escapes.
  EXPECT_EQ(P::catch_(platform::Failure("a"), fails, 9, 0), 9);
  EXPECT_THROW(P::catch_(platform::Failure("b"), fails, 9, 0), platform::Failure);
  EXPECT_THROW(P::catch_(platform::Not_found(), fails, 9, 0), platform::Failure);
  EXPECT_EQ(P::catch_(
                platform::Not_found(), [](int) -> int { throw platform::Not_found(); }, 5, 0),
            5);
  // A function that returns normally gives its own value, 2*3=6, not the fallback.
  EXPECT_EQ(P::catch_(
                platform::Not_found(), [](int x) { return x * 3; }, 5, 2),
            6);
}

TEST(Prelude, ThrowRaisesWhenTestHolds) {
  auto sq = [](int x) { return x * x; };
  auto big = [](int y) { return y > 10; };
  // sq(3)=9 fails the test and is returned; sq(4)=16 passes it, so Not_found is thrown.
  EXPECT_EQ(P::throw_(platform::Not_found(), sq, big, 3), 9);
  EXPECT_THROW(P::throw_(platform::Not_found(), sq, big, 4), platform::Not_found);
}

TEST(Prelude, FixReturnsTheEarlierOfTheTwo) {
  EXPECT_EQ(P::fix([](int x) { return x / 2; }, 10), 0);
  int calls = 0;
  auto f = [&calls](int x) {
    ++calls;
    return x + 1;
  };
  // f runs once and the tester's 0 ends the loop, so the earlier value 5 comes back, not f's 6.
  EXPECT_EQ(P::fix([](int, int) { return 0; }, f, 5), 5);
  EXPECT_EQ(calls, 1);
}

TEST(Prelude, ReadChannelAndFile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the write end closed the read sees end of file at once and gives "".
  close(fds[1]);
  EXPECT_EQ(P::read_channel(fds[0]), "");
  close(fds[0]);

  char name[] = "/tmp/prelude_testXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string content(10000, 'x');
  content += "end\n";
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
  EXPECT_EQ(P::read_file(name), content);
  std::FILE* f = std::fopen(name, "rb");
  EXPECT_EQ(P::read_channel(f, 1), content);
  std::fclose(f);
  unlink(name);
  try {
    P::read_file("/nonexistent/x");
    ADD_FAILURE();
  } catch (const Tovra::Sys_error& e) {
    EXPECT_EQ(e.printed(), "Sys_error(\"/nonexistent/x: No such file or directory\")");
  }
}

TEST(Prelude, StructuralCompareAndHash) {
  // Vectors compare element by element: 2<3 gives -1.
  EXPECT_EQ(Tovra::compare(std::vector<int>{1, 2}, std::vector<int>{1, 3}), -1);
  EXPECT_EQ(Tovra::compare(std::string("b"), std::string("a")), 1);
  EXPECT_EQ(Tovra::compare(std::make_pair(1, 2), std::make_pair(1, 2)), 0);
  EXPECT_EQ(Tovra::structural_hash(std::vector<int>{1, 2}),
            Tovra::structural_hash(std::vector<int>{1, 2}));
  EXPECT_NE(Tovra::structural_hash(std::vector<int>{1, 2}),
            Tovra::structural_hash(std::vector<int>{2, 1}));
}
