// Shared by the tests that match lines against patterns: <regex>, with
// -Wmaybe-uninitialized off for the library's own code only. Optimised and
// built with both sanitizers, GCC 12 warns inside the regex automaton: the
// move of a state reads its std::function member only when the state holds
// one, which the compiler does not see. The code of a test that uses the
// library is still checked.
#pragma once

#pragma GCC diagnostic push
#ifndef __clang__  // clang has no such warning, and warns of the unknown name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#pragma GCC diagnostic pop
