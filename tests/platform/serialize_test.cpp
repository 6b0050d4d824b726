/*
 * Checks the binary encoding and the framing on top of it. The serialize tests pair encode and
 * decode and expect a platform::Failure, never a wrong read, on truncated or damaged input. The
 * frame tests wrap a payload with platform::frame and feed it to a Frame_buffer, which reports
 * incomplete, complete or damaged after each feed, and gives the payload once complete.
 */
#include "platform/serialize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using platform::decode;
using platform::encode;
using platform::Frame_buffer;

using Model = std::pair<std::vector<std::pair<std::string, std::string>>,
                        std::vector<std::pair<std::string, bool>>>;

// The cases cover limits and odd values: the minimum long, an unsigned above the signed range, a
// string with an embedded zero byte, the empty string, both states of an optional, and nested
// pairs of vectors.
TEST(Serialize, RoundTripsValues) {
  EXPECT_EQ(decode<int>(encode<int>(-7)), -7);
  EXPECT_EQ(decode<long>(encode<long>(std::numeric_limits<long>::min())),
            std::numeric_limits<long>::min());
  EXPECT_EQ(decode<unsigned>(encode<unsigned>(4000000000u)), 4000000000u);
  EXPECT_EQ(decode<bool>(encode<bool>(true)), true);
  EXPECT_EQ(decode<std::string>(encode<std::string>(std::string("a\0b", 3))), std::string("a\0b", 3));
  EXPECT_EQ(decode<std::string>(encode<std::string>("")), "");
  EXPECT_EQ(decode<std::optional<int>>(encode<std::optional<int>>(std::nullopt)), std::nullopt);
  EXPECT_EQ(decode<std::optional<int>>(encode<std::optional<int>>(3)), 3);
  EXPECT_TRUE(std::isinf(decode<double>(encode<double>(INFINITY))));
  // NaN never compares equal to itself, so isnan is checked instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(decode<double>(encode<double>(NAN))));
  EXPECT_EQ(decode<double>(encode<double>(-0.125)), -0.125);
  Model m{{{"x", "-3"}, {"y", "1/2"}}, {{"p", true}, {"q", false}}};
  EXPECT_EQ(decode<Model>(encode<Model>(m)), m);
  std::optional<Model> none;
  // Here the encoded type is deduced from the argument, an empty optional of Model.
  EXPECT_EQ(decode<std::optional<Model>>(encode(none)), none);
}

// Every proper prefix of an encoding is a clean failure, never a read out
// of bounds.
TEST(Serialize, EveryTruncationFailsCleanly) {
  // The long name and the twenty-digit value make some prefixes end inside a string's bytes, not
  // only at a field boundary.
  Model m{{{"x", "-3"}, {"long name", "12345678901234567890"}}, {{"p", true}}};
  std::string bytes = encode<std::optional<Model>>(m);
  // n runs from 0, the empty input, up to one byte short of the whole encoding.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(decode<std::optional<Model>>(bytes.substr(0, n)), platform::Failure) << "prefix " << n;
}

TEST(Serialize, DamagedInputsFailCleanly) {
  // Read as a count, the largest uint64 claims far more elements or characters than the input
  // holds, so decoding must fail without trying to read or reserve them.
  std::string huge_count = encode<uint64_t>(std::numeric_limits<uint64_t>::max());
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  std::vector<Case> cases = {
      {"boolean byte out of range", [] { decode<bool>(std::string(1, '\x02')); }},
      {"trailing bytes", [] { decode<int>(encode<int>(1) + "x"); }},
      {"sequence longer than the input", [&] { decode<std::vector<int>>(huge_count); }},
      {"string longer than the input", [&] { decode<std::string>(huge_count); }},
      {"integer out of the type's range", [] { decode<int>(encode<long>(1L << 40)); }},
      {"unsigned out of the type's range", [] { decode<uint8_t>(encode<unsigned>(256)); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.read(), platform::Failure) << c.what;
  // Beyond the type of the failure, the message for an empty input is checked word for word.
  try {
    decode<int>("");
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "input_value: truncated object");
  }
}

TEST(Frame, ArrivesInPiecesAndIgnoresWhatFollows) {
  std::string payload = encode<std::string>("hello");
  std::string f = platform::frame(payload) + "garbage";
  Frame_buffer b;
  // Fed one byte at a time, the buffer must never report damage partway through a valid frame, and
  // the bytes after it must not spoil it.
  for (char c : f) {
    EXPECT_NE(b.state(), Frame_buffer::State::damaged);
    b.feed(&c, 1);
  }
  ASSERT_EQ(b.state(), Frame_buffer::State::complete);
  EXPECT_EQ(b.payload(), payload);
}

TEST(Frame, TruncatedFrameNeverCompletes) {
  std::string f = platform::frame("payload");
  for (size_t n = 0; n < f.size(); ++n) {
    Frame_buffer b;
    b.feed(f.data(), n);
    EXPECT_EQ(b.state(), Frame_buffer::State::incomplete) << n;
  }
}

TEST(Frame, DamageIsDetected) {
  std::string f = platform::frame("payload");
  // Each byte flipped in turn: magic, length, payload or checksum.
  for (size_t i = 0; i < f.size(); ++i) {
    std::string g = f;
    // XOR with 0x20 always changes the byte. A changed length may leave the buffer waiting, so the
    // test only asks that it is not complete.
    g[i] = static_cast<char>(g[i] ^ 0x20);
    Frame_buffer b;
    b.feed(g.data(), g.size());
    EXPECT_NE(b.state(), Frame_buffer::State::complete) << "byte " << i;
  }
  // A length above the limit is damage, not a wait for a gigabyte.
  std::string big = "KRVL";
  big += std::string("\xff\xff\xff\x7f", 4);
  Frame_buffer b;
  b.feed(big.data(), big.size());
  EXPECT_EQ(b.state(), Frame_buffer::State::damaged);
}

}  // namespace
