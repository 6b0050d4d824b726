// Korvel: the external-solver back end.
//
// Solves a formula by running this solver program itself ("./korvel",
// relative to the current directory) on an SMT-LIB 1.2 benchmark of the
// formula, and reads the child's answer and model lines back into an
// `Assignment`. The benchmark is written to an exclusively created
// temporary file through the descriptor that created it (the file is left
// in the temporary directory). The child's output is read while it runs, so
// a model larger than a pipe holds never blocks it; SIGTERM and SIGALRM
// during the run kill and reap the child, and what it had written is still
// read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"
#include "platform/failure.hpp"

namespace Korvel {

using Formula::Arith;
using Formula::Prop;

// A stop request while the child runs.
KORVEL_NAMED_EXCEPTION(Stop, "Korvel.Stop");

// The model of p found by the child, or none (an answer other than "sat",
// no output, a program that cannot be run, or a formula with a constant that
// has no SMT-LIB 1.2 form). extra is appended to the child's arguments.
std::optional<Assignment::t> solve(EncodingState& s, const std::vector<std::string>& extra, Prop p);

// Runs prog (no shell, no path search) with argv and the three descriptors
// as the child's standard input, output and error, and waits for it; while
// it runs, SIGTERM and SIGALRM are stop requests that kill and reap it.
// running, when given, is called in the parent once the child is started
// and before the wait (it reads the child's output). Returns the elapsed
// seconds.
double create_process(const std::string& prog, const std::vector<std::string>& argv, int in, int out,
                      int err, const std::function<void(int pid)>& running = {});
// Waits for pid, repeating a wait interrupted by a signal.
void waitpid(int pid);
// SIGTERM to pid (a missing process is no error), then waitpid.
void killpid(int pid);

// Reading the child's output.
// One line without its newline; at the end of input what was read ("").
std::string read_line(int fd);
// Some model after a first line "sat", else none.
std::optional<Assignment::t> read_answer(int fd);
// Lines up to an empty line or the end of input; when a name occurs twice,
// the first line wins.
Assignment::t read_ass(int fd);
// A line "name = value" added to ass: "true"/"false" bind the atom, number
// text the variable; other than three words is a match failure.
Assignment::t add(const std::string& line, Assignment::t ass);
// The name without its first character, as a decimal integer.
int id_of_name(const std::string& name);
Number::t number_of_string(const std::string& s);
std::pair<Integer::t, Integer::t> rat_of_string(const std::string& s);
std::pair<Integer::t, Integer::t> rat_of_real_string(const std::string& s);

// Evaluation under a solution of this back end.
bool eval_p(EncodingState& s, Prop p, const Assignment::t& a);
Number::t eval_a(EncodingState& s, Arith x, const Assignment::t& a);

}  // namespace Korvel
