#include "util/xsltproc.hpp"

#include "platform/failure.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace X = Tovra::Xsltproc;

namespace {

bool have_xsltproc() { return ::access(X::program().c_str(), X_OK) == 0; }

// A stylesheet in a temporary file.
class Sheet {
 public:
  explicit Sheet(const std::string& body) {
    char name[] = "/tmp/korvel-xslt-XXXXXX";
    int fd = mkstemp(name);
    ::close(fd);
    path_ = name;
    std::ofstream(path_)
        << "<?xml version=\"1.0\"?>\n"
           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        << body << "</xsl:stylesheet>\n";
  }
  ~Sheet() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool no_children() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

TEST(Xsltproc, ArgumentsAreTheWordsOfTheTextThenADash) {
  const std::string c = X::program();
  EXPECT_EQ(X::detail::arguments(""), (std::vector<std::string>{c, "-"}));
  EXPECT_EQ(X::detail::arguments("--stringparam p 'two words' s.xsl"),
            (std::vector<std::string>{c, "--stringparam", "p", "two words", "s.xsl", "-"}));
}

TEST(Xsltproc, WordsAreSplitAsAShellSplitsThem) {
  using W = std::vector<std::string>;
  struct Case {
    std::string text;
    W words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"style.xsl", {"style.xsl"}},
      {"  --novalid\tstyle.xsl \n", {"--novalid", "style.xsl"}},
      {"--stringparam p 'two words'", {"--stringparam", "p", "two words"}},
      {"--stringparam p \"two words\"", {"--stringparam", "p", "two words"}},
      {"a\\ b", {"a b"}},
      {"''", {""}},
      {"a '' b", {"a", "", "b"}},
      {"\"\"", {""}},
      {"x'y z'\"w\"", {"xy zw"}},
      // Single quotes keep backslashes and double quotes.
      {"'a\\b \"c\"'", {"a\\b \"c\""}},
      // In double quotes a backslash escapes only \" \\ $ ` and newline.
      {"\"a\\\"b\\\\c\\$d\\`e\\x\"", {"a\"b\\c$d`e\\x"}},
      {"\"it's\"", {"it's"}},
      {"'say \"hi\"'", {"say \"hi\""}},
      {"a\\\nb", {"ab"}},
      {"\"a\\\nb\"", {"ab"}},
      {"trailing\\", {"trailing\\"}},
      // Nothing is expanded: no shell runs.
      {"$HOME ~ *.xsl ;rm |x `y`", {"$HOME", "~", "*.xsl", ";rm", "|x", "`y`"}},
  };
  for (const Case& k : cases) EXPECT_EQ(X::detail::split_words(k.text), k.words) << k.text;
  for (const char* bad : {"'open", "\"open", "a 'b", "\"a\\\""})
    EXPECT_THROW(X::detail::split_words(bad), platform::Failure) << bad;
}

TEST(Xsltproc, ProgramIsLookedUpInPath) {
  char dir[] = "/tmp/korvel-xslt-path-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string fake = std::string(dir) + "/xsltproc";
  std::ofstream(fake) << "#!/bin/sh\necho fake \"$@\"\n";
  ::chmod(fake.c_str(), 0755);
  const char* old = std::getenv("PATH");
  std::string saved = old != nullptr ? old : "";
  setenv("PATH", (std::string("/nonexistent:") + dir + ":" + saved).c_str(), 1);
  EXPECT_EQ(X::program(), fake);
  EXPECT_EQ(X::translate("--stringparam p 'two words'", ""), "fake --stringparam p two words -\n");
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(X::program(), X::fallback);
  setenv("PATH", saved.c_str(), 1);
  std::remove(fake.c_str());
  ::rmdir(dir);
}

TEST(Xsltproc, CloseReportsAnAbnormalEnd) {
  struct Case {
    std::vector<std::string> argv;
    bool kill_it;
    std::string report;
  };
  const Case cases[] = {
      {{"/bin/true"}, false, ""},
      {{"/bin/false"}, false, "exited with status 1\n"},
      {{"/bin/sleep", "60"}, true, "killed by signal 9\n"},
  };
  for (const Case& k : cases) {
    X::Process p = X::detail::open(k.argv);
    if (k.kill_it) ::kill(p.pid, SIGKILL);
    testing::internal::CaptureStderr();
    X::close(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.report) << k.argv[0];
    EXPECT_EQ(p.reader, -1);
    EXPECT_EQ(p.writer, -1);
  }
  EXPECT_TRUE(no_children());
  // A pipe read to its end, whatever the chunk boundaries.
  X::Process cat = X::detail::open({"/bin/cat"});
  std::string text(3 * X::chunk_size + 17, 'x');
  X::write(cat.writer, text);
  ::close(cat.writer);
  cat.writer = -1;
  EXPECT_EQ(X::read(cat.reader), text);
  X::close(cat);
}

TEST(Xsltproc, Translate) {
  if (!have_xsltproc()) GTEST_SKIP() << "xsltproc is not installed at " << X::program();
  Sheet names(
      "<xsl:output method=\"text\"/>\n"
      "<xsl:template match=\"/\"><xsl:for-each select=\"//item\">"
      "<xsl:value-of select=\"@name\"/>;</xsl:for-each></xsl:template>\n");
  EXPECT_EQ(X::translate(names.path(), "<list><item name=\"a\"/><item name=\"b&amp;c\"/></list>"),
            "a;b&c;");
  // Parameters pass as separate words.
  Sheet param(
      "<xsl:output method=\"text\"/><xsl:param name=\"p\"/>\n"
      "<xsl:template match=\"/\"><xsl:value-of select=\"$p\"/></xsl:template>\n");
  EXPECT_EQ(X::translate("--stringparam p hello " + param.path(), "<x/>"), "hello");
  EXPECT_TRUE(no_children());
}

TEST(Xsltproc, InputIsFedWhileOutputIsRead) {
  // cat writes as it reads: writing all before reading would fill both
  // pipes and block for ever.
  std::string text;
  for (int i = 0; i < 500000; ++i) text += std::to_string(i) + "\n";
  EXPECT_EQ(X::detail::feed({"/bin/cat"}, text), text);
  EXPECT_EQ(X::detail::feed({"/bin/cat"}, ""), "");
  // A processor that reads nothing and ends: the rest of the input is
  // dropped, its output kept.
  testing::internal::CaptureStderr();
  EXPECT_EQ(X::detail::feed({"/bin/echo", "early"}, std::string(1 << 22, 'z')), "early\n");
  testing::internal::GetCapturedStderr();
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_TRUE(no_children());
}

TEST(Xsltproc, LargeInputAndOutput) {
  if (!have_xsltproc()) GTEST_SKIP() << "xsltproc is not installed at " << X::program();
  // Each element comes out as a line: the output grows with the input, far
  // beyond what a pipe holds, while the input is still being written.
  Sheet lines(
      "<xsl:output method=\"text\"/>\n"
      "<xsl:template match=\"/\"><xsl:for-each select=\"//e\">"
      "<xsl:value-of select=\".\"/><xsl:text>&#10;</xsl:text></xsl:for-each></xsl:template>\n");
  std::string in = "<r>", want;
  for (int i = 0; i < 200000; ++i) {
    in += "<e>" + std::to_string(i) + "</e>";
    want += std::to_string(i) + "\n";
  }
  in += "</r>";
  EXPECT_EQ(X::translate(lines.path(), in), want);
}

TEST(Xsltproc, FailingProcessorGivesWhatItWrote) {
  if (!have_xsltproc()) GTEST_SKIP() << "xsltproc is not installed at " << X::program();
  testing::internal::CaptureStderr();
  // The stylesheet is missing: the processor ends without reading a large
  // input; the broken pipe must not end the caller.
  std::string out =
      X::translate("/nonexistent/korvel-no-sheet.xsl", "<r>" + std::string(4 << 20, ' ') + "</r>");
  // An empty document is written as nothing.
  std::string empty = X::translate("", "");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(empty, "");
  EXPECT_FALSE(err.empty());  // the processor's own complaints
  EXPECT_TRUE(no_children());
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}
