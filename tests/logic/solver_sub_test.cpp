/*
 * Checks the pair replacement of Solver: sub0 swaps one pair of adjacent factors for a fresh
 * variable, sub repeats passes that give a variable to every pair while some pair still occurs
 * more than once, and sub_first replaces only the most frequent pair in each pass. Each new
 * variable takes its id from the state's next_id, is printed as a line "(a,b) -> xN", and is put
 * at the front of the returned Substitution, ahead of the accumulated one passed in. The helpers
 * make a state whose ids start at 10, capture printed text, and match failure texts.
 */
#include "logic/solver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/state.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"

using namespace Formula;
using Solver::Substitution;

namespace {

// A Number whose real part is n/1 with no root part and radicand 2, with its second field false.
Number::t num(Integer::t n) { return Number::t{Real::t{{n, 1}, Rational::zero, 2}, false}; }
// A variable with the default VarSpec.
Arith x(int id) { return arith(id); }

// A state whose new variables start at x10.
EncodingState state() {
  // Widths of 8 and 8; next_id is moved past the ids the tests use for their own variables.
  EncodingState s = State::init(8, 8);
  s.next_id = 10;
  return s;
}

// Runs f with standard output captured; its text.
template <class F>
std::string printed(F f) {
  // The standard formatter is flushed before the captured text is read, so nothing it buffered is
  // lost.
  testing::internal::CaptureStdout();
  f();
  platform::std_formatter().flush();
  return testing::internal::GetCapturedStdout();
}

template <class F>
void expect_failure(F f, const std::string& text) {
  // Passes only when f throws platform::Failure with exactly this text.
  try {
    f();
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& e) {
    EXPECT_EQ(e.text(), text);
  }
}

}  // namespace

TEST(SolverSub0, OneReplacement) {
  EncodingState s = state();
  const VarSpec wide{255, true, 1, false, false};
  // x1 carries the wide VarSpec so that the new variable's spec can be checked.
  const Arith x1 = arith(wide, 1), x2 = x(2), x3 = x(3);
  const Substitution acc{{{x3, x3}, x(9)}};
  std::pair<Substitution, std::vector<Factors>> r;
  EXPECT_EQ(printed([&] {
              // Replaces (x1,x2) in each list where it occurs; {x1, x3} lacks the pair and is left
              // as it was.
              r = Solver::sub0(s, {x1, x2}, 5, acc, {{x1, x2, x3}, {x1, x3}});
            }),
            "(x1,x2) -> x10\n");
  // The new variable has the VarSpec of the first factor.
  const Arith v = arith(wide, 10);
  // One fresh variable, so next_id goes from 10 to 11.
  EXPECT_EQ(s.next_id, 11);
  // The new binding comes first, the accumulated one after it.
  EXPECT_EQ(r.first, (Substitution{{{x1, x2}, v}, {{x3, x3}, x(9)}}));
  EXPECT_EQ(r.second, (std::vector<Factors>{{v, x3}, {x1, x3}}));
}

TEST(SolverSub0, ConstantFirstFactorIsRefused) {
  EncodingState s = state();
  const Arith k = Const(num(3));
  std::string out = printed([&] {
    // The refusal comes before any text is printed or any id is taken, so the output stays empty
    // and next_id stays 10.
    expect_failure([&] { Solver::sub0(s, {k, x(1)}, 2, {}, {{k, x(1)}}); }, "value not allowed");
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(s.next_id, 10);
}

TEST(SolverSub, EveryPairOfAPassIsReplaced) {
  EncodingState s = state();
  const Arith x1 = x(1), x2 = x(2);
  std::pair<std::vector<Factors>, Substitution> r;
  // The pairs from the least to the most frequent; the last, (x2,x1), no
  // longer occurs but still gets its variable.
  EXPECT_EQ(printed([&] {
              r = Solver::sub(s, {}, {{x1, x2}, {x1, x2}});
            }),
            "(x1,x1) -> x10\n(x2,x2) -> x11\n(x1,x2) -> x12\n(x2,x1) -> x13\n");
  // Both lists shrink to the single variable x12 made for (x1,x2).
  EXPECT_EQ(r.first, (std::vector<Factors>{{x(12)}, {x(12)}}));
  // Bindings are listed newest first, the reverse of the printed order.
  EXPECT_EQ(r.second,
            (Substitution{{{x2, x1}, x(13)}, {{x1, x2}, x(12)}, {{x2, x2}, x(11)}, {{x1, x1}, x(10)}}));
}

TEST(SolverSub, PassesRepeatWhilePairsRecur) {
  EncodingState s = state();
  const Arith x1 = x(1), x2 = x(2), x3 = x(3);
  const Substitution acc{{{x3, x3}, x(9)}};
  std::pair<std::vector<Factors>, Substitution> r;
  const std::vector<Factors> ls{{x1, x2, x3}, {x1, x2, x3}, {x3}};
  // Pass 1 replaces (x1,x2) in the first two lists (x13); the later pairs
  // no longer occur. Pass 2 replaces (x13,x3) (x21); then no pair recurs.
  EXPECT_EQ(printed([&] { r = Solver::sub(s, acc, ls); }),
            "(x1,x1) -> x10\n(x2,x2) -> x11\n(x3,x3) -> x12\n(x1,x2) -> x13\n"
            "(x1,x3) -> x14\n(x2,x1) -> x15\n(x2,x3) -> x16\n(x3,x1) -> x17\n"
            "(x3,x2) -> x18\n"
            "(x13,x13) -> x19\n(x3,x3) -> x20\n(x13,x3) -> x21\n(x3,x13) -> x22\n");
  EXPECT_EQ(r.first, (std::vector<Factors>{{x(21)}, {x(21)}, {x3}}));
  // Nine bindings from the first pass, four from the second and the one accumulated: 14.
  ASSERT_EQ(r.second.size(), 14u);
  EXPECT_EQ(r.second.front(), (std::pair<FactorPair, Arith>{{x3, x(13)}, x(22)}));
  // Newest first: the four second-pass bindings fill places 0 to 3, then x18 down to x13, so
  // (x1,x2) sits at place 9.
  EXPECT_EQ(r.second[9], (std::pair<FactorPair, Arith>{{x1, x2}, x(13)}));
  EXPECT_EQ(r.second.back(), acc.front());
  // Thirteen fresh variables, x10 to x22.
  EXPECT_EQ(s.next_id, 23);
}

TEST(SolverSub, NothingToReplace) {
  EncodingState s = state();
  const std::vector<Factors> ls{{x(1), x(2)}, {x(2), x(3)}};
  // Both functions share a signature and behave alike here, since neither list has a pair that
  // occurs twice.
  for (auto* f : {&Solver::sub, &Solver::sub_first}) {
    std::pair<std::vector<Factors>, Substitution> r;
    // With nothing to replace, nothing is printed, the lists come back unchanged and the
    // accumulated substitution is returned as given.
    EXPECT_EQ(printed([&] { r = f(s, {{{x(4), x(4)}, x(5)}}, ls); }), "");
    EXPECT_EQ(r.first, ls);
    EXPECT_EQ(r.second, (Substitution{{{x(4), x(4)}, x(5)}}));
    // Empty lists and an empty list of lists both fail with the text hd.
    expect_failure([&] { f(s, {}, {{}, {}}); }, "hd");
    expect_failure([&] { f(s, {}, {}); }, "hd");
  }
  // No call took an id.
  EXPECT_EQ(s.next_id, 10);
}

TEST(SolverSubFirst, OnlyTheMostFrequentPairEachPass) {
  EncodingState s = state();
  const Arith x1 = x(1), x2 = x(2), x3 = x(3);
  std::pair<std::vector<Factors>, Substitution> r;
  // Pass 1: (x2,x1) occurs three times; pass 2: (x10,x3) twice.
  EXPECT_EQ(printed([&] {
              r = Solver::sub_first(s, {}, {{x1, x2, x3}, {x1, x2, x3}, {x2, x1}});
            }),
            "(x2,x1) -> x10\n(x3,x10) -> x11\n");
  // The first two lists reduce to x11, and the third, (x2,x1), to x10.
  EXPECT_EQ(r.first, (std::vector<Factors>{{x(11)}, {x(11)}, {x(10)}}));
  EXPECT_EQ(r.second, (Substitution{{{x3, x(10)}, x(11)}, {{x2, x1}, x(10)}}));
}
