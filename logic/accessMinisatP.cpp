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

// The messages of the handlers, as the solver's comment lines.
void on_sigint(int) {
  static const char text[] = "c \nc *** INTERRUPTED ***\n";
  ssize_t r = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)r;
}
void on_sigterm(int) {
  static const char text[] = "c \nc *** TERMINATED ***\n";
  ssize_t r = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)r;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the child is gone; its answer (or none) tells the rest
    }
    done += static_cast<std::size_t>(w);
  }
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

// Runs the program on the input text and returns its standard output.
std::string run_program(const std::string& input) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "PBSATISFIABILITYONLY=", 21) != 0) env.push_back(*e);
  env.push_back(nullptr);
  const std::vector<std::string> argv = {"minisat+", "-v0", "/dev/stdin"};
  const char* path = program();

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  if (pipe2(out, O_CLOEXEC) != 0) {
    int e = errno;
    close(in[0]);
    close(in[1]);
    throw platform::Unix_error(e, "pipe");
  }
  pid_t pid;
  try {
    pid = platform::posix::spawn(path, argv, in[0], out[1], -1, {SIGPIPE}, env.data());
  } catch (...) {
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    throw;
  }
  close(in[0]);
  close(out[1]);
  // A child that dies early must not end this process by SIGPIPE.
  struct sigaction old_pipe, ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  write_all(in[1], input);
  close(in[1]);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  std::string text = read_all(out[0]);
  close(out[0]);
  platform::posix::reap(pid);
  return text;
}

}  // namespace

const char* program() { return KORVEL_MINISATP_PROGRAM; }

void initPbSolving(int n_vars, int n_constraints, bool no_goal) {
  (void)no_goal;
  Problem& p = problem();
  p = Problem();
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
  install(SIGINT, on_sigint);
  install(SIGTERM, on_sigterm);
  struct Restore {
    ~Restore() {
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
    }
  } restore;
  std::string input = "* #variable= " + std::to_string(p.names.size()) +
                      " #constraint= " + std::to_string(p.n_constraints) + "\n";
  if (p.has_objective) input += p.objective;
  input += p.constraints;
  std::string text = run_program(input);

  bool model = false;
  std::vector<bool> value(p.names.size(), false);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "s OPTIMUM FOUND" || line == "s SATISFIABLE") model = true;
    if (line.rfind("v ", 0) != 0) continue;
    std::size_t i = 2;
    while (i < line.size()) {
      std::size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      std::string word = line.substr(i, j - i);
      i = j + 1;
      if (word.size() < 2 || word[0] != 'x') continue;
      int k = std::atoi(word.c_str() + 1);
      if (k >= 0 && static_cast<std::size_t>(k) < value.size()) value[static_cast<std::size_t>(k)] = true;
    }
  }
  if (!model) return -1;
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
