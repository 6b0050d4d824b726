// Tests of the driver: the heuristic's tables, the strategies with a
// stand-in solver, the verdict transfer, and the korvel binary under a
// timeout and in a race (results and the process table, never durations).
#include "src/main.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/leftovers.hpp"
#include "tests/read_to_end.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format.hpp"
#include "src/smtFormula.hpp"
#include "util/util.hpp"

namespace {

using namespace Main;
using SmtFormula::SmtProblem;

TEST(Heuristic, WidthTables) {
  struct Case {
    int m, v;
    bool c;
    int ib, ob;
  };
  const Case cases[] = {
      {10, 20, true, 33, 50}, {10, 20, false, 4, 5},  {33, 50, true, 33, 50}, {34, 0, true, 4, 5},
      {0, 51, true, 4, 5},    {199, 0, false, 4, 5},  {200, 0, false, 3, 4},  {1999, 0, true, 3, 4},
      {2000, 0, false, 2, 3}, {4999, 0, false, 2, 3}, {5000, 0, false, 1, 2}, {100000, 0, true, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h_ib(c.m, c.v, c.c), c.ib) << c.m << " " << c.v << " " << c.c;
    EXPECT_EQ(h_ob(c.m, c.v, c.c), c.ob) << c.m << " " << c.v << " " << c.c;
  }
  EXPECT_EQ(h_ib(0), 101);
  EXPECT_EQ(h_ob(0), 101);
  EXPECT_EQ(h_ib(10), 31);
  EXPECT_EQ(h_ob(10), 50);
  EXPECT_EQ(h_ib(100), 4);
  EXPECT_EQ(h_ob(100), 7);
  EXPECT_TRUE(h_real(9, 9));
  EXPECT_FALSE(h_real(10, 0));
  EXPECT_FALSE(h_real(0, 10));
}

// A problem with m products, v declared Int variables and, optionally, a
// constant above 100.
SmtProblem problem(int m, int v, long constant, const std::string& logic) {
  SmtProblem p = SmtFormula::empty();
  p.logic = logic;
  for (int i = 0; i < v; ++i) p.extrafuns.push_back({"x" + std::to_string(i), "Int"});
  SmtFormula::SmtArith t = SmtFormula::SmtConst(constant);
  for (int i = 0; i < m; ++i) t = SmtFormula::SmtMul({t, SmtFormula::SmtVar("x0")});
  p.assumptions.push_back(SmtFormula::SmtGe(t, SmtFormula::SmtConst(0)));
  p.formula = SmtFormula::SmtTrue();
  return p;
}

TEST(Heuristic, FillsInWhatTheCommandLineLeft) {
  struct Case {
    const char* what;
    int m, v;
    long constant;
    const char* logic;
    int ib_given, ob_given, rat_given;
    bool real_given;
    int ib, ob, rat;
    bool real;
  };
  const Case cases[] = {
      {"large constant", 10, 20, 1000, "QF_NIA", -1, -1, 2, false, 33, 50, 1, false},
      {"100 is not large", 10, 20, 100, "QF_NIA", -1, -1, 2, false, 4, 5, 1, false},
      {"ib given, ob chosen", 0, 1, 1, "QF_LIA", 5, -1, 2, false, 5, 5, 1, false},
      {"ib 0 stays", 0, 1, 1, "QF_LIA", 0, -1, 2, false, 0, 5, 1, false},
      {"small QF_NRA gets reals", 9, 9, 1, "QF_NRA", -1, -1, 2, false, 4, 5, 2, true},
      {"larger QF_NRA does not", 10, 9, 1, "QF_NRA", -1, -1, 3, false, 4, 5, 3, false},
      {"-real outside QF_NRA is off", 0, 1, 1, "QF_LIA", -1, -1, 5, true, 4, 5, 1, false},
      {"-real in QF_NRA stays", 50, 50, 1, "QF_NRA", -1, -1, 2, true, 4, 5, 2, true},
  };
  for (const Case& c : cases) {
    Options& o = options();
    o.ib = c.ib_given;
    o.ob = c.ob_given;
    o.rat = c.rat_given;
    o.real = c.real_given;
    heuristic(problem(c.m, c.v, c.constant, c.logic));
    EXPECT_EQ(o.ib, c.ib) << c.what;
    EXPECT_EQ(o.ob, c.ob) << c.what;
    EXPECT_EQ(o.rat, c.rat) << c.what;
    EXPECT_EQ(o.real, c.real) << c.what;
  }
  options() = Options{};
}

TEST(Driver, AnswerWordsAndFileNames) {
  const char* plain[] = {"sat", "unsat", "unknown", "unusual termination"};
  const char* upper[] = {"YES", "NO", "MAYBE", "UNUSUAL TERMINATION"};
  for (int code = 0; code < 4; ++code) {
    EXPECT_EQ(answertostring(false, static_cast<AnswerCode>(code)), plain[code]);
    EXPECT_EQ(answertostring(true, static_cast<AnswerCode>(code)), upper[code]);
  }
  EXPECT_EQ(ffile("short.smt2"), "short.smt2");
  EXPECT_EQ(ffile("exactly15chars!"), "exactly15chars!");
  EXPECT_EQ(ffile("abcde/0123456789.smt2"), "..0123456789.smt2");
  EXPECT_EQ(loop([](int x) { return x * 2; }, 3, 0), 3);
  EXPECT_EQ(loop([](int x) { return x * 2; }, 3, -1), 3);
  EXPECT_EQ(loop([](int x) { return x * 2; }, 3, 4), 48);
}

TEST(Driver, ReaderChosenByExtension) {
  for (const char* ok : {"a.smt2", "noext", "", "dir.d/x.smt2", "x.smt"})
    EXPECT_NO_THROW(select_parser(ok)) << ok;
  for (const char* bad : {"a.SMT2", "./noext", "dir.d/name", "a.txt"}) {
    try {
      select_parser(bad);
      ADD_FAILURE() << bad;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text().rfind("unknown file extension: ", 0), 0u) << bad;
    }
  }
}

// The option list as korvel prints it for -h, stored once (tests/help.txt)
// for this test and the end-to-end cases.
std::string stored_help() {
  const std::string path = std::string(KORVEL_SOURCE_DIR) + "/tests/help.txt";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What print writes on standard error, run in a child with its standard
// error on a pipe.
std::string standard_error_of(void (*print)()) {
  int p[2];
  if (pipe(p) != 0) return "pipe failed";
  platform::flush_all();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 2);
    close(p[0]);
    print();
    platform::flush_all();
    _exit(0);
  }
  close(p[1]);
  std::string got = read_to_end(p[0]);
  close(p[0]);
  waitpid(pid, nullptr, 0);
  return got;
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\n') {
      r.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return r;
}

// The help of -h is the option table laid out to 80 columns: the usage line,
// then one line per entry, every help text starting one blank after the
// longest key. The platform parser's usage of the same table (option errors,
// -help) adds its "-help" line (the table holds "--help").
TEST(Driver, HelpListIsTheStoredText) {
  const std::string stored = stored_help();
  const std::string text = standard_error_of([] { Util::Argx::usagex(table(), usage()); });
  EXPECT_EQ(text, stored);
  EXPECT_EQ(platform::Arg::usage_string(table(), usage()),
            stored + "  -help  Display this list of options\n");

  const platform::Arg::Table& entries = table();
  std::vector<std::string> lines = lines_of(text);
  // the usage line, one line per entry, the empty rest after the last "\n"
  ASSERT_EQ(lines.size(), entries.size() + 2);
  EXPECT_EQ(lines[0], usage());
  EXPECT_EQ(lines.back(), "");
  size_t width = 0;
  for (const platform::Arg::OptionSpec& e : entries) width = std::max(width, e.key.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& line = lines[i + 1];
    const std::string& key = entries[i].key;
    // the key, blanks up to the column one after the longest key, the help
    // text from there, nothing trailing it
    ASSERT_GT(line.size(), 3 + width) << line;
    EXPECT_EQ(line.substr(0, 3 + width), "  " + key + std::string(width + 1 - key.size(), ' ')) << line;
    EXPECT_NE(line[3 + width], ' ') << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
}

// A stand-in solver: records every call and finds a model only for the
// settings `finds` accepts.
struct Fake {
  struct Call {
    int ib, ob;
    bool neg;
  };
  std::vector<Call> calls;
  std::function<bool(int, int, bool)> finds;
  SolveFull full() {
    return [this](int ib, int ob, int, int, bool, bool neg,
                  const SmtProblem&) -> std::optional<NamedModel> {
      calls.push_back({ib, ob, neg});
      if (!finds(ib, ob, neg)) return std::nullopt;
      NamedModel m;
      m.bools.push_back(
          {"ib" + std::to_string(ib) + "ob" + std::to_string(ob) + (neg ? "neg" : "pos"), true});
      return m;
    };
  }
};

TEST(Strategy, TwoStep) {
  struct Case {
    const char* what;
    bool neg, bv, flag;
    bool finds_without_neg;
    std::vector<bool> attempts;  // neg of each call
  };
  const Case cases[] = {
      {"first attempt finds", true, false, false, true, {false}},
      {"second attempt with negatives", true, false, false, false, {false, true}},
      {"-neg: one attempt", false, false, false, false, {false}},
      {"-bv: one attempt with negatives", true, true, false, false, {true}},
      {"-bv -neg: one attempt without", false, true, false, false, {false}},
      {"flag: one attempt", true, false, true, false, {false}},
  };
  for (const Case& c : cases) {
    Options& o = options();
    o = Options{};
    o.neg = c.neg;
    o.bv = c.bv;
    o.flag = c.flag;
    o.ib = 7;
    o.ob = 9;
    Fake f;
    bool finds_without_neg = c.finds_without_neg;
    f.finds = [finds_without_neg](int, int, bool neg) { return neg || finds_without_neg; };
    two_step(f.full(), SmtFormula::empty());
    ASSERT_EQ(f.calls.size(), c.attempts.size()) << c.what;
    for (size_t i = 0; i < f.calls.size(); ++i) {
      EXPECT_EQ(f.calls[i].neg, c.attempts[i]) << c.what;
      EXPECT_EQ(f.calls[i].ib, 7) << c.what;
      EXPECT_EQ(f.calls[i].ob, 9) << c.what;
    }
  }
  options() = Options{};
}

bool no_children() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(Strategy, CompetitionRacesFixedSettings) {
  struct Case {
    const char* what;
    const char* logic;
    bool bv;
    std::function<bool(int, int, bool)> finds;
    std::optional<std::string> winner;
  };
  const Case cases[] = {
      {"only wide with negatives", "QF_NIA", false,
       [](int ib, int, bool neg) { return ib == 33 && neg; }, "ib33ob50neg"},
      {"only narrow without negatives", "QF_NIA", false,
       [](int ib, int, bool neg) { return ib == 3 && !neg; }, "ib3ob4pos"},
      {"-bv discards the entry without negatives", "QF_NIA", true,
       [](int ib, int, bool neg) { return ib == 3 && !neg; }, std::nullopt},
      {"-bv keeps the entries with negatives", "QF_NIA", true,
       [](int ib, int, bool neg) { return ib == 33 && neg; }, "ib33ob50neg"},
      {"QF_NRA portfolio", "QF_NRA", false, [](int ib, int ob, bool) { return ib == 4 && ob == 6; },
       "ib4ob6pos"},
      {"QF_NRA never allows negatives", "QF_NRA", false, [](int, int, bool neg) { return neg; },
       std::nullopt},
      {"no model anywhere", "QF_NIA", false, [](int, int, bool) { return false; }, std::nullopt},
  };
  for (const Case& c : cases) {
    options() = Options{};
    options().bv = c.bv;
    Fake f;
    f.finds = c.finds;
    SmtProblem p = SmtFormula::empty();
    p.logic = c.logic;
    std::optional<NamedModel> r = comp(f.full(), p);
    std::optional<std::string> got;
    if (r) got = r->bools.at(0).first;
    EXPECT_EQ(got, c.winner) << c.what;
    EXPECT_TRUE(no_children()) << c.what;
  }
  options() = Options{};
}

TEST(Verdict, CrossesThePipe) {
  NamedModel m;
  m.arith.push_back({"x", SmtFormula::const_tf(-3)});
  m.bools.push_back({"p", true});
  for (const Verdict& v : {Verdict::undecided(), Verdict::refuted(), Verdict::satisfied(m)}) {
    Verdict w = platform::decode<Verdict>(platform::encode(v));
    EXPECT_EQ(w.kind, v.kind);
    EXPECT_EQ(w.model.arith, v.model.arith);
    EXPECT_EQ(w.model.bools, v.model.bools);
  }
  std::string bytes = platform::encode(Verdict::satisfied(m));
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(platform::decode<Verdict>(bytes.substr(0, n)), platform::Failure) << n;
}

// Runs korvel with the arguments in a process group of its own; returns its
// standard output and whether any process of the group is left afterwards.
struct Outcome {
  std::string out;
  int status;
  bool group_left;
};

Outcome run_korvel(const std::vector<std::string>& args) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string bin = KORVEL_BINARY;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  setpgid(pid, pid);
  close(out[1]);
  std::string text = read_to_end(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  bool left = ::kill(-pid, 0) == 0;
  if (left) ::kill(-pid, SIGKILL);
  return {text, status, left};
}

std::string fixture(const char* text) {
  static int count = 0;
  std::string name =
      "/tmp/korvel-main-test-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".smt2";
  std::FILE* f = std::fopen(name.c_str(), "w");
  std::fputs(text, f);
  std::fclose(f);
  return name;
}

TEST(Binary, DeadlineEndsAHardProblemAndLeavesNoProcess) {
  // x^3 + y^3 = z^3 has no positive solution: with wide variables the
  // search goes on far longer than the deadline.
  std::string f = fixture(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
      "(assert (>= x 1))(assert (>= y 1))(assert (= (+ (* x x x) (* y y y)) (* z z z)))");
  Outcome o = run_korvel({"-ib", "24", "-ob", "48", "-t", "2", f});
  EXPECT_EQ(o.out, "unusual termination\n");
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
  EXPECT_FALSE(o.group_left);
  std::remove(f.c_str());
}

TEST(Binary, RaceAnswersWithAModelAndLeavesNoProcess) {
  std::string f = fixture(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)"
      "(assert (= (* x y) 6))(assert (> x 1))(assert (> y 1))(assert (< x y))");
  Outcome o = run_korvel({"-comp", "-m", f});
  EXPECT_EQ(o.out, "sat\nx = 2\ny = 3\n");
  EXPECT_FALSE(o.group_left);
  std::remove(f.c_str());
}

// The number of processes in the process group (zombies do not count).
int group_size(pid_t group) {
  int n = 0;
  leftovers::for_each_process([&n, group](const leftovers::Process_stat& p) {
    if (p.pgrp == group && p.state != 'Z') ++n;
  });
  return n;
}

// A stop signal to korvel while its children run: status 0, no output, no
// process left. The signal is sent once a child of korvel exists.
TEST(Binary, StopSignalWhileChildrenRun) {
  std::string f = fixture(
      "(set-logic QF_NIA)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
      "(assert (>= x 1))(assert (>= y 1))(assert (= (+ (* x x x) (* y y y)) (* z z z)))");
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // The race's wide entries search far longer than the test waits.
  const Case cases[] = {
      {"timed run", {"-ib", "24", "-ob", "48", "-t", "600", f}},
      {"race", {"-comp", f}},
  };
  for (const Case& c : cases) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string bin = KORVEL_BINARY;
      argv.push_back(bin.data());
      std::vector<std::string> copy = c.args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    setpgid(pid, pid);
    close(out[1]);
    int seen = 0;
    for (int i = 0; i < 6000 && seen < 2; ++i) {
      seen = group_size(pid);
      if (seen < 2) usleep(10000);
    }
    ASSERT_GE(seen, 2) << c.what;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    std::string text = read_to_end(out[0]);
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << " " << status;
    EXPECT_EQ(text, "") << c.what;
    EXPECT_EQ(group_size(pid), 0) << c.what;
    ::kill(-pid, SIGKILL);
  }
  std::remove(f.c_str());
}

}  // namespace
