// The front end's switchable trace: one switch (set by "-d"), the wall-clock
// time taken at start-up, and `debug`, which writes a message with the
// seconds elapsed since then on standard error.
#pragma once

#include <string>

namespace Debug {

// The debug switch; false at start-up, and only ever set to true.
extern bool debug_switch;
void set_debug(bool on);

// Wall-clock seconds since the epoch at start-up.
double start_time();

// Seconds since start-up, printed with "%g".
std::string ltime();

// "... %s (%s)@\n%!" on standard error with the message and `ltime` (), when
// the switch is on; nothing at all otherwise.
void debug(const std::string& message);

}  // namespace Debug
