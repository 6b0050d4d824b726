/*
 * Checks Filenamex: extension search, cleaning of repeated slashes, home expansion, temporary
 * files made under TMPDIR with private modes, and thin path helpers. EnvGuard sets or unsets one
 * environment variable for a scope and puts the earlier state back on exit, so the tests that
 * change HOME or TMPDIR leave the process as it was.
 */
#include "util/filenamex.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/failure.hpp"
#include "util/prelude.hpp"

namespace F = Tovra::Filenamex;

namespace {
// Sets an environment variable for the scope of a test.
class EnvGuard {
 public:
  // The earlier value is copied before it is changed so the destructor can restore it; a null
  // value unsets the variable.
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the earlier value if there was one, and otherwise unsets the variable.
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as string literals do.
  const char* name_;
  std::optional<std::string> old_;
};
}  // namespace

TEST(Filenamex, Extension) {
  struct Case {
    const char* name;
    const char* ext;
  };
  // extension returns everything after the last dot, even across a slash ("dir.d/file" gives
  // "d/file"); a trailing dot gives "", and a leading dot still counts.
  const Case cases[] = {{"dir.d/file", "d/file"},
                        {"archive.tar.gz", "gz"},
                        {"name.", ""},
                        {".hidden", "hidden"},
                        {"x.smt2", "smt2"}};
  for (const Case& c : cases) EXPECT_EQ(F::extension(c.name), c.ext) << c.name;
  // A name with no dot, including the empty name, throws Not_found.
  EXPECT_THROW(F::extension("file"), platform::Not_found);
  EXPECT_THROW(F::extension(""), platform::Not_found);
}

TEST(Filenamex, CleanAndExpand) {
  EXPECT_EQ(F::clean("a//b///c"), "a/b/c");
  EXPECT_EQ(F::clean("/a/b"), "/a/b");
  {
    EnvGuard home("HOME", "/home/u");
    // Only the first tilde is replaced by HOME, wherever it stands; the second is kept.
    EXPECT_EQ(F::expand("x~y~"), "x/home/uy~");
    EXPECT_EQ(F::expand("~/f"), "/home/u/f");
    EXPECT_EQ(F::expand("plain"), "plain");
  }
  {
    EnvGuard home("HOME", nullptr);
    // With HOME unset, expand throws Not_found even for a name that has no tilde.
    EXPECT_THROW(F::expand("plain"), platform::Not_found);
  }
}

TEST(Filenamex, TempFileIsExclusivePrivateAndOpen) {
  char dir[] = "/tmp/filenamex_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // TMPDIR points into a fresh directory so the created names can be checked and removed
  // afterwards.
  EnvGuard tmp("TMPDIR", dir);
  F::TempFile a = F::temp_file("korvel", ".smt");
  F::TempFile b = F::temp_file("korvel", ".smt");
  EXPECT_NE(a.name, b.name);
  EXPECT_EQ(a.name.rfind(std::string(dir) + "/korvel", 0), 0u);
  EXPECT_TRUE(F::check_suffix(a.name, ".smt"));
  struct stat st;
  ASSERT_EQ(stat(a.name.c_str(), &st), 0);
  // The file is created with mode 0600 and empty, and its descriptor is open for writing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(write(a.fd, "sat\n", 4), 4);
  close(a.fd);
  close(b.fd);
  EXPECT_EQ(Tovra::Prelude::read_file(a.name), "sat\n");
  // open_temp_file returns a stdio stream instead of a descriptor; fclose flushes the "x" before
  // the read.
  auto [name, channel] = F::open_temp_file("k", "");
  std::fputs("x", channel);
  std::fclose(channel);
  EXPECT_EQ(Tovra::Prelude::read_file(name), "x");
  unlink(a.name.c_str());
  unlink(b.name.c_str());
  unlink(name.c_str());
  rmdir(dir);
  {
    EnvGuard missing("TMPDIR", "/nonexistent/dir");
    // A TMPDIR that does not exist raises Sys_error and does not fall back to another directory.
    EXPECT_THROW(F::temp_file("k", ""), Tovra::Sys_error);
  }
  {
    EnvGuard unset("TMPDIR", nullptr);
    // With TMPDIR unset the directory is /tmp.
    EXPECT_EQ(F::temp_dir_name(), "/tmp");
  }
}

TEST(Filenamex, PlatformOperations) {
  EXPECT_EQ(F::concat("a", "b"), "a/b");
  EXPECT_EQ(F::concat("a/", "b"), "a/b");
  EXPECT_EQ(F::basename("/x/y.smt2"), "y.smt2");
  EXPECT_EQ(F::basename("/x/y/"), "y");
  EXPECT_EQ(F::dirname("/x/y.smt2"), "/x");
  EXPECT_EQ(F::dirname("y"), ".");
  EXPECT_EQ(F::dirname("/y"), "/");
  EXPECT_EQ(F::chop_extension("a.b/c.d"), "a.b/c");
  // chop_extension looks only at the last component, so a dot in a directory name does not help
  // and Invalid_argument is thrown.
  EXPECT_THROW(F::chop_extension("a.b/c"), platform::Invalid_argument);
  EXPECT_EQ(F::chop_suffix("f.smt", ".smt"), "f");
  EXPECT_TRUE(F::is_implicit("a/b"));
  // A name starting with "./" is relative but not implicit.
  EXPECT_FALSE(F::is_implicit("./a"));
  EXPECT_FALSE(F::is_relative("/a"));
  // Single quotes wrap the name, and an inner quote is written as '\'' (close the quote, escaped
  // quote, reopen).
  EXPECT_EQ(F::quote("it's"), "'it'\\''s'");
}
