// A stand-in for a step of the system clock, for the tests of korvel's
// deadlines: preloaded (LD_PRELOAD) into korvel, it shows every process that
// korvel forks a wall clock KORVEL_TEST_CLOCK_STEP seconds off the true one
// (gettimeofday, time, and clock_gettime of CLOCK_REALTIME and its coarse
// variant); the process that loaded it sees the true time. So the clock
// seems to step just after korvel has started its children. The monotonic
// clocks are left alone.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace {

pid_t g_loader = getpid();

double step_seconds() {
  if (getpid() == g_loader) return 0.0;
  const char* text = std::getenv("KORVEL_TEST_CLOCK_STEP");
  return text == nullptr ? 0.0 : std::atof(text);
}

using Clock_gettime = int (*)(clockid_t, timespec*);

Clock_gettime real_clock_gettime() {
  static Clock_gettime f = reinterpret_cast<Clock_gettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return f;
}

void shift(timespec* ts, double by) {
  double whole = std::floor(by);
  long nsec = ts->tv_nsec + static_cast<long>((by - whole) * 1e9);
  ts->tv_sec += static_cast<time_t>(whole) + nsec / 1000000000L;
  ts->tv_nsec = nsec % 1000000000L;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* ts) {
  int r = real_clock_gettime()(clock, ts);
  if (r == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) shift(ts, step_seconds());
  return r;
}

// The C library declares tv never null.
extern "C" int gettimeofday(timeval* tv, void*) {
  timespec ts;
  int r = clock_gettime(CLOCK_REALTIME, &ts);
  if (r == 0) {
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
  }
  return r;
}

extern "C" time_t time(time_t* out) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out != nullptr) *out = ts.tv_sec;
  return ts.tv_sec;
}
