// String operations of the utility library and the small pattern matcher
// behind `split`.
#include "util/stringx.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/failure.hpp"
#include "util/hashtblx.hpp"

namespace Tovra::Stringx {

// ---------------------------------------------------------------------------
// Patterns.

Pattern::Pattern(const std::string& src) {
  // Compiles src into a sequence of items, each holding a 256-entry byte set and a repetition
  // range; matching later walks these items in order.
  const std::size_t n = src.size();
  auto refuse = [&src]() {
    throw platform::Invalid_argument("Stringx: unsupported pattern \"" + src + "\"");
  };
  // A postfix operator applies to the item just pushed, and only when that item has no operator
  // yet; with no item at all it falls through and becomes a literal item.
  bool last_quantified = true;  // no item yet: a postfix operator is literal
  for (std::size_t i = 0; i < n; ++i) {
    char c = src[i];
    if ((c == '*' || c == '+' || c == '?') && !items_.empty() && !last_quantified) {
      Item& it = items_.back();
      it.min = c == '+' ? 1 : 0;
      it.max = c == '?' ? 1 : -1;
      last_quantified = true;
      continue;
    }
    // A second postfix operator on an already quantified item, as in "a**" or "a+?", is refused
    // rather than read as a literal.
    if ((c == '*' || c == '+' || c == '?') && !items_.empty()) refuse();
    Item it{};
    it.min = 1;
    it.max = 1;
    if (c == '[') {
      std::size_t j = i + 1;
      // A "^" right after "[" negates the class; the complement is taken only after the whole
      // class is read.
      bool negate = j < n && src[j] == '^';
      if (negate) ++j;
      bool set[256] = {};
      // A "]" in the first position is a member, not the end, so "[]a]" holds "]" and "a" and
      // "[^]]" is every byte but "]".
      bool first = true;
      for (;; first = false) {
        if (j >= n) refuse();
        unsigned char a = static_cast<unsigned char>(src[j]);
        if (a == ']' && !first) break;
        // "a-z" is a range only when the character after "-" is not "]", so in "[a-]" the "-" is a
        // member; the range runs over unsigned byte values.
        if (j + 2 < n && src[j + 1] == '-' && src[j + 2] != ']') {
          unsigned char b = static_cast<unsigned char>(src[j + 2]);
          for (unsigned x = a; x <= b; ++x) set[x] = true;
          j += 3;
        } else {
          set[a] = true;
          ++j;
        }
      }
      for (int x = 0; x < 256; ++x) it.set[x] = negate ? !set[x] : set[x];
      // i now points at the closing "]", and the loop's ++i steps past it.
      i = j;
    } else if (c == '.') {
      // "." matches any byte except newline.
      for (int x = 0; x < 256; ++x) it.set[x] = x != '\n';
    } else if (c == '\\') {
      // Only the characters in this list may follow a backslash; any other escape, such as a group
      // or an alternative, is refused.
      if (i + 1 >= n || std::strchr("\\$^.*+?[]", src[i + 1]) == nullptr) refuse();
      it.set[static_cast<unsigned char>(src[++i])] = true;
    } else if (c == '^' || c == '$') {
      refuse();
    } else {
      it.set[static_cast<unsigned char>(c)] = true;
    }
    items_.push_back(it);
    last_quantified = false;
  }
}

// Returns the end of a match of items item.. starting at pos, by greedy repetition with
// backtracking; recursion depth is at most the number of items.
std::optional<std::size_t> Pattern::match_from(const std::string& s, std::size_t pos,
                                               std::size_t item) const {
  if (item == items_.size()) return pos;
  const Item& it = items_[item];
  std::size_t k = 0;
  // Counts the longest run k of bytes in the item's set, capped by max.
  while ((it.max < 0 || k < static_cast<std::size_t>(it.max)) && pos + k < s.size() &&
         it.set[static_cast<unsigned char>(s[pos + k])])
    ++k;
  // Tries the counts k, k-1, ..., min in turn, longest first; when k < min no count is tried and
  // the match fails. Example: "a*a" on "aaa" gets k=3, fails at 3, then succeeds with 2 and
  // returns end 3.
  for (std::size_t j = k + 1; j-- > static_cast<std::size_t>(it.min);) {
    auto r = match_from(s, pos + j, item + 1);
    if (r) return r;
  }
  return std::nullopt;
}

std::optional<std::size_t> Pattern::match_at(const std::string& s, std::size_t pos) const {
  return match_from(s, pos, 0);
}

std::optional<std::pair<std::size_t, std::size_t>> Pattern::search(const std::string& s,
                                                                   std::size_t pos) const {
  // Tries every start from pos and returns the first non-empty match, so a pattern that can match
  // empty, like "x*", never yields an empty hit; for pos at or past the end there is no match.
  for (std::size_t start = pos; start < s.size(); ++start) {
    auto end = match_at(s, start);
    if (end && *end > start) return std::make_pair(start, *end);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The platform's string operations.

namespace {
void check_range(const std::string& s, int pos, int len, const char* what) {
  // The sum is taken in size_t, so pos + len cannot overflow int before the comparison.
  if (pos < 0 || len < 0 || static_cast<std::size_t>(pos) + static_cast<std::size_t>(len) > s.size())
    throw platform::Invalid_argument(what);
}
}  // namespace

std::string make(int n, char c) {
  if (n < 0) throw platform::Invalid_argument("String.create");
  return std::string(static_cast<std::size_t>(n), c);
}
char get(const std::string& s, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= s.size())
    throw platform::Invalid_argument("index out of bounds");
  return s[static_cast<std::size_t>(i)];
}
void set(std::string& s, int i, char c) {
  if (i < 0 || static_cast<std::size_t>(i) >= s.size())
    throw platform::Invalid_argument("index out of bounds");
  s[static_cast<std::size_t>(i)] = c;
}
std::string sub(const std::string& s, int pos, int len) {
  check_range(s, pos, len, "String.sub");
  return s.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(len));
}
void fill(std::string& s, int pos, int len, char c) {
  check_range(s, pos, len, "String.fill");
  for (int k = 0; k < len; ++k) s[static_cast<std::size_t>(pos + k)] = c;
}
void blit(const std::string& src, int srcoff, std::string& dst, int dstoff, int len) {
  check_range(src, srcoff, len, "String.blit");
  check_range(dst, dstoff, len, "String.blit");
  // The piece is copied out first, so src and dst may be the same string with overlapping ranges.
  std::string piece = src.substr(static_cast<std::size_t>(srcoff), static_cast<std::size_t>(len));
  dst.replace(static_cast<std::size_t>(dstoff), static_cast<std::size_t>(len), piece);
}
std::string concat(const std::string& sep, const std::vector<std::string>& l) {
  std::string r;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) r += sep;
    r += l[i];
  }
  return r;
}
std::string escaped(const std::string& s) { return platform::escape_string(s); }
int index_from(const std::string& s, int i, char c) {
  // i may equal the length; the search then finds nothing and Not_found is thrown.
  if (i < 0 || static_cast<std::size_t>(i) > s.size())
    throw platform::Invalid_argument("String.index_from");
  std::size_t p = s.find(c, static_cast<std::size_t>(i));
  if (p == std::string::npos) throw platform::Not_found();
  return static_cast<int>(p);
}
int index(const std::string& s, char c) { return index_from(s, 0, c); }
int rindex_from(const std::string& s, int i, char c) {
  // i may be -1, which rindex passes for "": the loop then does not run and Not_found is thrown.
  if (i < -1 || i >= static_cast<int>(s.size())) throw platform::Invalid_argument("String.rindex_from");
  for (int k = i; k >= 0; --k)
    if (s[static_cast<std::size_t>(k)] == c) return k;
  throw platform::Not_found();
}
int rindex(const std::string& s, char c) { return rindex_from(s, static_cast<int>(s.size()) - 1, c); }
bool contains_from(const std::string& s, int i, char c) {
  if (i < 0 || static_cast<std::size_t>(i) > s.size())
    throw platform::Invalid_argument("String.contains_from");
  return s.find(c, static_cast<std::size_t>(i)) != std::string::npos;
}
bool contains(const std::string& s, char c) { return contains_from(s, 0, c); }
bool rcontains_from(const std::string& s, int i, char c) {
  // Unlike rindex_from, i = -1 is refused, so for "" every i throws.
  if (i < 0 || i >= static_cast<int>(s.size()))
    throw platform::Invalid_argument("String.rcontains_from");
  for (int k = i; k >= 0; --k)
    if (s[static_cast<std::size_t>(k)] == c) return true;
  return false;
}
std::string uppercase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}
std::string lowercase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}
std::string capitalize(const std::string& s) {
  std::string r = s;
  if (!r.empty() && r[0] >= 'a' && r[0] <= 'z') r[0] = static_cast<char>(r[0] - 32);
  return r;
}
std::string uncapitalize(const std::string& s) {
  std::string r = s;
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z') r[0] = static_cast<char>(r[0] + 32);
  return r;
}
int compare(const std::string& a, const std::string& b) {
  // Reduces std::string::compare's arbitrary sign magnitude to exactly -1, 0 or 1.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The platform's structural hash of a string.
int hash(const std::string& s) { return Hashtblx::hash(s); }

// ---------------------------------------------------------------------------
// Splitting and replacing.

std::vector<std::string> split(const Pattern& d, const std::string& s) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // A separator match at position 0 is skipped, so leading separators give no empty first piece;
  // an empty match there leaves start at 0.
  if (auto e = d.match_at(s, 0); e && *e > 0) start = *e;
  // The loop ends once start reaches the end, so trailing separators give no empty last piece.
  // Example: with blanks, " a  b " gives "a" and "b"; a single-character pattern "," on "a,,b"
  // still gives "a", "", "b".
  while (start < s.size()) {
    auto m = d.search(s, start);
    if (!m) {
      pieces.push_back(s.substr(start));
      break;
    }
    pieces.push_back(s.substr(start, m->first - start));
    start = m->second;
  }
  return pieces;
}

std::vector<std::string> split(const std::string& d, const std::string& s) {
  return split(Pattern(d), s);
}

std::vector<std::string> split(const std::string& s) {
  // Built once on first use and kept; the class with "+" makes a run of blanks one separator.
  static const Pattern blanks("[ \t\n\r]+");
  return split(blanks, s);
}

namespace {
std::string replace_matches(const std::string& d, const std::string& r, const std::string& s, bool all) {
  Pattern p(d);
  std::string out;
  std::size_t pos = 0;
  // search only returns non-empty matches, so pos always advances and the loop ends; r is inserted
  // as plain text.
  while (auto m = p.search(s, pos)) {
    out.append(s, pos, m->first - pos);
    out += r;
    pos = m->second;
    if (!all) break;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string replace_all_literal(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  out.append(s, pos, std::string::npos);
  return out;
}
}  // namespace

std::string global_replace(const std::string& d, const std::string& r, const std::string& s) {
  return replace_matches(d, r, s, true);
}
std::string replace_first(const std::string& d, const std::string& r, const std::string& s) {
  return replace_matches(d, r, s, false);
}

// ---------------------------------------------------------------------------
// The library's own operations.

char last(const std::string& s) {
  if (s.empty()) throw platform::Not_found();
  return s.back();
}

std::vector<int> char_pos(char c, const std::string& s) {
  std::vector<int> r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == c) r.push_back(static_cast<int>(i));
  return r;
}

// col is the width used on the current line and limit the room left after the indentation; the
// first line gets w1 - i, later lines w - i, and only new lines receive the indentation.
std::string alignx(int i, int w1, int w, const std::string& s) {
  std::vector<std::string> words = split(s);
  int limit = w1 - i;
  int col = 0;
  std::string r;
  const std::string indent(i > 0 ? static_cast<std::size_t>(i) : 0, ' ');
  for (std::size_t k = 0; k < words.size(); ++k) {
    int len = static_cast<int>(words[k].size());
    const bool last_word = k + 1 == words.size();
    // A word goes on the current line only when col + len stays strictly below limit. Example:
    // i=2, w1=w=10, "ab cd efgh": limit 8, "ab" makes col 3, "cd" makes col 6, "efgh" has 6+4=10,
    // not below 8, so the result is "ab cd \n  efgh".
    if (col + len < limit) {
      col += len + 1;
    } else {
      // The space already written after the previous word stays before this newline.
      r += '\n';
      r += indent;
      col = len;
      limit = w - i;
    }
    r += words[k];
    if (!last_word) r += ' ';
  }
  return r;
}
std::string alignx(int w1, int w, const std::string& s) { return alignx(0, w1, w, s); }
std::string align(int i, int w, const std::string& s) { return alignx(i, w, w, s); }
std::string align(int w, const std::string& s) { return alignx(0, w, w, s); }

std::string itemizex(int p, int w, const std::vector<std::pair<std::string, std::string>>& items) {
  std::size_t m = 0;
  for (const auto& it : items) m = std::max(m, it.first.size());
  // Every text starts at column i, one space past the longest label, so texts line up whatever
  // their labels' lengths.
  const int i = p + static_cast<int>(m) + 1;
  std::string r;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) {
      r += '\n';
      // Only items after the first get the p spaces; the first item starts where the caller's
      // cursor stands.
      r += std::string(p > 0 ? static_cast<std::size_t>(p) : 0, ' ');
    }
    r += items[k].first;
    // Pads each label to m + 1 characters, so at least one space follows even the longest label.
    r += std::string(m + 1 - items[k].first.size(), ' ');
    r += align(i, w, items[k].second);
  }
  return r;
}
std::string itemizex(int w, const std::vector<std::pair<std::string, std::string>>& items) {
  return itemizex(0, w, items);
}
std::string itemize(std::optional<int> i, std::optional<std::string> b, int w,
                    const std::vector<std::string>& texts) {
  std::vector<std::pair<std::string, std::string>> items;
  items.reserve(texts.size());
  for (const auto& t : texts) items.emplace_back(b.value_or("-"), t);
  return itemizex(i.value_or(0), w, items);
}
std::string itemize(int w, const std::vector<std::string>& texts) {
  return itemize(std::nullopt, std::nullopt, w, texts);
}

namespace {
// The same four blank characters that split's default pattern uses.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

std::string chop(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}
std::string shift_left(int n, const std::string& s) {
  // Pads on the right; a zero or negative n adds nothing.
  return s + std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ');
}
std::string shift_right(int n, const std::string& s) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ') + s;
}
bool is_prefix(const std::string& p, const std::string& s) {
  return p.size() <= s.size() && s.compare(0, p.size(), p) == 0;
}
std::vector<char> to_char_list(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }
std::vector<char> to_rev_char_list(const std::string& s) {
  return std::vector<char>(s.rbegin(), s.rend());
}
std::string of_char_list(const std::vector<char>& l) { return std::string(l.begin(), l.end()); }

std::string xml_entities_encode(const std::string& s) {
  // "&" is encoded first so that the "&" in the entities added afterwards is not encoded again.
  std::string r = replace_all_literal(s, "&", "&amp;");
  r = replace_all_literal(r, ">", "&gt;");
  return replace_all_literal(r, "<", "&lt;");
}
std::string xml_entities_decode(const std::string& s) {
  // "&amp;" is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
  std::string r = replace_all_literal(s, "&lt;", "<");
  r = replace_all_literal(r, "&gt;", ">");
  return replace_all_literal(r, "&amp;", "&");
}

std::string url_escape(const std::vector<std::string>& d, const std::string& s) {
  // "%" comes first in the table so that the "%" in the escapes produced later is not escaped
  // again.
  static const std::pair<const char*, const char*> table[] = {
      {"%", "%25"}, {"#", "%23"}, {" ", "%20"},  {"<", "%3C"}, {">", "%3E"}, {"{", "%7B"},
      {"}", "%7D"}, {"|", "%7C"}, {"\\", "%5C"}, {"^", "%5E"}, {"~", "%7E"}, {"[", "%5B"},
      {"]", "%5D"}, {"`", "%60"}, {";", "%3B"},  {"/", "%2F"}, {"?", "%3F"}, {":", "%3A"},
      {"@", "%40"}, {"=", "%3D"}, {"&", "%26"},  {"$", "%24"}};
  std::string r = s;
  for (const auto& [from, to] : table) {
    bool excluded = false;
    // An entry is skipped only when d holds exactly its text; the single-argument form leaves "/"
    // unescaped.
    for (const auto& x : d)
      if (x == from) excluded = true;
    if (!excluded) r = replace_all_literal(r, from, to);
  }
  return r;
}
std::string url_escape(const std::string& s) { return url_escape({"/"}, s); }

}  // namespace Tovra::Stringx
