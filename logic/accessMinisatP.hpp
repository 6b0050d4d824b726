// Not called by a korvel run: library code, built and tested with the rest.
// accessMinisatP: the adapter between the pseudo-Boolean back end and the
// MiniSat+ solver.
//
// MiniSat+ is a program here, not a library: the adapter collects the
// constraints of one problem, writes them in the program's input format to
// its standard input through a pipe, and reads the answer ("s" line) and the
// model ("v" lines) from its standard output. The program is found by the
// absolute path fixed when the build was configured.
//
// Variables are known to the caller by names that need not start with a
// letter, which the program's format requires; they are renamed x0, x1, ...
// in the order of their first occurrence (the solver's variable order) and
// mapped back when the model is read. The objective line must come first and
// only once, so it is kept aside (the last one installed wins) and written
// before the constraints.
//
// The settings of the solver live in one table (`settings()`); every solve
// hands them to the program as its command-line options.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace accessMinisatP {

// Relation codes of a constraint: sum < rhs, <=, =, >=, >; 3 installs the
// terms as the objective to minimise (the rhs is then not used).
enum : int { lt = -2, le = -1, eq = 0, ge = 1, gt = 2, minimize = 3 };

// The path of the MiniSat+ program.
const char* program();

// The solver's settings, with their initial values. Codes of a conversion:
// 0 sorters, 1 adders, 2 BDDs, 3 a mix of them; for the goal 4 means "as
// opt_convert".
struct Settings {
  // reportf starts every line with "c ". The program's own answer lines are
  // always in this form, since the adapter reads the answer from them.
  bool opt_satlive = true;
  bool opt_ansi = true;   // the program may colour its comment lines
  int opt_verbosity = 1;  // 0, 1 or 2; every initialisation sets 0
  int opt_convert = 3;
  int opt_convert_goal = 4;
  bool opt_convert_weak = true;  // clauses with implications, not equivalences
  double opt_bdd_thres = 3.0;
  double opt_sort_thres = 20.0;
  double opt_goal_bias = 3.0;
  int opt_polarity_sug = 1;  // 1 towards the goal, -1 away from it, 0 neutral
  std::int64_t opt_goal = std::numeric_limits<std::int64_t>::max();  // the largest: no bound
  int opt_solver = 0;                     // 0 the plain MiniSat core, 1 SatELite
  std::optional<std::string> opt_cnf;     // the program writes its clauses there
  std::optional<std::string> opt_input;   // not passed: the input is the adapter's problem
  std::optional<std::string> opt_result;  // the program writes its answer there too
  bool opt_try = false;                   // the program has no such option; not passed
  bool opt_branch_pbvars = false;         // decide on the problem's own variables only
  int opt_command = 0;                    // 0 minimise, 1 the first solution
};
Settings& settings();
// The program's options that carry the settings (after its input file, and
// after the result file when there is one).
std::vector<std::string> program_options(const Settings& s);

// Formats like printf and writes the text to standard output, then flushes:
// with opt_satlive every line starts with "c "; a backspace is not written
// and switches a bold flag.
void reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A new problem for n_vars variables and n_constraints constraints (the old
// one is dropped); sets opt_verbosity and opt_command to 0. no_goal is not
// read.
void initPbSolving(int n_vars, int n_constraints, bool no_goal);
// Adds the constraint sum over i < n of coefs[i] * names[i] (relation) rhs,
// or installs the objective for relation 3.
void addConstraint(const char* const* names, const std::int64_t* coefs, int n, std::int64_t rhs,
                   int relation);
// Runs the solver: it minimises the objective under opt_command 0 and stops
// at the first solution under 1. On a model: the names of the variables
// true in it, in the solver's variable order, are written to names_out and
// their count is returned. Afterwards opt_command is 1 when a model was
// found without an objective, and 0 when the program found the constraints
// unsatisfiable. Without a model (unsatisfiable, unknown, or the program
// could not be run): -2 when opt_command is 1 at that point, else -1.
// SIGINT and SIGTERM are caught while the solver runs (a message is printed
// and the solve goes on) and get their default action back at the end.
int solvePb(std::vector<std::string>& names_out);

// The caller's side of the boundary.
// Records the number of variables, then initPbSolving.
void initSolving(int variables, int constraints, bool no_goal);
// names and coefficients must have the same length, else the failure
// "invalid constraint: lists have different lengths"; each name is kept to
// at most 29 characters.
void addConstraint(const std::vector<std::string>& names, const std::vector<std::int64_t>& coefs,
                   std::int64_t rhs, int relation);
// The names true in the model, in reverse solver order; the failure
// "unsatisfiable or so" when there is no model.
std::vector<std::string> solve();

}  // namespace accessMinisatP
