// Whole-file reading and the exception helpers of the prelude.
#include "util/prelude.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tovra {

// Wraps the escaped text in Sys_error("…"), the printed form that same_exception compares for two
// platform exceptions.
std::string Sys_error::printed() const {
  return "Sys_error(\"" + platform::escape_string(text_) + "\")";
}

namespace Prelude {

bool same_exception(const std::exception& a, const std::exception& b) {
  // Different dynamic types never match, even when their texts agree.
  if (typeid(a) != typeid(b)) return false;
  const auto* ea = dynamic_cast<const platform::Exn*>(&a);
  const auto* eb = dynamic_cast<const platform::Exn*>(&b);
  // Two platform exceptions compare by printed form, which carries their arguments; any other pair
  // falls back to its what() text.
  if (ea != nullptr && eb != nullptr) return ea->printed() == eb->printed();
  return std::strcmp(a.what(), b.what()) == 0;
}

std::string read_channel(std::FILE* channel, std::size_t capacity) {
  std::string buffer;
  buffer.reserve(capacity);
  char chunk[4096];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, channel);
    // fread gives 0 both at end of file and on error, so ferror tells them apart.
    if (n == 0) {
      if (std::ferror(channel)) throw Sys_error(std::strerror(errno));
      break;
    }
    buffer.append(chunk, n);
  }
  return buffer;
}

std::string read_channel(int fd, std::size_t capacity) {
  std::string buffer;
  buffer.reserve(capacity);
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A read cut short by a signal is retried instead of failing.
      if (errno == EINTR) continue;
      throw Sys_error(std::strerror(errno));
    }
    if (n == 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return buffer;
}

std::string read_file(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) throw Sys_error(name + ": " + std::strerror(errno));
  struct stat st;
  std::size_t capacity = 0;
  // The size only sets the first reservation; when fstat fails or reports 0, capacity stays 0 and
  // the buffer grows as chunks arrive.
  if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) capacity = static_cast<std::size_t>(st.st_size);
  // The file is closed on both paths, and a read error is rethrown.
  try {
    std::string content = read_channel(f, capacity);
    std::fclose(f);
    return content;
  } catch (...) {
    std::fclose(f);
    throw;
  }
}

}  // namespace Prelude
}  // namespace Tovra
