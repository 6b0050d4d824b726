// The command-line option parser.
//
// An option table is an ordered list of (key, kind, doc). Keys match words
// exactly: no prefixes, no "key=value", no grouping of flags. The first
// entry with a word's key acts; a word that does not begin with '-' (or is
// empty) goes to the anonymous handler. "-help" and "--help" request the
// usage text unless the table holds them itself.
//
// Texts: errors are one line "PROG: unknown option `KEY'.", "PROG: option
// `KEY' needs an argument.", "PROG: wrong argument `ARG'; option `KEY'
// expects EXP." or "PROG: MESSAGE." (a callback's Bad), followed by the usage
// text: the usage message, "\n", then "  KEY DOC\n" per entry (a Symbol
// entry "  KEY {a|b}DOC\n"; entries with an empty doc are left out) and the
// added help entries "  -help  Display this list of options\n".
//
// `parse` (the process arguments) writes an error on standard error and
// exits with status 2, and a help request on standard output with status 0;
// `parse_argv` raises Bad or Help with the same text instead.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/failure.hpp"

namespace platform::Arg {

struct OptionKind;

struct Unit {
  std::function<void()> f;
};
struct Bool {
  std::function<void(bool)> f;
};
struct Set {
  bool* cell;
};
struct Clear {
  bool* cell;
};
struct String {
  std::function<void(const std::string&)> f;
};
struct SetString {
  std::string* cell;
};
struct Int {
  std::function<void(int)> f;
};
struct SetInt {
  int* cell;
};
struct Float {
  std::function<void(double)> f;
};
struct SetFloat {
  double* cell;
};
struct Tuple {
  std::vector<OptionKind> kinds;
};
struct Symbol {
  std::vector<std::string> choices;
  std::function<void(const std::string&)> f;
};
struct Rest {
  std::function<void(const std::string&)> f;
};

using OptionKindBase = std::variant<Unit, Bool, Set, Clear, String, SetString, Int, SetInt, Float,
                                    SetFloat, Tuple, Symbol, Rest>;

// What an option does when it is met.
struct OptionKind : OptionKindBase {
  using OptionKindBase::OptionKindBase;
};

// One entry of an option table.
struct OptionSpec {
  std::string key;
  OptionKind kind;
  std::string doc;
};

using Table = std::vector<OptionSpec>;

// The bad-option exception: raised by a callback with a short message, and
// by parse_argv with the full error text.
class Bad : public Exn {
 public:
  explicit Bad(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::string printed() const override;

 private:
  std::string text_;
};

// The help request, carrying the usage text.
class Help : public Exn {
 public:
  explicit Help(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::string printed() const override;

 private:
  std::string text_;
};

// The process arguments (word 0 is the program path); main stores them.
void set_argv(int argc, char** argv);
const std::vector<std::string>& argv();

// The index of the word being processed; 0 in a new process.
int& current();

// Parses the process arguments. Errors end the process with status 2, help
// requests with status 0 (both after the exit-time flushes).
void parse(const Table& table, const std::function<void(const std::string&)>& anonymous,
           const std::string& usage_message);

// Parses the given words from index *current + 1 on (the shared cell by
// default); raises Bad or Help with the text that parse would print.
void parse_argv(const std::vector<std::string>& words, const Table& table,
                const std::function<void(const std::string&)>& anonymous,
                const std::string& usage_message, int* current_cell = nullptr);

// The usage text of a table, with the added help entries.
std::string usage_string(const Table& table, const std::string& usage_message);
// Writes the usage text on standard error.
void usage(const Table& table, const std::string& usage_message);

// Pads the docs of the table (completed with the help entries) so that their
// second words line up.
Table align(const Table& table);

// "{a|b|c}" style list of choices: prefix, the choices joined by separator,
// suffix; "<none>" for no choice.
std::string make_symlist(const std::string& prefix, const std::string& separator,
                         const std::string& suffix, const std::vector<std::string>& choices);

}  // namespace platform::Arg
