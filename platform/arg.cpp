// The option parser: walking the words, performing the options, the texts.
#include "platform/arg.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <utility>

#include "platform/convert.hpp"

namespace platform::Arg {

namespace {

// A function-local static, so the list exists on first use whatever the order of static
// initialisation; `set_argv` refills it and `argv` reads it, and it stays empty until `set_argv`
// runs.
std::vector<std::string>& argv_store() {
  static std::vector<std::string> words;
  return words;
}

// The errors of one parse.
struct Error {
  // The tag says which of the string fields are meaningful; `stop` in `parse_argv` turns each tag
  // into one line of error text.
  enum Tag { unknown, wrong, missing, message } tag;
  std::string key;       // the option word (unknown, wrong, missing)
  std::string argument;  // wrong
  std::string expected;  // wrong
  std::string text;      // message
};

// Raised inside the parse to leave an option's action with an error.
struct Stop {
  // Carries an `Error` out of the nested action lambdas up to the `try` around `act`, which hands
  // it to `stop`.
  Error error;
};

// Raised by the added help entries, so that an aligned table, which holds
// them, still gives a help request.
struct Help_entry {
  // Which of the two help words was met, so the catch in `parse_argv` can report it as that
  // unknown word, and `stop` then raises `Help`.
  std::string key;
};

const char* const kHelpDoc = " Display this list of options";

// Exact, linear comparison of keys.
bool has_key(const Table& table, const std::string& key) {
  for (const OptionSpec& e : table)
    if (e.key == key) return true;
  return false;
}

// Works on a copy and appends, after the caller's entries, a Unit entry for each of "-help" and
// "--help" the table lacks; a table that defines one of them keeps its own action for it.
Table add_help(const Table& table) {
  Table completed = table;
  for (const char* key : {"-help", "--help"}) {
    if (has_key(table, key)) continue;
    std::string k = key;
    completed.push_back(OptionSpec{k, Unit{[k] { throw Help_entry{k}; }}, kHelpDoc});
  }
  return completed;
}

// An empty doc hides the entry. A Symbol entry puts its choices straight before the doc with no
// blank between: key "-mode", choices {a,b}, doc " x" gives "  -mode {a|b} x\n".
void print_spec(std::string& out, const OptionSpec& e) {
  if (e.doc.empty()) return;
  if (const auto* s = std::get_if<Symbol>(&e.kind)) {
    out += "  " + e.key + " " + make_symlist("{", "|", "}", s->choices) + e.doc + "\n";
  } else {
    out += "  " + e.key + " " + e.doc + "\n";
  }
}

// The position of the doc's second word: after the run of blanks that
// begins at its first blank; the doc's length when it has no blank.
size_t second_word(const std::string& s) {
  size_t n = s.find(' ');
  if (n == std::string::npos) return s.size();
  while (n < s.size() && s[n] == ' ') ++n;
  return n;
}

}  // namespace

// The text is escaped as inside any printed exception, so a newline in it shows as \n.
std::string Bad::printed() const { return "Arg.Bad(\"" + escape_string(text_) + "\")"; }
std::string Help::printed() const { return "Arg.Help(\"" + escape_string(text_) + "\")"; }

// Replaces anything stored before, copying each C string; it leaves `current()` as it is.
void set_argv(int argc, char** argv) {
  std::vector<std::string>& words = argv_store();
  words.clear();
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
}

const std::vector<std::string>& argv() { return argv_store(); }

// The shared index starts at 0, the program path, which `parse_argv` skips with its first
// increment. After a full parse it equals the number of words; after an error it still points at
// the option word that failed.
int& current() {
  static int index = 0;
  return index;
}

std::string make_symlist(const std::string& prefix, const std::string& separator,
                         const std::string& suffix, const std::vector<std::string>& choices) {
  if (choices.empty()) return "<none>";
  std::string s = prefix + choices[0];
  for (size_t i = 1; i < choices.size(); ++i) s += separator + choices[i];
  return s + suffix;
}

// The usage message line comes first, then the entries in table order, the added help entries
// last.
std::string usage_string(const Table& table, const std::string& usage_message) {
  std::string out = usage_message + "\n";
  for (const OptionSpec& e : add_help(table)) print_spec(out, e);
  return out;
}

void usage(const Table& table, const std::string& usage_message) {
  std::string text = usage_string(table, usage_message);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// The column is the widest key plus first word of a doc; Symbol entries count their key alone
// because their doc moves to its own line. Empty docs still count with a first word of zero.
Table align(const Table& table) {
  Table completed = add_help(table);
  size_t len = 0;
  for (const OptionSpec& e : completed) {
    size_t w = std::holds_alternative<Symbol>(e.kind) ? e.key.size() : e.key.size() + second_word(e.doc);
    if (w > len) len = w;
  }
  for (OptionSpec& e : completed) {
    if (e.doc.empty()) continue;
    size_t cut = second_word(e.doc);
    // Symbol docs start with a newline and are indented so that their second word lands at len +
    // 3, the same column a plain entry reaches after print_spec's "  " and " ": 2 + key + 1 + pad
    // + cut.
    if (std::holds_alternative<Symbol>(e.kind)) {
      // A first word longer than the column would ask for a negative pad.
      size_t pad = len + 3 > cut ? len + 3 - cut : 0;
      std::string doc(1, '\n');
      doc.append(pad, ' ');
      doc += e.doc;
      e.doc = std::move(doc);
    } else {
      // Cannot underflow: len is at least key + cut for every entry that is not a Symbol. Example:
      // with len 9, "-help" and cut 1 get 3 blanks after the first word.
      size_t pad = len - e.key.size() - cut;
      e.doc = e.doc.substr(0, cut) + std::string(pad, ' ') + e.doc.substr(cut);
    }
  }
  return completed;
}

void parse_argv(const std::vector<std::string>& words, const Table& table,
                const std::function<void(const std::string&)>& anonymous,
                const std::string& usage_message, int* current_cell) {
  // The caller's cell when given, else the shared one; it is advanced in place, so afterwards it
  // tells where parsing stopped.
  int& cur = current_cell != nullptr ? *current_cell : current();
  const int l = static_cast<int>(words.size());
  const int start = cur;
  // The word at the starting index names the program in every error line; "(?)" when that index
  // lies outside the words.
  const std::string prog = start >= 0 && start < l ? words[static_cast<size_t>(start)] : "(?)";

  // Never returns: help words become `Help` with the usage text, everything else `Bad` with the
  // error line followed by the usage text.
  auto stop = [&](const Error& e) {
    std::string text;
    switch (e.tag) {
      case Error::unknown:
        // Reached when the table has no entry for the help word, and also through `Help_entry`
        // from a table that holds the added entries.
        if (e.key == "-help" || e.key == "--help") throw Help(usage_string(table, usage_message));
        text = prog + ": unknown option `" + e.key + "'.\n";
        break;
      case Error::missing: text = prog + ": option `" + e.key + "' needs an argument.\n"; break;
      case Error::wrong:
        text = prog + ": wrong argument `" + e.argument + "'; option `" + e.key + "' expects " +
               e.expected + ".\n";
        break;
      case Error::message: text = prog + ": " + e.text + ".\n"; break;
    }
    throw Bad(text + usage_string(table, usage_message));
  };

  // Moves past the starting word, normally the program path.
  ++cur;
  while (cur < l) {
    const std::string s = words[static_cast<size_t>(cur)];
    // Empty words and words without a leading '-' go to the anonymous handler; a lone "-" is
    // looked up as a key.
    if (!s.empty() && s[0] == '-') {
      const OptionSpec* entry = nullptr;
      // The first entry with the key acts; later duplicates are never reached.
      for (const OptionSpec& e : table)
        if (e.key == s) {
          entry = &e;
          break;
        }
      if (entry == nullptr) stop(Error{Error::unknown, s, {}, {}, {}});
      // The next word, taken as the option's argument whatever it looks like.
      auto argument = [&]() -> std::string {
        // Only when the option is the last word; cur is left on the option word.
        if (cur + 1 >= l) throw Stop{Error{Error::missing, s, {}, {}, {}}};
        return words[static_cast<size_t>(cur + 1)];
      };
      // Builds the exception without raising it; the callers raise it.
      auto wrong = [&](const std::string& arg, const char* expected) {
        return Stop{Error{Error::wrong, s, arg, expected, {}}};
      };
      // Any text that `int_of_string` rejects, including values outside the 31-bit range, becomes
      // a wrong-argument error naming "an integer".
      auto to_int = [&](const std::string& arg) {
        try {
          return int_of_string(arg);
        } catch (const Failure&) {
          throw wrong(arg, "an integer");
        }
      };
      auto to_float = [&](const std::string& arg) {
        try {
          return float_of_string(arg);
        } catch (const Failure&) {
          throw wrong(arg, "a float");
        }
      };
      // A `std::function` rather than a plain lambda so that a Tuple can call it again for each of
      // its parts.
      std::function<void(const OptionKind&)> act = [&](const OptionKind& kind) {
        std::visit(
            [&](const auto& k) {
              using K = std::decay_t<decltype(k)>;
              if constexpr (std::is_same_v<K, Unit>) {
                // A Unit consumes no word.
                k.f();
              } else if constexpr (std::is_same_v<K, Bool>) {
                // Only the exact words "true" and "false" pass; the argument is consumed only
                // after the callback returns.
                std::string arg = argument();
                bool v;
                if (arg == "true")
                  v = true;
                else if (arg == "false")
                  v = false;
                else
                  throw wrong(arg, "a boolean");
                k.f(v);
                // Each `++cur` here moves onto the argument; the loop's own increment then steps
                // past it.
                ++cur;
              } else if constexpr (std::is_same_v<K, Set>) {
                *k.cell = true;
              } else if constexpr (std::is_same_v<K, Clear>) {
                *k.cell = false;
              } else if constexpr (std::is_same_v<K, String>) {
                std::string arg = argument();
                k.f(arg);
                ++cur;
              } else if constexpr (std::is_same_v<K, SetString>) {
                *k.cell = argument();
                ++cur;
              } else if constexpr (std::is_same_v<K, Int>) {
                int v = to_int(argument());
                k.f(v);
                ++cur;
              } else if constexpr (std::is_same_v<K, SetInt>) {
                *k.cell = to_int(argument());
                ++cur;
              } else if constexpr (std::is_same_v<K, Float>) {
                double v = to_float(argument());
                k.f(v);
                ++cur;
              } else if constexpr (std::is_same_v<K, SetFloat>) {
                *k.cell = to_float(argument());
                ++cur;
              } else if constexpr (std::is_same_v<K, Tuple>) {
                // Each part reads the word after cur and advances past it, so parts take
                // consecutive words: for Tuple{Int, String} and "-p 3 x", Int reads "3", String
                // reads "x", and the next loop pass starts after "x".
                for (const OptionKind& sub : k.kinds) act(sub);
              } else if constexpr (std::is_same_v<K, Symbol>) {
                std::string arg = argument();
                bool found = false;
                // Exact, case-sensitive match against every choice.
                for (const std::string& c : k.choices) found = found || c == arg;
                if (!found)
                  throw Stop{Error{
                      Error::wrong, s, arg, "one of: " + make_symlist("", " ", "", k.choices), {}}};
                k.f(arg);
                ++cur;
              } else if constexpr (std::is_same_v<K, Rest>) {
                // Every remaining word goes to the callback, options included; cur stops on the
                // last word so the loop's increment ends the parse. With no words left, the
                // callback is not called.
                while (cur < l - 1) {
                  k.f(words[static_cast<size_t>(cur + 1)]);
                  ++cur;
                }
              }
            },
            static_cast<const OptionKindBase&>(kind));
      };
      try {
        // A callback's `Bad` becomes "PROG: MESSAGE." from its short text, `Stop` gives its error,
        // and `Help_entry` is mapped back to the unknown help word; any other exception passes
        // through unchanged.
        act(entry->kind);
      } catch (const Bad& m) {
        stop(Error{Error::message, {}, {}, {}, m.text()});
      } catch (const Stop& e) {
        stop(e.error);
      } catch (const Help_entry& h) {
        stop(Error{Error::unknown, h.key, {}, {}, {}});
      }
    } else {
      try {
        // Only `Bad` from the anonymous handler is turned into an error line; other exceptions
        // pass through.
        anonymous(s);
      } catch (const Bad& m) {
        stop(Error{Error::message, {}, {}, {}, m.text()});
      }
    }
    // Steps past the option word, or the anonymous one.
    ++cur;
  }
}

void parse(const Table& table, const std::function<void(const std::string&)>& anonymous,
           const std::string& usage_message) {
  try {
    parse_argv(argv(), table, anonymous, usage_message);
  } catch (const Bad& e) {
    std::fwrite(e.text().data(), 1, e.text().size(), stderr);
    std::exit(2);
  } catch (const Help& e) {
    // A list that cannot be written is a failure, reported as the driver
    // reports a failed answer.
    std::fwrite(e.text().data(), 1, e.text().size(), stdout);
    // The flush reports errors of this write; `ferror` also catches an earlier failure on standard
    // output.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      // EIO stands in when the failing call left errno at zero.
      const char* why = std::strerror(errno != 0 ? errno : EIO);
      // Falls back to a fixed program name when `set_argv` was never called.
      std::string program = argv().empty() ? "korvel" : argv()[0];
      std::fprintf(stderr, "%s: write error: %s\n", program.c_str(), why);
      std::exit(1);
    }
    std::exit(0);
  }
}

}  // namespace platform::Arg
