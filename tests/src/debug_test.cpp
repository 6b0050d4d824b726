// Debug messages: silent when off, "... message (seconds)" when on.
#include "src/debug.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Debug, OffPrintsNothing) {
  Debug::set_debug(false);
  testing::internal::CaptureStderr();
  Debug::debug("formula solved");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Debug output is switched off again right after the capture, so it cannot reach other tests.
TEST(Debug, OnPrintsMessageAndElapsedSeconds) {
  Debug::set_debug(true);
  testing::internal::CaptureStderr();
  Debug::debug("formula solved");
  std::string out = testing::internal::GetCapturedStderr();
  Debug::set_debug(false);
  const std::string head = "... formula solved (";
  ASSERT_EQ(out.substr(0, head.size()), head);
  ASSERT_EQ(out.substr(out.size() - 2), ")\n");
  std::string secs = out.substr(head.size(), out.size() - head.size() - 2);
  // strtod leaves end at the first character it could not read, so a zero byte there means the
  // whole text between the brackets is a number.
  char* end = nullptr;
  double t = std::strtod(secs.c_str(), &end);
  EXPECT_EQ(*end, '\0') << secs;
  EXPECT_GE(t, 0.0);
}

TEST(Debug, LtimeIsElapsedTime) {
  double t = std::strtod(Debug::ltime().c_str(), nullptr);
  EXPECT_GE(t, 0.0);
  // The start time is above 1e9, so it is a wall-clock reading and not a time elapsed since start.
  EXPECT_GT(Debug::start_time(), 1e9);
}

}  // namespace
