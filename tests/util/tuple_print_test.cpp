// Printers of pairs, triples and quadruples.
#include "util/tuple_print.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using platform::Formatter;

void pint(Formatter& f, const int& i) { platform::fprintf(f, "%d", i); }
std::string itos(const int& i) { return std::to_string(i); }

TEST(TuplePrint, Texts) {
  auto s = [](const std::string& x) { return x; };
  EXPECT_EQ(Tovra::Pair::to_string(itos, itos, std::pair<int, int>(1, 2)), "(1,2)");
  EXPECT_EQ(Tovra::Triple::to_string(itos, s, itos, std::tuple<int, std::string, int>(1, "b", 3)),
            "(1,b,3)");
  EXPECT_EQ(
      Tovra::Quadruple::to_string(itos, itos, itos, itos, std::tuple<int, int, int, int>(1, 2, 3, 4)),
      "(1,2,3,4)");
  EXPECT_EQ(platform::asprintf(
                "%a", platform::pr(Tovra::Pair::fprintf(pint, pint), std::pair<int, int>(-1, 0))),
            "(-1,0)");
  // element functions that themselves convert through the shared string
  // formatter still give the whole text in order
  auto ts = [](const int& i) { return platform::to_string(pint, i); };
  EXPECT_EQ(Tovra::Pair::to_string(ts, ts, std::pair<int, int>(1, 2)), "(1,2)");
}

// The components print left to right, inside the tuple's own box.
TEST(TuplePrint, OrderAndBox) {
  std::vector<int> seen;
  auto note = [&seen](Formatter& f, const int& i) {
    seen.push_back(i);
    platform::fprintf(f, "@[%d@ %d@]", i, i);
  };
  auto triple = Tovra::Triple::fprintf(note, note, note);
  std::tuple<int, int, int> t(1, 2, 3);
  std::string out = platform::asprintf("%s%a", std::string(60, 'x'), platform::pr(triple, t));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(out, std::string(60, 'x') + "(1 1,2 2,3 3)");
  // past the margin, the component boxes open beyond the maximum
  // indentation and break the tuple's line to its indentation
  out = platform::asprintf("%s%a", std::string(66, 'x'), platform::pr(triple, t));
  EXPECT_EQ(out, std::string(66, 'x') + "(1 1,\n" + std::string(66, ' ') + "2 2,\n" +
                     std::string(66, ' ') + "3 3)");
}

}  // namespace
