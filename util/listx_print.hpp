// Printers of Tovra::Listx: a list in one box, its elements separated by a
// separator format without arguments (",", "@ ", "@\n", ...), printed through
// the formatter so that its break hints and forced newlines take effect.
// `join` and `to_string` make the same text with string-valued element
// functions in the shared string formatter, so the margin applies there too.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/format.hpp"

namespace Tovra::Listx {

// "@[%a@]" around f 0 x0, sep, f 1 x1, ..., f (n-1) xn-1; an empty box for [].
template <class F, class X>
void fprintfi(const F& f, std::string_view sep, platform::Formatter& ppf, const std::vector<X>& l) {
  auto body = [&](platform::Formatter& fm, const std::vector<X>& xs) {
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) {
      f(static_cast<int>(i), fm, xs[i]);
      if (i + 1 < n) platform::fprintf(fm, sep);
    }
  };
  platform::fprintf(ppf, "@[%a@]", platform::pr(body, l));
}

template <class F, class X>
void fprintf(const F& f, std::string_view sep, platform::Formatter& ppf, const std::vector<X>& l) {
  auto fi = [&](int, platform::Formatter& fm, const X& x) { f(fm, x); };
  fprintfi(fi, sep, ppf, l);
}

// The printers themselves, for "%a" (the separator is copied). A function
// given by name is kept as a pointer: clang 14 deduces no `const F&` from a
// captured reference to a function.
template <class F>
auto fprintfi(const F& f, std::string_view sep) {
  return [f = std::decay_t<F>(f), s = std::string(sep)](platform::Formatter& ppf, const auto& l) {
    ::Tovra::Listx::fprintfi(f, s, ppf, l);
  };
}
template <class F>
auto fprintf(const F& f, std::string_view sep) {
  return [f = std::decay_t<F>(f), s = std::string(sep)](platform::Formatter& ppf, const auto& l) {
    ::Tovra::Listx::fprintf(f, s, ppf, l);
  };
}

// The text of fprintfi with element i printed as "%s" of f i xi.
template <class F, class X>
std::string joini(const F& f, std::string_view sep, const std::vector<X>& l) {
  auto fi = [&](int i, platform::Formatter& fm, const X& x) { platform::fprintf(fm, "%s", f(i, x)); };
  fprintfi(fi, sep, platform::str_formatter(), l);
  return platform::flush_str_formatter();
}

template <class F, class X>
std::string join(const F& f, std::string_view sep, const std::vector<X>& l) {
  auto fi = [&](int, const X& x) { return f(x); };
  return joini(fi, sep, l);
}

template <class F, class X>
std::string to_stringi(const F& f, std::string_view sep, const std::vector<X>& l) {
  return joini(f, sep, l);
}

template <class F, class X>
std::string to_string(const F& f, std::string_view sep, const std::vector<X>& l) {
  return join(f, sep, l);
}

}  // namespace Tovra::Listx
