// Debug messages with the time elapsed since start-up.
#include "src/debug.hpp"

#include "platform/format.hpp"
#include "platform/posix.hpp"

namespace Debug {

namespace {
using platform::posix::now;
// Taken when the program starts, before the driver runs.
const double kStart = now();
}  // namespace

bool debug_switch = false;

void set_debug(bool on) { debug_switch = on; }

double start_time() { return kStart; }

std::string ltime() {
  platform::fprintf(platform::str_formatter(), "%g", now() - kStart);
  return platform::flush_str_formatter();
}

void debug(const std::string& message) {
  if (!debug_switch) return;
  std::string t = ltime();
  platform::fprintf(platform::err_formatter(), "... %s (%s)@\n%!", message, t);
}

}  // namespace Debug
