/*
 * Tests Tovra::Stringx. split takes a small pattern syntax and refuses the rest, and the file also
 * covers first and global replacement, greedy word wrapping and itemized lists. It then checks
 * small helpers and XML and URL escaping, the platform-style operations with their Not_found and
 * Invalid_argument failures, the hash against fixed values, and the printer.
 */
#include "util/stringx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.hpp"

namespace S = Tovra::Stringx;
using VS = std::vector<std::string>;

TEST(StringxSplit, PatternsTheSystemUses) {
  struct Case {
    std::string sep, text;
    VS pieces;
  };
  // Empty pieces are kept between separators but not at the ends, so ",," yields a single empty
  // piece. A lone "+" and the parentheses match literally, while *, ? and + after a character, and
  // bracket classes, act as operators.
  const Case cases[] = {
      {"[ \t\n\r]+", "  a b\t\nc  ", {"a", "b", "c"}},
      {"[ \t\n\r]+", "", {}},
      {"[ \t\n\r]+", "   ", {}},
      {"[ \t\n\r]+", "word", {"word"}},
      {",", ",a,,b,", {"a", "", "b"}},
      {",", ",,", {""}},
      {"[\n]", "\nfirst\nsecond", {"first", "second"}},
      {"[\n]", "a\n\nb", {"a", "", "b"}},
      {"+", "1+2+-3", {"1", "2", "-3"}},
      {"sqrt(2)", "3sqrt(2)", {"3"}},
      {"sqrt(2)", "sqrt(2)", {}},
      {"//+", "a//b///c/d", {"a", "b", "c/d"}},
      {"~", "x~y~", {"x", "y"}},
      {"a*b", "xabyaaabz", {"x", "y", "z"}},
      {"[^0-9]+", "12ab34-5", {"12", "34", "5"}},
      {"\\.", "a.b", {"a", "b"}},
      {"x?y", "1y2xy3", {"1", "2", "3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(S::split(c.sep, c.text), c.pieces) << c.sep << " on " << c.text;
  // Without a separator, split gives the same pieces as the whitespace pattern in the first case.
  EXPECT_EQ(S::split("  a b\t\nc  "), (VS{"a", "b", "c"}));
}

TEST(StringxSplit, UnsupportedPatternsAreRefused) {
  // Escaped groups, alternation, anchors, an unclosed class and a doubled star all throw
  // Invalid_argument.
  for (const char* bad : {"\\(a\\)", "a\\|b", "^a", "a$", "[abc", "a**"})
    EXPECT_THROW(S::split(bad, "abc"), platform::Invalid_argument) << bad;
}

TEST(StringxReplace, FirstAndAll) {
  EXPECT_EQ(S::global_replace("//+", "/", "a//b///c"), "a/b/c");
  EXPECT_EQ(S::replace_first("~", "H", "x~y~"), "xHy~");
  EXPECT_EQ(S::global_replace("~", "H", "none"), "none");
}

TEST(StringxAlign, GreedyWrapColumns) {
  struct Case {
    int i, w1, w;
    std::string text, result;
  };
  // w1 bounds the first line and w the later ones, which are indented by i spaces. Each word
  // except the last keeps its trailing space, and a word too long for the first line moves to a
  // new line at once, leaving the first line empty. Text that is empty or only whitespace gives
  // "", and newlines in the text count as spaces.
  const Case cases[] = {
      {0, 10, 10, "aaa bbb ccc ddd eee", "aaa bbb \nccc ddd \neee"},
      {0, 5, 5, "ab cd ef gh", "ab \ncd ef \ngh"},
      {0, 3, 3, "abcd ef", "\nabcd \nef"},
      {4, 8, 8, "ab cd ef", "ab \n    cd \n    ef"},
      {0, 3, 20, "aaa bbb ccc", "\naaa bbb ccc"},
      {0, 10, 10, "  \n ", ""},
      {0, 10, 10, "", ""},
      {0, 10, 10, "one\n\n  two", "one two"},
  };
  for (const Case& c : cases) EXPECT_EQ(S::alignx(c.i, c.w1, c.w, c.text), c.result) << c.text;
  // Gives the same result as alignx with 0, 5, 5 in the table above.
  EXPECT_EQ(S::align(5, "ab cd ef gh"), "ab \ncd ef \ngh");
  EXPECT_EQ(S::align(2, 6, "a b c"), "a b \n  c");
}

TEST(StringxItemize, LabelsPaddedContinuationIndented) {
  // Labels are padded to the longest label plus one space, and with an indent every line after the
  // first starts with it.
  EXPECT_EQ(S::itemizex(0, 20, {{"a", "x"}, {"bbb", "y"}}), "a   x\nbbb y");
  EXPECT_EQ(S::itemizex(2, 20, {{"a", "x"}, {"bb", "y"}}), "a  x\n  bb y");
  // Wrapped text continues under the text column, here after two spaces.
  EXPECT_EQ(S::itemizex(0, 8, {{"k", "aaa bbb ccc"}}), "k aaa \n  bbb \n  ccc");
  EXPECT_EQ(S::itemizex(0, 20, {}), "");
  // itemize takes an optional indent and an optional bullet, and "-" is used when no bullet is
  // given.
  EXPECT_EQ(S::itemize(2, std::nullopt, 20, {"x", "y"}), "- x\n  - y");
  EXPECT_EQ(S::itemize(std::nullopt, std::string("*"), 20, {"x"}), "* x");
}

TEST(Stringx, SmallOperations) {
  EXPECT_EQ(S::chop("  a b  "), "a b");
  EXPECT_EQ(S::chop("   "), "");
  EXPECT_EQ(S::chop(""), "");
  EXPECT_EQ(S::chop("\t\r\nx"), "x");
  // Positions are zero-based indices of every occurrence.
  EXPECT_EQ(S::char_pos('a', "banana"), (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(S::char_pos('z', "banana").empty());
  EXPECT_EQ(S::last("ab"), 'b');
  EXPECT_THROW(S::last(""), platform::Not_found);
  EXPECT_TRUE(S::is_prefix("ab", "abc"));
  EXPECT_TRUE(S::is_prefix("", ""));
  EXPECT_FALSE(S::is_prefix("abcd", "abc"));
  EXPECT_EQ(S::shift_left(2, "a"), "a  ");
  EXPECT_EQ(S::shift_right(2, "a"), "  a");
  // to_rev_char_list yields the characters last first, so rebuilding gives the string reversed.
  EXPECT_EQ(S::of_char_list(S::to_rev_char_list("abc")), "cba");
  EXPECT_EQ(S::of_char_list(S::to_char_list("abc")), "abc");
}

TEST(Stringx, EscapingRoundTrips) {
  // An existing entity is escaped again, so decoding restores the input exactly.
  EXPECT_EQ(S::xml_entities_encode("a<&lt;"), "a&lt;&amp;lt;");
  EXPECT_EQ(S::xml_entities_decode("a&lt;&amp;lt;"), "a<&lt;");
  for (const char* s : {"", "&&", "<>&gt;", "a&amp;b"})
    EXPECT_EQ(S::xml_entities_decode(S::xml_entities_encode(s)), s) << s;
  EXPECT_EQ(S::url_escape("a b/c%"), "a%20b/c%25");
  // The list names characters left unescaped, so an empty list escapes '/' too, and the next check
  // keeps '%' and ' '.
  EXPECT_EQ(S::url_escape({}, "a b/c%"), "a%20b%2Fc%25");
  EXPECT_EQ(S::url_escape({"%", " "}, "% #"), "% %23");
}

TEST(StringxPlatform, OperationsAndTheirFailures) {
  EXPECT_EQ(S::sub("hello", 1, 3), "ell");
  // sub takes a start and a length and throws Invalid_argument when they reach past the end or the
  // start is negative.
  EXPECT_THROW(S::sub("hello", 3, 3), platform::Invalid_argument);
  EXPECT_THROW(S::sub("hello", -1, 1), platform::Invalid_argument);
  EXPECT_EQ(S::index("abcb", 'b'), 1);
  EXPECT_EQ(S::rindex("abcb", 'b'), 3);
  EXPECT_EQ(S::index_from("abcb", 2, 'b'), 3);
  EXPECT_THROW(S::index("abc", 'z'), platform::Not_found);
  // A start past the end throws Invalid_argument rather than Not_found.
  EXPECT_THROW(S::index_from("abc", 4, 'a'), platform::Invalid_argument);
  EXPECT_TRUE(S::contains("abc", 'c'));
  // rcontains_from searches leftward from the given position, so the c at index 2 is not found
  // from 1.
  EXPECT_FALSE(S::rcontains_from("abc", 1, 'c'));
  EXPECT_EQ(S::concat(", ", {"a", "b"}), "a, b");
  EXPECT_EQ(S::capitalize("abc"), "Abc");
  EXPECT_EQ(S::uppercase("aB1"), "AB1");
  EXPECT_EQ(S::escaped("a\"\n"), "a\\\"\\n");
  EXPECT_EQ(S::length(S::make(3, 'x')), 3);
  std::string s = "abcdef";
  // Copies 2 characters from offset 0 of "XY" into s at offset 2, changing s in place.
  S::blit("XY", 0, s, 2, 2);
  EXPECT_EQ(s, "abXYef");
  S::fill(s, 0, 2, '-');
  EXPECT_EQ(s, "--XYef");
  EXPECT_THROW(S::get(s, 6), platform::Invalid_argument);
  EXPECT_EQ(S::compare("a", "b"), -1);
}

TEST(StringxPlatform, HashMatchesThePlatformValues) {
  // Fixed values that the hash must reproduce exactly.
  EXPECT_EQ(S::hash(""), 0);
  EXPECT_EQ(S::hash("a"), 721651713);
  EXPECT_EQ(S::hash("x1"), 129126246);
}

TEST(Stringx, Printer) {
  // to_string returns the text unchanged, with no quotes.
  EXPECT_EQ(S::to_string("a b"), "a b");
  EXPECT_EQ(S::to_string(""), "");
}
