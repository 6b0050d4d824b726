// Help layout, usage text and the strict word-list parser.
#include "util/argx.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/format.hpp"

namespace {

using namespace Tovra::Argx;

std::string blanks(size_t n) { return std::string(n, ' '); }

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\n') {
      r.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return r;
}

// The driver's option table, with its help texts.
struct Driver {
  bool flag[12] = {};
  int ints[5] = {};
  double timeout = 0;
  Table table() {
    Unit raise{[] {}};
    return {
        {"-h", raise, "print this help message"},
        {"--help", raise, "print this help message"},
        {"-", Set{&flag[0]}, "read from stdin (default off)"},
        {"-a", Clear{&flag[1]}, "print answer (default on)"},
        {"-bv", Set{&flag[2]}, "use bitvector backend (default off)"},
        {"-comp", Set{&flag[3]}, "use competition mode (qf_nia, default off)"},
        {"-d", Set{&flag[4]}, "give debug output (default off)"},
        {"-db", SetInt{&ints[0]}, "bits after decimal point (default 1)"},
        {"-ib", SetInt{&ints[1]}, "arithmetical variables (in bits, default: heuristic)"},
        {"-ob", SetInt{&ints[2]}, "helper variables (in bits, default: heuristic)"},
        {"-m", Set{&flag[5]}, "print model (default off)"},
        {"-neg", Clear{&flag[6]}, "allow negative numbers (default on)"},
        {"-rat", SetInt{&ints[3]}, "denominator (default 2)"},
        {"-real", Set{&flag[7]}, "force real numbers (default off)"},
        {"-s", Clear{&flag[8]}, "solve (default on)"},
        {"-smt", Set{&flag[9]}, "output problem in smt-lib format"},
        {"-t", SetFloat{&timeout}, "set timeout (standard: infinity)"},
        {"-v", raise, "print version and exit"},
        {"-trelm", Set{&flag[10]}, "tmp:output for trelm"},
        {"-simp", SetInt{&ints[4]}, "tmp:simplify problem before solving [0,1,2]"},
        {"-yesno", Set{&flag[11]}, "tmp:output yes/no instead of sat/unsat"},
    };
  }
};

TEST(Argx, DriverTableUsage) {
  Driver d;
  Table raw = d.table();
  Table aligned = alignx(80, raw);
  ASSERT_EQ(aligned.size(), 21u);
  std::string text;
  usage_bx(text, aligned, "Usage: ./korvel [flags] [file]");
  std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 23u);  // usage line, 21 entries, empty rest after the last "\n"
  EXPECT_EQ(lines[0], "Usage: ./korvel [flags] [file]");
  EXPECT_EQ(lines[22], "");
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& line = lines[i + 1];
    // the help text starts in column 9 and nothing trails it
    EXPECT_EQ(line, "  " + raw[i].key + " " + blanks(6 - raw[i].key.size()) + raw[i].doc);
    EXPECT_EQ(line.substr(9), raw[i].doc);
    EXPECT_NE(line.back(), ' ');
  }
  EXPECT_EQ(lines[1], "  -h     print this help message");
  EXPECT_EQ(lines[2], "  --help print this help message");
  EXPECT_EQ(lines[17], "  -t     set timeout (standard: infinity)");

  // The platform parser's usage of the same table adds the "-help" line
  // (the table holds "--help"), its text in column 9 as well.
  std::string help = platform::Arg::usage_string(aligned, "Usage: ./korvel [flags] [file]");
  EXPECT_EQ(help, text + "  -help  Display this list of options\n");
}

TEST(Argx, AlignxLayout) {
  Unit u{[] {}};
  struct Case {
    int width;
    Table table;
    std::vector<std::string> docs;
  } cases[] = {
      // the longest key gets no padding
      {80, {{"-a", u, "x"}, {"-long", u, "y z"}}, {"   x", "y z"}},
      // blanks, tabs and newlines re-flowed to single blanks
      {80, {{"-k", u, "  one\ttwo\n\nthree  "}}, {"one two three"}},
      // wrapped at 20 - 2 - 3 = 15: a line holds words while col + len < 15;
      // continuation lines indented by 5, every line but the last ends in a blank
      {20, {{"-k", u, "aaa bbb ccc ddd eee fff"}}, {"aaa bbb ccc \n     ddd eee fff"}},
      // a first word longer than the width stands alone, with no empty line before it
      {12, {{"-k", u, "abcdefghijkl xy"}}, {"abcdefghijkl \n     xy"}},
  };
  for (const Case& c : cases) {
    Table a = alignx(c.width, c.table);
    ASSERT_EQ(a.size(), c.docs.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].key, c.table[i].key);
      EXPECT_EQ(a[i].doc, c.docs[i]);
    }
  }
  EXPECT_TRUE(alignx(80, {}).empty());
}

TEST(Argx, AlignxDocWithoutWordsFails) {
  Unit u{[] {}};
  for (const char* doc : {"", "   ", "\t\n"}) {
    try {
      alignx(80, {{"-a", u, "fine"}, {"-b", u, doc}});
      ADD_FAILURE() << "no failure for \"" << doc << "\"";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.printed(), "Failure(\"hd\")");
    }
  }
}

TEST(Argx, UsageLines) {
  Unit u{[] {}};
  Table t = {
      {"-s", Symbol{{"a", "b"}, [](const std::string&) {}}, "doc"},
      {"-n", Symbol{{}, [](const std::string&) {}}, " none"},
      {"-m", u, "line one\n     line two"},
  };
  std::string text;
  usage_bx(text, t, "msg");
  EXPECT_EQ(text, "msg\n  -s {a|b}doc\n  -n <none> none\n  -m line one\n     line two\n");
  std::string empty;
  usage_bx(empty, {}, "only the message");
  EXPECT_EQ(empty, "only the message\n");
}

TEST(Argx, UsagexWritesOnStandardError) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  platform::flush_all();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 2);
    close(p[0]);
    usagex({{"-a", Unit{[] {}}, "doc"}}, "Usage: x");
    _exit(0);  // no exit-time flush: usagex flushes itself
  }
  close(p[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(p[0]);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(got, "Usage: x\n  -a doc\n");
}

TEST(Argx, Parsex) {
  int n = 0;
  bool b = false, set = false, clear = true;
  double f = 0;
  std::string s;
  std::vector<std::string> log;
  Table t = {
      {"-n", SetInt{&n}, "d"},
      {"-b", Bool{[&](bool v) { b = v; }}, "d"},
      {"-set", Set{&set}, "d"},
      {"-clear", Clear{&clear}, "d"},
      {"-f", Float{[&](double v) { f = v; }}, "d"},
      {"-s", SetString{&s}, "d"},
      {"-log", String{[&](const std::string& w) { log.push_back(w); }}, "d"},
      {"-log", String{[&](const std::string&) { log.push_back("second entry"); }}, "d"},
      {"-tup", Tuple{{}}, "d"},
      {"-sym", Symbol{{"a"}, [](const std::string&) {}}, "d"},
      {"-rest", Rest{[](const std::string&) {}}, "d"},
      {"-cb", Unit{[] { throw Stop(Missing{"from callback"}); }}, "d"},
  };
  parsex("p", t, std::vector<std::string>{});
  parsex(
      "p", t,
      {"-n", "0x10", "-b", "true", "-set", "-clear", "-f", "1e1", "-s", "-n", "-log", "x", "-log", "y"});
  EXPECT_EQ(n, 16);
  EXPECT_TRUE(b && set && !clear);
  EXPECT_EQ(f, 10);
  EXPECT_EQ(s, "-n");
  EXPECT_EQ(log, (std::vector<std::string>{"x", "y"}));  // the first entry acts

  struct Case {
    std::vector<std::string> words;
    std::string message;
  } errors[] = {
      {{"-n"}, "p: option `-n' needs an argument."},
      {{"-n", "x"}, "p: wrong argument `x'; option `-n' expects an integer."},
      {{"-b", "yes"}, "p: wrong argument `yes'; option `-b' expects a boolean."},
      {{"-f", "1,5"}, "p: wrong argument `1,5'; option `-f' expects a float."},
      {{"-zz"}, "p: unknown option `-zz'."},
      {{"file"}, "p: unknown option `file'."},
      {{"-cb"}, "p: option `from callback' needs an argument."},
  };
  for (const Case& c : errors) {
    try {
      parsex("p", t, c.words);
      ADD_FAILURE() << c.message;
    } catch (const Bad& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
  for (const char* key : {"-tup", "-sym", "-rest"}) {
    try {
      parsex("p", t, {key, "a"});
      ADD_FAILURE() << key;
    } catch (const platform::Failure& e) {
      EXPECT_EQ(e.text(), "not supported");
    }
  }
  // left to right: the earlier callbacks have run when a later word fails
  log.clear();
  EXPECT_THROW(parsex("p", t, {"-log", "first", "-n", "bad"}), Bad);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(Stop(Unknown{"k"}).printed(), "Argx.Stop(_)");
}

}  // namespace
