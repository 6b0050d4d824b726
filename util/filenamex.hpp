// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Filenamex: file-name operations beyond the platform's: temporary
// files, collapsing of repeated slashes, home-directory expansion and the
// extension of a name.
//
// A temporary file is created exclusively (O_CREAT | O_EXCL) with mode 0600
// in TMPDIR (an unset or empty TMPDIR means "/tmp"), and handed back with its
// open descriptor, so that no caller has to reopen it by name (which another
// process could have replaced in between). It is never removed here.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace Tovra::Filenamex {

// The platform's file-name values and operations.
inline const std::string current_dir_name = ".";
inline const std::string parent_dir_name = "..";
inline const std::string dir_sep = "/";
std::string concat(const std::string& dir, const std::string& file);
bool is_relative(const std::string& name);
bool is_implicit(const std::string& name);
bool check_suffix(const std::string& name, const std::string& suffix);
std::string chop_suffix(const std::string& name, const std::string& suffix);  // Invalid_argument
std::string chop_extension(const std::string& name);                          // Invalid_argument
std::string basename(const std::string& name);
std::string dirname(const std::string& name);
// TMPDIR, or "/tmp" when it is unset or empty.
std::string temp_dir_name();
// The name quoted for the shell: '...' with every ' written '\''.
std::string quote(const std::string& name);

// A new empty file prefix + random part + suffix in the temporary
// directory, readable and writable by the owner only, and its descriptor
// open for writing (the caller closes it). Sys_error when no unique file
// can be created.
struct TempFile {
  std::string name;
  int fd;
};
TempFile temp_file(const std::string& prefix, const std::string& suffix);

// The same, opened as an output channel (the caller closes it).
std::pair<std::string, std::FILE*> open_temp_file(const std::string& prefix, const std::string& suffix);

// Every run of two or more "/" replaced by one.
std::string clean(const std::string& name);
// The first "~" replaced by $HOME; Not_found when HOME is unset (also when
// the name holds no "~").
std::string expand(const std::string& name);
// The text after the last "."; Not_found when there is none.
std::string extension(const std::string& name);

}  // namespace Tovra::Filenamex
