#include "logic/accessMinisatP.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.hpp"
#include "tests/failing_allocation.hpp"
#include "tests/leftovers.hpp"

namespace {

using namespace accessMinisatP;
using Names = std::vector<std::string>;

class AccessMinisatP : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(program(), X_OK) != 0) GTEST_SKIP() << "no MiniSat+ program at " << program();
  }
};

struct Constraint {
  Names names;
  std::vector<std::int64_t> coefs;
  std::int64_t rhs;
  int relation;
};

// The true names of the model, or "unsat" as the single entry.
Names run(const std::vector<Constraint>& cs, int variables) {
  initSolving(variables, static_cast<int>(cs.size()), true);
  for (const Constraint& c : cs) addConstraint(c.names, c.coefs, c.rhs, c.relation);
  try {
    return solve();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "unsatisfiable or so");
    return {"unsat"};
  }
}

TEST_F(AccessMinisatP, SolvesAndMapsNamesBack) {
  struct Case {
    const char* name;
    std::vector<Constraint> cs;
    Names expected;  // in reverse order of first occurrence
  } cases[] = {
      {"unique model over names that start with digits",
       {{{"10", "11", "12"}, {1, 2, 4}, 5, eq}},
       {"12", "10"}},
      {"relations > and >= and <", {{{"0", "1"}, {1, 1}, 1, gt}, {{"0"}, {-1}, 0, ge}}, {"unsat"}},
      {"strict below", {{{"0", "1"}, {1, 1}, 1, lt}, {{"1"}, {1}, 0, le}, {{"2"}, {1}, 1, ge}}, {"2"}},
      {"objective picks the cheapest of two models",
       {{{"a", "b"}, {1, 1}, 1, ge}, {{"a", "b"}, {5, 1}, 0, minimize}},
       {"b"}},
      {"the last objective installed wins",
       {{{"a", "b"}, {1, 5}, 0, minimize},
        {{"a", "b"}, {1, 1}, 1, ge},
        {{"a", "b"}, {5, 1}, 0, minimize}},
       {"b"}},
      {"empty sum below 1 is false", {{{}, {}, 1, ge}}, {"unsat"}},
      {"empty sum at least 0 is true", {{{}, {}, 0, ge}, {{"7"}, {1}, 1, eq}}, {"7"}},
      {"no variable true", {{{"3", "4"}, {1, 1}, 0, eq}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.cs, 3), c.expected) << c.name;
}

TEST_F(AccessMinisatP, ListsOfDifferentLengthsFail) {
  initSolving(1, 1, true);
  try {
    addConstraint(Names{"0", "1"}, {1}, 0, ge);
    FAIL() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "invalid constraint: lists have different lengths");
  }
}

TEST_F(AccessMinisatP, EnvironmentSwitchOfTheProgramIsRemoved) {
  // With the switch the program would stop at the first model; the
  // objective must still be minimised.
  setenv("PBSATISFIABILITYONLY", "1", 1);
  Names got = run({{{"a", "b", "c"}, {1, 1, 1}, 1, ge}, {{"a", "b", "c"}, {4, 2, 1}, 0, minimize}}, 3);
  unsetenv("PBSATISFIABILITYONLY");
  EXPECT_EQ(got, Names{"c"});
}

// An allocation that fails anywhere in a solve, also while the program
// runs (ignoring SIGPIPE for the write, reading its answer), is an
// ordinary std::bad_alloc that leaves neither the child nor one of its
// pipes behind.
TEST_F(AccessMinisatP, AFailedAllocationAnywhereLeavesNoChildNorDescriptor) {
  int status = leftovers::in_helper([] {
    const int fds = leftovers::open_fds();
    int leftover = 0;
    Names got;
    long until = failing_allocation::fail_each(
        [&] {
          got.clear();
          got = run({{{"10", "11", "12"}, {1, 2, 4}, 5, eq}}, 3);
        },
        [&](long) {
          if (!leftovers::no_children() || leftovers::open_fds() != fds) leftover = 1;
        });
    if (until <= 0 || got != Names{"12", "10"}) return 1;
    return leftover == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// Settings for one test, put back afterwards.
class WithSettings : public AccessMinisatP {
 protected:
  void SetUp() override {
    AccessMinisatP::SetUp();
    saved = settings();
  }
  void TearDown() override { settings() = saved; }
  Settings saved;
};

TEST(AccessMinisatPSettings, EachSettingBecomesItsProgramOption) {
  const std::vector<std::string> defaults = {"-M",           "-cm",  "-bdd-thres=3", "-sort-thres=20",
                                             "-goal-bias=3", "-ps+", "-v1"};
  EXPECT_EQ(program_options(Settings{}), defaults);
  struct Case {
    std::function<void(Settings&)> change;
    std::vector<std::string> options;
  } cases[] = {
      {[](Settings& s) { s.opt_solver = 1; }, {"-S", "-cm"}},
      {[](Settings& s) { s.opt_convert = 0, s.opt_convert_goal = 2; }, {"-M", "-cs", "-gb"}},
      {[](Settings& s) { s.opt_convert = 1, s.opt_convert_weak = false; }, {"-M", "-ca", "-w"}},
      {[](Settings& s) { s.opt_bdd_thres = 0.5, s.opt_goal_bias = 7; },
       {"-M", "-cm", "-bdd-thres=0.5", "-sort-thres=20", "-goal-bias=7"}},
      {[](Settings& s) { s.opt_command = 1, s.opt_goal = -4; },
       {"-M", "-cm", "-bdd-thres=3", "-sort-thres=20", "-goal-bias=3", "-first", "-goal=-4"}},
      {[](Settings& s) { s.opt_branch_pbvars = true, s.opt_polarity_sug = -1, s.opt_ansi = false; },
       {"-M", "-cm", "-bdd-thres=3", "-sort-thres=20", "-goal-bias=3", "-p", "-ps-", "-a", "-v1"}},
      {[](Settings& s) { s.opt_polarity_sug = 0, s.opt_verbosity = 2, s.opt_cnf = "out.cnf"; },
       {"-M", "-cm", "-bdd-thres=3", "-sort-thres=20", "-goal-bias=3", "-ps0", "-v2", "-cnf=out.cnf"}},
  };
  for (const Case& c : cases) {
    Settings s;
    c.change(s);
    std::vector<std::string> got = program_options(s);
    // Compare the options the case names, in their order.
    std::size_t at = 0;
    for (const std::string& o : got)
      if (at < c.options.size() && o == c.options[at]) ++at;
    EXPECT_EQ(at, c.options.size()) << testing::PrintToString(got);
  }
}

TEST_F(WithSettings, InitialisationSetsVerbosityAndCommandToZero) {
  settings().opt_verbosity = 2;
  settings().opt_command = 1;
  initSolving(1, 0, true);
  EXPECT_EQ(settings().opt_verbosity, 0);
  EXPECT_EQ(settings().opt_command, 0);
}

TEST_F(WithSettings, CommandFollowsTheAnswerAndNoModelGivesMinusTwoAfterAFirstSolution) {
  std::vector<std::string> names;
  // A goal-free model switches to the first solution.
  initSolving(2, 1, true);
  addConstraint(Names{"a", "b"}, {1, 1}, 1, ge);
  EXPECT_EQ(solvePb(names), 1);
  EXPECT_EQ(settings().opt_command, 1);
  // A program that ends without an answer (it cannot write its clauses)
  // leaves the command as it was: -2 after a first solution...
  settings().opt_cnf = "/nonexistent/korvel/clauses.cnf";
  EXPECT_EQ(solvePb(names), -2);
  EXPECT_EQ(settings().opt_command, 1);
  try {
    solve();
    FAIL() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "unsatisfiable or so");
  }
  // ... and -1 in a fresh solve.
  initSolving(2, 1, true);
  addConstraint(Names{"a", "b"}, {1, 1}, 1, ge);
  EXPECT_EQ(solvePb(names), -1);
  settings().opt_cnf.reset();
  // Unsatisfiable constraints reset the command to minimising.
  EXPECT_EQ(solvePb(names), 1);
  EXPECT_EQ(settings().opt_command, 1);
  addConstraint(Names{"a", "b"}, {1, 1}, 0, eq);
  EXPECT_EQ(solvePb(names), -1);
  EXPECT_EQ(settings().opt_command, 0);
  // A model of a problem with an objective keeps minimising.
  initSolving(2, 2, false);
  addConstraint(Names{"a", "b"}, {1, 1}, 1, ge);
  addConstraint(Names{"a", "b"}, {2, 1}, 0, minimize);
  EXPECT_EQ(solvePb(names), 1);
  EXPECT_EQ(names, Names{"b"});
  EXPECT_EQ(settings().opt_command, 0);
}

// What f writes on standard output.
std::string stdout_of(const std::function<void()>& f) {
  std::fflush(stdout);
  FILE* tmp = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(tmp), STDOUT_FILENO);
  f();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::rewind(tmp);
  std::string out;
  for (int c; (c = std::fgetc(tmp)) != EOF;) out += static_cast<char>(c);
  std::fclose(tmp);
  return out;
}

TEST_F(WithSettings, ReportfPrefixesEveryLineAndDropsBackspaces) {
  reportf("%s", "");  // nothing: stays where it was
  std::string got = stdout_of([] {
    reportf("\n");  // from the start of a line on
    reportf("%d lines, \bbold\b %s\n", 2, "here");
    reportf("part");
    reportf(" of a line\n\n");
  });
  EXPECT_EQ(got.substr(got.find('\n') + 1), "c 2 lines, bold here\nc part of a line\nc \n");
  settings().opt_satlive = false;
  EXPECT_EQ(stdout_of([] { reportf("x\n\by\n"); }), "x\ny\n");
}

}  // namespace
