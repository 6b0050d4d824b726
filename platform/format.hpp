// The pretty-printing formatter and its format strings.
//
// Every text korvel prints goes through a `Formatter`: a queue of text, box
// and break-hint tokens whose sizes are learnt as later tokens arrive, and a
// printing side that decides, box by box, which break hints become line
// breaks. The engine follows the classic "@[ ... @ ... @]" pretty-printer
// byte for byte (margin 78, maximum indentation 68, "@[" opens a structural
// box), because korvel's outputs are compared with exact texts.
//
// Printers are written with their own format strings:
//
//   platform::fprintf(ppf, "@[%s@ ->@ %a@]", name, platform::pr(print_value, v));
//
// Directives: "@[" (optionally "@[<h>", "@[<v n>", "@[<hv n>", "@[<hov n>",
// "@[<b n>"), "@]", "@ ", "@,", "@;<n m>", "@\n" (forced newline), "@."
// (flush and newline), "%!" and "@?" (flush), "@@", "%%", "@{<tag>" and
// "@}" (print nothing), "%s", "%d", "%i", "%b", "%B", "%c", "%g", "%f", "%e" (with C flags, width
// and precision), "%a" (takes one `pr(printer, value)` argument; the printer
// is called as printer(Formatter&, const T&)).
//
// A format whose directives do not match its arguments, in number or in
// type, raises platform::Invalid_argument before anything is printed.
//
// Formatters and format strings are used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/failure.hpp"

namespace platform {

// Kinds of boxes. `fits` is the printing side's own kind for a box whose
// whole content fits on the rest of the line.
enum class Box_kind { h, v, hv, hov, b, fits };

class Formatter {
 public:
  // How a channel formatter hands its text to the channel: `direct` writes
  // every piece through stdio as it is printed; `held` keeps the text until
  // a flush and then writes it to the descriptor in one write, so that a
  // line printed with "@\n%!" is never split and the lines of processes
  // sharing the descriptor do not mix. A held formatter whose pending text
  // grows past 64 KiB writes out its complete lines early.
  enum class Channel_mode { direct, held };

  // A formatter writing on a stdio channel (standard output, a file, ...).
  explicit Formatter(std::FILE* channel, Channel_mode mode = Channel_mode::direct);
  // A formatter writing into its own text buffer; `take` returns the text.
  Formatter();
  // A held formatter writes out the text it still holds.
  ~Formatter();
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  void open_box(int offset = 0, Box_kind kind = Box_kind::b);
  void close_box();
  void print_string(std::string_view s);
  void print_break(int blanks, int offset);
  void print_space() { print_break(1, 0); }
  void force_newline();
  // Closes the open boxes, prints everything pending, resets the engine to
  // column 0 and flushes the channel.
  void flush();
  // As flush, with a newline written after the pending text ("@.").
  void flush_newline();
  // The flush at the program's end, where nothing may throw: as flush, but
  // when memory runs out on the way (a box to close, a held text to grow),
  // what is printed already still goes to the channel, the text still
  // queued is dropped, and the write error is ENOMEM unless one came first.
  // With no text pending it allocates nothing.
  void final_flush() noexcept;
  // For a buffer formatter: flush, then return and empty the buffer. For a
  // channel formatter: flush, and return the empty text.
  std::string take();

  // Layout settings. set_margin also sets the maximum indentation to the
  // margin minus 10 (the minimum space left). The program itself keeps the
  // defaults (78 and 68); other margins are for tests.
  int margin() const { return margin_; }
  int max_indent() const { return max_indent_; }
  void set_margin(int margin);
  void set_max_indent(int max_indent);

  // The errno of the first write to the channel that failed (a full disk, a
  // closed descriptor, a pipe without reader), 0 while none has. Later
  // writes are still tried.
  int write_error() const { return write_error_; }

 private:
  enum class Tok { text, begin, end, brk, newline };
  struct Token {
    Token(int64_t s, Tok k, int64_t w) : size(s), tok(k), width(w) {}
    int64_t size;
    Tok tok;
    int64_t width;  // what the token adds to the totals
    int n = 0;      // blanks of a break
    int off = 0;    // offset of a break or a box
    Box_kind kind = Box_kind::b;
    std::string text;
  };
  struct Scan {
    int64_t total;
    uint64_t id;  // id of the queued token; kNone for the sentinel
    Tok tok;
  };
  struct Open {
    Box_kind kind;
    int64_t width;
  };
  static constexpr uint64_t kNone = ~uint64_t{0};

  void out(std::string_view s);
  void out_spaces(int64_t n);
  void out_flush();
  void reset();
  void enqueue(Token t);
  void advance();
  void format(int64_t size, const Token& t);
  void break_new_line(int64_t offset, int64_t width);
  void break_same_line(int64_t n);
  void force_break_line();
  void set_size(bool is_break);
  void scan_push(bool is_break, Token t);
  Token* token(uint64_t id);
  void print_pending(bool newline);
  void flush_engine(bool newline);
  bool idle() const;

  void write_held(size_t n);
  void write_direct(const char* data, size_t n);
  void note_write_error(int error);

  std::FILE* channel_;
  bool held_ = false;
  int write_error_ = 0;
  std::string buffer_;
  int margin_ = 78;
  int max_indent_ = 68;
  int64_t space_left_ = 78;
  int64_t cur_indent_ = 0;
  bool fresh_line_ = true;
  int64_t left_total_ = 1;
  int64_t right_total_ = 1;
  int depth_ = 0;
  std::deque<Token> queue_;
  uint64_t head_id_ = 0;  // id of queue_.front()
  std::vector<Scan> scan_;
  std::vector<Open> boxes_;
};

// The shared formatters. Standard output and standard error are flushed at
// normal exit (standard output first). The standard-error formatter is held
// (see Channel_mode): its text reaches the descriptor when it is flushed.
Formatter& std_formatter();
Formatter& err_formatter();
Formatter& str_formatter();
// Flushes the shared string formatter and returns and empties its text.
std::string flush_str_formatter();
// Flushes the standard-output and standard-error formatters and every stdio
// channel; call it before fork so that nothing pending is printed twice.
void flush_all();
// As flush_all, at the program's end and in the exit handler: the final
// flush of each shared formatter that exists (none is made here), then
// every stdio channel.
void final_flush_all() noexcept;
// Flushes standard output (its formatter, by its final flush, and the stdio
// channel) and returns the errno of the first write to it that failed, 0
// when every write went through; ENOMEM when text was dropped for want of
// memory. An error that stdio recorded without an errno seen here (text
// that other code wrote to `stdout`) counts as EIO.
int output_error() noexcept;
namespace detail {
void write_error_line(const std::string_view* pieces, size_t count) noexcept;
}
// Writes the pieces (at most 15) and a newline on standard error in one
// write, after what the standard-error formatter holds, without allocating:
// for a report that must get out when memory has run out.
template <class... S>
void write_error_line(const S&... pieces) noexcept {
  static_assert(sizeof...(S) >= 1 && sizeof...(S) <= 15, "write_error_line: 1 to 15 pieces");
  const std::string_view p[] = {std::string_view(pieces)...};
  detail::write_error_line(p, sizeof...(S));
}

// ---------------------------------------------------------------------------
// Format strings.

// A printer and its value, the argument of "%a".
// A plain function is held by pointer, any other printer by reference: the
// pair lives as long as the call that prints it.
template <class P, class T>
struct Pr {
  std::conditional_t<std::is_function_v<P>, P*, const P&> printer;
  const T& value;
};
template <class P, class T>
Pr<P, T> pr(const P& printer, const T& value) {
  return Pr<P, T>{printer, value};
}

namespace detail {

enum class Arg_kind { string, integer, boolean, character, floating, printer };

struct Arg {
  Arg_kind kind;
  std::string_view s;
  long long i = 0;
  double f = 0;
  const void* printer = nullptr;
  const void* value = nullptr;
  void (*call)(Formatter&, const void*, const void*) = nullptr;
};

template <class P, class T>
void call_printer(Formatter& ppf, const void* p, const void* v) {
  (*static_cast<const P*>(p))(ppf, *static_cast<const T*>(v));
}

template <class T>
struct is_pr : std::false_type {};
template <class P, class T>
struct is_pr<Pr<P, T>> : std::true_type {};

template <class A>
Arg make_arg(const A& a) {
  using D = std::decay_t<A>;
  Arg r{};
  if constexpr (is_pr<D>::value) {
    using P = std::decay_t<decltype(a.printer)>;
    using T = std::decay_t<decltype(a.value)>;
    r.kind = Arg_kind::printer;
    r.printer = &a.printer;
    r.value = &a.value;
    r.call = &call_printer<P, T>;
  } else if constexpr (std::is_same_v<D, bool>) {
    r.kind = Arg_kind::boolean;
    r.i = a ? 1 : 0;
  } else if constexpr (std::is_same_v<D, char>) {
    r.kind = Arg_kind::character;
    r.i = static_cast<unsigned char>(a);
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    static_assert(!std::is_enum_v<D>, "print an enum with a printer");
    r.kind = Arg_kind::integer;
    r.i = static_cast<long long>(a);
  } else if constexpr (std::is_floating_point_v<D>) {
    r.kind = Arg_kind::floating;
    r.f = static_cast<double>(a);
  } else if constexpr (std::is_pointer_v<A> && std::is_convertible_v<const A&, std::string_view>) {
    if (a == nullptr) throw Invalid_argument("fprintf: a null string");
    r.kind = Arg_kind::string;
    r.s = std::string_view(a);
  } else if constexpr (std::is_convertible_v<const A&, std::string_view>) {
    r.kind = Arg_kind::string;
    r.s = std::string_view(a);
  } else {
    static_assert(sizeof(A) == 0, "fprintf: unsupported argument type (use pr(printer, value) with %a)");
  }
  return r;
}

void run_format(Formatter& ppf, std::string_view format, const Arg* args, size_t count);

}  // namespace detail

template <class... A>
void fprintf(Formatter& ppf, std::string_view format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    detail::run_format(ppf, format, nullptr, 0);
  } else {
    const detail::Arg a[] = {detail::make_arg(args)...};
    detail::run_format(ppf, format, a, sizeof...(A));
  }
}

template <class... A>
void printf(std::string_view format, const A&... args) {
  fprintf(std_formatter(), format, args...);
}

template <class... A>
void eprintf(std::string_view format, const A&... args) {
  fprintf(err_formatter(), format, args...);
}

// Prints into a fresh string formatter and returns the text.
template <class... A>
std::string asprintf(std::string_view format, const A&... args) {
  Formatter f;
  fprintf(f, format, args...);
  return f.take();
}

// Prints the value with the printer into the shared string formatter and
// returns (and empties) its text: the pattern of every `to_string`.
template <class P, class T>
std::string to_string(const P& printer, const T& value) {
  printer(str_formatter(), value);
  return flush_str_formatter();
}

}  // namespace platform
