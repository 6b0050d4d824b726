// Main: the program's driver.
//
// It reads the command line into the settings record, runs one problem from
// input to answer (`run`: reader, size heuristic, copy and simplification,
// optional problem output, solving strategy), maps the outcome to an answer
// word, prints it with the model, and reports the few failures it knows by
// name. With a timeout the whole of `run` happens in a child process under
// that deadline; the child hands its `Verdict` back through the process
// runner, so a `Verdict` is plain, serialisable data.
//
// The strategies (`two_step`, the portfolios of `comp`) and the size
// heuristic live in main_strategy.cpp; the option table, `configure`,
// `main` and the printing in main.cpp.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/arg.hpp"
#include "platform/failure.hpp"
#include "platform/serialize.hpp"
#include "src/main_options.hpp"
#include "src/smtFormula.hpp"

namespace Main {

using SmtFormula::NamedModel;
using SmtFormula::SmtProblem;

KORVEL_NAMED_EXCEPTION(Help, "Main.Help");
KORVEL_NAMED_EXCEPTION(Version, "Main.Version");

// The version text.
inline constexpr const char* version = "0.4";

// The outcome of `run`.
struct Verdict {
  enum class Kind { Undecided, Refuted, Satisfied };
  Kind kind = Kind::Undecided;
  NamedModel model;  // meaningful for Satisfied only
  static Verdict undecided() { return {Kind::Undecided, {}}; }
  static Verdict refuted() { return {Kind::Refuted, {}}; }
  static Verdict satisfied(NamedModel m) { return {Kind::Satisfied, std::move(m)}; }
};

// The answer to print, by the outcome of `run`; the value indexes the
// answer words of `answertostring`.
enum class AnswerCode : int {
  Satisfied = 0,  // a model was found
  Refuted = 1,    // no model, and the assumptions contain the constant false
  Undecided = 2,  // no model
  NoVerdict = 3,  // the timed child failed, stopped or ran out of time
};

// A reader: the character source (an open channel) to the problem.
using Reader = std::function<SmtProblem(std::FILE*)>;

// A solver with its widths and number settings bound, still waiting for
// neg and the problem (`SmtFormula::solve` ib ob rat db real).
using Solve = std::function<std::optional<NamedModel>(bool neg, const SmtProblem& p)>;

// The full solver: ib, ob, rat, db, real, neg, problem.
using SolveFull =
    std::function<std::optional<NamedModel>(int, int, int, int, bool, bool, const SmtProblem&)>;

// --- driver (main.cpp) ---

// The usage text "Usage: %s [flags] [file]" with the program's path.
const std::string& usage();
// The option table with its help texts aligned to 80 columns.
const platform::Arg::Table& table();
// Reads the command line into the settings record.
Options& configure();
// The whole program after start-up; exceptions other than the ones it
// knows by name pass out of it.
void main();
// One problem end to end.
Verdict run(Options& o);
Reader select_parser(const std::string& file);
std::string answertostring(bool yesno, AnswerCode code);
void print_answer(bool answer, bool yesno, AnswerCode code);
void print_model(bool model, const std::optional<NamedModel>& m);
std::string ffile(const std::string& file);

// The entry: `main` under the handler that prints "Unusual termination"
// for any exception; returns the exit status.
int start(int argc, char** argv);

// --- heuristic and strategies (main_strategy.cpp) ---

int h_ib(int m, int v, bool c);
int h_ob(int m, int v, bool c);
// Not called by a korvel run: the one-argument width formulas, kept beside
// the heuristic and reached only from the tests.
int h_ib(int m);
int h_ob(int m);
bool h_real(int m, int v);
bool nra(const SmtProblem& p);
// Fills in ib, ob, real and rat of the settings.
void heuristic(const SmtProblem& p);

// f applied n times to x (x itself for n <= 0).
template <class F, class X>
X loop(const F& f, X x, int n) {
  for (int i = 0; i < n; ++i) x = f(x);
  return x;
}

// The solver with the given widths and the current rat, db and real.
Solve solve(const SolveFull& full, int ib, int ob);
// Runs f on x, discarding its result and any exception: always nothing.
template <class F, class X>
std::optional<NamedModel> wrap(const F& f, const X& x) {
  try {
    (void)f(x);
  } catch (...) {
  }
  return std::nullopt;
}
std::optional<NamedModel> two_step(const SolveFull& full, const SmtProblem& p);
std::optional<NamedModel> comp(const SolveFull& full, const SmtProblem& p);
std::optional<NamedModel> comp_nra(const SolveFull& full, const SmtProblem& p);

}  // namespace Main

// A number, a model and a verdict cross the pipe from a child process as
// plain data (a verdict: its kind, then the model of a Satisfied one).
template <>
struct platform::Serial<Number::t> {
  static void put(Writer& w, const Number::t& v);
  static Number::t get(Reader& r);
};

template <>
struct platform::Serial<SmtFormula::NamedModel> {
  static void put(Writer& w, const SmtFormula::NamedModel& m);
  static SmtFormula::NamedModel get(Reader& r);
};

template <>
struct platform::Serial<Main::Verdict> {
  static void put(Writer& w, const Main::Verdict& v);
  static Main::Verdict get(Reader& r);
};
