// The formatter engine and the format strings: exact texts.
#include "platform/format.hpp"

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"

#include <sys/wait.h>
#include <unistd.h>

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
  // Format text printed between elements, so a break hint in it, as in ",@ ", marks where the list
  // may break.
  std::string sep;
  std::function<void(Formatter&, const int&)> elt;
  // All elements go into one box that opens where the %a argument starts, so a line broken at a
  // separator continues at that column.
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

// Prints each binding as a box "name -> values", with the values as a nested list box. A forced
// newline between bindings stacks them at the column where the map's box opened.
void print_map(Formatter& ppf, const std::vector<Binding>& m) {
  auto inner = [](Formatter& f, const std::vector<Binding>& bs) {
    List values{"@ ", print_boxed_int};
    for (size_t i = 0; i < bs.size(); ++i)
      platform::fprintf(f, i == 0 ? "@[%s@ ->@ %a@]" : "@\n@[%s@ ->@ %a@]", bs[i].first,
                        pr(values, bs[i].second));
  };
  platform::fprintf(ppf, "@[%a@]", pr(inner, m));
}

// Gives "t0@ t1111@ ... t14443", 14 words with a break hint between each pair; their widths drive
// the hov examples below.
std::string words_inner() {
  std::string s;
  for (int i = 0; i < 14; ++i) {
    if (i > 0) s += "@ ";
    s += 't';
    s += std::to_string(i * 1111);
  }
  return s;
}

// Thrown by a printer to leave fprintf while boxes are still open.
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
  // The list box opens at column 9, after "numbers: ", so each wrapped line starts there. The
  // first line reaches column 74 with 1370, and " 1407," would take it to 80, past the margin 78.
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
  // The box opens at column 4, after "key ", so its forced newline indents "second" by 4. The
  // "@\n" after "@]" is outside the box and goes to column 0.
  platform::fprintf(sf, "key @[first@\nsecond@ third@]@\nafter");
  EXPECT_EQ(take(), "key first\n    second third\nafter");

  // The box opens at column 70, past the maximum indentation 68, so the line breaks before it even
  // though "ab cd" would end at 75.
  platform::fprintf(sf, "%s@[%s@ %s@]", rep(70, 'z'), "ab", "cd");
  EXPECT_EQ(take(), rep(70, 'z') + "\nab cd");

  // The newline inside the argument does not reset the column. Its 71 characters count as width,
  // and 71 + 1 + 10 = 82 passes 78, so the break is taken.
  platform::fprintf(sf, "@[%s@ %s@]", rep(40, 'p') + "\n" + rep(30, 'q'), rep(10, 'r'));
  EXPECT_EQ(take(), rep(40, 'p') + "\n" + rep(30, 'q') + "\n" + rep(10, 'r'));

  // After the flush, the expected text has no newline before the box, unlike the case at column 70
  // above.
  platform::fprintf(sf, "%s%!@[%s@ %s@]", rep(70, 'x'), "ab", "cd");
  EXPECT_EQ(take(), rep(70, 'x') + "ab cd");
  platform::fprintf(sf, "@]@]x@[y@ z");
  EXPECT_EQ(take(), "xy z");

  // The outer box breaks after "(left" because the rest does not fit. The hov 1 box fills a line
  // up to t13332 at column 77, since " t14443" would reach 84, then continues indented by 1. In
  // this default box "->" goes to a new line; in the hov 0 box below it stays after t14443.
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
  // The map's box opens at column 7. The second binding does not fit, so it breaks after "->" and
  // its values wrap at column 7. The empty list leaves "z -> " with its trailing space.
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
    // The exception leaves the formatter's boxes open. The handler's text follows "p1" on the same
    // line, and its forced newline indents 13, the width of ":formula (and" where the innermost
    // box opened.
    platform::fprintf(sf, "@[%a@]\n%!", pr(failing, 0));
  } catch (const Stop&) {
    platform::fprintf(sf, "Unusual termination@\n%!");
  }
  EXPECT_EQ(take(), "(benchmark x\n:formula (and p1Unusual termination\n" + rep(13, ' '));

  // In the hv box, the forced newline does not make the other breaks break. The v 2 box opens at
  // column 4, after "c d|", so each of its breaks indents 4 + 2 = 6.
  platform::fprintf(sf, "@[<hv>a@ b@\nc@ d@]|@[<v 2>a@ b@\nc@]");
  EXPECT_EQ(take(), "a b\nc d|a\n      b\n      c");

  platform::fprintf(sf, "[%g] [%g] [%g] [%g] [%g] [%g] [%f] [%f]", 0.000123, 1.5e-05, 12.3456789,
                    100000., 1e6, 0., 2.5, -1e-7);
  EXPECT_EQ(take(), "[0.000123] [1.5e-05] [12.3457] [100000] [1e+06] [0] [2.500000] [-0.000000]");

  // Text after a closing box does not count against the line: 60 + 1 + 16 = 77 fits although ")))"
  // runs to 80, while 17 b's reach 78 and break. A following box that opens at 77, past 68, starts
  // a new line.
  platform::fprintf(sf, "@[%s@ %s@])))", rep(60, 'a'), rep(16, 'b'));
  EXPECT_EQ(take(), rep(60, 'a') + " " + rep(16, 'b') + ")))");
  platform::fprintf(sf, "@[%s@ %s@])))", rep(60, 'a'), rep(17, 'b'));
  EXPECT_EQ(take(), rep(60, 'a') + "\n" + rep(17, 'b') + ")))");
  platform::fprintf(sf, "@[%s@ %s@]@[%s@]", rep(60, 'a'), rep(16, 'b'), "c");
  EXPECT_EQ(take(), rep(60, 'a') + " " + rep(16, 'b') + "\nc");
}

// Other margins and the maximum indentation (margin minus 10): the box
// indentation is capped, boxes past the maximum indentation break the line
// of their enclosing box, h boxes never break.
TEST(Formatter, MarginsAndMaximumIndentation) {
  // With margin 78, an indentation past the maximum is cut to it (66 + 5 = 71 gives 68 spaces),
  // while a box opening at 67 is still within it. With margin 20 the maximum is 10, yet a box
  // opening at 12 with no hint before it gets no break. The h box stays whole at 34 columns
  // against a margin of 30.
  struct Case {
    int margin;
    std::string format;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {78,
       "%s@[<v 5>x@ y@ z@]",
       {rep(66, 'q')},
       rep(66, 'q') + "x\n" + rep(68, ' ') + "y\n" + rep(68, ' ') + "z"},
      {78,
       "%s@[<hov 4>%s@ %s@]",
       {rep(60, 'q'), rep(10, 'r'), rep(10, 's')},
       rep(60, 'q') + rep(10, 'r') + "\n" + rep(64, ' ') + rep(10, 's')},
      {78,
       "@[<v 0>%s@[<v 0>one@ two@]@]",
       {rep(67, 'w')},
       rep(67, 'w') + "one\n" + rep(67, ' ') + "two"},
      {40,
       "@[%s@ %s@ %s@ %s@]",
       {"alphaalpha", "betabetabeta", "gammagamma", "deltadeltadelta"},
       "alphaalpha betabetabeta gammagamma\ndeltadeltadelta"},
      {20,
       "@[(f@ @[(g@ aaaaa@ bbbbb@ ccccc)@]@ @[(h@ dd)@])@]",
       {},
       "(f\n(g aaaaa bbbbb\nccccc) (h dd))"},
      {20, "@[%s@[%s@ %s@]@]", {rep(12, 'x'), "yy", "zz"}, rep(12, 'x') + "yy zz"},
      {12,
       "@[<hv 2>let@ x@ =@ 1@]@\n@[<hov 2>a@ b@ c@ d@ e@ f@ g@ h@]",
       {},
       "let x = 1\na b c d e f\n  g h"},
      {30,
       "@[<v 2>begin@ @[<h>no@ break@ in@ an@ h@ box@ at@ all@ ever@]@ end@]",
       {},
       "begin\n  no break in an h box at all ever\n  end"},
  };
  for (const Case& c : cases) {
    Formatter f;
    f.set_margin(c.margin);
    EXPECT_EQ(f.margin(), c.margin);
    EXPECT_EQ(f.max_indent(), c.margin - 10);
    // fprintf takes its arguments as separate parameters, so the argument count picks the call; no
    // case has two arguments.
    switch (c.args.size()) {
      case 0: platform::fprintf(f, c.format); break;
      case 1: platform::fprintf(f, c.format, c.args[0]); break;
      case 3: platform::fprintf(f, c.format, c.args[0], c.args[1], c.args[2]); break;
      case 4: platform::fprintf(f, c.format, c.args[0], c.args[1], c.args[2], c.args[3]); break;
      default: FAIL();
    }
    EXPECT_EQ(f.take(), c.out) << c.format;
  }
}

// A formatter on a channel writes the same text, indentation included, and
// flushes the channel at every flush.
TEST(Formatter, ChannelOutput) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Formatter f(file);
  platform::fprintf(f, "%s@[<v 3>a@ b@]@\nc%!", rep(66, 'q'));
  std::string want = rep(66, 'q') + "a\n" + rep(68, ' ') + "b\nc";
  std::rewind(file);
  std::string got(want.size() + 10, '\0');
  got.resize(std::fread(got.data(), 1, got.size(), file));
  EXPECT_EQ(got, want);
  std::fclose(file);
}

TEST(Formatter, DefaultSettings) {
  Formatter f;
  EXPECT_EQ(f.margin(), 78);
  EXPECT_EQ(f.max_indent(), 68);
  EXPECT_EQ(platform::str_formatter().margin(), 78);
  EXPECT_EQ(platform::std_formatter().max_indent(), 68);
}

// The directives besides boxes and breaks, and the conversions.
TEST(Format, Directives) {
  // "@@" and "%%" each print one character, and tags print nothing. "@," is a break with no space,
  // "@;<3 0>" is a break of 3 spaces when not taken, "@." is a newline and "@?" prints nothing. An
  // unknown directive or a lone trailing "@" prints as it stands.
  struct Case {
    std::string got, want;
  } cases[] = {
      {platform::asprintf("@@ %% 100%%"), "@ % 100%"},
      {platform::asprintf("@{<tag>x@}y"), "xy"},
      {platform::asprintf("@[a@,b@;<3 0>c@]"), "ab   c"},
      {platform::asprintf("a@.b"), "a\nb"},
      {platform::asprintf("a@?b"), "ab"},
      {platform::asprintf("%d %i %d", 42, -7, 1234567890123LL), "42 -7 1234567890123"},
      {platform::asprintf("%b %B", true, false), "true false"},
      {platform::asprintf("%c%c", 'o', 'k'), "ok"},
      {platform::asprintf("%s|%s", std::string("ab"), ""), "ab|"},
      {platform::asprintf("[%5d] [%-4s] [%03d] [%.2f] [%e]", 42, "ab", 7, 3.14159, 1.5),
       "[   42] [ab  ] [007] [3.14] [1.500000e+00]"},
      {platform::asprintf("%g %g %g", 1.0 / 0.0, -1.0 / 0.0, 123456.5), "inf -inf 123456"},
      {platform::asprintf("a@xb@"), "a@xb@"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, Printers) {
  // A plain function, a lambda and a function object, each with its value.
  std::vector<int> l = {1, 2, 3};
  auto lam = [](Formatter& f, const std::string& s) { platform::fprintf(f, "<%s>", s); };
  // pr pairs a printer with its value for %a, and to_string prints such a pair alone.
  EXPECT_EQ(platform::asprintf("%a %a %a", pr(print_int, 5), pr(lam, std::string("x")),
                               pr(List{";@ ", print_int}, l)),
            "5 <x> 1; 2; 3");
  EXPECT_EQ(platform::to_string(List{",@ ", print_int}, l), "1, 2, 3");
  EXPECT_EQ(platform::to_string(print_int, -3), "-3");
}

// asprintf starts a fresh formatter at column 0, whatever the shared string
// formatter holds; to_string empties the shared one.
TEST(Format, FreshAndSharedStringFormatters) {
  // The 70 columns already held by the shared formatter do not affect asprintf, which gives "ab
  // cd" without a break. The first flush returns those 70 columns, and the second finds nothing.
  platform::fprintf(platform::str_formatter(), "%s", rep(70, 'x'));
  EXPECT_EQ(platform::asprintf("@[%s@ %s@]", "ab", "cd"), "ab cd");
  EXPECT_EQ(platform::flush_str_formatter(), rep(70, 'x'));
  EXPECT_EQ(platform::flush_str_formatter(), "");
}

// A format that does not match its arguments fails at the call and prints
// nothing.
TEST(Format, MismatchedArgumentsFail) {
  // Each bad call throws Invalid_argument before printing anything, so only "before " remains. The
  // cases cover wrong argument counts, wrong types for the conversions, an unknown conversion, a
  // null string, a lone trailing percent and a malformed box kind.
  Formatter f;
  platform::fprintf(f, "before ");
  EXPECT_THROW(platform::fprintf(f, "%d %d", 1), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%d", 1, 2), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "@[x%s", 3), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%d", "three"), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%b", 1), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%c", 65), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%g", 1), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%a", 1), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%s", pr(print_int, 1)), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%q", 1), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "%s", static_cast<const char*>(nullptr)),
               platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "50%"), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "@[<wide 2>x"), platform::Invalid_argument);
  EXPECT_THROW(platform::fprintf(f, "@[<hov 2x"), platform::Invalid_argument);
  EXPECT_EQ(f.take(), "before ");
}

// What the standard formatters hold when the process exits normally is
// printed then: boxes closed, no newline added.
TEST(Formatter, StandardFormattersFlushedAtExit) {
  for (int fd : {1, 2}) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Pending text is flushed before the fork so that the child does not inherit it and print it
    // into the pipe when it exits.
    platform::flush_all();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(p[1], fd);
      close(p[0]);
      Formatter& f = fd == 1 ? platform::std_formatter() : platform::err_formatter();
      platform::fprintf(f, "@[pending@ text");
      // std::exit runs the exit handlers, which print the open box's text without adding a
      // newline; status 3 shows that the status given to exit is kept.
      std::exit(3);
    }
    // The parent closes its write end, so read_to_end sees end of file once the child exits.
    close(p[1]);
    std::string got = read_to_end(p[0]);
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(got, "pending text") << "descriptor " << fd;
  }
}

}  // namespace
