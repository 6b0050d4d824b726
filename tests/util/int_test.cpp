/*
 * Tests integer helpers: bit counts for int, int64 and GMP integers, powers and all-ones maximums
 * with their failure messages, the sign rules of gcd and lcm, and small predicates.
 */
#include "util/int.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/failure.hpp"

namespace Int = Tovra::Int;

TEST(IntBits, DoublePrecisionCounts) {
  struct Case {
    int64_t n;
    int bits;
  };
  // Zero and every negative input count as 0 bits. For small positives the count is the number of
  // binary digits, for example 255 gives 8 and 256 gives 9.
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {2, 2},
      {3, 2},
      {4, 3},
      {7, 3},
      {8, 4},
      {255, 8},
      {256, 9},
      {(1LL << 29) - 1, 30},
      {(1LL << 30) - 1, 30},
      {(1LL << 31) - 1, 32},
      {(1LL << 33) - 1, 33},
      {1LL << 50, 50},
      {-1, 0},
      {-5, 0},
      {INT64_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int::bits_int64(c.n), c.bits) << c.n;
    // The big integer is built from the decimal text, so INT64_MIN converts exactly.
    EXPECT_EQ(Int::bits_big_int(mpz_class(std::to_string(c.n))), c.bits) << c.n;
    // The int version is checked only where the value fits 32 bits.
    if (c.n >= INT32_MIN && c.n <= INT32_MAX) {
      EXPECT_EQ(Int::bits(static_cast<int>(c.n)), c.bits) << c.n;
    }
  }
}

TEST(IntBits, BigIntegersBeyondSixtyFourBits) {
  mpz_class big("1267650600228229401496703205376");  // 2^100
  EXPECT_EQ(Int::bits_big_int(big), 100);
  // 3 * 2^100 lies between 2^101 and 2^102, so it has 102 binary digits.
  EXPECT_EQ(Int::bits_big_int(big * 3), 102);
}

TEST(IntPow, ValuesAndFailures) {
  // 2^29 is accepted. The failure table below shows that 2^30 is not.
  EXPECT_EQ(Int::pow(2, 29), 536870912);
  EXPECT_EQ(Int::pow(5, 0), 1);
  EXPECT_EQ(Int::pow(0, 0), 1);
  EXPECT_EQ(Int::pow(-3, 3), -27);
  EXPECT_EQ(Int::square(-7), 49);
  // bit_max(n) is n ones: 2^29 - 1 = 536870911, and 0 for n = 0.
  EXPECT_EQ(Int::bit_max(29), 536870911);
  EXPECT_EQ(Int::bit_max(0), 0);
  struct Bad {
    int a, b;
    const char* text;
  };
  // Each failure must carry the exact text, so the overflow and negative-exponent cases stay told
  // apart.
  const Bad bad[] = {{2, 30, "overflow"},
                     {2, 40, "overflow"},
                     {10, 100, "overflow"},
                     {-2, 31, "overflow"},
                     {3, -1, "negative exponent"}};
  for (const Bad& c : bad) {
    try {
      Int::pow(c.a, c.b);
      ADD_FAILURE() << c.a << "^" << c.b;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), c.text) << c.a << "^" << c.b;
    }
  }
  for (int n : {30, 31, 62}) EXPECT_THROW(Int::bit_max(n), platform::Failure) << n;
  // 100000^2 = 10^10 is beyond int range, so square fails.
  EXPECT_THROW(Int::square(100000), platform::Failure);
}

TEST(IntBitMax, ExactSixtyFourBitValues) {
  EXPECT_EQ(Int::bit_max_int64(0), 0);
  EXPECT_EQ(Int::bit_max_int64(33), (int64_t{1} << 33) - 1);
  // bit_max_int64 accepts n up to 63, and 63 ones is INT64_MAX. From 64 on it fails with the text
  // "int_of_string".
  EXPECT_EQ(Int::bit_max_int64(63), INT64_MAX);
  for (int n : {64, 65, 200}) {
    try {
      Int::bit_max_int64(n);
      ADD_FAILURE() << n;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.text(), "int_of_string");
    }
  }
  // A negative width is an invalid argument. Width 70 gives 2^70 - 1, shown exactly through GMP.
  EXPECT_THROW(Int::bit_max_big_int(-1), platform::Invalid_argument);
  EXPECT_EQ(Int::bit_max_big_int(70).get_str(), "1180591620717411303423");
}

TEST(IntArith, GcdLcmSigns) {
  struct Case {
    int a, b, gcd, lcm;
  };
  const Case cases[] = {
      {4, 6, 2, 12},
      {4, -6, -2, 12},
      {-4, 6, 2, -12},
      {0, 0, 0, 0},
      {0, 5, 5, 0},
      {7, 0, 7, 0},
      {12, 18, 6, 36},
      // The smallest int divided by -1 overflows; its remainder is 0.
      {INT_MIN, -1, -1, INT_MIN},
      {-1, INT_MIN, -1, INT_MIN},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, 0, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int::gcd(c.a, c.b), c.gcd) << c.a << "," << c.b;
    EXPECT_EQ(Int::lcm(c.a, c.b), c.lcm) << c.a << "," << c.b;
  }
}

TEST(IntArith, SmallOperations) {
  // Bits come out most significant first (6 gives 1,1,0). Zero and negatives give an empty vector.
  EXPECT_EQ(Int::binary(6), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(Int::binary(1), (std::vector<int>{1}));
  EXPECT_TRUE(Int::binary(0).empty());
  EXPECT_TRUE(Int::binary(-4).empty());
  EXPECT_EQ(Int::one_complement(5), -5);
  EXPECT_EQ(Int::one_complement(-5), 5);
  EXPECT_FALSE(Int::even(-3));
  EXPECT_TRUE(Int::odd(-3));
  EXPECT_TRUE(Int::even(-4));
  EXPECT_EQ(Int::compare(3, 9), -1);
  EXPECT_EQ(Int::compare(9, 3), 1);
  EXPECT_EQ(Int::compare(3, 3), 0);
  EXPECT_TRUE(Int::ge(3, 3));
  EXPECT_FALSE(Int::gt(3, 3));
  EXPECT_EQ(Int::next(Int::max_int - 1), Int::max_int);
}
