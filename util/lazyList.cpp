// The character sources of Tovra::LazyList: strings, channels and files.
#include "util/lazyList.hpp"

#include <cerrno>
#include <cstring>

namespace Tovra::LazyList {

namespace {

// Every cell indexes one string shared by all of them, so a tail copies no characters; for "ab",
// cells 0 and 1 hold 'a' and 'b' and cell 2 is Nil.
t<char> of_string_from(std::shared_ptr<const std::string> s, std::size_t i) {
  return t<char>::suspend([s, i]() -> Cell<char> {
    if (i >= s->size()) return Cell<char>::nil();
    return Cell<char>::cons((*s)[i], of_string_from(s, i + 1));
  });
}

}  // namespace

t<char> of_string(const std::string& s) {
  return of_string_from(std::make_shared<const std::string>(s), 0);
}

t<char> of_channel(std::FILE* ch) {
  return t<char>::suspend([ch]() -> Cell<char> {
    int c = std::fgetc(ch);
    // EOF means either end of input or a read error; ferror tells the two apart, and only a true
    // end closes ch.
    if (c == EOF) {
      if (std::ferror(ch)) {
        int err = errno;
        throw Sys_error(std::strerror(err));
      }
      // The Nil cell is memoised, so this suspension runs once and the closed ch is never read
      // again.
      std::fclose(ch);
      return Cell<char>::nil();
    }
    return Cell<char>::cons(static_cast<char>(c), of_channel(ch));
  });
}

t<char> of_file(const std::string& name) {
  std::FILE* ch = std::fopen(name.c_str(), "rb");
  if (ch == nullptr) {
    int err = errno;
    throw Sys_error(name + ": " + std::strerror(err));
  }
  return of_channel(ch);
}

}  // namespace Tovra::LazyList
