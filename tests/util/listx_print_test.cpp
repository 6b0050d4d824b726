// Printing lists through the formatter.
#include "util/listx_print.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Formatter;

// Element printers for the cases below: pint writes through the formatter, itos builds a string
// for the join variants.
void pint(Formatter& f, const int& i) { platform::fprintf(f, "%d", i); }
std::string itos(const int& i) { return std::to_string(i); }

TEST(ListxPrint, Texts) {
  std::vector<int> l = {1, 2, 3};
  std::vector<int> none;
  auto indexed = [](int i, Formatter& f, const int& x) { platform::fprintf(f, "%d:%d", i, x); };
  auto istos = [](int i, const int& x) { return std::to_string(i) + "=" + std::to_string(x); };
  // Each case pairs printed text with the expected text; an empty list prints nothing, one element
  // prints with no separator, and "@\n" forces a line break while "@ " is a space when the line
  // fits.
  struct Case {
    std::string got, want;
  } cases[] = {
      {platform::asprintf("%a", platform::pr(Tovra::Listx::fprintf(pint, ", "), l)), "1, 2, 3"},
      {platform::asprintf("[%a]", platform::pr(Tovra::Listx::fprintf(pint, ", "), none)), "[]"},
      {platform::asprintf("%a", platform::pr(Tovra::Listx::fprintfi(indexed, ";"), l)), "0:1;1:2;2:3"},
      {platform::asprintf("%a", platform::pr(Tovra::Listx::fprintf(pint, "@\n"), l)), "1\n2\n3"},
      {Tovra::Listx::join(itos, ",", l), "1,2,3"},
      {Tovra::Listx::join(itos, ",", none), ""},
      {Tovra::Listx::join(itos, ",", std::vector<int>{9}), "9"},
      {Tovra::Listx::joini(istos, " ", l), "0=1 1=2 2=3"},
      {Tovra::Listx::to_string(itos, "@ ", l), "1 2 3"},
      {Tovra::Listx::to_stringi(istos, ",", l), "0=1,1=2,2=3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A break hint in the separator becomes a line break at the margin; the
// list's box sets the indentation of the continuation lines.
TEST(ListxPrint, SeparatorBreaksAtTheMargin) {
  std::vector<int> l;
  for (int i = 0; i < 30; ++i) l.push_back(1000 + i * 37);
  // The box opens after "numbers: ", so continuation lines are indented by those nine characters,
  // and each line takes as many numbers as fit.
  platform::fprintf(platform::str_formatter(), "numbers: %a",
                    platform::pr(Tovra::Listx::fprintf(pint, ",@ "), l));
  EXPECT_EQ(platform::flush_str_formatter(),
            "numbers: 1000, 1037, 1074, 1111, 1148, 1185, 1222, 1259, 1296, 1333, 1370,\n"
            "         1407, 1444, 1481, 1518, 1555, 1592, 1629, 1666, 1703, 1740, 1777,\n"
            "         1814, 1851, 1888, 1925, 1962, 1999, 2036, 2073");
  std::vector<int> many(40, 12345);
  // Thirteen "12345" with single spaces between fill 77 characters and the fourteenth does not
  // fit, so the 78th character is the line break.
  std::string joined = Tovra::Listx::join(itos, "@ ", many);
  EXPECT_EQ(joined.substr(0, 78),
            [] {
              std::string s;
              for (int i = 0; i < 13; ++i) {
                if (i > 0) s += ' ';
                s += "12345";
              }
              return s;
            }()
                    .substr(0, 77) +
                "\n");
}

// Long lists print without deep recursion.
TEST(ListxPrint, LongList) {
  // The empty separator makes the output the 200,000 digits run together.
  std::vector<int> l(200000, 7);
  std::string s = Tovra::Listx::join(itos, "", l);
  EXPECT_EQ(s, std::string(200000, '7'));
}

}  // namespace
