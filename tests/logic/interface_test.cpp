/*
 * Drives the SAT interface end to end through run. run creates a solver, optionally reserves room
 * for the largest variable, and adds each clause as a pointer and a length. It then asks is_sat,
 * reads one value per variable only on success, and deletes the handle. Every case runs with and
 * without the reserve step, and both must give the same outcome. val_of is indexed from zero, so
 * index 0 reads the variable written as 1 in the clauses.
 */
#include "logic/interface.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/failure.hpp"

namespace {

using Clauses = std::vector<std::vector<int>>;

struct Outcome {
  bool sat;
  std::vector<bool> values;
};

// reserve: the solver is sized for the clauses' variables before they come.
Outcome run(const Clauses& cs, int vars, bool reserve) {
  interface::Handle h = interface::get_solver();
  if (reserve) {
    // The largest absolute literal is the highest variable number, for example 3 for
    // {{1},{-2},{3}}.
    int largest = 0;
    for (const auto& c : cs)
      for (int l : c) largest = std::max(largest, std::abs(l));
    interface::reserve(h, largest);
  }
  for (const auto& c : cs) interface::add(h, c.data(), static_cast<int>(c.size()));
  Outcome o{interface::is_sat(h), {}};
  if (o.sat)
    for (int i = 0; i < vars; ++i) o.values.push_back(interface::val_of(h, i));
  interface::delete_solver(h);
  return o;
}

TEST(Interface, SolvesThroughTheLibrary) {
  struct Case {
    const char* name;
    Clauses clauses;
    int vars;
    Outcome expected;
  } cases[] = {
      {"units", {{1}, {-2}, {3}}, 3, {true, {true, false, true}}},
      {"implication chain", {{1}, {-1, 2}, {-2, -3}}, 3, {true, {true, true, false}}},
      {"contradiction", {{1, 2}, {-1}, {-2}}, 0, {false, {}}},
      {"no clauses", {}, 0, {true, {}}},
      // Unconstrained variables are decided false first.
      {"free variables read false", {{-1, 2, 3}, {4, -4}}, 4, {true, {false, false, false, false}}},
  };
  for (const Case& c : cases) {
    for (bool reserve : {false, true}) {
      Outcome o = run(c.clauses, c.vars, reserve);
      EXPECT_EQ(o.sat, c.expected.sat) << c.name << " reserve " << reserve;
      EXPECT_EQ(o.values, c.expected.values) << c.name << " reserve " << reserve;
    }
  }
}

// Besides the bound on val_of, this checks that solving writes nothing to stdout and that deleting
// a null handle is accepted.
TEST(Interface, QuietAndBounded) {
  testing::internal::CaptureStdout();
  interface::Handle h = interface::get_solver();
  std::vector<int> c{1, -2};
  interface::add(h, c.data(), 2);
  EXPECT_TRUE(interface::is_sat(h));
  // Only variables the solver has received may be asked for.
  EXPECT_THROW(interface::val_of(h, 2), platform::Assert_failure);
  interface::delete_solver(h);
  interface::delete_solver(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
