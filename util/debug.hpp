// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Debug: the utility library's own progress printer, used by the job
// pool (util/jobPool.hpp): a switch, the time the library was started, and
// a printer that stamps every message with the seconds elapsed since then.
#pragma once

#include <string>

namespace Tovra::Debug {

// The switch: false at start-up.
extern bool switch_;
// gettimeofday, in seconds, when the library was initialised.
extern double start_time;

// "--- %s (%f)@\n%!" on standard error: the message and the seconds since
// the start time.
void eprintf(const std::string& message);
// eprintf of the message when the switch is on; nothing otherwise.
void debug(const std::string& message);
// eprintf of the message, whatever the switch.
void force(const std::string& message);
void on();
void off();

}  // namespace Tovra::Debug
