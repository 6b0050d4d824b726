// Printers of the small types.
#include "util/prelude_print.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::Formatter;
using platform::pr;

TEST(PreludePrint, Texts) {
  using E = Tovra::Either::Either<int, std::string>;
  auto quote = [](Formatter& f, const std::string& s) { platform::fprintf(f, "'%s'", s); };
  auto itos = [](const int& i) { return std::to_string(i); };
  auto same = [](const std::string& s) { return s; };
  struct Case {
    std::string got, want;
  } cases[] = {
      {Tovra::Int::to_string(42), "42"},
      {Tovra::Int::to_string(-1073741824), "-1073741824"},
      {Tovra::Bool::to_string(true), "true"},
      {Tovra::Bool::to_string(false), "false"},
      {Tovra::Charx::to_string('x'), "x"},
      {Tovra::Either::to_string(itos, same, E::Left(3)), "3"},
      {Tovra::Either::to_string(itos, same, E::Right("r")), "r"},
      {Tovra::Option::to_string(itos, std::optional<int>()), "None"},
      {Tovra::Option::to_string(itos, std::optional<int>(7)), "7"},
      {platform::asprintf("%a|%a", pr(Tovra::Either::fprintf(Tovra::Int::fprintf, quote), E::Right("s")),
                          pr(Tovra::Option::fprintf(Tovra::Int::fprintf), std::optional<int>(5))),
       "'s'|5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Each printer is one box: a value pushed past the margin breaks at the
// printer's own break hints only, and its box opening can move to a new line.
TEST(PreludePrint, OneBoxEach) {
  std::string pad(70, 'x');
  EXPECT_EQ(platform::asprintf("%s %a", pad, pr(Tovra::Int::fprintf, 5)), pad + " \n5");
  EXPECT_EQ(platform::asprintf("%s%a", pad, pr(Tovra::Bool::fprintf, false)), pad + "\nfalse");
}

}  // namespace
