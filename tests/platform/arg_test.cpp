// The option parser: actions, error texts, help, usage, exit statuses.
#include "platform/arg.hpp"

#include <gtest/gtest.h>

#include "tests/read_to_end.hpp"
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace platform::Arg;

// Records what the actions of observed_table did.
struct Cells {
  bool help = false;
  int n = 0;
  double t = 0;
  std::string sym;
  std::vector<std::string> anon;
};

// Five options: an action, an int setter and a float setter, a two-choice symbol whose doc starts
// with a blank, and an action that throws Bad.
Table observed_table(Cells& c) {
  return {
      {"--help", Unit{[&c] { c.help = true; }}, "own help"},
      {"-n", SetInt{&c.n}, "N an int"},
      {"-t", SetFloat{&c.t}, "T a float"},
      {"-s", Symbol{{"a", "b"}, [&c](const std::string& s) { c.sym = s; }}, " choose"},
      {"-u", Unit{[] { throw Bad("custom"); }}, "raises"},
  };
}

// The usage text printed after every error. It holds the message, one line per documented option
// with a symbol's choices before its doc, and an added -help line; --help is not added because the
// table has its own.
const char* const kUsage =
    "Usage: prog [flags] [file]\n"
    "  --help own help\n"
    "  -n N an int\n"
    "  -t T a float\n"
    "  -s {a|b} choose\n"
    "  -u raises\n"
    "  -help  Display this list of options\n";

// Runs parse_argv on "./a" followed by the words; returns the text of the
// Bad or Help it raises ("" if none), prefixed by "bad:" or "help:".
std::string run(Cells& c, std::vector<std::string> words) {
  // The program name goes first; error lines start with it.
  words.insert(words.begin(), "./a");
  int cur = 0;
  try {
    parse_argv(
        words, observed_table(c), [&c](const std::string& w) { c.anon.push_back(w); },
        "Usage: prog [flags] [file]", &cur);
  } catch (const Bad& b) {
    return "bad:" + b.text();
  } catch (const Help& h) {
    return "help:" + h.text();
  }
  // After a parse that returns, cur is past the last word.
  EXPECT_EQ(cur, static_cast<int>(words.size()));
  return "";
}

// Every error is the line for the first bad word followed by the full usage. A leading plus,
// 1073741824, a trailing blank and a choice outside the symbol's list are all refused.
TEST(Arg, ErrorTexts) {
  struct Case {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"-x"}, "./a: unknown option `-x'.\n"},
      {{"-n"}, "./a: option `-n' needs an argument.\n"},
      {{"-n", "abc"}, "./a: wrong argument `abc'; option `-n' expects an integer.\n"},
      {{"-n", "+5"}, "./a: wrong argument `+5'; option `-n' expects an integer.\n"},
      {{"-n", "1073741824"}, "./a: wrong argument `1073741824'; option `-n' expects an integer.\n"},
      {{"-t", "1.5 "}, "./a: wrong argument `1.5 '; option `-t' expects a float.\n"},
      {{"-s", "c"}, "./a: wrong argument `c'; option `-s' expects one of: a b.\n"},
      {{"-u"}, "./a: custom.\n"},
      // no prefix matching, no inline arguments, "--" is an ordinary key
      {{"-n=3"}, "./a: unknown option `-n=3'.\n"},
      {{"--he"}, "./a: unknown option `--he'.\n"},
      {{"--"}, "./a: unknown option `--'.\n"},
      {{"-"}, "./a: unknown option `-'.\n"},
  };
  for (const Case& c : cases) {
    Cells cells;
    // c.words[0] names the failing case.
    EXPECT_EQ(run(cells, c.words), "bad:" + c.line + kUsage) << c.words[0];
  }
}

TEST(Arg, ActionsAndValues) {
  Cells c;
  // A leading plus is refused even on a hexadecimal value.
  EXPECT_EQ(run(c, {"-n", "+0x1F"}),
            "bad:./a: wrong argument `+0x1F'; option `-n' expects an integer.\n" + std::string(kUsage));
  Cells d;
  // 0x1F is read as 31 and inf as infinity. The empty word and the file names go to the anonymous
  // handler, and --help runs the table's own action instead of raising Help.
  EXPECT_EQ(run(d, {"-n", "0x1F", "-t", "inf", "file1", "-s", "b", "", "file2", "--help"}), "");
  EXPECT_EQ(d.n, 31);
  EXPECT_TRUE(std::isinf(d.t));
  EXPECT_EQ(d.sym, "b");
  EXPECT_TRUE(d.help);
  EXPECT_EQ(d.anon, (std::vector<std::string>{"file1", "", "file2"}));
  Cells e;
  // A leading blank is accepted for a float and a minus sign for an int.
  EXPECT_EQ(run(e, {"-t", " 5", "-n", "-7"}), "");
  EXPECT_EQ(e.t, 5);
  EXPECT_EQ(e.n, -7);
  // an argument is the next word even when it looks like an option
  Cells f;
  EXPECT_EQ(run(f, {"-s", "-help"}),
            "bad:./a: wrong argument `-help'; option `-s' expects one of: a b.\n" + std::string(kUsage));
}

TEST(Arg, HelpRequest) {
  Cells c;
  // -help raises Help carrying the usage, so -x after it is never examined.
  EXPECT_EQ(run(c, {"-n", "4", "-help", "-x"}), std::string("help:") + kUsage);
  EXPECT_EQ(c.n, 4);  // earlier options have acted
}

TEST(Arg, EveryKind) {
  // Each variable is set by one kind of option; clear starts true so Clear can be seen to reset
  // it.
  bool unit = false, set = false, clear = true, b = false;
  std::string str, sstr;
  int i = 0, si = 0;
  double fl = 0, sfl = 0;
  std::vector<std::string> tuple, rest;
  Table t = {
      {"-unit", Unit{[&] { unit = true; }}, "d"},
      {"-bool", Bool{[&](bool v) { b = v; }}, "d"},
      {"-set", Set{&set}, "d"},
      {"-clear", Clear{&clear}, "d"},
      {"-string", String{[&](const std::string& s) { str = s; }}, "d"},
      {"-sstring", SetString{&sstr}, "d"},
      {"-int", Int{[&](int v) { i = v; }}, "d"},
      {"-sint", SetInt{&si}, "d"},
      {"-float", Float{[&](double v) { fl = v; }}, "d"},
      {"-sfloat", SetFloat{&sfl}, "d"},
      {"-tuple", Tuple{{String{[&](const std::string& s) { tuple.push_back(s); }}, Int{[&](int v) {
                          tuple.push_back(std::to_string(v));
                        }}}},
       "d"},
      {"-rest", Rest{[&](const std::string& s) { rest.push_back(s); }}, "d"},
  };
  // The words test number forms and argument taking: -0b11 is -3, 1_0 is 10 and 1e2 is 100.
  // -string takes -x as its argument, -tuple takes two words and -rest takes every word after it,
  // option-like or not.
  std::vector<std::string> words = {"prog",    "-unit", "-bool",    "true",  "-set",    "-clear",
                                    "-string", "-x",    "-sstring", "",      "-int",    "-0b11",
                                    "-sint",   "1_0",   "-float",   "2.5",   "-sfloat", "1e2",
                                    "-tuple",  "w",     "9",        "-rest", "-unit",   "-nokey"};
  int cur = 0;
  parse_argv(
      words, t, [](const std::string&) { FAIL(); }, "u", &cur);
  EXPECT_TRUE(unit && b && set && !clear);
  EXPECT_EQ(str, "-x");
  EXPECT_EQ(sstr, "");
  EXPECT_EQ(i, -3);
  EXPECT_EQ(si, 10);
  EXPECT_EQ(fl, 2.5);
  EXPECT_EQ(sfl, 100);
  EXPECT_EQ(tuple, (std::vector<std::string>{"w", "9"}));
  EXPECT_EQ(rest, (std::vector<std::string>{"-unit", "-nokey"}));
  EXPECT_EQ(cur, static_cast<int>(words.size()));

  struct Case {
    std::vector<std::string> words;
    std::string line;
  } errors[] = {
      {{"p", "-bool", "yes"}, "p: wrong argument `yes'; option `-bool' expects a boolean.\n"},
      {{"p", "-bool"}, "p: option `-bool' needs an argument.\n"},
      {{"p", "-tuple", "w"}, "p: option `-tuple' needs an argument.\n"},
      {{"p", "-tuple", "w", "z"}, "p: wrong argument `z'; option `-tuple' expects an integer.\n"},
      {{"p", "-float", "x"}, "p: wrong argument `x'; option `-float' expects a float.\n"},
  };
  for (const Case& c : errors) {
    int k = 0;
    try {
      parse_argv(
          c.words, t, [](const std::string&) {}, "u", &k);
      ADD_FAILURE() << c.line;
    } catch (const Bad& e) {
      // Only the first line of each error is compared; the usage follows it.
      EXPECT_EQ(e.text().substr(0, e.text().find('\n') + 1), c.line);
    }
  }
}

TEST(Arg, OtherExceptionsPassThrough) {
  struct Mine {};
  // A thrown object that is neither Bad nor Help propagates out of parse_argv.
  Table t = {{"-m", Unit{[] { throw Mine{}; }}, "d"}};
  int cur = 0;
  EXPECT_THROW(parse_argv(
                   {"p", "-m"}, t, [](const std::string&) {}, "u", &cur),
               Mine);
  cur = 0;
  EXPECT_THROW(parse_argv(
                   {"p", "x"}, t, [](const std::string&) { throw Mine{}; }, "u", &cur),
               Mine);
  // the anonymous handler's Bad is a message
  cur = 0;
  try {
    parse_argv(
        {"p", "x"}, t, [](const std::string&) { throw Bad("no files"); }, "u", &cur);
    ADD_FAILURE();
  } catch (const Bad& e) {
    EXPECT_EQ(e.text(),
              "p: no files.\nu\n  -m d\n  -help  Display this list of options\n  --help  Display this "
              "list of options\n");
  }
  // without words the program is "(?)"
  cur = 0;
  EXPECT_NO_THROW(parse_argv(
      {}, t, [](const std::string&) {}, "u", &cur));
}

TEST(Arg, UsageText) {
  Table t = {
      {"-a", Unit{[] {}}, "first"},
      {"-e", Unit{[] {}}, ""},  // left out
      {"-s", Symbol{{}, [](const std::string&) {}}, "doc"},
      {"-help", Unit{[] {}}, "mine"},
  };
  EXPECT_EQ(usage_string(t, "msg"),
            "msg\n  -a first\n  -s <none>doc\n  -help mine\n  --help  Display this list of options\n");
  EXPECT_EQ(make_symlist("{", "|", "}", {"a", "b", "c"}), "{a|b|c}");
  EXPECT_EQ(make_symlist("{", "|", "}", {}), "<none>");
}

TEST(Arg, Align) {
  Table t = {
      {"-n", SetInt{nullptr}, "N an int"},
      {"-long", Unit{[] {}}, "flag  with blanks"},
      {"-s", Symbol{{"a", "b"}, [](const std::string&) {}}, " choose"},
      {"-w", Unit{[] {}}, "word"},
  };
  Table a = align(t);
  ASSERT_EQ(a.size(), 6u);  // the help entries are added
  // L = max(2+2, 5+6, 2 (symbol), 2+4, 5+1, 6+1) = 11
  EXPECT_EQ(a[0].doc, "N " + std::string(7, ' ') + "an int");
  EXPECT_EQ(a[1].doc, "flag  with blanks");
  // A symbol's doc moves to a new line, indented by L - 1 + 3 blanks.
  EXPECT_EQ(a[2].doc, "\n" + std::string(11 - 1 + 3, ' ') + " choose");
  // A doc with no blank gets padding at its end instead.
  EXPECT_EQ(a[3].doc, "word" + std::string(5, ' '));
  EXPECT_EQ(a[4].key, "-help");
  // The added -help entry is aligned the same way.
  EXPECT_EQ(a[4].doc, " " + std::string(5, ' ') + "Display this list of options");
  // the aligned table still gives help requests through its added entries
  int cur = 0;
  EXPECT_THROW(parse_argv(
                   {"p", "--help"}, a, [](const std::string&) {}, "u", &cur),
               Help);
}

// parse on the process arguments: errors on standard error with status 2,
// help on standard output with status 0.
struct Outcome {
  int status;
  std::string out, err;
};

// Reads the pipe to its end and closes it.
std::string drain(int fd) {
  std::string s = read_to_end(fd);
  close(fd);
  return s;
}

Outcome run_process(std::vector<std::string> words) {
  int o[2], e[2];
  EXPECT_EQ(pipe(o), 0);
  EXPECT_EQ(pipe(e), 0);
  // Buffered output is flushed so the child does not write a second copy of it.
  std::fflush(nullptr);
  pid_t pid = fork();
  // The child sends its standard output and error into the pipes, installs the words as the
  // process arguments and parses them; exit status 7 marks a parse that returned.
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    close(o[0]);
    close(e[0]);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    set_argv(static_cast<int>(argv.size()), argv.data());
    Cells c;
    parse(
        observed_table(c), [](const std::string&) {}, "Usage: prog [flags] [file]");
    std::exit(7);
  }
  // The parent closes the write ends so that its reads see end of file once the child exits.
  close(o[1]);
  close(e[1]);
  Outcome r;
  r.err = drain(e[0]);
  r.out = drain(o[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 when the child did not exit normally.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Arg, ParseExits) {
  Outcome bad = run_process({"./a", "-x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "./a: unknown option `-x'.\n" + std::string(kUsage));

  Outcome help = run_process({"./a", "-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.err, "");

  Outcome fine = run_process({"./a", "-n", "3", "file"});
  // A valid command line lets parse return, so the child exits with its own status 7 and prints
  // nothing.
  EXPECT_EQ(fine.status, 7);
  EXPECT_EQ(fine.out + fine.err, "");
}

}  // namespace
