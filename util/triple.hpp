// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Triple: combinators over std::tuple of three. Where several
// functions are applied, the last component's runs first; results stand in
// component order.
#pragma once

#include <functional>
#include <tuple>
#include <utility>

namespace Tovra::Triple {

template <class A, class B, class C>
using T3 = std::tuple<A, B, C>;

// Returns a reference into t, so the result dangles once a temporary triple passed here is
// destroyed; the same holds for snd and thd.
template <class A, class B, class C>
const A& fst(const T3<A, B, C>& t) {
  return std::get<0>(t);
}
template <class A, class B, class C>
const B& snd(const T3<A, B, C>& t) {
  return std::get<1>(t);
}
template <class A, class B, class C>
const C& thd(const T3<A, B, C>& t) {
  return std::get<2>(t);
}
// Copies x into each of the three components.
template <class X>
T3<X, X, X> create(const X& x) {
  return {x, x, x};
}
// Reverses the order; the middle component stays in place, so T3<A, B, C> becomes T3<C, B, A>.
template <class A, class B, class C>
T3<C, B, A> flip(const T3<A, B, C>& t) {
  return {std::get<2>(t), std::get<1>(t), std::get<0>(t)};
}
template <class A, class B, class C>
T3<std::decay_t<A>, std::decay_t<B>, std::decay_t<C>> make(A&& a, B&& b, C&& c) {
  return {std::forward<A>(a), std::forward<B>(b), std::forward<C>(c)};
}
template <class F, class G, class H, class X>
auto triple(const T3<F, G, H>& fs, const X& x) {
  // Each function gets the same x; if one call throws, the calls after it are not made and nothing
  // is returned.
  auto c = std::invoke(std::get<2>(fs), x);
  auto b = std::invoke(std::get<1>(fs), x);
  auto a = std::invoke(std::get<0>(fs), x);
  return std::make_tuple(std::move(a), std::move(b), std::move(c));
}
template <class F, class A, class B, class C>
decltype(auto) uncurry(F&& f, const T3<A, B, C>& t) {
  // The components are passed as const lvalues, and decltype(auto) keeps a reference result a
  // reference instead of copying it.
  return std::invoke(std::forward<F>(f), std::get<0>(t), std::get<1>(t), std::get<2>(t));
}
template <class X, class A, class B>
T3<X, A, B> insert_fst(const X& x, const std::pair<A, B>& p) {
  // The pair's components keep their order around x; insert_snd and insert_thd put x in the middle
  // or at the end.
  return {x, p.first, p.second};
}
template <class X, class A, class B>
T3<A, X, B> insert_snd(const X& x, const std::pair<A, B>& p) {
  return {p.first, x, p.second};
}
template <class X, class A, class B>
T3<A, B, X> insert_thd(const X& x, const std::pair<A, B>& p) {
  return {p.first, p.second, x};
}
template <class A, class B, class C>
std::pair<B, C> drop_fst(const T3<A, B, C>& t) {
  // Gives the pair of the two remaining components in their order; drop_snd and drop_thd do the
  // same for the other positions.
  return {std::get<1>(t), std::get<2>(t)};
}
template <class A, class B, class C>
std::pair<A, C> drop_snd(const T3<A, B, C>& t) {
  return {std::get<0>(t), std::get<2>(t)};
}
template <class A, class B, class C>
std::pair<A, B> drop_thd(const T3<A, B, C>& t) {
  return {std::get<0>(t), std::get<1>(t)};
}
template <class X, class A, class B, class C>
T3<X, B, C> replace_fst(const X& x, const T3<A, B, C>& t) {
  // The new component may change type: replace_snd(2.5, make(1, 'a', 3)) gives T3<int, double,
  // int> holding (1, 2.5, 3).
  return {x, std::get<1>(t), std::get<2>(t)};
}
template <class X, class A, class B, class C>
T3<A, X, C> replace_snd(const X& x, const T3<A, B, C>& t) {
  return {std::get<0>(t), x, std::get<2>(t)};
}
template <class X, class A, class B, class C>
T3<A, B, X> replace_thd(const X& x, const T3<A, B, C>& t) {
  return {std::get<0>(t), std::get<1>(t), x};
}
template <class F, class G, class H, class A, class B, class C>
auto cross(const T3<F, G, H>& fs, const T3<A, B, C>& t) {
  // The i-th function is applied to the i-th component only, so each function needs to accept just
  // its own component type.
  auto c = std::invoke(std::get<2>(fs), std::get<2>(t));
  auto b = std::invoke(std::get<1>(fs), std::get<1>(t));
  auto a = std::invoke(std::get<0>(fs), std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c));
}
template <class F, class G, class H, class A, class B, class C>
auto apply(F&& f, G&& g, H&& h, const T3<A, B, C>& t) {
  // f, g and h are called as lvalues even though they arrive as forwarding references, so an
  // rvalue-only call operator would not be used.
  auto c = std::invoke(h, std::get<2>(t));
  auto b = std::invoke(g, std::get<1>(t));
  auto a = std::invoke(f, std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c));
}
template <class F, class A>
auto map(F&& f, const T3<A, A, A>& t) {
  // A single f is applied to three components of the same type A, and the result types are the
  // three values f returns.
  auto c = std::invoke(f, std::get<2>(t));
  auto b = std::invoke(f, std::get<1>(t));
  auto a = std::invoke(f, std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c));
}
// fold f g h d (a, b, c) = h c (g b (f a d))
template <class F, class G, class H, class D, class A, class B, class C>
auto fold(F&& f, G&& g, H&& h, D&& d, const T3<A, B, C>& t) {
  // The accumulator runs from the first component to the last: fold(plus, plus, plus, 0, make(1,
  // 2, 3)) gives x = 1 + 0 = 1, y = 2 + 1 = 3 and a result of 3 + 3 = 6; each step's result is
  // moved into the next.
  auto x = std::invoke(f, std::get<0>(t), std::forward<D>(d));
  auto y = std::invoke(g, std::get<1>(t), std::move(x));
  return std::invoke(h, std::get<2>(t), std::move(y));
}
template <class P, class Q, class R, class A, class B, class C>
bool for_all(P&& p, Q&& q, R&& r, const T3<A, B, C>& t) {
  // Stops at the first component that fails its predicate, so with p false neither q nor r is
  // called.
  if (!std::invoke(p, std::get<0>(t))) return false;
  if (!std::invoke(q, std::get<1>(t))) return false;
  return std::invoke(r, std::get<2>(t));
}
template <class P, class Q, class R, class A, class B, class C>
bool exists(P&& p, Q&& q, R&& r, const T3<A, B, C>& t) {
  // Stops at the first component whose predicate holds, so later predicates are not called once
  // one is true.
  if (std::invoke(p, std::get<0>(t))) return true;
  if (std::invoke(q, std::get<1>(t))) return true;
  return std::invoke(r, std::get<2>(t));
}

}  // namespace Tovra::Triple
