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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace accessMinisatP {

// Relation codes of a constraint: sum < rhs, <=, =, >=, >; 3 installs the
// terms as the objective to minimise (the rhs is then not used).
enum : int { lt = -2, le = -1, eq = 0, ge = 1, gt = 2, minimize = 3 };

// The path of the MiniSat+ program.
const char* program();

// A new problem for n_vars variables and n_constraints constraints (the old
// one is dropped). no_goal is not read.
void initPbSolving(int n_vars, int n_constraints, bool no_goal);
// Adds the constraint sum over i < n of coefs[i] * names[i] (relation) rhs,
// or installs the objective for relation 3.
void addConstraint(const char* const* names, const std::int64_t* coefs, int n, std::int64_t rhs,
                   int relation);
// Runs the solver. On a model: the names of the variables true in it, in the
// solver's variable order, are written to names_out and their count is
// returned; without a model (unsatisfiable, unknown, or the program could
// not be run) -1. SIGINT and SIGTERM are caught while the solver runs (a
// message is printed and the solve goes on) and get their default action
// back at the end.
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
