// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Bool: truth values as an element module.
#pragma once

#include "platform/format.hpp"

namespace Tovra::Bool {

inline int to_int(bool b) { return b ? 1 : 0; }
inline bool of_int(int n) { return n > 0; }
inline bool copy(bool b) { return b; }
inline int hash(bool b) { return to_int(b); }
// false before true
inline int compare(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }
inline bool equal(bool a, bool b) { return compare(a, b) == 0; }

// The element module of truth values (for the generic containers).
struct Module {
  using t = bool;
  static constexpr bool total_order = true;
  static int compare(bool a, bool b) { return Bool::compare(a, b); }
  static int hash(bool b) { return Bool::hash(b); }
  static bool copy(bool b) { return b; }
  static void fprintf(platform::Formatter& ppf, bool b) { platform::fprintf(ppf, "@[%B@]", b); }
};

}  // namespace Tovra::Bool
