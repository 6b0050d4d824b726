// Printed forms of the failure types.
#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Declares an exception type whose printed form is the given qualified name, as one case below
// checks.
KORVEL_NAMED_EXCEPTION(Unsatisfiable, "MiniSat.Unsatisfiable");

std::string printed_of(const std::exception_ptr& e) { return platform::printed_form(e); }

// A message is escaped when printed: a quote or backslash gets a backslash, a newline becomes \n
// and byte 1 becomes \001. An exception without arguments prints its name alone, and
// std::bad_alloc prints "Out of memory".
TEST(Failure, PrintedForms) {
  struct Case {
    std::exception_ptr e;
    const char* text;
  } cases[] = {
      {std::make_exception_ptr(platform::Failure("lexing: empty token")),
       "Failure(\"lexing: empty token\")"},
      {std::make_exception_ptr(platform::Not_found()), "Not_found"},
      {std::make_exception_ptr(platform::Invalid_argument("index out of bounds")),
       "Invalid_argument(\"index out of bounds\")"},
      {std::make_exception_ptr(platform::Division_by_zero()), "Division_by_zero"},
      {std::make_exception_ptr(Unsatisfiable()), "MiniSat.Unsatisfiable"},
      {std::make_exception_ptr(platform::Assert_failure("build/main", 5, 7)),
       "File \"build/main\", line 5, characters 7-13: Assertion failed"},
      {std::make_exception_ptr(platform::Match_failure("build/binNat", 80)),
       "File \"build/binNat\", line 80, characters 0-5: Pattern matching failed"},
      {std::make_exception_ptr(platform::Unix_error(EINTR, "select")),
       "Unix_error(EINTR, \"select\", \"\")"},
      {std::make_exception_ptr(platform::Failure("a\"b\\\n\x01")), "Failure(\"a\\\"b\\\\\\n\\001\")"},
      {std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed_of(c.e), c.text);
}

TEST(Failure, AssertMacroNamesFileAndLine) {
  try {
    KORVEL_ASSERT(1 + 1 == 3, "logic/binNat");
    // Reached only if the macro did not throw; the line below is checked only to be positive,
    // since it depends on where the macro stands.
    FAIL();
  } catch (const platform::Assert_failure& a) {
    EXPECT_EQ(a.file(), "logic/binNat");
    EXPECT_GT(a.line(), 0);
  }
}

}  // namespace
