// File names and temporary files.
#include "util/filenamex.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/failure.hpp"
#include "util/prelude.hpp"
#include "util/stringx.hpp"

namespace Tovra::Filenamex {

// An empty directory or one already ending in "/" gets no extra separator: concat("a/", "b") and
// concat("a", "b") both give "a/b", and concat("", "b") gives "b".
std::string concat(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

bool is_relative(const std::string& name) { return name.empty() || name[0] != '/'; }

// Relative and not starting with "./" or "../": "a/b" is implicit, "./a" and "/a" are not.
bool is_implicit(const std::string& name) {
  return is_relative(name) && name.compare(0, 2, "./") != 0 && name.compare(0, 3, "../") != 0;
}

bool check_suffix(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string chop_suffix(const std::string& name, const std::string& suffix) {
  // Only the lengths are checked, not that the name actually ends with suffix.
  if (suffix.size() > name.size()) throw platform::Invalid_argument("String.sub");
  return name.substr(0, name.size() - suffix.size());
}

std::string chop_extension(const std::string& name) {
  // Scans back from the end; a slash stops the scan, so a dot in a directory part is ignored:
  // "a/b.c" gives "a/b", while "a.b/c" throws.
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '/') break;
    if (name[i] == '.') return name.substr(0, i);
  }
  throw platform::Invalid_argument("Filename.chop_extension");
}

// The platform's base name and directory name: trailing slashes are
// ignored, a name without a slash lies in ".", the root is "/".
std::string basename(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] == '/') --end;
  if (end == 0) return name.empty() ? "." : "/";
  // For "a/b//", end stops after "b" (3), start walks back to 2, giving "b".
  std::size_t start = end;
  while (start > 0 && name[start - 1] != '/') --start;
  return name.substr(start, end - start);
}

// Strips trailing slashes, then the last component, then the slashes before it: "a/b//" gives "a",
// "/a" gives "/", "b" gives ".".
std::string dirname(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] == '/') --end;
  if (end == 0) return name.empty() ? "." : "/";
  while (end > 0 && name[end - 1] != '/') --end;
  if (end == 0) return ".";
  while (end > 0 && name[end - 1] == '/') --end;
  if (end == 0) return "/";
  return name.substr(0, end);
}

std::string temp_dir_name() {
  const char* t = std::getenv("TMPDIR");
  if (t == nullptr || *t == '\0') return "/tmp";
  return t;
}

std::string quote(const std::string& name) {
  std::string r = "'";
  for (char c : name) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

TempFile temp_file(const std::string& prefix, const std::string& suffix) {
  const std::string dir = temp_dir_name();
  // Seeded once per process and shared by every call.
  static std::mt19937 rng(std::random_device{}());
  int last_error = 0;
  std::string name;
  // Only EEXIST, a name already taken, leads to another try; any other open error stops at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char part[16];
    std::snprintf(part, sizeof part, "%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
    name = concat(dir, prefix + part + suffix);
    // O_EXCL makes open fail on an existing name, so a returned file is always newly created.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile{name, fd};
    last_error = errno;
    if (last_error != EEXIST) break;
  }
  throw Sys_error(name + ": " + std::strerror(last_error));
}

std::pair<std::string, std::FILE*> open_temp_file(const std::string& prefix, const std::string& suffix) {
  TempFile t = temp_file(prefix, suffix);
  // On failure the descriptor is closed, but the created file stays.
  std::FILE* f = ::fdopen(t.fd, "w");
  if (f == nullptr) {
    // Saved before close, which may overwrite errno.
    int e = errno;
    ::close(t.fd);
    throw Sys_error(t.name + ": " + std::strerror(e));
  }
  return {t.name, f};
}

std::string clean(const std::string& name) { return Stringx::global_replace("//+", "/", name); }

std::string expand(const std::string& name) {
  const char* home = std::getenv("HOME");
  if (home == nullptr) throw platform::Not_found();
  return Stringx::replace_first("~", home, name);
}

std::string extension(const std::string& name) {
  // Unlike chop_extension this searches the whole name, so "a.b/c" gives "b/c".
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) throw platform::Not_found();
  return name.substr(dot + 1);
}

}  // namespace Tovra::Filenamex
