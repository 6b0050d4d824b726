// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Stringx: string operations beyond the platform's: splitting at a
// pattern, greedy word wrap with indentation (the help layout), itemised
// lists, trimming, padding, prefix tests, character lists, XML entity and
// URL escaping.
//
// Patterns follow the platform's regular-expression syntax for the subset
// the system uses: literal characters (so "+" at the start, "(" and ")" are
// literal, as in "sqrt(2)"), ".", character classes "[...]" with ranges and
// "^" negation, the postfix operators "*", "+" and "?", and "\" before a
// character to make it literal. Anything else (groups "\(", alternatives
// "\|", anchors) is refused with Invalid_argument, never misread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/format.hpp"

namespace Tovra::Stringx {

// A compiled pattern; matching is greedy with backtracking, searching finds
// the leftmost non-empty match.
class Pattern {
 public:
  explicit Pattern(const std::string& source);
  // The end of a match of the pattern starting exactly at pos, if any.
  std::optional<std::size_t> match_at(const std::string& s, std::size_t pos) const;
  // The leftmost non-empty match at or after pos: (start, end).
  std::optional<std::pair<std::size_t, std::size_t>> search(const std::string& s, std::size_t pos) const;

 private:
  struct Item {
    bool set[256];
    int min, max;  // repetitions; max < 0: unbounded
  };
  std::optional<std::size_t> match_from(const std::string& s, std::size_t pos, std::size_t item) const;
  std::vector<Item> items_;
};

// The platform's string operations.
std::string make(int n, char c);
inline std::string create(int n) { return make(n, ' '); }
inline std::string copy(const std::string& s) { return s; }
inline int length(const std::string& s) { return static_cast<int>(s.size()); }
char get(const std::string& s, int i);                    // Invalid_argument("index out of bounds")
void set(std::string& s, int i, char c);                  // Invalid_argument("index out of bounds")
std::string sub(const std::string& s, int pos, int len);  // Invalid_argument("String.sub")
void fill(std::string& s, int pos, int len, char c);      // Invalid_argument("String.fill")
void blit(const std::string& src, int srcoff, std::string& dst, int dstoff, int len);  // ("String.blit")
std::string concat(const std::string& sep, const std::vector<std::string>& l);
template <class F>
void iter(F&& f, const std::string& s) {
  for (char c : s) std::invoke(f, c);
}
std::string escaped(const std::string& s);
int index(const std::string& s, char c);              // Not_found
int index_from(const std::string& s, int i, char c);  // Not_found; Invalid_argument("String.index_from")
int rindex(const std::string& s, char c);             // Not_found
int rindex_from(const std::string& s, int i,
                char c);  // Not_found; Invalid_argument("String.rindex_from")
bool contains(const std::string& s, char c);
bool contains_from(const std::string& s, int i, char c);   // Invalid_argument("String.contains_from")
bool rcontains_from(const std::string& s, int i, char c);  // Invalid_argument("String.rcontains_from")
std::string uppercase(const std::string& s);
std::string lowercase(const std::string& s);
std::string capitalize(const std::string& s);
std::string uncapitalize(const std::string& s);
int compare(const std::string& a, const std::string& b);
int hash(const std::string& s);

// The pieces of s between the matches of d (default: runs of blanks).
std::vector<std::string> split(const std::string& d, const std::string& s);
std::vector<std::string> split(const Pattern& d, const std::string& s);
std::vector<std::string> split(const std::string& s);
// Every match of d replaced by the literal text r; only the first one.
std::string global_replace(const std::string& d, const std::string& r, const std::string& s);
std::string replace_first(const std::string& d, const std::string& r, const std::string& s);
// The last character; Not_found for "".
char last(const std::string& s);
// The positions of every occurrence of c, ascending.
std::vector<int> char_pos(char c, const std::string& s);
// Greedy word wrap at indentation i: the first line has width w1, the others w.
std::string alignx(int i, int w1, int w, const std::string& s);
std::string alignx(int w1, int w, const std::string& s);
std::string align(int i, int w, const std::string& s);
std::string align(int w, const std::string& s);
// An itemised block of (label, text) pairs, continuation items at column p.
std::string itemizex(int p, int w, const std::vector<std::pair<std::string, std::string>>& items);
std::string itemizex(int w, const std::vector<std::pair<std::string, std::string>>& items);
// A bulleted list (i default 0, b default "-").
std::string itemize(std::optional<int> i, std::optional<std::string> b, int w,
                    const std::vector<std::string>& texts);
std::string itemize(int w, const std::vector<std::string>& texts);
// s without leading and trailing blanks.
std::string chop(const std::string& s);
std::string shift_left(int n, const std::string& s);
std::string shift_right(int n, const std::string& s);
bool is_prefix(const std::string& p, const std::string& s);
std::vector<char> to_char_list(const std::string& s);
std::vector<char> to_rev_char_list(const std::string& s);
std::string of_char_list(const std::vector<char>& l);
inline bool equal(const std::string& a, const std::string& b) { return a == b; }
std::string xml_entities_encode(const std::string& s);
std::string xml_entities_decode(const std::string& s);
std::string url_escape(const std::vector<std::string>& d, const std::string& s);
std::string url_escape(const std::string& s);
// Prints "@[%s@]"; to_string gives the text back through the shared buffer.
inline void fprintf(platform::Formatter& ppf, const std::string& s) {
  platform::fprintf(ppf, "@[%s@]", s);
}
inline std::string to_string(const std::string& s) { return platform::to_string(fprintf, s); }

}  // namespace Tovra::Stringx
