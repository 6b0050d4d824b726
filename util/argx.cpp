// Help layout and the strict word-list parser.
#include "util/argx.hpp"

#include <type_traits>

#include "platform/convert.hpp"
#include "platform/format.hpp"

namespace Tovra::Argx {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The words of a text: maximal runs of non-blank characters.
std::vector<std::string> words_of(const std::string& s) {
  // Example: "  ab\t c " gives {"ab", "c"}; an all-blank or empty text gives no words.
  std::vector<std::string> r;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !is_blank(s[j])) ++j;
    if (j > i) r.push_back(s.substr(i, j - i));
    i = j;
  }
  return r;
}

// Greedy word wrap at indentation 0 and width w: a word goes on the current
// line while column + its length < w; otherwise it starts a new line. Every
// word but the last keeps one blank after it, so every line but the last
// ends with a blank. Returns the lines; a leading break yields no empty line.
std::vector<std::string> wrap(const std::string& doc, int w) {
  std::vector<std::string> ws = words_of(doc);
  std::vector<std::string> lines;
  std::string line;
  bool started = false;
  long col = 0;
  for (size_t k = 0; k < ws.size(); ++k) {
    long len = static_cast<long>(ws[k].size());
    std::string piece = k + 1 < ws.size() ? ws[k] + " " : ws[k];
    // Example with w = 10 and "ab cde fghij": "ab" fits (0+2<10, col 3), "cde" fits (3+3<10, col
    // 7), "fghij" does not (7+5=12), so the lines are "ab cde " and "fghij".
    if (col + len < w) {
      line += piece;
      col += len + 1;
    } else {
      // started is false only for the first word, when line is still empty, so a first word too
      // long for w opens no empty line before it.
      if (started || !line.empty()) lines.push_back(line);
      line = piece;
      col = len;
    }
    started = true;
  }
  if (started) lines.push_back(line);
  return lines;
}

// The text named in a Wrong error when conversion fails; Bool gets "a boolean", Int and SetInt "an
// integer", and every other kind "a float".
const char* expected_of(const OptionKind& kind) {
  if (std::holds_alternative<Bool>(kind)) return "a boolean";
  if (std::holds_alternative<Int>(kind) || std::holds_alternative<SetInt>(kind)) return "an integer";
  return "a float";
}

}  // namespace

// Bad carries the message built from whichever of the three errors is held; Missing is the
// remaining case.
void stop(const std::string& name, const ArgError& error) {
  std::string message;
  if (const auto* u = std::get_if<Unknown>(&error)) {
    message = platform::asprintf("%s: unknown option `%s'.", name, u->key);
  } else if (const auto* w = std::get_if<Wrong>(&error)) {
    message = platform::asprintf("%s: wrong argument `%s'; option `%s' expects %s.", name, w->argument,
                                 w->key, w->expected);
  } else {
    const auto& m = std::get<Missing>(error);
    message = platform::asprintf("%s: option `%s' needs an argument.", name, m.key);
  }
  throw Bad(message);
}

Words process_action(const std::string& key, Words words, const OptionKind& kind) {
  const std::string expected = expected_of(kind);
  // The converters are wrapped in std::function because next takes a std::function<T(...)>, and T
  // cannot be deduced from a bare lambda.
  std::function<bool(const std::string&)> to_bool = [](const std::string& s) {
    return platform::bool_of_string(s);
  };
  std::function<int(const std::string&)> to_int = [](const std::string& s) {
    return platform::int_of_string(s);
  };
  std::function<double(const std::string&)> to_float = [](const std::string& s) {
    return platform::float_of_string(s);
  };
  std::function<std::string(const std::string&)> same = [](const std::string& s) { return s; };
  return std::visit(
      [&](const auto& k) -> Words {
        using K = std::decay_t<decltype(k)>;
        // Unit, Set and Clear take no argument, so the words come back unchanged; every other
        // handled kind consumes one word through next, which throws Stop when it is missing or
        // fails to convert.
        if constexpr (std::is_same_v<K, Unit>) {
          k.f();
          return words;
        } else if constexpr (std::is_same_v<K, Set>) {
          *k.cell = true;
          return words;
        } else if constexpr (std::is_same_v<K, Clear>) {
          *k.cell = false;
          return words;
        } else if constexpr (std::is_same_v<K, Bool>) {
          auto [v, rest] = next(key, to_bool, expected, words);
          k.f(v);
          return rest;
        } else if constexpr (std::is_same_v<K, String>) {
          auto [v, rest] = next(key, same, expected, words);
          k.f(v);
          return rest;
        } else if constexpr (std::is_same_v<K, SetString>) {
          auto [v, rest] = next(key, same, expected, words);
          *k.cell = v;
          return rest;
        } else if constexpr (std::is_same_v<K, Int>) {
          auto [v, rest] = next(key, to_int, expected, words);
          k.f(v);
          return rest;
        } else if constexpr (std::is_same_v<K, SetInt>) {
          auto [v, rest] = next(key, to_int, expected, words);
          *k.cell = v;
          return rest;
        } else if constexpr (std::is_same_v<K, Float>) {
          auto [v, rest] = next(key, to_float, expected, words);
          k.f(v);
          return rest;
        } else if constexpr (std::is_same_v<K, SetFloat>) {
          auto [v, rest] = next(key, to_float, expected, words);
          *k.cell = v;
          return rest;
        } else {
          // Tuple, Symbol, Rest
          throw platform::Failure("not supported");
        }
      },
      static_cast<const platform::Arg::OptionKindBase&>(kind));
}

// Each step needs the front word to equal a key exactly; the first matching entry wins, a word
// matching none stops with Unknown, and a Stop from the action is turned into Bad by stop. A
// Failure for an unsupported kind is not caught here.
void parsex(const std::string& name, const Table& table, Words words) {
  while (!words.empty()) {
    const std::string& w = words.front();
    const OptionSpec* entry = nullptr;
    for (const OptionSpec& e : table)
      if (e.key == w) {
        entry = &e;
        break;
      }
    if (entry == nullptr) stop(name, Unknown{w});
    try {
      // subspan(1) drops the key itself; the action then returns the words left after its own
      // argument.
      words = process_action(entry->key, words.subspan(1), entry->kind);
    } catch (const Stop& s) {
      stop(name, s.error());
    }
  }
}

// The span views the caller's vector, which stays alive for the whole parse.
void parsex(const std::string& name, const Table& table, const std::vector<std::string>& words) {
  parsex(name, table, Words(words));
}

int max(int m, const OptionSpec& entry) {
  int len = static_cast<int>(entry.key.size());
  return m > len ? m : len;
}

// Docs start in one column: three columns are taken by the two leading blanks and the blank after
// the key in print_spec. Example: with keys "-a" and "-long", longest is 5, "-a" gets three blanks
// before its first line, and continuation lines are indented 8. An entry whose doc has no words
// throws Failure.
Table alignx(int width, const Table& table) {
  int longest = 0;
  for (const OptionSpec& e : table) longest = max(longest, e);
  Table r;
  r.reserve(table.size());
  for (const OptionSpec& e : table) {
    std::vector<std::string> lines = wrap(e.doc, width - longest - 3);
    if (lines.empty()) throw platform::Failure("hd");
    std::string doc(static_cast<size_t>(longest) - e.key.size(), ' ');
    doc += lines[0];
    if (lines.size() > 1) {
      const std::string indent(static_cast<size_t>(longest) + 3, ' ');
      for (size_t k = 1; k < lines.size(); ++k) doc += "\n" + indent + lines[k];
    }
    r.push_back(OptionSpec{e.key, e.kind, doc});
  }
  return r;
}

// A Symbol entry shows its choices between the key and the doc.
void print_spec(std::string& buffer, const OptionSpec& entry) {
  if (const auto* s = std::get_if<Symbol>(&entry.kind)) {
    buffer += "  " + entry.key + " " + make_symlist("{", "|", "}", s->choices) + entry.doc + "\n";
  } else {
    buffer += "  " + entry.key + " " + entry.doc + "\n";
  }
}

void usage_bx(std::string& buffer, const Table& table, const std::string& message) {
  buffer += message + "\n";
  for (const OptionSpec& e : table) print_spec(buffer, e);
}

// The reserve only sets the initial capacity; %! flushes standard error after the text.
void usagex(const Table& table, const std::string& message) {
  std::string buffer;
  buffer.reserve(200);
  usage_bx(buffer, table, message);
  platform::fprintf(platform::err_formatter(), "%s%!", buffer);
}

}  // namespace Tovra::Argx
