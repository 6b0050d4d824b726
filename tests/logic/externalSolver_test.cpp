#include "logic/externalSolver.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "logic/logic.hpp"
#include "platform/failure.hpp"
#include "platform/posix.hpp"
#include "tests/failing_allocation.hpp"
#include "tests/leftovers.hpp"

namespace {

using namespace Formula;
namespace fs = std::filesystem;

// A descriptor from which the given text can be read.
int text_fd(const std::string& text) {
  FILE* f = tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  int fd = dup(fileno(f));
  std::fclose(f);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::optional<Assignment::t> answer(const std::string& text) {
  int fd = text_fd(text);
  auto a = Korvel::read_answer(fd);
  close(fd);
  return a;
}

Number::t value(const Assignment::t& a, int id) { return Assignment::find_a(arith(id), a); }

TEST(KorvelRead, ModelLines) {
  auto a = answer(
      "sat\nx0 = 3\nx1 = -1/2\np2 = true\np3 =   false\nx3 = 1+2sqrt(2)\nx4 = sqrt(2)\nx5 = -sqrt(2)\n"
      "x6 = 1/2sqrt(2)\nx7 = 1+-sqrt(2)\nx0 = 9\n");
  ASSERT_TRUE(a.has_value());
  struct {
    int id;
    Number::t n;
  } cases[] = {
      {0, Number::of_int(3)},  // the first of two lines for one name wins
      {1, Number::of_rat(-1, 2)},
      {3, Number::of_real({1, 1}, {2, 1})},
      {4, Number::of_real({0, 1}, {1, 1})},
      {5, Number::of_real({0, 1}, {-1, 1})},
      {6, Number::of_real({0, 1}, {1, 2})},
      {7, Number::of_real({1, 1}, {-1, 1})},
  };
  for (const auto& c : cases) EXPECT_EQ(value(*a, c.id), c.n) << "x" << c.id;
  EXPECT_TRUE(Assignment::find_p(Atom(2), *a));
  EXPECT_FALSE(Assignment::find_p(Atom(3), *a));
}

TEST(KorvelRead, AnswersWithoutModel) {
  for (const char* text : {"unsat\nx0 = 3\n", "unknown\n", "", "sat2\n", "unusual termination\n"})
    EXPECT_FALSE(answer(text).has_value()) << text;
  // An empty line ends the model.
  auto a = answer("sat\nx0 = 1\n\nx1 = 2\n");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->arith_map().size(), 1u);
}

TEST(KorvelRead, MalformedLinesFail) {
  EXPECT_THROW(answer("sat\nx0 = 3 4\n"), platform::Match_failure);
  EXPECT_THROW(answer("sat\nx0 3\n"), platform::Match_failure);
  for (const char* text : {"sat\nxa = 3\n", "sat\nx0 = -&\n", "sat\nx0 = 3/x\n", "sat\nx = 1\n"}) {
    try {
      answer(text);
      ADD_FAILURE() << text;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "int_of_string") << text;
    }
  }
}

// A scratch directory holding a stand-in "./korvel" script; the current
// directory is changed to it for the test.
class KorvelSolve : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("korvel-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // The benchmark files go to the scratch directory too.
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr) old_tmpdir_ = tmp;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void stand_in(const std::string& body) {
    std::ofstream f("korvel");
    f << "#!/bin/sh\n" << body;
    f.close();
    chmod("korvel", 0755);
  }
  static std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  fs::path old_, dir_;
  std::optional<std::string> old_tmpdir_;
};

TEST_F(KorvelSolve, SatisfiableFormulaComesBackChecked) {
  // The stand-in records its arguments and the benchmark it was given.
  stand_in("printf '%s\\n' \"$@\" > args\ncat \"$3\" > bench\nprintf 'sat\\nx1 = 3\\np2 = true\\n'\n");
  Logic::run(std::nullopt, std::nullopt, [this](EncodingState& s) {
    Arith x = arith(VarSpec{7, false, 1, false, false}, 1);
    Prop p = And(Gt(x, Const(Number::of_int(2))), Atom(2));
    auto sol = Solver::solve(s, Solver::ExternalBackend({"-bv"}), std::nullopt, p);
    ASSERT_TRUE(sol.has_value());
    EXPECT_EQ(sol->first, Solver::ExternalBackend({"-bv"}));
    EXPECT_EQ(Solver::eval_a(s, x, *sol), Number::of_int(3));
    std::string args = slurp("args");
    std::string file = args.substr(8, args.find('\n', 8) - 8);
    EXPECT_EQ(args, "-neg\n-m\n" + file + "\n-t\n3600\n-bv\n");
    EXPECT_EQ(slurp("bench"), slurp(file));
    EXPECT_NE(slurp("bench").find(":formula (and (> x1 2) p2))"), std::string::npos);
    EXPECT_EQ(fs::path(file).parent_path(), dir_);
  });
}

TEST_F(KorvelSolve, NoModelCases) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no program at all
  } cases[] = {
      {"unsat", "echo unsat\n"},
      {"unknown", "echo unknown\n"},
      {"no output", "exit 0\n"},
      {"missing program", nullptr},
  };
  for (const Case& c : cases) {
    fs::remove("korvel");
    if (c.script) stand_in(c.script);
    Logic::run(std::nullopt, std::nullopt, [&](EncodingState& s) {
      EXPECT_FALSE(Korvel::solve(s, {}, Atom(1)).has_value()) << c.name;
    });
  }
  // A constant without an SMT-LIB 1.2 form: the child is not even run.
  stand_in("echo sat\ntouch ran\n");
  Logic::run(std::nullopt, std::nullopt, [&](EncodingState& s) {
    EXPECT_FALSE(Korvel::solve(s, {}, Gt(arith(1), Const(Number::of_rat(1, 2)))).has_value());
  });
  EXPECT_FALSE(fs::exists("ran"));
}

TEST_F(KorvelSolve, LargeModelIsReadCompletely) {
  stand_in("echo sat\nseq 0 39999 | sed 's/.*/p& = true/'\n");
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    auto a = Korvel::solve(s, {}, Atom(39999));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->bool_count(), 40000u);
  });
}

TEST_F(KorvelSolve, StopRequestKillsTheChildAndKeepsWhatItWrote) {
  // The stand-in answers and then would run for a long time; an alarm
  // during the wait ends it, also when it ignores SIGTERM (it is killed
  // after the grace) or has stopped itself (it is woken to die).
  const char* const tails[] = {"exec sleep 100\n", "trap '' TERM\nexec sleep 100\n",
                               "kill -STOP $$\nexec sleep 100\n"};
  for (const char* tail : tails) {
    stand_in(std::string("printf 'sat\\nx1 = 4\\n'\n") + tail);
    Logic::run(std::nullopt, std::nullopt, [tail](EncodingState& s) {
      alarm(1);
      auto a = Korvel::solve(s, {}, Eq(arith(1), Const(Number::of_int(4))));
      alarm(0);
      ASSERT_TRUE(a.has_value()) << tail;
      EXPECT_EQ(value(*a, 1), Number::of_int(4)) << tail;
    });
    // Afterwards both signals have their default action again.
    struct sigaction sa;
    sigaction(SIGALRM, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_DFL) << tail;
  }
}

// The program is korvel's own driver, which at SIGTERM first reaps its own
// children (with a grace of up to 2 s) and only then ends: a stop gives it
// that time instead of killing it halfway, which would leave its children
// to init. The stand-in takes a second to end.
TEST_F(KorvelSolve, StopGivesTheProgramTimeToReapItsOwnChildren) {
  stand_in(
      "printf 'sat\\nx1 = 4\\n'\n"
      "sleep 100 &\n"
      "trap 'kill $!; sleep 1; touch ended; exit 0' TERM\n"
      "wait\n");
  Logic::run(std::nullopt, std::nullopt, [](EncodingState& s) {
    alarm(1);
    auto a = Korvel::solve(s, {}, Eq(arith(1), Const(Number::of_int(4))));
    alarm(0);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(value(*a, 1), Number::of_int(4));
  });
  EXPECT_TRUE(fs::exists("ended"));
  EXPECT_TRUE(leftovers::no_children());
}

// A stop that comes after the run's last check and before its wait (here
// raised by the reader right before it starts to read) wakes that wait: the
// child, which would sleep for seconds and keeps its output open, is ended
// at once and the run is over in well under a second.
TEST_F(KorvelSolve, StopJustBeforeTheWaitIsSeenAtOnce) {
  stand_in("exec sleep 5\n");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::optional<Assignment::t> a;
  double t0 = platform::posix::monotonic_now();
  Korvel::create_process("./korvel", {"korvel"}, STDIN_FILENO, fds[1], STDERR_FILENO, [&](int) {
    close(fds[1]);
    raise(SIGTERM);
    a = Korvel::read_answer(fds[0]);
  });
  double elapsed = platform::posix::monotonic_now() - t0;
  close(fds[0]);
  EXPECT_LT(elapsed, 1.0);
  EXPECT_FALSE(a.has_value());
  EXPECT_TRUE(leftovers::no_children());
  struct sigaction sa;
  sigaction(SIGTERM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

// A caller that ignores SIGCHLD would have the kernel reap the child at
// once, and the wait for it by pid would fail; for the run SIGCHLD has its
// default disposition, and the caller's is back afterwards.
TEST_F(KorvelSolve, SigchldIgnoredByTheCaller) {
  stand_in("printf 'sat\\nx1 = 4\\n'\n");
  int status = leftovers::in_helper([] {
    signal(SIGCHLD, SIG_IGN);
    std::optional<Assignment::t> a;
    Logic::run(std::nullopt, std::nullopt, [&](EncodingState& s) {
      a = Korvel::solve(s, {}, Eq(arith(1), Const(Number::of_int(4))));
    });
    if (!a || value(*a, 1) != Number::of_int(4)) return 1;
    struct sigaction sa;
    sigaction(SIGCHLD, nullptr, &sa);
    return sa.sa_handler == SIG_IGN ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(KorvelEval, ConnectivesTermsAndWidthAnnotations) {
  Assignment::t a = Assignment::add_a(arith(1), Number::of_int(3), Assignment::empty);
  a = Assignment::add_p(Atom(2), true, std::move(a));
  EncodingState s = State::init(1073741823, 1073741823);
  Arith x = arith(1), unbound = arith(9);
  EXPECT_TRUE(Korvel::eval_p(s, And(Atom(2), Not(Atom(3))), a));
  EXPECT_TRUE(Korvel::eval_p(s, Iff(Gt(x, unbound), Ge(Max(x, unbound), Min(x, unbound))), a));
  EXPECT_EQ(Korvel::eval_a(s, Ite(Atom(2), Mul(x, x), Sub(x, unbound)), a), Number::of_int(9));
  EXPECT_EQ(Korvel::eval_a(s, Fresh(Add(x, unbound)), a), Number::of_int(3));
  EXPECT_THROW(Korvel::eval_p(s, Obits(3, Top), a), platform::Match_failure);
}

TEST(KorvelEval, MiteRunsTheConditionThenOnlyTheChosenBranch) {
  std::string trace;
  auto branch = [&](const char* name, int v) {
    return [&trace, name, v] {
      trace += name;
      return v;
    };
  };
  EXPECT_EQ(Korvel::mite(
                [&] {
                  trace += "c";
                  return true;
                },
                branch("a", 1), branch("b", 2)),
            1);
  EXPECT_EQ(Korvel::mite(
                [&] {
                  trace += "c";
                  return false;
                },
                branch("a", 1), branch("b", 2)),
            2);
  EXPECT_EQ(trace, "cacb");
}

}  // namespace

namespace {

TEST(KorvelJobs, ResultsOfEveryChildInReverseOrderOfCompletion) {
  std::vector<std::function<int()>> fs;
  for (int i = 0; i < 5; ++i) fs.push_back([i] { return 10 * i; });
  std::vector<int> results = Korvel::run_parallel<int>(2, fs);
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{0, 10, 20, 30, 40}));
  // Strings of any length cross the pipe.
  std::vector<std::function<std::string()>> big{[] { return std::string(200000, 'k'); }};
  EXPECT_EQ(Korvel::run_parallel<std::string>(1, big),
            (std::vector<std::string>{std::string(200000, 'k')}));
}

TEST(KorvelJobs, AFailingChildEndsTheLoop) {
  std::vector<std::function<int()>> fs{[]() -> int { throw platform::Failure("boom"); }};
  EXPECT_TRUE(Korvel::run_parallel<int>(1, fs).empty());
  // The runner's handlers set the stop flag; nothing has set it here.
  EXPECT_FALSE(Korvel::stop_flag());
}

}  // namespace

namespace {

// An allocation that fails anywhere in the job runner, also right after a
// fork, leaves no child and no descriptor behind.
TEST(KorvelJobs, AFailedAllocationAnywhereLeavesNoChildNorDescriptor) {
  int status = leftovers::in_helper([] {
    std::vector<std::function<int()>> fs;
    for (int i = 0; i < 3; ++i) fs.push_back([i] { return 10 * i; });
    const int fds = leftovers::open_fds();
    int leftover = 0;
    std::vector<int> results;
    long until =
        failing_allocation::fail_each([&] { results = Korvel::run_parallel<int>(2, fs); },
                                      [&](long) {
                                        if (!leftovers::no_children() || leftovers::open_fds() != fds)
                                          leftover = 1;
                                      });
    std::sort(results.begin(), results.end());
    if (until <= 0 || results != std::vector<int>{0, 10, 20}) return 1;
    return leftover == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
