// Shared by the tests: the text of the Failure that running f raises, or
// "(no failure)" when it raises none.
#pragma once

#include <functional>
#include <string>

#include "platform/failure.hpp"

inline std::string failure_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::Failure& e) {
    return e.text();
  }
  return "(no failure)";
}
