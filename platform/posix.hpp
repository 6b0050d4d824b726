// Small POSIX helpers shared by the two process layers (the process runner
// and the job pool): flushing before a fork or an exit, writing a whole
// buffer through EINTR, the real-time timer value of a number of seconds,
// and delivering pending stop signals before a check of the stop flag.
#pragma once

#include <signal.h>
#include <sys/time.h>

#include <cstddef>

namespace platform::posix {

// Flushes the formatters and every C stream; never throws.
void flush_everything() noexcept;

// Ends the whole process with status 0 after flushing its output.
[[noreturn]] void end_process() noexcept;

// Writes all n bytes, retrying after EINTR; a failure is a Unix_error.
void write_all(int fd, const char* data, std::size_t n);

// The timer value of a non-negative number of seconds, microseconds clamped
// to 0..999999.
timeval to_timeval(double seconds);

// Lets the signals open in `open_mask` in and blocks them again, so that
// their handlers run (and set their flags) right before a check.
void poll_signals(const sigset_t& open_mask);

}  // namespace platform::posix
