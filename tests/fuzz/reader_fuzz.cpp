// A fuzzing driver for the two SMT-LIB readers.
//
// It reads seed problems (the project's own cases and examples, and any
// folder given with --seeds), derives inputs from them by deterministic
// mutations (bit flips, inserted and deleted bytes, copied spans, tokens
// spliced in from other seeds, deep nesting, truncation) and runs every input
// through the chosen reader. Every input must end
// in one of the reader's defined outcomes: a problem, a syntax error, the
// lexing failure, another Failure (a numeral too large, an empty script) or
// the match failure of a three-operand subtraction. Anything else (another
// exception, a sanitizer report, an input running longer than the time
// guard) ends the run with the input written out and a non-zero status
// (a plain crash outside the sanitizer build ends it without the input).
//
// Usage: reader_fuzz --reader smt2|smt [--seconds S] [--inputs N]
//                    [--seed N] [--guard S] [--seeds DIR]... [--save DIR]
// The run stops after S seconds or N inputs, whichever comes first, and
// prints the inputs run per outcome.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.hpp"
#include "src/lexer.hpp"
#include "src/lexer2.hpp"
#include "src/parser.hpp"
#include "src/parser2.hpp"

namespace {

using SmtFormula::SmtProblem;

struct Settings {
  bool smt2 = true;
  double seconds = 10;
  long inputs = -1;
  std::uint64_t seed = 1;
  unsigned guard = 20;  // seconds one input may take
  std::vector<std::string> seed_dirs;
  std::string save = "reader-fuzz-finding";
};

// A small deterministic generator (xorshift64*).
class Rng {
 public:
  explicit Rng(std::uint64_t s) : s_(s ? s : 1) {}
  std::uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t s_;
};

bool ends_with(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

void collect(const std::string& dir, const std::string& ext, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());  // the same seeds in the same order every run
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    std::string path = dir + "/" + n;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      collect(path, ext, out);
    } else if (ends_with(n, ext)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out.push_back(ss.str());
    }
  }
}

// Bytes that matter to the two grammars, inserted more often than others.
const char kSpecial[] = "()|;:{}~\"#., \n\t01-+*=<>?$_xlt";

const char* kWords2[] = {"(let ((x ",
                         "(ite ",
                         "(and ",
                         "(or ",
                         "(xor ",
                         "(not ",
                         "(- ",
                         "(+ ",
                         "(* ",
                         "(= ",
                         "(<= ",
                         "true",
                         "false",
                         "#b101",
                         "#x1F",
                         "1.5",
                         "99999999999999999999",
                         "9223372036854775808",
                         "|a b|",
                         "(assert ",
                         "(declare-fun y () Int)",
                         "(set-info :k v)",
                         "(check-sat)",
                         "; c\n"};
const char* kWords1[] = {"(let (?x ",
                         "(flet ($p ",
                         "(if_then_else ",
                         "(ite ",
                         "(and ",
                         "(or ",
                         "(iff ",
                         "(implies ",
                         "(not ",
                         "(- ",
                         "(~ ",
                         "(+ ",
                         "(* ",
                         "(= ",
                         "true",
                         "false",
                         "99999999999999999999",
                         "{c}",
                         ":formula ",
                         ":assumption ",
                         ":extrafuns ((y Int))",
                         ":extrapreds ((q))",
                         ":logic L",
                         ":status sat",
                         "benchmark"};

class Mutator {
 public:
  Mutator(const std::vector<std::string>& seeds, bool smt2, Rng& rng)
      : seeds_(seeds), smt2_(smt2), rng_(rng) {}

  std::string mutate(std::string s) {
    const std::size_t n = 1 + rng_.below(4);
    for (std::size_t i = 0; i < n; ++i) step(s);
    return s;
  }

 private:
  std::size_t pos(const std::string& s) { return rng_.below(s.size() + 1); }

  void step(std::string& s) {
    switch (rng_.below(9)) {
      case 0:  // flip one bit
        if (!s.empty()) s[rng_.below(s.size())] ^= static_cast<char>(1u << rng_.below(8));
        break;
      case 1:  // insert a byte
        s.insert(pos(s), 1,
                 rng_.below(4) == 0 ? static_cast<char>(rng_.below(256))
                                    : kSpecial[rng_.below(sizeof kSpecial - 1)]);
        break;
      case 2: {  // delete a span
        std::size_t p = pos(s);
        s.erase(p, 1 + rng_.below(16));
        break;
      }
      case 3: {  // copy a span elsewhere
        if (s.empty()) break;
        std::size_t p = rng_.below(s.size());
        std::string span = s.substr(p, 1 + rng_.below(64));
        s.insert(pos(s), span);
        break;
      }
      case 4: {  // splice a span of another seed
        const std::string& o = seeds_[rng_.below(seeds_.size())];
        if (o.empty()) break;
        std::size_t p = rng_.below(o.size());
        s.insert(pos(s), o.substr(p, 1 + rng_.below(128)));
        break;
      }
      case 5: {  // a word of the language
        const char* w =
            smt2_ ? kWords2[rng_.below(std::size(kWords2))] : kWords1[rng_.below(std::size(kWords1))];
        s.insert(pos(s), w);
        break;
      }
      case 6: {  // deep nesting: many openings, or a chain of lets, around a point
        const std::size_t depth = 1 + rng_.below(rng_.below(4) == 0 ? 20000 : 200);
        std::string_view open;
        switch (rng_.below(3)) {
          case 0: open = "("; break;
          case 1: open = "(not "; break;
          default: open = smt2_ ? "(let ((x x)) " : "(let (?x ?x) "; break;
        }
        std::size_t p = pos(s);
        std::string prefix;
        prefix.reserve(open.size() * depth);
        for (std::size_t i = 0; i < depth; ++i) prefix += open;
        s.insert(p, prefix);
        if (rng_.below(2) == 0) {
          std::size_t q = p + prefix.size() + rng_.below(s.size() - p - prefix.size() + 1);
          s.insert(q, std::string(depth, ')'));
        }
        break;
      }
      case 7:  // truncate
        s.resize(pos(s));
        break;
      default: {  // replace a byte by a neighbour class
        if (s.empty()) break;
        s[rng_.below(s.size())] = kSpecial[rng_.below(sizeof kSpecial - 1)];
        break;
      }
    }
  }

  const std::vector<std::string>& seeds_;
  bool smt2_;
  Rng& rng_;
};

// The outcome of one input, as the driver counts it.
std::string run_one(const std::string& input, bool smt2) {
  try {
    SmtProblem p;
    if (smt2) {
      Lexer2::Lexbuf lb(input);
      p = Parser2::parse(&Lexer2::token, lb);
    } else {
      Lexer::Lexbuf lb(input);
      p = Parser::parse(&Lexer::token, lb);
    }
    // Not printed: a let-heavy problem shares its nodes, and printed as a
    // tree it can be exponentially larger than its input.
    return "read";
  } catch (const platform::Parse_error&) {
    return "syntax error";
  } catch (const platform::Failure& f) {
    if (f.text() == "lexing: empty token") return "lexing error";
    return "Failure " + f.text();
  } catch (const platform::Match_failure& m) {
    return "match failure " + m.file();
  }
}

// The input in progress, written out when the time guard fires.
std::string* g_current = nullptr;
const char* g_save = nullptr;

void save(const std::string& input, const char* path) {
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
}

// Under the sanitizers, the input that a report ends the run on is kept too.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));
extern "C" void on_sanitizer_death() {
  if (g_current && g_save) save(*g_current, g_save);
}

extern "C" void on_guard(int) {
  const char msg[] = "reader_fuzz: an input ran past the time guard (written to the finding file)\n";
  if (g_current && g_save) {
    int fd = ::open(g_save, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ssize_t w = ::write(fd, g_current->data(), g_current->size());
      (void)w;
      ::close(fd);
    }
  }
  ssize_t w = ::write(2, msg, sizeof msg - 1);
  (void)w;
  _exit(2);
}

bool parse_args(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (a == "--reader") {
      if (v != "smt2" && v != "smt") return false;
      s.smt2 = v == "smt2";
    } else if (a == "--seconds") {
      s.seconds = std::atof(v.c_str());
    } else if (a == "--inputs") {
      s.inputs = std::atol(v.c_str());
    } else if (a == "--seed") {
      s.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--guard") {
      s.guard = static_cast<unsigned>(std::atoi(v.c_str()));
    } else if (a == "--seeds") {
      s.seed_dirs.push_back(v);
    } else if (a == "--save") {
      s.save = v;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse_args(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: reader_fuzz --reader smt2|smt [--seconds S] [--inputs N] [--seed N]\n"
                 "                   [--guard S] [--seeds DIR]... [--save FILE]\n");
    return 64;
  }
  const std::string ext = s.smt2 ? ".smt2" : ".smt";
  std::vector<std::string> seeds;
  for (const std::string& d : s.seed_dirs) collect(d, ext, seeds);
  if (seeds.empty()) {
    std::fprintf(stderr, "reader_fuzz: no %s seeds found\n", ext.c_str());
    return 65;
  }

  Rng rng(s.seed);
  Mutator mutator(seeds, s.smt2, rng);
  std::map<std::string, long> outcomes;
  std::string input;
  g_current = &input;
  g_save = s.save.c_str();
  // A report at exit (the leak check) comes after input and s are gone.
  struct Forget {
    ~Forget() {
      g_current = nullptr;
      g_save = nullptr;
    }
  } forget;
  std::signal(SIGALRM, on_guard);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(on_sanitizer_death);

  const auto start = std::chrono::steady_clock::now();
  long run = 0;
  for (;;) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= s.seconds || (s.inputs >= 0 && run >= s.inputs)) break;
    // The seeds themselves first, then mutations of random seeds.
    input = run < static_cast<long>(seeds.size()) ? seeds[run]
                                                  : mutator.mutate(seeds[rng.below(seeds.size())]);
    alarm(s.guard);
    std::string outcome;
    try {
      outcome = run_one(input, s.smt2);
    } catch (const std::exception& e) {
      alarm(0);
      save(input, g_save);
      std::fprintf(stderr, "reader_fuzz: input %ld ended in an undefined way: %s\n", run, e.what());
      return 1;
    }
    alarm(0);
    ++outcomes[outcome];
    ++run;
  }

  std::printf("reader_fuzz %s: %ld inputs from %zu seeds in %.1f s\n", s.smt2 ? "smt2" : "smt", run,
              seeds.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  for (const auto& [name, count] : outcomes) std::printf("  %-40s %ld\n", name.c_str(), count);
  return 0;
}
