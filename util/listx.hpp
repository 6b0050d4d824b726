// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Listx: the list library of the whole system over std::vector.
//
// Every operation is a loop (no recursion along a list, so lists of millions
// of elements are fine) and returns a new vector; arguments are never
// modified. Operations with an optional comparison take it as a first
// argument c (a three-way function, 0 meaning equal) and have an overload
// without it that uses the structural comparison; c is always applied as
// c(x, y) with x the caller's value (or the element of the first list) and
// y the list element (or the element of the second list).
//
// The platform's own list operations keep their platform names (length, hd,
// tl, nth, rev, append, rev_append, concat, flatten, iter, map, rev_map,
// fold_left, fold_right, the two-list forms, for_all, exists, memq, find,
// filter, find_all, partition, assq, mem_assq, remove_assq, split, combine,
// sort, stable_sort, fast_sort, merge). `union` is union_.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "util/prelude.hpp"

namespace Tovra::Listx {

template <class T>
using List = std::vector<T>;

namespace detail {
template <class F, class... A>
using R = std::decay_t<std::invoke_result_t<F, A...>>;
}  // namespace detail

// ===========================================================================
// The platform's list operations.

template <class T>
int length(const List<T>& l) {
  return static_cast<int>(l.size());
}
template <class T>
T hd(const List<T>& l) {
  if (l.empty()) throw platform::Failure("hd");
  return l.front();
}
template <class T>
List<T> tl(const List<T>& l) {
  if (l.empty()) throw platform::Failure("tl");
  return List<T>(l.begin() + 1, l.end());
}
template <class T>
T nth(const List<T>& l, int n) {
  if (n < 0) throw platform::Invalid_argument("List.nth");
  if (static_cast<std::size_t>(n) >= l.size()) throw platform::Failure("nth");
  return l[static_cast<std::size_t>(n)];
}
template <class T>
List<T> rev(const List<T>& l) {
  return List<T>(l.rbegin(), l.rend());
}
template <class T>
List<T> append(const List<T>& a, const List<T>& b) {
  List<T> r;
  r.reserve(a.size() + b.size());
  r.insert(r.end(), a.begin(), a.end());
  r.insert(r.end(), b.begin(), b.end());
  return r;
}
// rev_append a b: a reversed, followed by b.
template <class T>
List<T> rev_append(const List<T>& a, const List<T>& b) {
  List<T> r;
  r.reserve(a.size() + b.size());
  r.insert(r.end(), a.rbegin(), a.rend());
  r.insert(r.end(), b.begin(), b.end());
  return r;
}
template <class T>
List<T> concat(const List<List<T>>& ls) {
  std::size_t n = 0;
  for (const auto& l : ls) n += l.size();
  List<T> r;
  r.reserve(n);
  for (const auto& l : ls) r.insert(r.end(), l.begin(), l.end());
  return r;
}
template <class T>
List<T> flatten(const List<List<T>>& ls) {
  return concat(ls);
}
template <class F, class T>
void iter(F&& f, const List<T>& l) {
  for (const T& x : l) std::invoke(f, x);
}
template <class F, class T>
auto map(F&& f, const List<T>& l) -> List<detail::R<F, const T&>> {
  List<detail::R<F, const T&>> r;
  r.reserve(l.size());
  for (const T& x : l) r.push_back(std::invoke(f, x));
  return r;
}
template <class F, class T>
auto rev_map(F&& f, const List<T>& l) -> List<detail::R<F, const T&>> {
  auto r = map(std::forward<F>(f), l);
  std::reverse(r.begin(), r.end());
  return r;
}
template <class F, class A, class T>
A fold_left(F&& f, A acc, const List<T>& l) {
  for (const T& x : l) acc = std::invoke(f, std::move(acc), x);
  return acc;
}
template <class F, class T, class A>
A fold_right(F&& f, const List<T>& l, A acc) {
  for (std::size_t i = l.size(); i-- > 0;) acc = std::invoke(f, l[i], std::move(acc));
  return acc;
}
template <class F, class T, class U>
void iter2(F&& f, const List<T>& a, const List<U>& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) std::invoke(f, a[i], b[i]);
  if (a.size() != b.size()) throw platform::Invalid_argument("List.iter2");
}
template <class F, class T, class U>
auto map2(F&& f, const List<T>& a, const List<U>& b) -> List<detail::R<F, const T&, const U&>> {
  List<detail::R<F, const T&, const U&>> r;
  std::size_t n = std::min(a.size(), b.size());
  r.reserve(n);
  for (std::size_t i = 0; i < n; ++i) r.push_back(std::invoke(f, a[i], b[i]));
  if (a.size() != b.size()) throw platform::Invalid_argument("List.map2");
  return r;
}
template <class F, class T, class U>
auto rev_map2(F&& f, const List<T>& a, const List<U>& b) -> List<detail::R<F, const T&, const U&>> {
  List<detail::R<F, const T&, const U&>> r;
  std::size_t n = std::min(a.size(), b.size());
  r.reserve(n);
  for (std::size_t i = 0; i < n; ++i) r.push_back(std::invoke(f, a[i], b[i]));
  if (a.size() != b.size()) throw platform::Invalid_argument("List.rev_map2");
  std::reverse(r.begin(), r.end());
  return r;
}
template <class F, class A, class T, class U>
A fold_left2(F&& f, A acc, const List<T>& a, const List<U>& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) acc = std::invoke(f, std::move(acc), a[i], b[i]);
  if (a.size() != b.size()) throw platform::Invalid_argument("List.fold_left2");
  return acc;
}
template <class F, class T, class U, class A>
A fold_right2(F&& f, const List<T>& a, const List<U>& b, A acc) {
  if (a.size() != b.size()) throw platform::Invalid_argument("List.fold_right2");
  for (std::size_t i = a.size(); i-- > 0;) acc = std::invoke(f, a[i], b[i], std::move(acc));
  return acc;
}
template <class P, class T>
bool for_all(P&& p, const List<T>& l) {
  for (const T& x : l)
    if (!std::invoke(p, x)) return false;
  return true;
}
template <class P, class T>
bool exists(P&& p, const List<T>& l) {
  for (const T& x : l)
    if (std::invoke(p, x)) return true;
  return false;
}
template <class P, class T, class U>
bool for_all2(P&& p, const List<T>& a, const List<U>& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!std::invoke(p, a[i], b[i])) return false;
  if (a.size() != b.size()) throw platform::Invalid_argument("List.for_all2");
  return true;
}
template <class P, class T, class U>
bool exists2(P&& p, const List<T>& a, const List<U>& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (std::invoke(p, a[i], b[i])) return true;
  if (a.size() != b.size()) throw platform::Invalid_argument("List.exists2");
  return false;
}
// Physical membership: values here are compared with ==, which for the
// system's shared nodes (handles, pointers) is identity.
template <class T>
bool memq(const T& x, const List<T>& l) {
  for (const T& y : l)
    if (x == y) return true;
  return false;
}
template <class P, class T>
T find(P&& p, const List<T>& l) {
  for (const T& x : l)
    if (std::invoke(p, x)) return x;
  throw platform::Not_found();
}
template <class P, class T>
List<T> filter(P&& p, const List<T>& l) {
  List<T> r;
  for (const T& x : l)
    if (std::invoke(p, x)) r.push_back(x);
  return r;
}
template <class P, class T>
List<T> find_all(P&& p, const List<T>& l) {
  return filter(std::forward<P>(p), l);
}
template <class P, class T>
std::pair<List<T>, List<T>> partition(P&& p, const List<T>& l) {
  std::pair<List<T>, List<T>> r;
  for (const T& x : l) (std::invoke(p, x) ? r.first : r.second).push_back(x);
  return r;
}
template <class K, class V>
V assq(const K& k, const List<std::pair<K, V>>& l) {
  for (const auto& kv : l)
    if (kv.first == k) return kv.second;
  throw platform::Not_found();
}
template <class K, class V>
bool mem_assq(const K& k, const List<std::pair<K, V>>& l) {
  for (const auto& kv : l)
    if (kv.first == k) return true;
  return false;
}
template <class K, class V>
List<std::pair<K, V>> remove_assq(const K& k, const List<std::pair<K, V>>& l) {
  List<std::pair<K, V>> r;
  r.reserve(l.size());
  bool removed = false;
  for (const auto& kv : l) {
    if (!removed && kv.first == k) {
      removed = true;
      continue;
    }
    r.push_back(kv);
  }
  return r;
}
template <class A, class B>
std::pair<List<A>, List<B>> split(const List<std::pair<A, B>>& l) {
  std::pair<List<A>, List<B>> r;
  r.first.reserve(l.size());
  r.second.reserve(l.size());
  for (const auto& ab : l) {
    r.first.push_back(ab.first);
    r.second.push_back(ab.second);
  }
  return r;
}
template <class A, class B>
List<std::pair<A, B>> combine(const List<A>& a, const List<B>& b) {
  if (a.size() != b.size()) throw platform::Invalid_argument("List.combine");
  List<std::pair<A, B>> r;
  r.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r.emplace_back(a[i], b[i]);
  return r;
}
// The sorts are stable merge sorts by a three-way comparison.
template <class C, class T>
List<T> stable_sort(C&& c, const List<T>& l) {
  List<T> r = l;
  std::stable_sort(r.begin(), r.end(),
                   [&c](const T& a, const T& b) { return std::invoke(c, a, b) < 0; });
  return r;
}
template <class C, class T>
List<T> sort(C&& c, const List<T>& l) {
  return stable_sort(std::forward<C>(c), l);
}
template <class C, class T>
List<T> fast_sort(C&& c, const List<T>& l) {
  return stable_sort(std::forward<C>(c), l);
}
// Merges two sorted lists; on a tie the element of the first list comes first.
template <class C, class T>
List<T> merge(C&& c, const List<T>& a, const List<T>& b) {
  List<T> r;
  r.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::invoke(c, a[i], b[j]) <= 0)
      r.push_back(a[i++]);
    else
      r.push_back(b[j++]);
  }
  r.insert(r.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  r.insert(r.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return r;
}

// ===========================================================================
// Folds.

template <class T>
List<T> cons(T x, const List<T>& l) {
  List<T> r;
  r.reserve(l.size() + 1);
  r.push_back(std::move(x));
  r.insert(r.end(), l.begin(), l.end());
  return r;
}
// f (... (f d x0) ...) xn-1
template <class F, class A, class T>
A foldl(F&& f, A d, const List<T>& l) {
  return fold_left(std::forward<F>(f), std::move(d), l);
}
// Left fold seeded with the head; "empty list" for [] and for any generic
// failure of f.
template <class F, class T>
T foldl1(F&& f, const List<T>& l) {
  try {
    if (l.empty()) throw platform::Failure("hd");
    T acc = l.front();
    for (std::size_t i = 1; i < l.size(); ++i) acc = std::invoke(f, std::move(acc), l[i]);
    return acc;
  } catch (const platform::Failure&) {
    throw platform::Failure("empty list");
  }
}
template <class F, class A, class T, class U>
A foldl2(F&& f, A d, const List<T>& a, const List<U>& b) {
  return fold_left2(std::forward<F>(f), std::move(d), a, b);
}
// f i acc xi for i = 0 ... n-1
template <class F, class A, class T>
A foldli(F&& f, A acc, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i)
    acc = std::invoke(f, static_cast<int>(i), std::move(acc), l[i]);
  return acc;
}
// f x0 (f x1 (... (f xn-1 d)))
template <class F, class A, class T>
A foldr(F&& f, A d, const List<T>& l) {
  return fold_right(std::forward<F>(f), l, std::move(d));
}
// f x1 (f x2 (... (f xn-1 x0))): the tail folded from the right onto the
// head; "empty list" for [] and for any generic failure of f.
template <class F, class T>
T foldr1(F&& f, const List<T>& l) {
  try {
    if (l.empty()) throw platform::Failure("hd");
    T acc = l.front();
    for (std::size_t i = l.size(); i-- > 1;) acc = std::invoke(f, l[i], std::move(acc));
    return acc;
  } catch (const platform::Failure&) {
    throw platform::Failure("empty list");
  }
}
template <class F, class A, class T, class U>
A foldr2(F&& f, A d, const List<T>& a, const List<U>& b) {
  return fold_right2(std::forward<F>(f), a, b, std::move(d));
}
// f i xi acc from i = n-1 down to 0
template <class F, class A, class T>
A foldri(F&& f, A acc, const List<T>& l) {
  for (std::size_t i = l.size(); i-- > 0;)
    acc = std::invoke(f, static_cast<int>(i), l[i], std::move(acc));
  return acc;
}
template <class F, class T>
T fold_left1(F&& f, const List<T>& l) {
  return foldl1(std::forward<F>(f), l);
}
template <class F, class A, class T>
A fold_lefti(F&& f, A acc, const List<T>& l) {
  return foldli(std::forward<F>(f), std::move(acc), l);
}
template <class F, class T>
T fold_right1(F&& f, const List<T>& l) {
  return foldr1(std::forward<F>(f), l);
}
template <class F, class T, class A>
A fold_righti(F&& f, const List<T>& l, A d) {
  return foldri(std::forward<F>(f), std::move(d), l);
}

// ===========================================================================
// Maps and generators.

template <class F, class T>
auto flat_mapi(F&& f, const List<T>& l) -> detail::R<F, int, const T&> {
  detail::R<F, int, const T&> r;
  for (std::size_t i = 0; i < l.size(); ++i) {
    auto part = std::invoke(f, static_cast<int>(i), l[i]);
    r.insert(r.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return r;
}
template <class F, class T>
auto flat_map(F&& f, const List<T>& l) -> detail::R<F, const T&> {
  detail::R<F, const T&> r;
  for (const T& x : l) {
    auto part = std::invoke(f, x);
    r.insert(r.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return r;
}
template <class F, class T>
auto map_tl(F&& f, const List<T>& l) -> List<detail::R<F, const T&>> {
  return map(std::forward<F>(f), l);
}
template <class F, class T>
void iteri(F&& f, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i) std::invoke(f, static_cast<int>(i), l[i]);
}
template <class F, class T>
auto mapi(F&& f, const List<T>& l) -> List<detail::R<F, int, const T&>> {
  List<detail::R<F, int, const T&>> r;
  r.reserve(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) r.push_back(std::invoke(f, static_cast<int>(i), l[i]));
  return r;
}
// [f (n-1) xn-1; ...; f 0 x0], f applied from the first element.
template <class F, class T>
auto rev_mapi(F&& f, const List<T>& l) -> List<detail::R<F, int, const T&>> {
  auto r = mapi(std::forward<F>(f), l);
  std::reverse(r.begin(), r.end());
  return r;
}
// The values of every f xi that gives some value, in order.
template <class F, class T>
auto map_option(F&& f, const List<T>& l) -> List<typename detail::R<F, const T&>::value_type> {
  List<typename detail::R<F, const T&>::value_type> r;
  for (const T& x : l) {
    auto o = std::invoke(f, x);
    if (o) r.push_back(std::move(*o));
  }
  return r;
}
// [f lo; ...; f (hi-1)], with f applied from hi-1 down to lo.
template <class F>
auto map_range(F&& f, int lo, int hi) -> List<detail::R<F, int>> {
  List<detail::R<F, int>> r;
  if (hi <= lo) return r;
  r.reserve(static_cast<std::size_t>(hi - lo));
  for (int i = hi; i-- > lo;) r.push_back(std::invoke(f, i));
  std::reverse(r.begin(), r.end());
  return r;
}
template <class F>
auto gen(F&& f, int n) -> List<detail::R<F, int>> {
  return map_range(std::forward<F>(f), 0, n);
}
inline List<int> range(int lo, int hi) {
  List<int> r;
  if (hi <= lo) return r;
  r.reserve(static_cast<std::size_t>(hi - lo));
  for (int i = lo; i < hi; ++i) r.push_back(i);
  return r;
}
// n separate applications f x; [] for n <= 0.
template <class F, class X>
auto replicate(F&& f, int n, const X& x) -> List<detail::R<F, const X&>> {
  return map_range([&](int) { return std::invoke(f, x); }, 0, n);
}
template <class X>
List<X> replicate(int n, const X& x) {
  return n <= 0 ? List<X>() : List<X>(static_cast<std::size_t>(n), x);
}
// l repeated cyclically up to n elements, f applied to every element of the
// result; [] for n <= 0. An empty l with n > 0 cannot make progress and
// raises Invalid_argument.
template <class F, class T>
auto extend(F&& f, int n, const List<T>& l) -> List<detail::R<F, const T&>> {
  List<detail::R<F, const T&>> r;
  if (n <= 0) return r;
  if (l.empty()) throw platform::Invalid_argument("Listx.extend");
  r.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r.push_back(std::invoke(f, l[static_cast<std::size_t>(i) % l.size()]));
  return r;
}
template <class T>
List<T> extend(int n, const List<T>& l) {
  return extend([](const T& x) { return x; }, n, l);
}
template <class T>
List<T> copy(const List<T>& l) {
  return l;
}
template <class T>
List<std::decay_t<T>> singleton(T&& x) {
  return List<std::decay_t<T>>{std::forward<T>(x)};
}
// The concatenation of ls, reversed.
template <class T>
List<T> rev_concat(const List<List<T>>& ls) {
  List<T> r = concat(ls);
  std::reverse(r.begin(), r.end());
  return r;
}

// ===========================================================================
// Slices.

// (reversed longest prefix whose elements satisfy p i xi, rest)
template <class P, class T>
std::pair<List<T>, List<T>> rev_spani(P&& p, const List<T>& l) {
  std::size_t k = 0;
  while (k < l.size() && std::invoke(p, static_cast<int>(k), l[k])) ++k;
  auto cut = l.begin() + static_cast<std::ptrdiff_t>(k);
  return {List<T>(std::make_reverse_iterator(cut), l.rend()), List<T>(cut, l.end())};
}
template <class P, class T>
std::pair<List<T>, List<T>> spani(P&& p, const List<T>& l) {
  std::size_t k = 0;
  while (k < l.size() && std::invoke(p, static_cast<int>(k), l[k])) ++k;
  auto cut = l.begin() + static_cast<std::ptrdiff_t>(k);
  return {List<T>(l.begin(), cut), List<T>(cut, l.end())};
}
template <class P, class T>
std::pair<List<T>, List<T>> rev_span(P&& p, const List<T>& l) {
  return rev_spani([&p](int, const T& x) { return static_cast<bool>(std::invoke(p, x)); }, l);
}
template <class P, class T>
std::pair<List<T>, List<T>> span(P&& p, const List<T>& l) {
  return spani([&p](int, const T& x) { return static_cast<bool>(std::invoke(p, x)); }, l);
}
template <class T>
std::pair<List<T>, List<T>> split_at(int n, const List<T>& l) {
  std::size_t k = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), l.size());
  auto cut = l.begin() + static_cast<std::ptrdiff_t>(k);
  return {List<T>(l.begin(), cut), List<T>(cut, l.end())};
}
template <class T>
std::pair<List<T>, List<T>> rev_split_at(int n, const List<T>& l) {
  std::size_t k = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), l.size());
  auto cut = l.begin() + static_cast<std::ptrdiff_t>(k);
  return {List<T>(std::make_reverse_iterator(cut), l.rend()), List<T>(cut, l.end())};
}
// The last n elements form the second part.
template <class T>
std::pair<List<T>, List<T>> split_last(int n, const List<T>& l) {
  return split_at(length(l) - n, l);
}
template <class T>
std::pair<List<T>, List<T>> rev_split_last(int n, const List<T>& l) {
  return rev_split_at(length(l) - n, l);
}
template <class T>
List<T> take(int n, const List<T>& l) {
  return split_at(n, l).first;
}
template <class T>
List<T> drop(int n, const List<T>& l) {
  return split_at(n, l).second;
}
template <class P, class T>
List<T> take_while(P&& p, const List<T>& l) {
  return span(std::forward<P>(p), l).first;
}
template <class P, class T>
List<T> drop_while(P&& p, const List<T>& l) {
  return span(std::forward<P>(p), l).second;
}
template <class T>
List<T> init(const List<T>& l) {
  if (l.empty()) throw platform::Failure("empty list");
  return List<T>(l.begin(), l.end() - 1);
}
template <class T>
T last(const List<T>& l) {
  if (l.empty()) throw platform::Failure("empty list");
  return l.back();
}
// Rows to columns; lists of different lengths raise "different list lengths".
template <class T>
List<List<T>> transpose(const List<List<T>>& ls) {
  List<List<T>> r;
  if (ls.empty()) return r;
  std::size_t m = ls.front().size();
  for (const auto& l : ls)
    if (l.size() != m) throw platform::Failure("different list lengths");
  r.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    r[j].reserve(ls.size());
    for (const auto& l : ls) r[j].push_back(l[j]);
  }
  return r;
}

// ===========================================================================
// Edits.

// x placed before position n (in front for n <= 0, at the end past the length).
template <class T>
List<T> insert(int n, const T& x, const List<T>& l) {
  std::size_t k = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), l.size());
  List<T> r;
  r.reserve(l.size() + 1);
  r.insert(r.end(), l.begin(), l.begin() + static_cast<std::ptrdiff_t>(k));
  r.push_back(x);
  r.insert(r.end(), l.begin() + static_cast<std::ptrdiff_t>(k), l.end());
  return r;
}
// Every z with c x z = 0 replaced by y.
template <class C, class T>
List<T> replace(C&& c, const T& x, const T& y, const List<T>& l) {
  List<T> r;
  r.reserve(l.size());
  for (const T& z : l) r.push_back(std::invoke(c, x, z) == 0 ? y : z);
  return r;
}
template <class T>
List<T> replace(const T& x, const T& y, const List<T>& l) {
  return replace(StructuralCompare{}, x, y, l);
}
// Without the first y with c x y = 0.
template <class C, class T>
List<T> remove(C&& c, const T& x, const List<T>& l) {
  List<T> r;
  r.reserve(l.size());
  bool removed = false;
  for (const T& y : l) {
    if (!removed && std::invoke(c, x, y) == 0) {
      removed = true;
      continue;
    }
    r.push_back(y);
  }
  return r;
}
template <class T>
List<T> remove(const T& x, const List<T>& l) {
  return remove(StructuralCompare{}, x, l);
}
template <class C, class T>
List<T> remove_all(C&& c, const T& x, const List<T>& l) {
  List<T> r;
  r.reserve(l.size());
  for (const T& y : l)
    if (std::invoke(c, x, y) != 0) r.push_back(y);
  return r;
}
template <class T>
List<T> remove_all(const T& x, const List<T>& l) {
  return remove_all(StructuralCompare{}, x, l);
}
// Drops the longest common prefix; returns the two remainders.
template <class C, class T>
std::pair<List<T>, List<T>> remove_equal(C&& c, const List<T>& a, const List<T>& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && std::invoke(c, a[k], b[k]) == 0) ++k;
  return {List<T>(a.begin() + static_cast<std::ptrdiff_t>(k), a.end()),
          List<T>(b.begin() + static_cast<std::ptrdiff_t>(k), b.end())};
}
template <class T>
std::pair<List<T>, List<T>> remove_equal(const List<T>& a, const List<T>& b) {
  return remove_equal(StructuralCompare{}, a, b);
}
// Consecutive runs of elements equal (c key x = 0) to the run's first
// element; within a run the elements stand in reverse order (the key last).
template <class C, class T>
List<List<T>> group(C&& c, const List<T>& l) {
  List<List<T>> r;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= l.size(); ++i) {
    if (i < l.size() && i > start && std::invoke(c, l[start], l[i]) == 0) continue;
    if (i > start)
      r.emplace_back(std::make_reverse_iterator(l.begin() + static_cast<std::ptrdiff_t>(i)),
                     std::make_reverse_iterator(l.begin() + static_cast<std::ptrdiff_t>(start)));
    start = i;
  }
  return r;
}
template <class T>
List<List<T>> group(const List<T>& l) {
  return group(StructuralCompare{}, l);
}
// Concatenates ls in chunks of ceil(length / n) lists (1 without n or for
// n <= 0), so that at most n lists remain.
template <class T>
List<List<T>> collapse(std::optional<int> n, const List<List<T>>& ls) {
  int len = length(ls);
  int k = (!n || *n <= 0) ? 1 : (len + *n - 1) / *n;
  List<List<T>> r;
  if (k < 1) return r;
  for (int i = 0; i < len; i += k) {
    List<T> chunk;
    for (int j = i; j < std::min(len, i + k); ++j)
      chunk.insert(chunk.end(), ls[static_cast<std::size_t>(j)].begin(),
                   ls[static_cast<std::size_t>(j)].end());
    r.push_back(std::move(chunk));
  }
  return r;
}
template <class T>
List<List<T>> collapse(const List<List<T>>& ls) {
  return collapse(std::nullopt, ls);
}

// ===========================================================================
// Searches and tests.

template <class P, class T>
bool for_alli(P&& p, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (!std::invoke(p, static_cast<int>(i), l[i])) return false;
  return true;
}
template <class P, class T>
bool existsi(P&& p, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (std::invoke(p, static_cast<int>(i), l[i])) return true;
  return false;
}
template <class P, class T>
List<T> filteri(P&& p, const List<T>& l) {
  List<T> r;
  for (std::size_t i = 0; i < l.size(); ++i)
    if (std::invoke(p, static_cast<int>(i), l[i])) r.push_back(l[i]);
  return r;
}
template <class P, class T>
T findi(P&& p, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (std::invoke(p, static_cast<int>(i), l[i])) return l[i];
  throw platform::Not_found();
}
template <class P, class T>
int position(P&& p, const List<T>& l) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (std::invoke(p, l[i])) return static_cast<int>(i);
  throw platform::Not_found();
}
template <class T>
bool is_empty(const List<T>& l) {
  return l.empty();
}
template <class T>
bool is_singleton(const List<T>& l) {
  return l.size() == 1;
}
template <class C, class T>
bool is_prefix(C&& c, const List<T>& a, const List<T>& b) {
  return remove_equal(std::forward<C>(c), a, b).first.empty();
}
template <class T>
bool is_prefix(const List<T>& a, const List<T>& b) {
  return is_prefix(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_proper_prefix(C&& c, const List<T>& a, const List<T>& b) {
  auto rest = remove_equal(std::forward<C>(c), a, b);
  return rest.first.empty() && !rest.second.empty();
}
template <class T>
bool is_proper_prefix(const List<T>& a, const List<T>& b) {
  return is_proper_prefix(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_suffix(C&& c, const List<T>& a, const List<T>& b) {
  return is_prefix(std::forward<C>(c), rev(a), rev(b));
}
template <class T>
bool is_suffix(const List<T>& a, const List<T>& b) {
  return is_suffix(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_proper_suffix(C&& c, const List<T>& a, const List<T>& b) {
  return is_proper_prefix(std::forward<C>(c), rev(a), rev(b));
}
template <class T>
bool is_proper_suffix(const List<T>& a, const List<T>& b) {
  return is_proper_suffix(StructuralCompare{}, a, b);
}
// The number of elements structurally equal to x.
template <class T>
int count(const T& x, const List<T>& l) {
  int n = 0;
  for (const T& y : l)
    if (StructuralEqual{}(x, y)) ++n;
  return n;
}

// ===========================================================================
// Membership and association lists.

template <class C, class T>
bool mem(C&& c, const T& x, const List<T>& l) {
  for (const T& y : l)
    if (std::invoke(c, x, y) == 0) return true;
  return false;
}
template <class T>
bool mem(const T& x, const List<T>& l) {
  return mem(StructuralCompare{}, x, l);
}
template <class C, class K, class V>
V assoc(C&& c, const K& k, const List<std::pair<K, V>>& l) {
  for (const auto& kv : l)
    if (std::invoke(c, k, kv.first) == 0) return kv.second;
  throw platform::Not_found();
}
template <class K, class V>
V assoc(const K& k, const List<std::pair<K, V>>& l) {
  return assoc(StructuralCompare{}, k, l);
}
template <class C, class K, class V>
bool mem_assoc(C&& c, const K& k, const List<std::pair<K, V>>& l) {
  for (const auto& kv : l)
    if (std::invoke(c, k, kv.first) == 0) return true;
  return false;
}
template <class K, class V>
bool mem_assoc(const K& k, const List<std::pair<K, V>>& l) {
  return mem_assoc(StructuralCompare{}, k, l);
}
template <class C, class K, class V>
List<std::pair<K, V>> remove_assoc(C&& c, const K& k, const List<std::pair<K, V>>& l) {
  List<std::pair<K, V>> r;
  r.reserve(l.size());
  bool removed = false;
  for (const auto& kv : l) {
    if (!removed && std::invoke(c, k, kv.first) == 0) {
      removed = true;
      continue;
    }
    r.push_back(kv);
  }
  return r;
}
template <class K, class V>
List<std::pair<K, V>> remove_assoc(const K& k, const List<std::pair<K, V>>& l) {
  return remove_assoc(StructuralCompare{}, k, l);
}

// ===========================================================================
// Lists as sets (order and duplicates of the source list kept).

// l1 followed by the elements of l2 equal to no element of l1.
template <class C, class T>
List<T> union_(C&& c, const List<T>& a, const List<T>& b) {
  List<T> rest = b;
  for (const T& x : a) rest = remove_all(c, x, rest);
  return append(a, rest);
}
template <class T>
List<T> union_(const List<T>& a, const List<T>& b) {
  return union_(StructuralCompare{}, a, b);
}
template <class C, class T>
List<T> diff(C&& c, const List<T>& a, const List<T>& b) {
  List<T> r;
  for (const T& x : a)
    if (!mem(c, x, b)) r.push_back(x);
  return r;
}
template <class T>
List<T> diff(const List<T>& a, const List<T>& b) {
  return diff(StructuralCompare{}, a, b);
}
template <class C, class T>
List<T> intersect(C&& c, const List<T>& a, const List<T>& b) {
  List<T> r;
  for (const T& x : a)
    if (mem(c, x, b)) r.push_back(x);
  return r;
}
template <class T>
List<T> intersect(const List<T>& a, const List<T>& b) {
  return intersect(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_subset(C&& c, const List<T>& a, const List<T>& b) {
  for (const T& x : a)
    if (!mem(c, x, b)) return false;
  return true;
}
template <class T>
bool is_subset(const List<T>& a, const List<T>& b) {
  return is_subset(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_supset(C&& c, const List<T>& a, const List<T>& b) {
  return is_subset(std::forward<C>(c), b, a);
}
template <class T>
bool is_supset(const List<T>& a, const List<T>& b) {
  return is_subset(StructuralCompare{}, b, a);
}
template <class C, class T>
bool equal(C&& c, const List<T>& a, const List<T>& b) {
  return is_subset(c, a, b) && is_subset(c, b, a);
}
template <class T>
bool equal(const List<T>& a, const List<T>& b) {
  return equal(StructuralCompare{}, a, b);
}
template <class C, class T>
bool is_proper_subset(C&& c, const List<T>& a, const List<T>& b) {
  return is_subset(c, a, b) && !is_subset(c, b, a);
}
template <class T>
bool is_proper_subset(const List<T>& a, const List<T>& b) {
  return is_proper_subset(StructuralCompare{}, a, b);
}
// Without repetitions (c = 0), first occurrences kept in order. When c is
// known to be a total order (Tovra::is_total_order) an ordered set under c
// remembers what was kept, in O(n log n) comparisons; a comparison that may
// tell only equal from not equal gives an ordered set nothing to go by, so
// each element is then compared with the kept ones (quadratic).
template <class C, class T>
List<T> unique(C&& c, const List<T>& l) {
  List<T> r;
  if constexpr (is_total_order<std::decay_t<C>, T>) {
    auto less = [&c](const T* a, const T* b) { return std::invoke(c, *a, *b) < 0; };
    std::set<const T*, decltype(less)> seen(less);
    for (const T& x : l)
      if (seen.insert(&x).second) r.push_back(x);
  } else {
    for (const T& x : l)
      if (std::none_of(r.begin(), r.end(), [&](const T& kept) { return std::invoke(c, x, kept) == 0; }))
        r.push_back(x);
  }
  return r;
}
template <class T>
List<T> unique(const List<T>& l) {
  return unique(StructuralCompare{}, l);
}
// The same with structural hashing and equality, in expected linear time.
template <class T>
List<T> unique_hash(const List<T>& l) {
  auto hash = [](const T* x) { return structural_hash(*x); };
  auto eq = [](const T* a, const T* b) { return StructuralEqual{}(*a, *b); };
  std::unordered_set<const T*, decltype(hash), decltype(eq)> seen(l.size(), hash, eq);
  List<T> r;
  for (const T& x : l)
    if (seen.insert(&x).second) r.push_back(x);
  return r;
}

// ===========================================================================
// Zips (stop at the end of the shorter list).

template <class F, class T, class U>
auto zip_with(F&& f, const List<T>& a, const List<U>& b) -> List<detail::R<F, const T&, const U&>> {
  List<detail::R<F, const T&, const U&>> r;
  std::size_t n = std::min(a.size(), b.size());
  r.reserve(n);
  for (std::size_t i = 0; i < n; ++i) r.push_back(std::invoke(f, a[i], b[i]));
  return r;
}
template <class F, class T, class U>
auto rev_zip_with(F&& f, const List<T>& a, const List<U>& b) -> List<detail::R<F, const T&, const U&>> {
  auto r = zip_with(std::forward<F>(f), a, b);
  std::reverse(r.begin(), r.end());
  return r;
}
template <class T, class U>
List<std::pair<T, U>> zip(const List<T>& a, const List<U>& b) {
  return zip_with([](const T& x, const U& y) { return std::pair<T, U>(x, y); }, a, b);
}
template <class T, class U>
List<std::pair<T, U>> rev_zip(const List<T>& a, const List<U>& b) {
  return rev_zip_with([](const T& x, const U& y) { return std::pair<T, U>(x, y); }, a, b);
}
// f applied from the first element; both lists reversed.
template <class F, class T>
auto rev_unzip_with(F&& f, const List<T>& l)
    -> std::pair<List<typename detail::R<F, const T&>::first_type>,
                 List<typename detail::R<F, const T&>::second_type>> {
  std::pair<List<typename detail::R<F, const T&>::first_type>,
            List<typename detail::R<F, const T&>::second_type>>
      r;
  r.first.reserve(l.size());
  r.second.reserve(l.size());
  for (const T& x : l) {
    auto ab = std::invoke(f, x);
    r.first.push_back(std::move(ab.first));
    r.second.push_back(std::move(ab.second));
  }
  std::reverse(r.first.begin(), r.first.end());
  std::reverse(r.second.begin(), r.second.end());
  return r;
}
// f applied from the last element to the first; both lists in order.
template <class F, class T>
auto unzip_with(F&& f, const List<T>& l)
    -> std::pair<List<typename detail::R<F, const T&>::first_type>,
                 List<typename detail::R<F, const T&>::second_type>> {
  std::pair<List<typename detail::R<F, const T&>::first_type>,
            List<typename detail::R<F, const T&>::second_type>>
      r;
  r.first.reserve(l.size());
  r.second.reserve(l.size());
  for (std::size_t i = l.size(); i-- > 0;) {
    auto ab = std::invoke(f, l[i]);
    r.first.push_back(std::move(ab.first));
    r.second.push_back(std::move(ab.second));
  }
  std::reverse(r.first.begin(), r.first.end());
  std::reverse(r.second.begin(), r.second.end());
  return r;
}
template <class A, class B>
std::pair<List<A>, List<B>> rev_unzip(const List<std::pair<A, B>>& l) {
  return rev_unzip_with([](const std::pair<A, B>& p) { return p; }, l);
}
template <class A, class B>
std::pair<List<A>, List<B>> unzip(const List<std::pair<A, B>>& l) {
  return split(l);
}

// ===========================================================================
// Products and combinations.

// f x y for every x of l1 and, for each x, every y of l2.
template <class F, class T, class U>
auto flat_product(F&& f, const List<T>& a, const List<U>& b) -> List<detail::R<F, const T&, const U&>> {
  List<detail::R<F, const T&, const U&>> r;
  r.reserve(a.size() * b.size());
  for (const T& x : a)
    for (const U& y : b) r.push_back(std::invoke(f, x, y));
  return r;
}
template <class T, class U>
List<std::pair<T, U>> product(const List<T>& a, const List<U>& b) {
  return flat_product([](const T& x, const U& y) { return std::pair<T, U>(x, y); }, a, b);
}
template <class T>
List<std::pair<T, T>> square(const List<T>& l) {
  return product(l, l);
}
// One value f (... (f (f d x0) x1) ...) xk-1 per choice of one element from
// each list; the choice from the first list varies fastest.
template <class F, class D, class T>
List<D> flat_times(F&& f, const D& d, const List<List<T>>& ls) {
  List<D> acc{d};
  for (const auto& l : ls) {
    List<D> next;
    next.reserve(acc.size() * l.size());
    for (const T& x : l)
      for (const D& a : acc) next.push_back(std::invoke(f, a, x));
    acc = std::move(next);
  }
  return acc;
}
// Every choice with the last list's element first.
template <class T>
List<List<T>> rev_times(const List<List<T>>& ls) {
  return flat_times([](const List<T>& a, const T& x) { return cons(x, a); }, List<T>{}, ls);
}
// Every choice in list order.
template <class T>
List<List<T>> times(const List<List<T>>& ls) {
  return flat_times(
      [](const List<T>& a, const T& x) {
        List<T> r = a;
        r.push_back(x);
        return r;
      },
      List<T>{}, ls);
}
// All sublists: for [1; 2], [[1]; [1; 2]; [2]; []].
template <class T>
List<List<T>> powerset(const List<T>& l) {
  List<List<T>> cur{List<T>{}};
  for (std::size_t i = l.size(); i-- > 0;) {
    List<List<T>> next;
    next.reserve(cur.size() * 2);
    for (std::size_t j = cur.size(); j-- > 0;) next.push_back(cons(l[i], cur[j]));
    next.insert(next.end(), cur.begin(), cur.end());
    cur = std::move(next);
  }
  return cur;
}
// The n-fold cartesian power of l, first position varying slowest.
template <class T>
List<List<T>> combinations(int n, const List<T>& l) {
  List<List<T>> acc{List<T>{}};
  for (int step = 0; step < n; ++step) {
    List<List<T>> next;
    next.reserve(acc.size() * l.size());
    for (const auto& a : acc)
      for (const T& x : l) {
        List<T> c = a;
        c.push_back(x);
        next.push_back(std::move(c));
      }
    acc = std::move(next);
  }
  return acc;
}

}  // namespace Tovra::Listx
