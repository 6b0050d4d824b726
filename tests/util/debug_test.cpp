/*
 * Checks that Debug.debug prints only while the switch is on, whereas Debug.force always prints;
 * both write "--- message (seconds)" to standard error, and the seconds are elapsed since
 * start_time.
 */
#include "util/debug.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/regex.hpp"

namespace {
// Returns what print wrote to standard error during this one call.
std::string captured(void (*print)(const std::string&), const std::string& message) {
  testing::internal::CaptureStderr();
  print(message);
  return testing::internal::GetCapturedStderr();
}
}  // namespace

TEST(Debug, SwitchDecidesOnlyForDebug) {
  // The switch starts off, and the test turns it back off so later tests see it off.
  ASSERT_FALSE(Tovra::Debug::switch_);
  EXPECT_EQ(captured(Tovra::Debug::debug, "hidden"), "");
  // "--- %s (%f)": the elapsed seconds with six decimals.
  const std::regex line("--- shown \\([0-9]+\\.[0-9]{6}\\)\n");
  EXPECT_TRUE(std::regex_match(captured(Tovra::Debug::force, "shown"), line));
  Tovra::Debug::on();
  EXPECT_TRUE(std::regex_match(captured(Tovra::Debug::debug, "shown"), line));
  Tovra::Debug::off();
  EXPECT_EQ(captured(Tovra::Debug::debug, "hidden"), "");
  EXPECT_GT(Tovra::Debug::start_time, 0.0);
}
