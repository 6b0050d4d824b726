/*
 * Checks the Charx classes against plain ASCII ranges over every byte value, then chr, escaping,
 * case mapping and compare.
 */
#include "util/charx.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"

namespace C = Tovra::Charx;

TEST(Charx, ClassesArePlainAsciiRanges) {
  // Bytes 128 to 255 become negative chars here and must fall in no class; is_space admits only
  // blank, newline, tab and carriage return.
  for (int n = 0; n < 256; ++n) {
    char c = static_cast<char>(n);
    bool lower = n >= 'a' && n <= 'z', upper = n >= 'A' && n <= 'Z', digit = n >= '0' && n <= '9';
    EXPECT_EQ(C::is_lower(c), lower) << n;
    EXPECT_EQ(C::is_upper(c), upper) << n;
    EXPECT_EQ(C::is_digit(c), digit) << n;
    EXPECT_EQ(C::is_alpha(c), lower || upper) << n;
    EXPECT_EQ(C::is_alnum(c), lower || upper || digit) << n;
    EXPECT_EQ(C::is_space(c), n == ' ' || n == '\n' || n == '\t' || n == '\r') << n;
  }
}

TEST(Charx, PlatformOperations) {
  EXPECT_EQ(C::chr(65), 'A');
  // chr accepts only 0 to 255 and throws Invalid_argument outside that range.
  EXPECT_THROW(C::chr(256), platform::Invalid_argument);
  EXPECT_THROW(C::chr(-1), platform::Invalid_argument);
  EXPECT_EQ(C::code('\xff'), 255);
  EXPECT_EQ(C::escaped('\n'), "\\n");
  EXPECT_EQ(C::escaped('\''), "\\'");
  // Non-printing bytes without a named escape come out as three decimal digits.
  EXPECT_EQ(C::escaped('\x01'), "\\001");
  EXPECT_EQ(C::escaped('a'), "a");
  EXPECT_EQ(C::lowercase('Q'), 'q');
  EXPECT_EQ(C::uppercase('q'), 'Q');
  // Case mapping leaves bytes outside the ASCII letters unchanged.
  EXPECT_EQ(C::uppercase('\xe9'), '\xe9');
  EXPECT_LT(C::compare('a', 'b'), 0);
}
