// KORVEL_CADICAL_OPTIONS: see cadicalOptions.hpp.
#include "logic/cadicalOptions.hpp"

#include <cadical.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace interface {

namespace {

// Splits the variable's value at commas and hands each item, in order, to apply_item, which checks
// the option or configuration name with CaDiCaL before setting it. Any rejected item ends the
// process through refuse, so the solver never runs with only part of the list applied.
constexpr const char* kVariable = "KORVEL_CADICAL_OPTIONS";

[[noreturn]] void refuse(const std::string& item, const char* why) {
  // stdout is flushed first so earlier output comes before the message, and stderr explicitly,
  // because _Exit skips the flushing that exit would do.
  std::fflush(stdout);
  std::fprintf(stderr, "korvel: %s: \"%s\": %s\n", kVariable, item.c_str(), why);
  std::fflush(stderr);
  std::_Exit(2);
}

// The integer of the whole text, or a refusal naming the item.
int integer_of(const std::string& text, const std::string& item) {
  // strtol accepts the empty text with end at its start, so it has to be refused here.
  if (text.empty()) refuse(item, "the value is not an integer");
  // errno is cleared because strtol sets ERANGE on overflow but never clears it.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
    refuse(item, "the value is not an integer");
  }
  return static_cast<int>(v);
}

void apply_item(CaDiCaL::Solver& solver, const std::string& item) {
  // The split is at the first '=': in "a=b=c" the name is a and the value "b=c", which then fails
  // as an integer.
  std::size_t eq = item.find('=');
  if (eq == std::string::npos) refuse(item, "expected name=value");
  std::string name = item.substr(0, eq);
  std::string value = item.substr(eq + 1);
  if (name == "config") {
    if (!CaDiCaL::Solver::is_valid_configuration(value.c_str())) {
      refuse(item, "not a CaDiCaL configuration");
    }
    solver.configure(value.c_str());
    return;
  }
  if (!CaDiCaL::Solver::is_valid_option(name.c_str())) refuse(item, "not a CaDiCaL option");
  int v = integer_of(value, item);
  solver.set(name.c_str(), v);
  // CaDiCaL clamps a value outside the option's range without saying so.
  if (solver.get(name.c_str()) != v) refuse(item, "the value is outside the option's range");
}

}  // namespace

void apply_measuring_options(CaDiCaL::Solver& solver) {
  const char* env = std::getenv(kVariable);
  if (env == nullptr || env[0] == '\0') return;
  std::string list(env);
  std::size_t start = 0;
  while (true) {
    // An empty item, as from a trailing comma or ",,", has no '=' and is refused.
    std::size_t comma = list.find(',', start);
    std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    apply_item(solver, item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace interface
