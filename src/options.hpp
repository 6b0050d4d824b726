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

struct Options {
  bool answer = true;   // "-a" clears it
  bool bv = false;      // "-bv"
  bool flag = false;    // no option; read by the two-step strategy
  bool comp = false;    // "-comp"
  std::string file;     // the anonymous argument, the last one given
  int db = 1;           // "-db"
  int ib = -1;          // "-ib"; -1 means: heuristic
  int ob = -1;          // "-ob"; -1 means: heuristic
  bool model = false;   // "-m"
  bool neg = true;      // "-neg" clears it
  int rat = 2;          // "-rat"; the heuristic forces 1 outside QF_NRA
  bool real = false;    // "-real"; the heuristic recomputes it
  bool solve = true;    // "-s" clears it
  int simp = 0;         // "-simp"
  bool smt = false;     // "-smt"
  bool stdin_ = false;  // "-"
  double timeout = 0.0; // "-t", seconds; 0.0 means none
  bool trelm = false;   // "-trelm"
  bool yesno = false;   // "-yesno"
};

// The one settings record of the process.
Options& options();

}  // namespace Main
