// Measurement hooks for the benchmark runner: time per pipeline stage and a
// fingerprint of the clauses handed to the SAT solver.
//
// They are off unless the environment variable KORVEL_STATS is set to a
// non-empty value, so a normal run pays one branch per stage and prints
// nothing. When on, the process that did the work writes, on standard error
// at its end (`report`):
//
//   korvel-stats stage NAME SECONDS      one line per stage, summed over attempts
//   korvel-stats cnf N VARS CLAUSES HASH one line per SAT solve, N counting from 1
//
// NAME is one of read, translate, encode, cnf, handover, search, readback;
// HASH is the 64-bit FNV-1a hash (16 hex digits) of the integers sent to the
// solver in order, each clause followed by 0, so two builds can be checked to
// hand over exactly the same problem.
#pragma once

#include <cstdint>

namespace platform::stats {

enum class Stage { Read, Translate, Encode, Cnf, Handover, Search, Readback };

// True when KORVEL_STATS is set and non-empty (read once).
bool enabled() noexcept;

// Adds `seconds` to a stage's total.
void add(Stage stage, double seconds) noexcept;

// Times the scope it lives in and adds the time to its stage.
class Scope {
 public:
  explicit Scope(Stage stage) noexcept;
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Stage stage_;
  double start_;
};

// Fingerprint of one hand-over: feed every integer, then `finish`.
class CnfHash {
 public:
  void literal(int l) noexcept;
  void end_clause() noexcept;
  // Records the line for this solve (vars = largest variable received).
  void finish(int vars) noexcept;

 private:
  std::uint64_t h_ = 14695981039346656037ull;
  std::uint64_t clauses_ = 0;
  void mix(int v) noexcept;
};

// Writes the recorded lines on standard error (once; later calls do nothing).
void report() noexcept;

}  // namespace platform::stats
