/*
 * Tests the assignment that binds arithmetic variables to numbers and propositional formulas to
 * booleans. The tests cover binding and lookup, rebinding, assignments that stay apart, refusal of
 * non-variable terms, printing, and building a large assignment one binding at a time. add_a and
 * add_p take an assignment and return a new one; most tests pass the old one in by std::move. The
 * local helpers build a Number from an integer, print an assignment through a Formatter, and
 * compare the text of an expected platform::Failure.
 */
#include "logic/assignment.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.hpp"
#include "platform/format.hpp"

using namespace Formula;

namespace {

// Builds the Number that find_a is compared with through EXPECT_EQ: the integer n as the rational
// n/1 in the Real's first part, a zero second part, and the flag false.
Number::t num(Integer::t n) { return Number::t{Real::t{{n, 1}, Rational::zero, 2}, false}; }

std::string text(const Assignment::t& a) {
  platform::Formatter f;
  Assignment::fprintf(f, a);
  return f.take();
}

// Records a non-fatal failure if f returns normally; an exception other than platform::Failure is
// not caught here and leaves the test.
template <class F>
void expect_failure(F&& f, const std::string& want) {
  try {
    f();
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& e) {
    EXPECT_EQ(e.text(), want);
  }
}

}  // namespace

TEST(Assignment, BindAndFind) {
  Assignment::t a = Assignment::empty;
  a = Assignment::add_a(arith(1), num(3), std::move(a));
  // The identifier alone is the key: another spec finds the same binding.
  EXPECT_EQ(Assignment::find_a(arith(VarSpec{9, true, 2, false, false}, 1), a), num(3));
  // Binding the same identifier again replaces the value: find_a now gives 4.
  a = Assignment::add_a(arith(1), num(4), std::move(a));
  EXPECT_EQ(Assignment::find_a(arith(1), a), num(4));
  // Identifier 2 was never bound, so the lookup throws rather than giving a default.
  EXPECT_THROW(Assignment::find_a(arith(2), a), platform::Not_found);

  // A whole formula is a key: f is bound as a unit, separately from its conjunct p2.
  const Prop f = And(Atom(1), Atom(2));
  a = Assignment::add_p(f, true, std::move(a));
  a = Assignment::add_p(Atom(2), false, std::move(a));
  EXPECT_TRUE(Assignment::find_p(f, a));
  EXPECT_FALSE(Assignment::find_p(Atom(2), a));
  // Rebinding p2 overwrites its value and adds no entry, so the count stays at two: f and p2.
  a = Assignment::add_p(Atom(2), true, std::move(a));
  EXPECT_TRUE(Assignment::find_p(Atom(2), a));
  EXPECT_EQ(a.bool_count(), 2u);
  // p1 occurs only inside the bound conjunction f and is not bound itself.
  EXPECT_THROW(Assignment::find_p(Atom(1), a), platform::Not_found);
  // Unbound reads false; bound values read as bound.
  EXPECT_FALSE(Assignment::val_of(Atom(1), a));
  EXPECT_TRUE(Assignment::val_of(Atom(2), a));
  EXPECT_FALSE(Assignment::val_of(Atom(123456789), a));
}

TEST(Assignment, ValuesAreIndependent) {
  const Assignment::t a = Assignment::add_p(Atom(1), true, Assignment::empty);
  // b is built from a as an lvalue, not a moved value, and after b rebinds atom 1 the assignment a
  // still reads true.
  const Assignment::t b = Assignment::add_p(Atom(1), false, a);
  EXPECT_TRUE(Assignment::find_p(Atom(1), a));
  EXPECT_FALSE(Assignment::find_p(Atom(1), b));
  EXPECT_THROW(Assignment::find_p(Atom(1), Assignment::empty), platform::Not_found);
}

TEST(Assignment, NonVariableTermsAreRefused) {
  // Only variables can be bound or looked up: a zero term and a sum both fail with the same text.
  expect_failure([] { Assignment::add_a(zero_term(), num(1), Assignment::empty); }, "value not allowed");
  expect_failure([] { Assignment::find_a(Add(arith(1), arith(2)), Assignment::empty); },
                 "value not allowed");
}

TEST(Assignment, Printing) {
  EXPECT_EQ(text(Assignment::empty), "");
  Assignment::t a;
  a = Assignment::add_a(arith(1), num(3), std::move(a));
  a = Assignment::add_p(Atom(2), true, std::move(a));
  // Nothing between the two groups.
  EXPECT_EQ(text(a), "x1: 3p2: true");
  // Variables by ascending id, formulas by the structural order; the second
  // box opens where the first one ended, so its lines are indented to there.
  a = Assignment::add_a(arith(VarSpec{5, true, 1, false, false}, 0), num(-2), std::move(a));
  a = Assignment::add_p(Not(Atom(0)), false, std::move(a));
  a = Assignment::add_p(Atom(1), false, std::move(a));
  a = Assignment::add_p(Top, true, std::move(a));
  // The first box ends after "x1: 3", which is five characters long, so every later formula line
  // starts with five spaces. The formulas print in the order true, p1, p2, (not p0).
  EXPECT_EQ(text(a), "x0: -2\nx1: 3true: true\n     p1: false\n     p2: true\n     (not p0): false");
  // fpfa prints a single pair; minus infinity prints as "-&".
  EXPECT_EQ(platform::asprintf(
                "%a", platform::pr(Assignment::fpfa, std::make_pair(arith(4), Number::minus_infinity))),
            "x4: -&");
  EXPECT_EQ(platform::asprintf("%a", platform::pr(Assignment::fpfp, std::make_pair(Atom(4), false))),
            "p4: false");
}

TEST(Assignment, OneBindingPerAtomStaysLinear) {
  // A read-back of a million atoms: each binding moves the assignment on.
  Assignment::t a;
  // Atom i is true when i is divisible by 3: 999999 is 3 * 333333 and reads true, and 999998 reads
  // false.
  for (int i = 0; i < 1000000; ++i) a = Assignment::add_p(Atom(i), i % 3 == 0, std::move(a));
  EXPECT_EQ(a.bool_count(), 1000000u);
  EXPECT_TRUE(Assignment::val_of(Atom(999999), a));
  EXPECT_FALSE(Assignment::val_of(Atom(999998), a));
}
