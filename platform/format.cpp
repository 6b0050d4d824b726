// The pretty-printing engine and the format-string interpreter.
//
// Queuing side: every caller operation becomes a token. Box openings and
// break hints get their sizes later, through the scan stack, when the matching
// close or the next break of the same box arrives; only printing text and a
// forced newline let the printing side advance. Printing side: a token whose
// size is known, or whose pending width no longer fits in the space left, is
// printed; its box decides whether a break becomes a line break.
//
// The order of those decisions fixes every line break of korvel's output, so
// this file keeps it exactly: which operations advance, the ">=" of the
// lookahead, the structural box's third break rule, the line break forced
// by a box opening past the maximum indentation.
#include "platform/format.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {
constexpr int64_t kInfinity = 1000000010;
constexpr int kMinSpaceLeft = 10;
}  // namespace

Formatter::Formatter(std::FILE* channel, Channel_mode mode)
    : channel_(channel), held_(mode == Channel_mode::held) {
  reset();
}

Formatter::Formatter() : channel_(nullptr) {
  buffer_.reserve(512);
  reset();
}

Formatter::~Formatter() {
  if (held_ && !buffer_.empty()) write_held(buffer_.size());
}

void Formatter::set_margin(int margin) {
  if (margin < 1) return;
  margin_ = margin;
  max_indent_ = margin - kMinSpaceLeft < 1 ? 1 : margin - kMinSpaceLeft;
  space_left_ = margin_ - cur_indent_;
}

void Formatter::set_max_indent(int max_indent) {
  if (max_indent < 2 || max_indent >= margin_) return;
  max_indent_ = max_indent;
}

// ---- output device

namespace {
// Pending text of a held formatter beyond which its complete lines are
// written out before the next flush.
constexpr size_t kHeldLimit = 65536;
}  // namespace

void Formatter::out(std::string_view s) {
  if (s.empty()) return;
  if (channel_ != nullptr && !held_) {
    write_direct(s.data(), s.size());
    return;
  }
  buffer_.append(s);
  if (held_ && buffer_.size() > kHeldLimit) {
    size_t last = buffer_.rfind('\n');
    if (last != std::string::npos) write_held(last + 1);
  }
}

// Writes the first n bytes of the held text in one write (repeated only
// for what a partial write left), after whatever stdio still holds for the
// channel. A failed write drops the rest of the n bytes and is recorded.
void Formatter::write_held(size_t n) {
  if (std::fflush(channel_) != 0) note_write_error(errno);
  int fd = ::fileno(channel_);
  size_t done = 0;
  if (fd < 0) {
    done = std::fwrite(buffer_.data(), 1, n, channel_);
    if (done < n) note_write_error(errno);
    if (std::fflush(channel_) != 0) note_write_error(errno);
  } else {
    while (done < n) {
      ssize_t w = ::write(fd, buffer_.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        note_write_error(w < 0 ? errno : EIO);
        break;
      }
      done += static_cast<size_t>(w);
    }
  }
  buffer_.erase(0, n);
}

// Text for a direct channel goes to its stdio stream; a short count means
// that a write to the descriptor failed.
void Formatter::write_direct(const char* data, size_t n) {
  if (std::fwrite(data, 1, n, channel_) < n) note_write_error(errno);
}

// Keeps the first error: it is the cause, later ones follow from it. A
// failure without an errno counts as EIO.
void Formatter::note_write_error(int error) {
  if (write_error_ == 0) write_error_ = error != 0 ? error : EIO;
}

void Formatter::out_spaces(int64_t n) {
  if (n <= 0) return;
  if (channel_ != nullptr && !held_) {
    static const char blanks[] = "                                                                ";
    constexpr int64_t chunk = sizeof blanks - 1;
    for (; n > chunk; n -= chunk) write_direct(blanks, chunk);
    write_direct(blanks, static_cast<size_t>(n));
  } else {
    buffer_.append(static_cast<size_t>(n), ' ');
  }
}

void Formatter::out_flush() {
  if (channel_ == nullptr) return;
  if (held_ && !buffer_.empty()) write_held(buffer_.size());
  if (std::fflush(channel_) != 0) note_write_error(errno);
}

// ---- printing side

void Formatter::break_new_line(int64_t offset, int64_t width) {
  out("\n");
  fresh_line_ = true;
  int64_t indent = margin_ - width + offset;
  cur_indent_ = indent < max_indent_ ? indent : max_indent_;
  space_left_ = margin_ - cur_indent_;
  out_spaces(cur_indent_);
}

void Formatter::break_same_line(int64_t n) {
  space_left_ -= n;
  out_spaces(n);
}

// A box about to open past the maximum indentation first breaks the line of
// the enclosing box, unless that box keeps everything on one line.
void Formatter::force_break_line() {
  if (boxes_.empty()) {
    out("\n");
    return;
  }
  const Open& top = boxes_.back();
  if (top.width > space_left_ && top.kind != Box_kind::fits && top.kind != Box_kind::h)
    break_new_line(0, top.width);
}

void Formatter::format(int64_t size, const Token& t) {
  switch (t.tok) {
    case Tok::text:
      space_left_ -= size;
      out(t.text);
      fresh_line_ = false;
      break;
    case Tok::begin: {
      int64_t column = margin_ - space_left_;
      if (column > max_indent_) force_break_line();
      int64_t width = space_left_ - t.off;
      Box_kind k = t.kind;
      if (k != Box_kind::v && size <= space_left_) k = Box_kind::fits;
      boxes_.push_back(Open{k, width});
      break;
    }
    case Tok::end:
      if (!boxes_.empty()) boxes_.pop_back();
      break;
    case Tok::newline:
      if (!boxes_.empty())
        break_new_line(0, boxes_.back().width);
      else
        out("\n");
      break;
    case Tok::brk: {
      if (boxes_.empty()) return;
      const Open top = boxes_.back();
      switch (top.kind) {
        case Box_kind::hov:
          if (size > space_left_)
            break_new_line(t.off, top.width);
          else
            break_same_line(t.n);
          break;
        case Box_kind::b:
          if (fresh_line_)
            break_same_line(t.n);
          else if (size > space_left_)
            break_new_line(t.off, top.width);
          else if (cur_indent_ > margin_ - top.width + t.off)
            break_new_line(t.off, top.width);
          else
            break_same_line(t.n);
          break;
        case Box_kind::hv:
        case Box_kind::v: break_new_line(t.off, top.width); break;
        case Box_kind::h:
        case Box_kind::fits: break_same_line(t.n); break;
      }
      break;
    }
  }
}

void Formatter::advance() {
  while (!queue_.empty()) {
    Token& head = queue_.front();
    int64_t pending = right_total_ - left_total_;
    if (head.size < 0 && pending < space_left_) break;
    Token t = std::move(head);
    queue_.pop_front();
    ++head_id_;
    format(t.size >= 0 ? t.size : kInfinity, t);
    left_total_ += t.width;
  }
}

// ---- queuing side

Formatter::Token* Formatter::token(uint64_t id) {
  if (id == kNone || id < head_id_) return nullptr;  // already printed
  return &queue_[static_cast<size_t>(id - head_id_)];
}

void Formatter::enqueue(Token t) {
  right_total_ += t.width;
  queue_.push_back(std::move(t));
}

void Formatter::set_size(bool is_break) {
  const Scan top = scan_.back();
  if (top.total < left_total_) {
    // Printed already, and so is everything below it.
    scan_.assign(1, Scan{-1, kNone, Tok::text});
    return;
  }
  if (top.tok != (is_break ? Tok::brk : Tok::begin)) return;
  // A token printed already keeps the size it was printed with.
  if (Token* t = token(top.id)) t->size = right_total_ + t->size;
  scan_.pop_back();
}

void Formatter::scan_push(bool is_break, Token t) {
  enqueue(std::move(t));
  uint64_t id = head_id_ + queue_.size() - 1;
  Tok tok = queue_.back().tok;
  if (is_break) set_size(true);
  scan_.push_back(Scan{right_total_, id, tok});
}

void Formatter::open_box(int offset, Box_kind kind) {
  ++depth_;
  Token t{-right_total_, Tok::begin, 0};
  t.off = offset;
  t.kind = kind;
  scan_push(false, std::move(t));
}

void Formatter::close_box() {
  if (depth_ <= 1) return;
  enqueue(Token{0, Tok::end, 0});
  set_size(true);
  set_size(false);
  --depth_;
}

void Formatter::print_string(std::string_view s) {
  Token t{static_cast<int64_t>(s.size()), Tok::text, static_cast<int64_t>(s.size())};
  t.text = std::string(s);
  enqueue(std::move(t));
  advance();
}

void Formatter::print_break(int blanks, int offset) {
  Token t{-right_total_, Tok::brk, blanks};
  t.n = blanks;
  t.off = offset;
  scan_push(true, std::move(t));
}

void Formatter::force_newline() {
  enqueue(Token{0, Tok::newline, 0});
  advance();
}

void Formatter::reset() {
  left_total_ = 1;
  right_total_ = 1;
  head_id_ += queue_.size();
  queue_.clear();
  scan_.assign(1, Scan{-1, kNone, Tok::text});
  boxes_.clear();
  cur_indent_ = 0;
  depth_ = 0;
  space_left_ = margin_;
  open_box(0, Box_kind::hov);  // the system box, never closed
}

// Closes the open boxes and prints the whole queue, which fits now.
void Formatter::print_pending(bool newline) {
  while (depth_ > 1) close_box();
  right_total_ = kInfinity;
  advance();
  if (newline) out("\n");
}

void Formatter::flush_engine(bool newline) {
  print_pending(newline);
  reset();
}

// Nothing queued since the last reset but the system box: a flush would
// print nothing and leave the engine as it is.
bool Formatter::idle() const {
  return depth_ == 1 && queue_.size() == 1 && queue_.front().tok == Tok::begin;
}

void Formatter::flush() {
  flush_engine(false);
  out_flush();
}

void Formatter::flush_newline() {
  flush_engine(true);
  out_flush();
}

void Formatter::final_flush() noexcept {
  if (!idle()) {
    // Only memory can fail here: the end token of a box still open, a box
    // of the printing side, the held text growing.
    try {
      print_pending(false);
    } catch (...) {
      note_write_error(ENOMEM);
    }
    try {
      reset();
    } catch (...) {
      // The system box could not be queued again: the queue is empty, and
      // the next reset queues it.
    }
  }
  out_flush();
}

std::string Formatter::take() {
  if (channel_ != nullptr) {
    flush();
    return {};
  }
  flush_engine(false);
  std::string s;
  s.swap(buffer_);
  buffer_.reserve(512);
  return s;
}

// ---- the shared formatters

namespace {

// The shared channel formatters once made, for the end of the program,
// which must not make them (that allocates).
Formatter* made_std = nullptr;
Formatter* made_err = nullptr;

void register_exit_flush() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(final_flush_all); });
}

}  // namespace

Formatter& std_formatter() {
  // Never destroyed: exit handlers and late destructors may still print.
  static Formatter* f = [] {
    auto* p = new Formatter(stdout);
    made_std = p;
    register_exit_flush();
    return p;
  }();
  return *f;
}

Formatter& err_formatter() {
  static Formatter* f = [] {
    auto* p = new Formatter(stderr, Formatter::Channel_mode::held);
    made_err = p;
    register_exit_flush();
    return p;
  }();
  return *f;
}

Formatter& str_formatter() {
  static Formatter* f = new Formatter();
  return *f;
}

std::string flush_str_formatter() { return str_formatter().take(); }

void flush_all() {
  std_formatter().flush();
  err_formatter().flush();
  std::fflush(nullptr);
}

// Also the exit handler: an exception out of it would end the program by
// std::terminate, whatever the status it was ending with.
void final_flush_all() noexcept {
  if (made_std != nullptr) made_std->final_flush();
  if (made_err != nullptr) made_err->final_flush();
  std::fflush(nullptr);
}

int output_error() noexcept {
  int error = 0;
  if (made_std != nullptr) {
    made_std->final_flush();
    error = made_std->write_error();
  } else if (std::fflush(stdout) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  if (error == 0 && std::ferror(stdout)) return EIO;
  return error;
}

namespace detail {

void write_error_line(const std::string_view* pieces, size_t count) noexcept {
  if (made_err != nullptr) made_err->final_flush();
  std::fflush(stderr);
  static char newline[] = "\n";
  iovec iov[16];
  int n = 0;
  for (size_t i = 0; i < count && i < 15; ++i)
    if (!pieces[i].empty()) iov[n++] = iovec{const_cast<char*>(pieces[i].data()), pieces[i].size()};
  iov[n++] = iovec{newline, 1};
  // A partial write leaves the rest for the next one.
  iovec* v = iov;
  while (n > 0) {
    ssize_t w = ::writev(::fileno(stderr), v, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    auto done = static_cast<size_t>(w);
    while (n > 0 && done >= v->iov_len) {
      done -= v->iov_len;
      ++v;
      --n;
    }
    if (n > 0) {
      v->iov_base = static_cast<char*>(v->iov_base) + done;
      v->iov_len -= done;
    }
  }
}

}  // namespace detail

// ---- format strings

namespace detail {

namespace {

enum class Op {
  literal,
  conv,  // a conversion taking one argument
  open_box,
  close_box,
  brk,
  newline,
  flush,
  flush_newline,
};

struct Piece {
  Op op;
  std::string text;  // literal text, or the C spec of a conversion
  char conv = 0;
  int a = 0;  // box offset or break blanks
  int b = 0;  // break offset
  Box_kind kind = Box_kind::b;
};

[[noreturn]] void bad_format(std::string_view format, const char* why) {
  throw Invalid_argument("fprintf: " + std::string(why) + " in format \"" + std::string(format) + "\"");
}

// Reads an optionally signed integer at format[i], skipping blanks first.
bool read_int(std::string_view f, size_t& i, int& v) {
  while (i < f.size() && f[i] == ' ') ++i;
  size_t start = i;
  bool neg = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
    neg = f[i] == '-';
    ++i;
  }
  if (i >= f.size() || f[i] < '0' || f[i] > '9') {
    i = start;
    return false;
  }
  long long x = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    x = x * 10 + (f[i] - '0');
    if (x > 1000000000) x = 1000000000;
    ++i;
  }
  v = static_cast<int>(neg ? -x : x);
  return true;
}

std::vector<Piece> parse(std::string_view f) {
  std::vector<Piece> ps;
  std::string lit;
  auto flush_lit = [&] {
    if (!lit.empty()) {
      ps.push_back(Piece{Op::literal, std::move(lit)});
      lit.clear();
    }
  };
  size_t i = 0;
  const size_t n = f.size();
  while (i < n) {
    char c = f[i];
    if (c == '%') {
      ++i;
      if (i >= n) bad_format(f, "a lone '%'");
      if (f[i] == '%') {
        lit.push_back('%');
        ++i;
        continue;
      }
      if (f[i] == '!') {
        flush_lit();
        ps.push_back(Piece{Op::flush, {}});
        ++i;
        continue;
      }
      // flags, width and precision, as in C
      std::string spec = "%";
      while (i < n && std::strchr("-0+ #", f[i]) != nullptr) spec.push_back(f[i++]);
      while (i < n && f[i] >= '0' && f[i] <= '9') spec.push_back(f[i++]);
      if (i < n && f[i] == '.') {
        spec.push_back(f[i++]);
        while (i < n && f[i] >= '0' && f[i] <= '9') spec.push_back(f[i++]);
      }
      if (i >= n) bad_format(f, "an unfinished conversion");
      char d = f[i++];
      if (std::strchr("sdibBcgfea", d) == nullptr) bad_format(f, "an unknown conversion");
      if (spec.size() > 1 && std::strchr("abB", d) != nullptr)
        bad_format(f, "a width or precision on %a or %b");
      flush_lit();
      Piece p{Op::conv, std::move(spec)};
      p.conv = d;
      ps.push_back(std::move(p));
    } else if (c == '@') {
      ++i;
      if (i >= n) {
        lit.push_back('@');
        continue;
      }
      char d = f[i++];
      switch (d) {
        case '@': lit.push_back('@'); break;
        case '[': {
          flush_lit();
          Piece p{Op::open_box, {}};
          if (i < n && f[i] == '<') {
            size_t close = f.find('>', i);
            if (close == std::string_view::npos) bad_format(f, "an unclosed box kind");
            std::string_view inside = f.substr(i + 1, close - i - 1);
            size_t k = 0;
            while (k < inside.size() && inside[k] == ' ') ++k;
            size_t ks = k;
            while (k < inside.size() && inside[k] >= 'a' && inside[k] <= 'z') ++k;
            std::string_view name = inside.substr(ks, k - ks);
            if (name == "h")
              p.kind = Box_kind::h;
            else if (name == "v")
              p.kind = Box_kind::v;
            else if (name == "hv")
              p.kind = Box_kind::hv;
            else if (name == "hov")
              p.kind = Box_kind::hov;
            else if (name == "b")
              p.kind = Box_kind::b;
            else
              bad_format(f, "an unknown box kind");
            int off = 0;
            if (read_int(inside, k, off)) p.a = off;
            while (k < inside.size() && inside[k] == ' ') ++k;
            if (k != inside.size()) bad_format(f, "a malformed box kind");
            i = close + 1;
          }
          ps.push_back(std::move(p));
          break;
        }
        case ']':
          flush_lit();
          ps.push_back(Piece{Op::close_box, {}});
          break;
        case ' ': {
          flush_lit();
          Piece p{Op::brk, {}};
          p.a = 1;
          ps.push_back(std::move(p));
          break;
        }
        case ',':
          flush_lit();
          ps.push_back(Piece{Op::brk, {}});
          break;
        case ';': {
          flush_lit();
          Piece p{Op::brk, {}};
          p.a = 1;
          if (i < n && f[i] == '<') {
            size_t close = f.find('>', i);
            if (close == std::string_view::npos) bad_format(f, "an unclosed break hint");
            std::string_view inside = f.substr(i + 1, close - i - 1);
            size_t k = 0;
            int v = 0;
            if (!read_int(inside, k, v)) bad_format(f, "a malformed break hint");
            p.a = v;
            if (read_int(inside, k, v)) p.b = v;
            while (k < inside.size() && inside[k] == ' ') ++k;
            if (k != inside.size()) bad_format(f, "a malformed break hint");
            i = close + 1;
          }
          ps.push_back(std::move(p));
          break;
        }
        case '\n':
          flush_lit();
          ps.push_back(Piece{Op::newline, {}});
          break;
        case '.':
          flush_lit();
          ps.push_back(Piece{Op::flush_newline, {}});
          break;
        case '?':
          flush_lit();
          ps.push_back(Piece{Op::flush, {}});
          break;
        case '{':
          // A semantic tag: with tags neither printed nor marked it does nothing.
          if (i < n && f[i] == '<') {
            size_t close = f.find('>', i);
            if (close == std::string_view::npos) bad_format(f, "an unclosed tag");
            i = close + 1;
          }
          break;
        case '}': break;
        default:
          // Any other "@x" is literal text.
          lit.push_back('@');
          lit.push_back(d);
          break;
      }
    } else {
      lit.push_back(c);
      ++i;
    }
  }
  flush_lit();
  return ps;
}

bool accepts(char conv, Arg_kind k) {
  switch (conv) {
    case 's': return k == Arg_kind::string;
    case 'd':
    case 'i': return k == Arg_kind::integer;
    case 'b':
    case 'B': return k == Arg_kind::boolean;
    case 'c': return k == Arg_kind::character;
    case 'g':
    case 'f':
    case 'e': return k == Arg_kind::floating;
    case 'a': return k == Arg_kind::printer;
    default: return false;
  }
}

std::string c_format(const std::string& spec, char conv, const Arg& a) {
  char buf[512];
  int len = 0;
  std::string s = spec;
  switch (conv) {
    case 'd':
    case 'i':
      s += "lld";
      len = std::snprintf(buf, sizeof buf, s.c_str(), a.i);
      break;
    case 'c':
      s += 'c';
      len = std::snprintf(buf, sizeof buf, s.c_str(), static_cast<int>(a.i));
      break;
    case 'g':
    case 'f':
    case 'e':
      s += conv;
      len = std::snprintf(buf, sizeof buf, s.c_str(), a.f);
      break;
    case 's': {
      s += 's';
      std::string arg(a.s);
      int need = std::snprintf(nullptr, 0, s.c_str(), arg.c_str());
      std::string r(static_cast<size_t>(need < 0 ? 0 : need), '\0');
      std::snprintf(r.data(), r.size() + 1, s.c_str(), arg.c_str());
      return r;
    }
    default: break;
  }
  if (len < 0) return std::string();
  if (static_cast<size_t>(len) >= sizeof buf) {
    // A huge width: print again into a buffer of the right size.
    std::string r(static_cast<size_t>(len), '\0');
    if (conv == 'd' || conv == 'i')
      std::snprintf(r.data(), r.size() + 1, s.c_str(), a.i);
    else if (conv == 'c')
      std::snprintf(r.data(), r.size() + 1, s.c_str(), static_cast<int>(a.i));
    else
      std::snprintf(r.data(), r.size() + 1, s.c_str(), a.f);
    return r;
  }
  return std::string(buf, static_cast<size_t>(len));
}

// Parsed formats, by their text: printers run the same few formats again and
// again. Entries are never removed (a printer running inside another one may
// hold a reference to its own entry), so the cache stops growing at a bound.
const std::vector<Piece>& parsed(std::string_view format, std::vector<Piece>& local) {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static std::unordered_map<std::string, std::vector<Piece>, Hash, std::equal_to<>> cache;
  constexpr size_t kMaxEntries = 4096;
  constexpr size_t kMaxLength = 256;
  auto it = cache.find(format);
  if (it != cache.end()) return it->second;
  local = parse(format);
  if (cache.size() >= kMaxEntries || format.size() > kMaxLength) return local;
  return cache.emplace(std::string(format), std::move(local)).first->second;
}

}  // namespace

void run_format(Formatter& ppf, std::string_view format, const Arg* args, size_t count) {
  std::vector<Piece> local;
  const std::vector<Piece>& ps = parsed(format, local);
  // Check the arguments against the directives before printing anything.
  size_t k = 0;
  for (const Piece& p : ps) {
    if (p.op != Op::conv) continue;
    if (k >= count) bad_format(format, "too few arguments");
    if (!accepts(p.conv, args[k].kind)) bad_format(format, "an argument of the wrong type");
    ++k;
  }
  if (k != count) bad_format(format, "too many arguments");

  k = 0;
  for (const Piece& p : ps) {
    switch (p.op) {
      case Op::literal: ppf.print_string(p.text); break;
      case Op::conv: {
        const Arg& a = args[k++];
        switch (p.conv) {
          case 'a': a.call(ppf, a.printer, a.value); break;
          case 'b':
          case 'B': ppf.print_string(a.i != 0 ? "true" : "false"); break;
          case 's':
            if (p.text.size() == 1)
              ppf.print_string(a.s);
            else
              ppf.print_string(c_format(p.text, 's', a));
            break;
          case 'c':
            if (p.text.size() == 1) {
              char ch = static_cast<char>(a.i);
              ppf.print_string(std::string_view(&ch, 1));
            } else {
              ppf.print_string(c_format(p.text, 'c', a));
            }
            break;
          default: ppf.print_string(c_format(p.text, p.conv, a)); break;
        }
        break;
      }
      case Op::open_box: ppf.open_box(p.a, p.kind); break;
      case Op::close_box: ppf.close_box(); break;
      case Op::brk: ppf.print_break(p.a, p.b); break;
      case Op::newline: ppf.force_newline(); break;
      case Op::flush: ppf.flush(); break;
      case Op::flush_newline: ppf.flush_newline(); break;
    }
  }
}

}  // namespace detail

}  // namespace platform
