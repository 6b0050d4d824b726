// The driver's settings record.
//
// One mutable record, created with its defaults when the program starts,
// written by the command line and then by the size heuristic, read by the
// driver and the solving strategies. It is never copied: everyone works on
// `Main::options()`. (A timed run works on the child's copy of the process,
// so the parent keeps the command-line values.)
#pragma once

#include <string>

namespace Main {

// Beside each field: who writes it and who reads it. "table" is the option
// table of main.cpp, which `configure` hands to the command-line parser; the
// heuristic, `two_step`, `comp` and `solve` are in main_strategy.cpp; `run`
// and `main` in main.cpp. Only the command line and the heuristic write.
struct Options {
  // W: "-a" clears it (table). R: `main`, whether `print_answer` prints.
  bool answer = true;
  // W: "-bv" (table). R: `two_step` (one attempt, negatives as `neg` says)
  // and `comp` (the portfolio with the discarded first entry).
  bool bv = false;
  // Not set by a korvel run. W: nothing; no option and no code of the
  // program sets it, only unit tests do. R: `two_step`, where a set flag
  // skips the second attempt.
  bool flag = false;
  // W: "-comp" (table). R: `run`, racing `comp` instead of `two_step`.
  bool comp = false;
  // W: the anonymous-argument handler of `configure`; the last one given
  // wins. R: `run` (the reader by extension, the file to open, the debug
  // line).
  std::string file;
  // W: "-db" (table). R: `solve`, as the dbits width of every attempt.
  int db = 1;
  // W: "-ib" (table), then the heuristic when still below 0. -1 means:
  // heuristic. R: `two_step` (the portfolios of `comp` use fixed widths).
  int ib = -1;
  // W: "-ob" (table), then the heuristic when still below 0. -1 means:
  // heuristic. R: `two_step`.
  int ob = -1;
  // W: "-m" (table). R: `main`, whether `print_model` prints.
  bool model = false;
  // W: "-neg" clears it (table). R: `two_step` (the second attempt, and the
  // one attempt of "-bv").
  bool neg = true;
  // W: "-rat" (table); the heuristic forces 1 outside QF_NRA. R: `solve`,
  // the denominator of every attempt.
  int rat = 2;
  // W: "-real" (table); the heuristic recomputes it. R: `solve`, for every
  // attempt.
  bool real = false;
  // W: "-s" clears it (table). R: `run`, which stops before solving.
  bool solve = true;
  // W: "-simp" (table). R: `run`, the number of simplification rounds.
  int simp = 0;
  // W: "-smt" (table). R: `run`, which prints the SMT-LIB 1.2 problem.
  bool smt = false;
  // W: "-" (table). R: `run`, which then reads standard input.
  bool stdin_ = false;
  // W: "-t" (table), in seconds; 0.0 means none. R: `main`, which runs
  // `run` in a timed child when it is above 0.
  double timeout = 0.0;
  // W: "-trelm" (table). R: `run`, which prints the reduced problem.
  bool trelm = false;
  // W: "-yesno" (table). R: `main`, the words of `print_answer`.
  bool yesno = false;
};

// The one settings record of the process.
Options& options();

}  // namespace Main
