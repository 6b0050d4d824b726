// Not called by a korvel run: library code, built and tested with the rest.
//
// Printers of the small types: Tovra::Bool, Int, Charx, Either and Option.
//
// Every `fprintf` takes the element printers first, then the formatter, then
// the value, and prints one box; given only its element printers it returns
// the printer itself (for "%a"). Every `to_string` prints with `fprintf`
// into the shared string formatter and returns and empties it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "platform/format.hpp"
#include "util/either.hpp"

namespace Tovra::Bool {
inline void fprintf(platform::Formatter& ppf, bool b) { platform::fprintf(ppf, "@[%B@]", b); }
inline std::string to_string(bool b) { return platform::to_string(fprintf, b); }
}  // namespace Tovra::Bool

namespace Tovra::Int {
inline void fprintf(platform::Formatter& ppf, int n) { platform::fprintf(ppf, "@[%i@]", n); }
inline std::string to_string(int n) { return platform::to_string(fprintf, n); }
}  // namespace Tovra::Int

namespace Tovra::Charx {
inline void fprintf(platform::Formatter& ppf, char c) { platform::fprintf(ppf, "@[%c@]", c); }
inline std::string to_string(char c) { return platform::to_string(fprintf, c); }
}  // namespace Tovra::Charx

namespace Tovra::Either {

// "@[%a@]" with pa for a Left value and pb for a Right value.
template <class PA, class PB, class A, class B>
void fprintf(const PA& pa, const PB& pb, platform::Formatter& ppf, const Either<A, B>& e) {
  auto side = [&](platform::Formatter& f, const Either<A, B>& v) {
    if (v.is_left())
      pa(f, v.left_value());
    else
      pb(f, v.right_value());
  };
  platform::fprintf(ppf, "@[%a@]", platform::pr(side, e));
}

// Printers given by name are kept as pointers: clang 14 deduces no `const P&`
// from a captured reference to a function.
template <class PA, class PB>
auto fprintf(const PA& pa, const PB& pb) {
  return [pa = std::decay_t<PA>(pa), pb = std::decay_t<PB>(pb)](
             platform::Formatter& ppf, const auto& e) { ::Tovra::Either::fprintf(pa, pb, ppf, e); };
}

// sa a or sb b, printed as "%s" through fprintf.
template <class SA, class SB, class A, class B>
std::string to_string(const SA& sa, const SB& sb, const Either<A, B>& e) {
  auto pa = [&](platform::Formatter& f, const A& a) { platform::fprintf(f, "%s", sa(a)); };
  auto pb = [&](platform::Formatter& f, const B& b) { platform::fprintf(f, "%s", sb(b)); };
  ::Tovra::Either::fprintf(pa, pb, platform::str_formatter(), e);
  return platform::flush_str_formatter();
}

}  // namespace Tovra::Either

namespace Tovra::Option {

// "@[%a@]" with "None" for none and p's output alone for a present value.
template <class P, class X>
void fprintf(const P& p, platform::Formatter& ppf, const std::optional<X>& o) {
  auto body = [&](platform::Formatter& f, const std::optional<X>& v) {
    if (v)
      p(f, *v);
    else
      platform::fprintf(f, "None");
  };
  platform::fprintf(ppf, "@[%a@]", platform::pr(body, o));
}

template <class P>
auto fprintf(const P& p) {
  return [p = std::decay_t<P>(p)](platform::Formatter& ppf, const auto& o) {
    ::Tovra::Option::fprintf(p, ppf, o);
  };
}

template <class S, class X>
std::string to_string(const S& s, const std::optional<X>& o) {
  auto p = [&](platform::Formatter& f, const X& x) { platform::fprintf(f, "%s", s(x)); };
  ::Tovra::Option::fprintf(p, platform::str_formatter(), o);
  return platform::flush_str_formatter();
}

}  // namespace Tovra::Option
