// The MiniSat+ adapter: the problem is kept as text until the solve, then
// written to a child running the program and the answer read back.
//
// The child gets the problem on a pipe to its standard input (named as
// /dev/stdin on its command line) and its standard output on a second pipe.
// The program reads its whole input before it prints anything, so writing
// everything first and reading afterwards cannot block. The child's
// environment lacks PBSATISFIABILITYONLY, which would change the program's
// answers. Only the answer lines are trusted, not the exit status.
#include "logic/accessMinisatP.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/failure.hpp"
#include "platform/posix.hpp"

#ifndef KORVEL_MINISATP_PROGRAM
#define KORVEL_MINISATP_PROGRAM "/usr/bin/minisat+"
#endif

extern char** environ;

namespace accessMinisatP {

namespace {

// At namespace scope, not a function's static: the signal handlers read it.
Settings the_settings;

struct Problem {
  int n_vars = 0;
  int n_constraints = 0;
  std::unordered_map<std::string, int> number;  // caller's name -> k of "xk"
  std::vector<std::string> names;               // by k
  std::string constraints;
  std::string objective;  // empty: none
  bool has_objective = false;
  int dummy = -1;  // k of the variable that stands in an empty sum
};

Problem& problem() {
  static Problem p;
  return p;
}

int declared_variables = 0;

// The terms "+c xk" of a constraint line.
std::string terms(const char* const* names, const std::int64_t* coefs, int n) {
  Problem& p = problem();
  std::string out;
  for (int i = 0; i < n; ++i) {
    auto [it, fresh] = p.number.try_emplace(names[i], static_cast<int>(p.names.size()));
    if (fresh) p.names.push_back(names[i]);
    out += coefs[i] < 0 ? "" : "+";
    out += std::to_string(coefs[i]);
    out += " x";
    out += std::to_string(it->second);
    out += ' ';
  }
  return out;
}

// Writes n bytes, retrying after EINTR; output that cannot be written is
// dropped, as a closed standard output drops the program's comments.
// Returns 0, or the errno of the write that failed.
int write_bytes(int fd, const char* data, std::size_t n) noexcept {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Where reportf stands: at the start of a line, and inside bold text.
volatile sig_atomic_t at_line_start = 1;
volatile sig_atomic_t bold = 0;

// Writes text by reportf's rules with write(2) alone, so that the signal
// handlers can use it too.
void report_text(const char* text) {
  char buf[512];
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n == sizeof buf) {
      write_bytes(STDOUT_FILENO, buf, n);
      n = 0;
    }
    buf[n++] = c;
  };
  const bool satlive = the_settings.opt_satlive;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\b') {
      bold = !bold;
      continue;
    }
    if (at_line_start && satlive) {
      put('c');
      put(' ');
    }
    put(*p);
    at_line_start = *p == '\n';
  }
  write_bytes(STDOUT_FILENO, buf, n);
}

// The handlers print their message and return, so the solve goes on. The
// messages are fixed texts: no formatting (which is not safe in a handler)
// is needed for them. The program leaves no temporary files to delete.
void SIGINT_handler(int) {
  const int saved = errno;
  report_text("\n");
  report_text("*** INTERRUPTED ***\n");
  errno = saved;
}
void SIGTERM_handler(int) {
  const int saved = errno;
  report_text("\n");
  report_text("*** TERMINATED ***\n");
  errno = saved;
}

void install(int sig, void (*handler)(int)) {
  platform::posix::set_disposition({sig}, handler, SA_RESTART);
}

// A child that is gone (EPIPE) leaves the rest unwritten: its answer (or
// none) tells the rest. Another failure of the write is a Unix_error.
void write_all(int fd, const std::string& s) {
  int e = write_bytes(fd, s.data(), s.size());
  if (e != 0 && e != EPIPE) throw platform::Unix_error(e, "write");
}

std::string read_all(int fd) {
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}

// The program's child and the parent's ends of its two pipes. Whatever
// way the run is left, the ends still open are closed and a child not yet
// reaped is asked to end and reaped within the grace (posix::terminate),
// so that an exception (a failed write, no memory for the answer) leaves
// neither a descriptor nor a child behind.
struct Child {
  pid_t pid = -1;
  int to = -1;    // its standard input
  int from = -1;  // its standard output
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    close_end(to);
    close_end(from);
    if (pid > 0) platform::posix::terminate(pid);
  }
  static void close_end(int& fd) noexcept {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// Runs the program on the input text and returns its standard output.
std::string run_program(const std::string& input) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "PBSATISFIABILITYONLY=", 21) != 0) env.push_back(*e);
  env.push_back(nullptr);
  std::vector<std::string> argv = {"minisat+", "/dev/stdin"};
  const Settings& set = settings();
  if (set.opt_result) argv.push_back(*set.opt_result);
  for (std::string& o : program_options(set)) argv.push_back(std::move(o));
  const char* path = program();
  // SIGCHLD kept waitable before the child exists, so that the kernel does
  // not reap it behind the run's back (its pid could then be another
  // process's when it is ended).
  platform::posix::Children_waitable children;

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  if (pipe2(out, O_CLOEXEC) != 0) {
    int e = errno;
    close(in[0]);
    close(in[1]);
    throw platform::Unix_error(e, "pipe");
  }
  Child child;
  child.to = in[1];
  child.from = out[0];
  try {
    child.pid = platform::posix::spawn(path, argv, in[0], out[1], -1, {SIGPIPE}, env.data());
  } catch (...) {
    close(in[0]);
    close(out[1]);
    throw;
  }
  close(in[0]);
  close(out[1]);
  // A child that dies early must not end this process by SIGPIPE.
  {
    platform::posix::Handlers no_sigpipe({SIGPIPE}, SIG_IGN);
    write_all(child.to, input);
    Child::close_end(child.to);
  }
  std::string text = read_all(child.from);
  Child::close_end(child.from);
  platform::posix::reap(child.pid);
  child.pid = -1;
  return text;
}

}  // namespace

const char* program() { return KORVEL_MINISATP_PROGRAM; }

Settings& settings() { return the_settings; }

std::vector<std::string> program_options(const Settings& s) {
  static const char* const convert[] = {"-cs", "-ca", "-cb", "-cm"};
  static const char* const convert_goal[] = {"-gs", "-ga", "-gb", "-gm"};
  auto number = [](const char* name, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "-%s=%g", name, v);
    return std::string(buf);
  };
  std::vector<std::string> o;
  o.push_back(s.opt_solver == 1 ? "-S" : "-M");
  if (s.opt_convert >= 0 && s.opt_convert < 4) o.push_back(convert[s.opt_convert]);
  if (s.opt_convert_goal >= 0 && s.opt_convert_goal < 4) o.push_back(convert_goal[s.opt_convert_goal]);
  if (!s.opt_convert_weak) o.push_back("-w");
  o.push_back(number("bdd-thres", s.opt_bdd_thres));
  o.push_back(number("sort-thres", s.opt_sort_thres));
  o.push_back(number("goal-bias", s.opt_goal_bias));
  if (s.opt_command == 1) o.push_back("-first");
  if (s.opt_goal != std::numeric_limits<std::int64_t>::max())
    o.push_back("-goal=" + std::to_string(s.opt_goal));
  if (s.opt_branch_pbvars) o.push_back("-p");
  o.push_back(s.opt_polarity_sug > 0 ? "-ps+" : s.opt_polarity_sug < 0 ? "-ps-" : "-ps0");
  if (!s.opt_ansi) o.push_back("-a");
  o.push_back("-v" + std::to_string(s.opt_verbosity < 0   ? 0
                                    : s.opt_verbosity > 2 ? 2
                                                          : s.opt_verbosity));
  if (s.opt_cnf) o.push_back("-cnf=" + *s.opt_cnf);
  return o;
}

void reportf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  std::fflush(stdout);  // what stdio holds comes first
  report_text(text.c_str());
}

void initPbSolving(int n_vars, int n_constraints, bool no_goal) {
  (void)no_goal;
  Problem& p = problem();
  p = Problem();
  settings().opt_verbosity = 0;
  settings().opt_command = 0;
  p.n_vars = n_vars;
  p.n_constraints = n_constraints;
}

void addConstraint(const char* const* names, const std::int64_t* coefs, int n, std::int64_t rhs,
                   int relation) {
  Problem& p = problem();
  std::string line = terms(names, coefs, n);
  if (relation == minimize) {
    p.objective = "min: " + line + ";\n";
    p.has_objective = true;
    return;
  }
  const char* rel = nullptr;
  switch (relation) {
    case lt: rel = "<"; break;
    case le: rel = "<="; break;
    case eq: rel = "="; break;
    case ge: rel = ">="; break;
    case gt: rel = ">"; break;
    default: throw platform::Failure("value not allowed");
  }
  // The program cannot read an empty sum: it becomes 0 times a variable of
  // the adapter's own, which keeps the constraint's meaning (0 >= 1 fails).
  if (n == 0) {
    if (p.dummy < 0) {
      p.dummy = static_cast<int>(p.names.size());
      p.names.emplace_back();
    }
    line = "+0 x" + std::to_string(p.dummy) + " ";
  }
  p.constraints += line;
  p.constraints += rel;
  p.constraints += ' ';
  p.constraints += std::to_string(rhs);
  p.constraints += " ;\n";
}

int solvePb(std::vector<std::string>& names_out) {
  Problem& p = problem();
  install(SIGINT, SIGINT_handler);
  install(SIGTERM, SIGTERM_handler);
  struct Restore {
    ~Restore() { platform::posix::set_disposition({SIGINT, SIGTERM}, SIG_DFL); }
  } restore;
  std::string input = "* #variable= " + std::to_string(p.names.size()) +
                      " #constraint= " + std::to_string(p.n_constraints) + "\n";
  if (p.has_objective) input += p.objective;
  input += p.constraints;
  std::string text = run_program(input);

  bool model = false;
  bool contradictory = false;
  std::vector<bool> value(p.names.size(), false);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "s OPTIMUM FOUND" || line == "s SATISFIABLE") model = true;
    if (line == "s UNSATISFIABLE") contradictory = true;
    if (line.rfind("v ", 0) != 0) continue;
    std::size_t i = 2;
    while (i < line.size()) {
      std::size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      std::string word = line.substr(i, j - i);
      i = j + 1;
      if (word.size() < 2 || word[0] != 'x') continue;
      int k = std::atoi(word.c_str() + 1);
      if (k >= 0 && static_cast<std::size_t>(k) < value.size())
        value[static_cast<std::size_t>(k)] = true;
    }
  }
  int& command = settings().opt_command;
  if (model && !p.has_objective) command = 1;
  if (contradictory) command = 0;
  if (!model) return command == 1 ? -2 : -1;
  names_out.clear();
  for (std::size_t k = 0; k < value.size(); ++k)
    if (value[k] && static_cast<int>(k) != p.dummy) names_out.push_back(p.names[k]);
  return static_cast<int>(names_out.size());
}

void initSolving(int variables, int constraints, bool no_goal) {
  declared_variables = variables;
  initPbSolving(variables, constraints, no_goal);
}

void addConstraint(const std::vector<std::string>& names, const std::vector<std::int64_t>& coefs,
                   std::int64_t rhs, int relation) {
  if (names.size() != coefs.size())
    throw platform::Failure("invalid constraint: lists have different lengths");
  std::vector<std::string> kept;
  kept.reserve(names.size());
  for (const std::string& n : names) kept.push_back(n.substr(0, 29));
  std::vector<const char*> ptrs;
  ptrs.reserve(kept.size());
  for (const std::string& n : kept) ptrs.push_back(n.c_str());
  addConstraint(ptrs.data(), coefs.data(), static_cast<int>(coefs.size()), rhs, relation);
}

std::vector<std::string> solve() {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(std::max(declared_variables, 0)));
  int count = solvePb(names);
  if (count < 0) throw platform::Failure("unsatisfiable or so");
  return std::vector<std::string>(names.rbegin(), names.rend());
}

}  // namespace accessMinisatP
