// Help layout, usage text and the strict word-list parser.
#include "util/argx.hpp"

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/format.hpp"

namespace {

using namespace Tovra::Argx;

// Worked widths: "-long" is five characters and "-a" two, so the shorter key's doc gains 5 - 2 = 3
// leading blanks ("   x") while the longest key's doc is left unpadded; the wrap case shows a
// row's doc width comes from the table width minus the key and separator columns.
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
  // alignx keeps the rows in input order with their keys untouched and rewrites only the docs, so
  // rows are matched to expectations by index.
  for (const Case& c : cases) {
    Table a = alignx(c.width, c.table);
    ASSERT_EQ(a.size(), c.docs.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].key, c.table[i].key);
      EXPECT_EQ(a[i].doc, c.docs[i]);
    }
  }
  // An empty table gives an empty table instead of a failure, even though a doc with no words
  // fails below.
  EXPECT_TRUE(alignx(80, {}).empty());
}

// Empty and whitespace-only docs both fail, and they do so even when an earlier row is fine, so
// callers cannot rely on blank docs being skipped.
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
  // With no rows only the message and its newline are written.
  std::string empty;
  usage_bx(empty, {}, "only the message");
  EXPECT_EQ(empty, "only the message\n");
}

// usagex runs in a forked child whose standard error is the pipe, so the parent sees exactly what
// it wrote; flushing first keeps buffered output of the test process from being copied into the
// child and printed twice.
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
  // read_to_end sees end of file only once every write end is closed, which is why the parent
  // closed its own copy before reading.
  std::string got = read_to_end(p[0]);
  close(p[0]);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(got, "Usage: x\n  -a doc\n");
}

// Words are taken left to right, and an option whose spec needs an argument consumes the next word
// whatever it looks like.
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
  // An empty word list is accepted and runs no callback.
  parsex("p", t, std::vector<std::string>{});
  parsex(
      "p", t,
      {"-n", "0x10", "-b", "true", "-set", "-clear", "-f", "1e1", "-s", "-n", "-log", "x", "-log", "y"});
  // "0x10" is read as hexadecimal 16 and "1e1" as 10.0, and "-s" took "-n" as its string argument
  // rather than as an option.
  EXPECT_EQ(n, 16);
  EXPECT_TRUE(b && set && !clear);
  EXPECT_EQ(f, 10);
  EXPECT_EQ(s, "-n");
  // With two entries for the same key, both "-log" words reach the first entry's callback and the
  // second entry never runs.
  EXPECT_EQ(log, (std::vector<std::string>{"x", "y"}));  // the first entry acts

  // Wrong arguments quote both the word and the option; any word that is not a key, even a plain
  // file name, counts as an unknown option; a Stop(Missing) thrown from a callback becomes the
  // needs-an-argument message with its carried text where the key would be.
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
  // Tuple, Symbol and Rest specs raise a platform Failure, not Bad, so a caller that catches only
  // Bad lets them through.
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
  // "-log first" has already run its callback when "-n bad" raises Bad; nothing is undone.
  EXPECT_THROW(parsex("p", t, {"-log", "first", "-n", "bad"}), Bad);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  // Stop prints its payload as '_', whatever it carries.
  EXPECT_EQ(Stop(Unknown{"k"}).printed(), "Argx.Stop(_)");
}

}  // namespace
