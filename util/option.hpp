// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Option: operations on std::optional; none orders before every
// present value.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/failure.hpp"

namespace Tovra::Option {

template <class X>
std::optional<std::decay_t<X>> some(X&& x) {
  return std::optional<std::decay_t<X>>(std::forward<X>(x));
}

template <class X>
const X& the(const std::optional<X>& o) {
  if (!o) throw platform::Failure("no content");
  return *o;
}

// f x for some x, d for none.
template <class F, class D, class X>
auto fold(F&& f, D&& d, const std::optional<X>& o) -> std::decay_t<std::invoke_result_t<F, const X&>> {
  if (o) return std::invoke(std::forward<F>(f), *o);
  return std::forward<D>(d);
}

template <class F, class D, class X>
auto option(F&& f, D&& d, const std::optional<X>& o) {
  return fold(std::forward<F>(f), std::forward<D>(d), o);
}

template <class F, class X>
auto map(F&& f, const std::optional<X>& o)
    -> std::optional<std::decay_t<std::invoke_result_t<F, const X&>>> {
  if (o) return std::invoke(std::forward<F>(f), *o);
  return std::nullopt;
}

template <class X>
bool is_none(const std::optional<X>& o) {
  return !o.has_value();
}

template <class X>
bool is_some(const std::optional<X>& o) {
  return o.has_value();
}

template <class C, class X>
int compare(C&& c, const std::optional<X>& a, const std::optional<X>& b) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  return std::invoke(std::forward<C>(c), *a, *b);
}

template <class C, class X>
bool equal(C&& c, const std::optional<X>& a, const std::optional<X>& b) {
  return compare(std::forward<C>(c), a, b) == 0;
}

}  // namespace Tovra::Option
