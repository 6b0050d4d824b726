// Tovra::Argx: the command-line part of the utility library.
//
// Re-exports the platform's option parser and adds, over the same table:
// `alignx` (the help texts laid out as one word-wrapped column), `usagex`
// (the usage text without the parser's added help entries, on standard
// error) and `parsex` (a strict parser of a word list with its own three
// argument errors, reported through the parser's bad-option exception).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/arg.hpp"
#include "platform/failure.hpp"

namespace Tovra::Argx {

// The option table of the platform parser.
using platform::Arg::OptionKind;
using platform::Arg::OptionSpec;
using platform::Arg::Unit;
using platform::Arg::Bool;
using platform::Arg::Set;
using platform::Arg::Clear;
using platform::Arg::String;
using platform::Arg::SetString;
using platform::Arg::Int;
using platform::Arg::SetInt;
using platform::Arg::Float;
using platform::Arg::SetFloat;
using platform::Arg::Tuple;
using platform::Arg::Symbol;
using platform::Arg::Rest;
using Table = std::vector<OptionSpec>;

// The platform parser's own operations.
using platform::Arg::Bad;
using platform::Arg::Help;
using platform::Arg::align;
using platform::Arg::current;
using platform::Arg::parse;
using platform::Arg::parse_argv;
using platform::Arg::usage;
using platform::Arg::make_symlist;

// The argument errors of parsex.
struct Unknown {
  std::string key;
};
struct Wrong {
  std::string key, argument, expected;
};
struct Missing {
  std::string key;
};
using ArgError = std::variant<Unknown, Wrong, Missing>;

// The part's exception, carrying an argument error.
class Stop : public platform::Exn {
 public:
  explicit Stop(ArgError error) : error_(std::move(error)) {}
  const ArgError& error() const { return error_; }
  std::string printed() const override { return "Argx.Stop(_)"; }

 private:
  ArgError error_;
};

// The words still to read: a view into the caller's list.
using Words = std::span<const std::string>;

// Raises the bad-option exception with the message of the error.
[[noreturn]] void stop(const std::string& name, const ArgError& error);

// Converts the first word; Stop(Missing key) without words, Stop(Wrong (key,
// word, expected)) when the conversion raises a platform failure.
template <class T>
std::pair<T, Words> next(const std::string& key, const std::function<T(const std::string&)>& convert,
                         const std::string& expected, Words words) {
  if (words.empty()) throw Stop(Missing{key});
  const std::string& w = words.front();
  try {
    T v = convert(w);
    return {std::move(v), words.subspan(1)};
  } catch (const platform::Failure&) {
    throw Stop(Wrong{key, w, expected});
  } catch (const platform::Invalid_argument&) {
    throw Stop(Wrong{key, w, expected});
  }
}

// Performs one option's action; returns the words after its argument.
Words process_action(const std::string& key, Words words, const OptionKind& kind);

// Parses the words strictly against the table.
void parsex(const std::string& name, const Table& table, Words words);
void parsex(const std::string& name, const Table& table, const std::vector<std::string>& words);

// The step of the fold that finds the longest key.
int max(int m, const OptionSpec& entry);

// The table with its docs laid out as one column, wrapped to `width`.
Table alignx(int width, const Table& table);

// The usage line of one entry, the whole usage text, and its printing on
// standard error.
void print_spec(std::string& buffer, const OptionSpec& entry);
void usage_bx(std::string& buffer, const Table& table, const std::string& message);
void usagex(const Table& table, const std::string& message);

}  // namespace Tovra::Argx
