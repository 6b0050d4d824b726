#include "logic/accessMinisatP.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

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
       {{{"a", "b"}, {1, 5}, 0, minimize}, {{"a", "b"}, {1, 1}, 1, ge}, {{"a", "b"}, {5, 1}, 0, minimize}},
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

}  // namespace
