// Stage times and clause fingerprints for KORVEL_STATS (see stats.hpp).
#include "platform/stats.hpp"

#include <time.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::stats {

namespace {

// Indexed by `static_cast<size_t>(Stage)`, so the order must match the `Stage` enum.
constexpr std::array<const char*, 7> kNames = {"read",     "translate", "encode",  "cnf",
                                               "handover", "search",    "readback"};

struct Totals {
  std::array<double, kNames.size()> seconds{};
  std::vector<std::string> cnf_lines;
  bool reported = false;
};

// A function-local static, built on first use.
Totals& totals() {
  static Totals t;
  return t;
}

// The monotonic clock is unaffected by changes to the wall clock.
double now() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

bool enabled() noexcept {
  // The variable is read on the first call only; later changes to it have no effect.
  static const bool on = [] {
    const char* v = std::getenv("KORVEL_STATS");
    return v != nullptr && v[0] != '\0';
  }();
  return on;
}

void add(Stage stage, double seconds) noexcept {
  if (!enabled()) return;
  totals().seconds[static_cast<std::size_t>(stage)] += seconds;
}

// `start_` is read only when stats are enabled.
Scope::Scope(Stage stage) noexcept : stage_(stage), start_(enabled() ? now() : 0.0) {}

Scope::~Scope() {
  if (enabled()) add(stage_, now() - start_);
}

// One FNV-1a step per byte of the int, low byte first; -1 mixes 0xff four times.
void CnfHash::mix(int v) noexcept {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) {
    h_ ^= (u >> (8 * i)) & 0xffu;
    h_ *= 1099511628211ull;
  }
}

void CnfHash::literal(int l) noexcept {
  if (enabled()) mix(l);
}

void CnfHash::end_clause() noexcept {
  if (!enabled()) return;
  // The clause's terminating 0, mixed as four zero bytes.
  mix(0);
  ++clauses_;
}

void CnfHash::finish(int vars) noexcept {
  if (!enabled()) return;
  Totals& t = totals();
  char line[128];
  // N is the count of earlier lines plus one, so solves number from 1.
  std::snprintf(line, sizeof line, "korvel-stats cnf %zu %d %" PRIu64 " %016" PRIx64 "\n",
                t.cnf_lines.size() + 1, vars, clauses_, h_);
  // An allocation failure drops the line so the function stays noexcept.
  try {
    t.cnf_lines.emplace_back(line);
  } catch (...) {
  }
}

void report() noexcept {
  if (!enabled()) return;
  Totals& t = totals();
  if (t.reported) return;
  t.reported = true;
  std::string out;
  try {
    for (const std::string& l : t.cnf_lines) out += l;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "korvel-stats stage %s %.6f\n", kNames[i], t.seconds[i]);
      out += line;
    }
  } catch (...) {
    return;
  }
  // Flushing first keeps earlier stderr output ahead of the stats; the report then goes out in one
  // write.
  std::fflush(stderr);
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::stats
