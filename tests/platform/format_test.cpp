// The formatter engine and the format strings: exact texts.
#include "platform/format.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Formatter;
using platform::pr;

std::string rep(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// A list printer: "@[%a@]" around the elements, SEP between them.
struct List {
  std::string sep;
  std::function<void(Formatter&, const int&)> elt;
  void operator()(Formatter& ppf, const std::vector<int>& l) const {
    auto go = [this](Formatter& f, const std::vector<int>& xs) {
      for (size_t k = 0; k < xs.size(); ++k) {
        if (k > 0) platform::fprintf(f, sep);
        elt(f, xs[k]);
      }
    };
    platform::fprintf(ppf, "@[%a@]", pr(go, l));
  }
};

void print_int(Formatter& ppf, const int& i) { platform::fprintf(ppf, "%d", i); }
void print_boxed_int(Formatter& ppf, const int& i) { platform::fprintf(ppf, "@[%i@]", i); }

using Binding = std::pair<std::string, std::vector<int>>;

void print_map(Formatter& ppf, const std::vector<Binding>& m) {
  auto inner = [](Formatter& f, const std::vector<Binding>& bs) {
    List values{"@ ", print_boxed_int};
    for (size_t i = 0; i < bs.size(); ++i)
      platform::fprintf(f, i == 0 ? "@[%s@ ->@ %a@]" : "@\n@[%s@ ->@ %a@]", bs[i].first,
                        pr(values, bs[i].second));
  };
  platform::fprintf(ppf, "@[%a@]", pr(inner, m));
}

std::string words_inner() {
  std::string s;
  for (int i = 0; i < 14; ++i) {
    if (i > 0) s += "@ ";
    s += "t" + std::to_string(i * 1111);
  }
  return s;
}

struct Stop {};

// The worked examples, all printed into the shared string formatter in the
// order they are listed (the string formatter's fresh-line flag carries
// over from one to the next).
TEST(Formatter, WorkedExamples) {
  Formatter& sf = platform::str_formatter();
  auto take = [] { return platform::flush_str_formatter(); };

  platform::fprintf(sf, "@[%s@ ->@ %s@]", "x1", "x2");
  EXPECT_EQ(take(), "x1 -> x2");

  std::vector<int> numbers;
  for (int i = 0; i < 30; ++i) numbers.push_back(1000 + i * 37);
  platform::fprintf(sf, "numbers: %a", pr(List{",@ ", print_int}, numbers));
  EXPECT_EQ(take(),
            "numbers: 1000, 1037, 1074, 1111, 1148, 1185, 1222, 1259, 1296, 1333, 1370,\n"
            "         1407, 1444, 1481, 1518, 1555, 1592, 1629, 1666, 1703, 1740, 1777,\n"
            "         1814, 1851, 1888, 1925, 1962, 1999, 2036, 2073");

  platform::fprintf(sf, "a@ b%!");
  EXPECT_EQ(take(), "a\nb");
  platform::fprintf(sf, "a@ b@ c");
  EXPECT_EQ(take(), "a b\nc");
  platform::fprintf(sf, "@[a@ b");
  EXPECT_EQ(take(), "a b");

  platform::fprintf(sf, "@[(benchmark kvast@\n:logic QF_NIA@\n:formula %s)", "true");
  EXPECT_EQ(take(), "(benchmark kvast\n:logic QF_NIA\n:formula true)");
  platform::fprintf(sf, "key @[first@\nsecond@ third@]@\nafter");
  EXPECT_EQ(take(), "key first\n    second third\nafter");

  platform::fprintf(sf, "%s@[%s@ %s@]", rep(70, 'z'), "ab", "cd");
  EXPECT_EQ(take(), rep(70, 'z') + "\nab cd");

  platform::fprintf(sf, "@[%s@ %s@]", rep(40, 'p') + "\n" + rep(30, 'q'), rep(10, 'r'));
  EXPECT_EQ(take(), rep(40, 'p') + "\n" + rep(30, 'q') + "\n" + rep(10, 'r'));

  platform::fprintf(sf, "%s%!@[%s@ %s@]", rep(70, 'x'), "ab", "cd");
  EXPECT_EQ(take(), rep(70, 'x') + "ab cd");
  platform::fprintf(sf, "@]@]x@[y@ z");
  EXPECT_EQ(take(), "xy z");

  platform::fprintf(sf, "@[(left@ @[<hov 1>" + words_inner() + "@]@ ->@ right)@]");
  EXPECT_EQ(take(),
            "(left\n"
            "t0 t1111 t2222 t3333 t4444 t5555 t6666 t7777 t8888 t9999 t11110 t12221 t13332\n"
            " t14443\n"
            "-> right)");
  platform::fprintf(sf, "@[<hov 0>(left@ @[<hov 1>" + words_inner() + "@]@ ->@ right)@]");
  EXPECT_EQ(take(),
            "(left\n"
            "t0 t1111 t2222 t3333 t4444 t5555 t6666 t7777 t8888 t9999 t11110 t12221 t13332\n"
            " t14443 -> right)");

  std::vector<int> long_list;
  for (int i = 0; i < 20; ++i) long_list.push_back(i * 111);
  std::vector<Binding> model = {
      {"alpha", {1, 2, 3}}, {"a_rather_long_variable_name", long_list}, {"z", {}}};
  platform::fprintf(sf, "model: %a", pr(print_map, model));
  EXPECT_EQ(take(),
            "model: alpha -> 1 2 3\n"
            "       a_rather_long_variable_name ->\n"
            "       0 111 222 333 444 555 666 777 888 999 1110 1221 1332 1443 1554 \n"
            "       1665 1776 1887 1998 2109\n"
            "       z -> ");

  auto failing = [](Formatter& f, const int&) {
    platform::fprintf(f, "@[(benchmark x@\n:formula (and@[ p1");
    throw Stop{};
  };
  try {
    platform::fprintf(sf, "@[%a@]\n%!", pr(failing, 0));
  } catch (const Stop&) {
    platform::fprintf(sf, "Unusual termination@\n%!");
  }
  EXPECT_EQ(take(), "(benchmark x\n:formula (and p1Unusual termination\n" + rep(13, ' '));

  platform::fprintf(sf, "@[<hv>a@ b@\nc@ d@]|@[<v 2>a@ b@\nc@]");
  EXPECT_EQ(take(), "a b\nc d|a\n      b\n      c");

  platform::fprintf(sf, "[%g] [%g] [%g] [%g] [%g] [%g] [%f] [%f]", 0.000123, 1.5e-05, 12.3456789,
                    100000., 1e6, 0., 2.5, -1e-7);
  EXPECT_EQ(take(), "[0.000123] [1.5e-05] [12.3457] [100000] [1e+06] [0] [2.500000] [-0.000000]");

  platform::fprintf(sf, "@[%s@ %s@])))", rep(60, 'a'), rep(16, 'b'));
  EXPECT_EQ(take(), rep(60, 'a') + " " + rep(16, 'b') + ")))");
  platform::fprintf(sf, "@[%s@ %s@])))", rep(60, 'a'), rep(17, 'b'));
  EXPECT_EQ(take(), rep(60, 'a') + "\n" + rep(17, 'b') + ")))");
  platform::fprintf(sf, "@[%s@ %s@]@[%s@]", rep(60, 'a'), rep(16, 'b'), "c");
  EXPECT_EQ(take(), rep(60, 'a') + " " + rep(16, 'b') + "\nc");
}

}  // namespace
