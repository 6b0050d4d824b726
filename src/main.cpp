// The driver: option table, command line, one problem end to end, answer
// and model output (see main.hpp).
//
// Output discipline: everything goes through the shared formatters, and the
// process runner flushes them before it forks, so a timed child never
// prints twice what the parent had pending.
#include "src/main.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/arg.hpp"
#include "platform/format.hpp"
#include "platform/posix.hpp"
#include "platform/stats.hpp"
#include "src/debug.hpp"
#include "src/lexer.hpp"
#include "src/lexer2.hpp"
#include "src/parser.hpp"
#include "src/parser2.hpp"
#include "src/smtFormula_simplify.hpp"
#include "src/smtFormula_trelm.hpp"
#include "util/util.hpp"

namespace Main {

namespace {

using platform::Arg::OptionSpec;
namespace Arg = platform::Arg;

// The program's path as invoked, for the usage text.
std::string& program() {
  static std::string p = "korvel";
  return p;
}

// The option table, in the order it is stored and shown. Keys and help texts
// are kept verbatim, the "tmp:" prefixes and the defaults they state
// included: callers and the help output depend on them byte for byte, so
// a wording fix here is a change of the program's interface.
Arg::Table raw_table() {
  Options& o = options();
  return {
      {"-h", Arg::Unit{[] { throw Help(); }}, "print this help message"},
      {"--help", Arg::Unit{[] { throw Help(); }}, "print this help message"},
      {"-", Arg::Set{&o.stdin_}, "read from stdin (default off)"},
      {"-a", Arg::Clear{&o.answer}, "print answer (default on)"},
      {"-bv", Arg::Set{&o.bv}, "use bitvector backend (default off)"},
      {"-comp", Arg::Set{&o.comp}, "use competition mode (qf_nia, default off)"},
      {"-d", Arg::Set{&Debug::debug_switch}, "give debug output (default off)"},
      {"-db", Arg::SetInt{&o.db}, "bits after decimal point (default 1)"},
      {"-ib", Arg::SetInt{&o.ib}, "arithmetical variables (in bits, default: heuristic)"},
      {"-ob", Arg::SetInt{&o.ob}, "helper variables (in bits, default: heuristic)"},
      {"-m", Arg::Set{&o.model}, "print model (default off)"},
      {"-neg", Arg::Clear{&o.neg}, "allow negative numbers (default on)"},
      {"-rat", Arg::SetInt{&o.rat}, "denominator (default 2)"},
      {"-real", Arg::Set{&o.real}, "force real numbers (default off)"},
      {"-s", Arg::Clear{&o.solve}, "solve (default on)"},
      {"-smt", Arg::Set{&o.smt}, "output problem in smt-lib format"},
      {"-t", Arg::SetFloat{&o.timeout}, "set timeout (standard: infinity)"},
      {"-v", Arg::Unit{[] { throw Version(); }}, "print version and exit"},
      {"-trelm", Arg::Set{&o.trelm}, "tmp:output for trelm"},
      {"-simp", Arg::SetInt{&o.simp}, "tmp:simplify problem before solving [0,1,2]"},
      {"-yesno", Arg::Set{&o.yesno}, "tmp:output yes/no instead of sat/unsat"},
  };
}

// The extension of a file name: the text after its last '.'; a name with
// no '.' counts as "smt2".
std::string extension_of(const std::string& file) {
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) return "smt2";
  return file.substr(dot + 1);
}

bool contains_false(const std::vector<SmtFormula::SmtProp>& assumptions) {
  for (const SmtFormula::SmtProp& a : assumptions)
    if (a.kind() == SmtFormula::PropKind::SmtFalse) return true;
  return false;
}

// The exit status once the output is written: 0, or 1 after a write error
// on standard output (a full disk, a closed descriptor), which is reported
// in one line on standard error as command-line tools report it. A pipe
// without reader has ended korvel by SIGPIPE before, unless that signal is
// ignored. Memory that runs out for the last of the output is such an error
// too: the text the formatter could not print is missing, and the line
// says "Out of memory", as korvel calls that failure everywhere. Nothing
// here throws or allocates, so that this case gets its line as well.
int output_status() noexcept {
  int error = platform::output_error();
  if (error == 0) return 0;
  platform::write_error_line(
      program(), ": write error: ", error == ENOMEM ? "Out of memory" : std::strerror(error));
  return 1;
}

// Ends the process at once (the stop of "-s") with the status of its
// output. A timed run's child leaves that to its parent, which writes its
// answer to the same channel and reports the error then (a flush that runs
// out of memory fails the child, as any failure does).
[[noreturn]] void end_now() {
  if (options().timeout > 0.0) {
    platform::flush_all();
    std::fflush(nullptr);
    _exit(0);
  }
  platform::final_flush_all();
  _exit(output_status());
}

// The answer to a failure that reached the top. When memory has run out
// for this line too, what the formatter holds goes out as far as it can
// (text it had to drop counts as a failed write, see output_status) and the
// line is written past it directly, which allocates nothing.
void unusual_termination() noexcept {
  try {
    platform::printf("Unusual termination@\n%!");
    return;
  } catch (...) {
  }
  platform::final_flush_all();
  static constexpr char kLine[] = "Unusual termination\n";
  try {
    platform::posix::write_all(STDOUT_FILENO, kLine, sizeof kLine - 1);
  } catch (...) {
  }
}

}  // namespace

const std::string& usage() {
  static const std::string u = "Usage: " + program() + " [flags] [file]";
  return u;
}

const Arg::Table& table() {
  static const Arg::Table t = Util::Argx::alignx(80, raw_table());
  return t;
}

Options& configure() {
  Options& o = options();
  Arg::parse(
      table(), [&o](const std::string& w) { o.file = w; }, usage());
  return o;
}

Reader select_parser(const std::string& file) {
  std::string ext = extension_of(file);
  if (ext == "smt") {
    return [](std::FILE* f) {
      Lexer::Lexbuf lb = Lexer::Lexbuf::from_file(f);
      return Parser::parse(Lexer::token, lb);
    };
  }
  if (ext == "smt2") {
    return [](std::FILE* f) {
      Lexer2::Lexbuf lb = Lexer2::Lexbuf::from_file(f);
      return Parser2::parse(Lexer2::token, lb);
    };
  }
  throw platform::Failure("unknown file extension: " + ext);
}

Verdict run(Options& o) {
  Reader reader = select_parser(o.file);
  SmtProblem p;
  std::optional<platform::stats::Scope> reading(std::in_place, platform::stats::Stage::Read);
  if (o.stdin_ || o.file.empty()) {
    p = reader(stdin);
  } else {
    std::FILE* f = std::fopen(o.file.c_str(), "rb");
    if (!f) throw Util::Sys_error(o.file + ": " + std::strerror(errno));
    try {
      p = reader(f);
    } catch (...) {
      std::fclose(f);
      throw;
    }
    std::fclose(f);
  }
  reading.reset();
  Debug::debug("file " + ffile(o.file) + " parsed");
  heuristic(p);
  SmtProblem q = SmtFormula::unfold(p);
  q = loop([](const SmtProblem& x) { return SmtFormula::simplify(x); }, q, o.simp);
  if (o.smt) platform::printf("@[%a@]\n%!", platform::pr(SmtFormula::fprintf, q));
  if (o.trelm) platform::printf("@[%a@]\n%!", platform::pr(SmtFormula::fprintf_trelm2, q));
  if (!o.solve) end_now();
  SolveFull full = [](int ib, int ob, int rat, int db, bool real, bool neg, const SmtProblem& pr) {
    return SmtFormula::solve(ib, ob, rat, db, real, neg, pr);
  };
  std::optional<NamedModel> r = o.comp ? comp(full, q) : two_step(full, q);
  Debug::debug("formula solved");
  if (r) return Verdict::satisfied(std::move(*r));
  if (contains_false(q.assumptions)) return Verdict::refuted();
  return Verdict::undecided();
}

std::string answertostring(bool yesno, AnswerCode code) {
  static const char* const plain[] = {"sat", "unsat", "unknown", "unusual termination"};
  static const char* const upper[] = {"YES", "NO", "MAYBE", "UNUSUAL TERMINATION"};
  const int i = static_cast<int>(code);
  if (i < 0 || i > 3) throw platform::Match_failure("src/main", __LINE__);
  return yesno ? upper[i] : plain[i];
}

void print_answer(bool answer, bool yesno, AnswerCode code) {
  if (answer) platform::printf("%s@\n", answertostring(yesno, code));
}

void print_model(bool model, const std::optional<NamedModel>& m) {
  if (!model || !m) return;
  for (const auto& [name, value] : m->arith)
    platform::printf("%s = %a@\n", name, platform::pr(Number::fprintf, value));
  for (const auto& [name, value] : m->bools) platform::printf("%s = %b@\n", name, value);
}

std::string ffile(const std::string& file) {
  if (file.size() <= 15) return file;
  return ".." + file.substr(file.size() - 15);
}

void main() {
  try {
    Options& o = configure();
    std::optional<Verdict> v;
    if (o.timeout > 0.0) {
      v = Util::Process::run_timed(
              Util::Process::Deadline::Right(o.timeout), [](const int&) { return run(options()); }, 0)
              .first;
    } else {
      v = run(o);
    }
    AnswerCode code = AnswerCode::NoVerdict;
    std::optional<NamedModel> model;
    if (v) {
      switch (v->kind) {
        case Verdict::Kind::Undecided: code = AnswerCode::Undecided; break;
        case Verdict::Kind::Refuted: code = AnswerCode::Refuted; break;
        case Verdict::Kind::Satisfied:
          code = AnswerCode::Satisfied;
          model = std::move(v->model);
          break;
      }
    }
    print_answer(o.answer, o.yesno, code);
    print_model(o.model, model);
    platform::printf("%!");
  } catch (const Help&) {
    Util::Argx::usagex(table(), usage());
  } catch (const platform::Failure& f) {
    if (f.text() != "lexing: empty token") throw;
    platform::printf("lexing error@\n");
  } catch (const platform::Parse_error&) {
    platform::printf("parse error@\n");
  } catch (const Version&) {
    platform::printf("%s@\n", version);
  }
}

int start(int argc, char** argv) {
  // A caller that ignores SIGCHLD (as daemons do) passes that on through
  // exec, and the kernel would then reap korvel's children behind its back:
  // the pids it still signals could go to other processes meanwhile.
  platform::posix::set_disposition({SIGCHLD}, SIG_DFL);
  // The children that a deadline or a race stops are waited for only after
  // the answer is out: their memory may take the kernel a while to free.
  Util::Process::Stopped_children stopped;
  try {
    Arg::set_argv(argc, argv);
    if (argc > 0) program() = argv[0];
    main();
  } catch (...) {
    unusual_termination();
  }
  platform::final_flush_all();
  platform::stats::report();
  stopped.reap();
  return output_status();
}

}  // namespace Main

void platform::Serial<Number::t>::put(Writer& w, const Number::t& v) {
  for (const Rational::t& q : {v.value.a, v.value.b}) {
    w.i64(q.num);
    w.i64(q.den);
  }
  w.i64(v.value.d);
  w.boolean(v.minf);
}

Number::t platform::Serial<Number::t>::get(Reader& r) {
  Rational::t q[2];
  for (Rational::t& x : q) {
    x.num = r.i64();
    x.den = r.i64();
    if (x.den <= 0) bad_object();
  }
  int64_t d = r.i64();
  if (d < 2 || d > 1073741823) bad_object();
  bool minf = r.boolean();
  return Number::t{Real::t{q[0], q[1], static_cast<int>(d)}, minf};
}

void platform::Serial<SmtFormula::NamedModel>::put(Writer& w, const SmtFormula::NamedModel& m) {
  Serial<decltype(m.arith)>::put(w, m.arith);
  Serial<decltype(m.bools)>::put(w, m.bools);
}

SmtFormula::NamedModel platform::Serial<SmtFormula::NamedModel>::get(Reader& r) {
  SmtFormula::NamedModel m;
  m.arith = Serial<decltype(m.arith)>::get(r);
  m.bools = Serial<decltype(m.bools)>::get(r);
  return m;
}

void platform::Serial<Main::Verdict>::put(Writer& w, const Main::Verdict& v) {
  w.u8(static_cast<uint8_t>(v.kind));
  if (v.kind == Main::Verdict::Kind::Satisfied) Serial<SmtFormula::NamedModel>::put(w, v.model);
}

Main::Verdict platform::Serial<Main::Verdict>::get(Reader& r) {
  uint8_t k = r.u8();
  switch (k) {
    case 0: return Main::Verdict::undecided();
    case 1: return Main::Verdict::refuted();
    case 2: return Main::Verdict::satisfied(Serial<SmtFormula::NamedModel>::get(r));
    default: bad_object();
  }
}
