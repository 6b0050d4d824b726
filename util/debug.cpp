/*
 * Stamps messages on standard error with seconds since start_time, set at static initialisation;
 * debug prints only while on() has set the switch.
 */
#include "util/debug.hpp"

#include "platform/format.hpp"
#include "util/process.hpp"

namespace Tovra::Debug {

bool switch_ = false;
double start_time = Tovra::Process::now();

void eprintf(const std::string& message) {
  platform::eprintf("--- %s (%f)@\n%!", message, Tovra::Process::now() - start_time);
}

void debug(const std::string& message) {
  if (switch_) eprintf(message);
}

void force(const std::string& message) { eprintf(message); }

void on() { switch_ = true; }

void off() { switch_ = false; }

}  // namespace Tovra::Debug
