// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Quadruple: combinators over std::tuple of four. Where several
// functions are applied, the last component's runs first; results stand in
// component order.
#pragma once

#include <functional>
#include <tuple>
#include <utility>

namespace Tovra::Quadruple {

// T4 and T3 are plain std::tuple aliases, so any std::tuple of the right arity can be passed to
// these functions, and std::get still works on the results.
template <class A, class B, class C, class D>
using T4 = std::tuple<A, B, C, D>;
template <class A, class B, class C>
using T3 = std::tuple<A, B, C>;

// The accessors return references into t, so a result lives only as long as the tuple does;
// binding fst(make(...)) to a reference leaves it dangling once the temporary is gone.
template <class A, class B, class C, class D>
const A& fst(const T4<A, B, C, D>& t) {
  return std::get<0>(t);
}
template <class A, class B, class C, class D>
const B& snd(const T4<A, B, C, D>& t) {
  return std::get<1>(t);
}
template <class A, class B, class C, class D>
const C& thd(const T4<A, B, C, D>& t) {
  return std::get<2>(t);
}
template <class A, class B, class C, class D>
const D& fth(const T4<A, B, C, D>& t) {
  return std::get<3>(t);
}
template <class X>
T4<X, X, X, X> create(const X& x) {
  return {x, x, x, x};
}
// flip reverses the components and their types together: flip of (1, 'a', 2.0, s) is (s, 2.0, 'a',
// 1), of type T4<D, C, B, A>.
template <class A, class B, class C, class D>
T4<D, C, B, A> flip(const T4<A, B, C, D>& t) {
  return {std::get<3>(t), std::get<2>(t), std::get<1>(t), std::get<0>(t)};
}
// Each argument type is decayed, so a reference argument is stored as a value and an array as a
// pointer; an rvalue argument is moved in, not copied.
template <class A, class B, class C, class D>
T4<std::decay_t<A>, std::decay_t<B>, std::decay_t<C>, std::decay_t<D>> make(A&& a, B&& b, C&& c, D&& d) {
  return {std::forward<A>(a), std::forward<B>(b), std::forward<C>(c), std::forward<D>(d)};
}
// Each function of fs gets the same x.
template <class F, class G, class H, class I, class X>
auto quadruple(const T4<F, G, H, I>& fs, const X& x) {
  // The four calls are separate statements because the evaluation order of function arguments is
  // unspecified; with the calls written inside make_tuple, side effects could happen in any order.
  auto d = std::invoke(std::get<3>(fs), x);
  auto c = std::invoke(std::get<2>(fs), x);
  auto b = std::invoke(std::get<1>(fs), x);
  auto a = std::invoke(std::get<0>(fs), x);
  return std::make_tuple(std::move(a), std::move(b), std::move(c), std::move(d));
}
// The four components reach f as const lvalues, and decltype(auto) passes on exactly what f
// returns, a reference included.
template <class F, class A, class B, class C, class D>
decltype(auto) uncurry(F&& f, const T4<A, B, C, D>& t) {
  return std::invoke(std::forward<F>(f), std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t));
}
// The insert_ functions widen a triple to a quadruple by putting x at the named position, and the
// other components keep their order: insert_snd(9, (1, 2, 3)) is (1, 9, 2, 3).
template <class X, class A, class B, class C>
T4<X, A, B, C> insert_fst(const X& x, const T3<A, B, C>& t) {
  return {x, std::get<0>(t), std::get<1>(t), std::get<2>(t)};
}
template <class X, class A, class B, class C>
T4<A, X, B, C> insert_snd(const X& x, const T3<A, B, C>& t) {
  return {std::get<0>(t), x, std::get<1>(t), std::get<2>(t)};
}
template <class X, class A, class B, class C>
T4<A, B, X, C> insert_thd(const X& x, const T3<A, B, C>& t) {
  return {std::get<0>(t), std::get<1>(t), x, std::get<2>(t)};
}
template <class X, class A, class B, class C>
T4<A, B, C, X> insert_fth(const X& x, const T3<A, B, C>& t) {
  return {std::get<0>(t), std::get<1>(t), std::get<2>(t), x};
}
// The drop_ functions undo the matching insert_: drop_snd(insert_snd(x, t)) equals t.
template <class A, class B, class C, class D>
T3<B, C, D> drop_fst(const T4<A, B, C, D>& t) {
  return {std::get<1>(t), std::get<2>(t), std::get<3>(t)};
}
template <class A, class B, class C, class D>
T3<A, C, D> drop_snd(const T4<A, B, C, D>& t) {
  return {std::get<0>(t), std::get<2>(t), std::get<3>(t)};
}
template <class A, class B, class C, class D>
T3<A, B, D> drop_thd(const T4<A, B, C, D>& t) {
  return {std::get<0>(t), std::get<1>(t), std::get<3>(t)};
}
template <class A, class B, class C, class D>
T3<A, B, C> drop_fth(const T4<A, B, C, D>& t) {
  return {std::get<0>(t), std::get<1>(t), std::get<2>(t)};
}
// One position takes x and the type X, and the other three are copied: replace_thd('z', (1, 2, 3,
// 4)) is (1, 2, 'z', 4).
template <class X, class A, class B, class C, class D>
T4<X, B, C, D> replace_fst(const X& x, const T4<A, B, C, D>& t) {
  return {x, std::get<1>(t), std::get<2>(t), std::get<3>(t)};
}
template <class X, class A, class B, class C, class D>
T4<A, X, C, D> replace_snd(const X& x, const T4<A, B, C, D>& t) {
  return {std::get<0>(t), x, std::get<2>(t), std::get<3>(t)};
}
template <class X, class A, class B, class C, class D>
T4<A, B, X, D> replace_thd(const X& x, const T4<A, B, C, D>& t) {
  return {std::get<0>(t), std::get<1>(t), x, std::get<3>(t)};
}
template <class X, class A, class B, class C, class D>
T4<A, B, C, X> replace_fth(const X& x, const T4<A, B, C, D>& t) {
  return {std::get<0>(t), std::get<1>(t), std::get<2>(t), x};
}
// The k-th function of fs is applied to the k-th component of t.
template <class F, class G, class H, class I, class A, class B, class C, class D>
auto cross(const T4<F, G, H, I>& fs, const T4<A, B, C, D>& t) {
  auto d = std::invoke(std::get<3>(fs), std::get<3>(t));
  auto c = std::invoke(std::get<2>(fs), std::get<2>(t));
  auto b = std::invoke(std::get<1>(fs), std::get<1>(t));
  auto a = std::invoke(std::get<0>(fs), std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c), std::move(d));
}
// The functions are invoked as named lvalues, so the forwarding references only bind them and
// never move them.
template <class F, class G, class H, class I, class A, class B, class C, class D>
auto apply(F&& f, G&& g, H&& h, I&& i, const T4<A, B, C, D>& t) {
  auto d = std::invoke(i, std::get<3>(t));
  auto c = std::invoke(h, std::get<2>(t));
  auto b = std::invoke(g, std::get<1>(t));
  auto a = std::invoke(f, std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c), std::move(d));
}
// All four components must share the type A; the results may have another type, the one f returns.
template <class F, class A>
auto map(F&& f, const T4<A, A, A, A>& t) {
  auto d = std::invoke(f, std::get<3>(t));
  auto c = std::invoke(f, std::get<2>(t));
  auto b = std::invoke(f, std::get<1>(t));
  auto a = std::invoke(f, std::get<0>(t));
  return std::make_tuple(std::move(a), std::move(b), std::move(c), std::move(d));
}
// fold f g h i d (a, b, c, e) = i e (h c (g b (f a d)))
template <class F, class G, class H, class I, class S, class A, class B, class C, class D>
auto fold(F&& f, G&& g, H&& h, I&& i, S&& s, const T4<A, B, C, D>& t) {
  // s is forwarded once and then moved through each step, so a move-only state works; with
  // addition at every step, starting from 0, (1, 2, 3, 4) folds to 10.
  auto w = std::invoke(f, std::get<0>(t), std::forward<S>(s));
  auto x = std::invoke(g, std::get<1>(t), std::move(w));
  auto y = std::invoke(h, std::get<2>(t), std::move(x));
  return std::invoke(i, std::get<3>(t), std::move(y));
}
// Tests run from the first component to the fourth and stop at the first false, so later
// predicates are never called.
template <class P, class Q, class R, class S, class A, class B, class C, class D>
bool for_all(P&& p, Q&& q, R&& r, S&& s, const T4<A, B, C, D>& t) {
  if (!std::invoke(p, std::get<0>(t))) return false;
  if (!std::invoke(q, std::get<1>(t))) return false;
  if (!std::invoke(r, std::get<2>(t))) return false;
  return std::invoke(s, std::get<3>(t));
}
// This returns at the first true: with every predicate testing for zero, (0, 5, 6, 7) needs only
// one call.
template <class P, class Q, class R, class S, class A, class B, class C, class D>
bool exists(P&& p, Q&& q, R&& r, S&& s, const T4<A, B, C, D>& t) {
  if (std::invoke(p, std::get<0>(t))) return true;
  if (std::invoke(q, std::get<1>(t))) return true;
  if (std::invoke(r, std::get<2>(t))) return true;
  return std::invoke(s, std::get<3>(t));
}

}  // namespace Tovra::Quadruple
