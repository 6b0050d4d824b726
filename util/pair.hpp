// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Pair: combinators over std::pair. Where several functions are
// applied, the last component's runs first; results stand in component order.
#pragma once

#include <functional>
#include <utility>

namespace Tovra::Pair {

template <class A, class B>
const A& fst(const std::pair<A, B>& p) {
  return p.first;
}
template <class A, class B>
const B& snd(const std::pair<A, B>& p) {
  return p.second;
}
template <class X>
std::pair<X, X> create(const X& x) {
  return {x, x};
}
template <class A, class B>
std::pair<B, A> flip(const std::pair<A, B>& p) {
  return {p.second, p.first};
}
template <class A, class B>
std::pair<std::decay_t<A>, std::decay_t<B>> make(A&& a, B&& b) {
  return {std::forward<A>(a), std::forward<B>(b)};
}
// pair (f, g) x = (f x, g x), g applied first.
template <class F, class G, class X>
auto pair(const std::pair<F, G>& fg, const X& x) {
  auto b = std::invoke(fg.second, x);
  auto a = std::invoke(fg.first, x);
  return std::make_pair(std::move(a), std::move(b));
}
template <class F, class A, class B>
decltype(auto) uncurry(F&& f, const std::pair<A, B>& p) {
  return std::invoke(std::forward<F>(f), p.first, p.second);
}
template <class A, class B, class C>
std::pair<A, std::pair<B, C>> assocr(const std::pair<std::pair<A, B>, C>& p) {
  return {p.first.first, {p.first.second, p.second}};
}
template <class A, class B, class C>
std::pair<std::pair<A, B>, C> assocl(const std::pair<A, std::pair<B, C>>& p) {
  return {{p.first, p.second.first}, p.second.second};
}
// cross (f, g) (a, b) = (f a, g b), g applied first.
template <class F, class G, class A, class B>
auto cross(const std::pair<F, G>& fg, const std::pair<A, B>& p) {
  auto b = std::invoke(fg.second, p.second);
  auto a = std::invoke(fg.first, p.first);
  return std::make_pair(std::move(a), std::move(b));
}
template <class F, class G, class A, class B>
auto apply(F&& f, G&& g, const std::pair<A, B>& p) {
  auto b = std::invoke(g, p.second);
  auto a = std::invoke(f, p.first);
  return std::make_pair(std::move(a), std::move(b));
}
// map f (a, b) = (f a, f b), f b computed first.
template <class F, class A>
auto map(F&& f, const std::pair<A, A>& p) {
  auto b = std::invoke(f, p.second);
  auto a = std::invoke(f, p.first);
  return std::make_pair(std::move(a), std::move(b));
}
// fold f g d (a, b) = g b (f a d): the first component is folded first.
template <class F, class G, class D, class A, class B>
auto fold(F&& f, G&& g, D&& d, const std::pair<A, B>& p) {
  auto acc = std::invoke(f, p.first, std::forward<D>(d));
  return std::invoke(g, p.second, std::move(acc));
}
template <class P, class Q, class A, class B>
bool for_all(P&& p, Q&& q, const std::pair<A, B>& x) {
  if (!std::invoke(p, x.first)) return false;
  return std::invoke(q, x.second);
}
template <class P, class Q, class A, class B>
bool exists(P&& p, Q&& q, const std::pair<A, B>& x) {
  if (std::invoke(p, x.first)) return true;
  return std::invoke(q, x.second);
}

}  // namespace Tovra::Pair
