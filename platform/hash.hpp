// hash_combine: folds the hash v of one more field into the hash h of a
// record (the boost formula). Every structural hash of the number domains,
// the formula pool and the problem model is built with it; their values,
// and so the order of any table they key, come from this one definition.
// (The utility library's Tovra::hash_combine spreads v further and is a
// different function.)
#pragma once

#include <cstddef>

namespace platform {

inline std::size_t hash_combine(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

}  // namespace platform
