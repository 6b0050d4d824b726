// Tovra::Prelude: the general combinators every other part of the utility
// library builds on, the structural comparison and hashing that stand in for
// the platform's polymorphic ones, and whole-file reading.
//
// Symbolic operators and keywords, mapped once:
//   |>   pipe(x, f)              <.>  compose(f, g) / compose(f, g, x)
//   <?>  rename_failure(f, text, x)
//   catch  catch_(e, f, d, x)    throw  throw_(e, f, p, x)
//   const  const_(x, y)
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/failure.hpp"

namespace Tovra {

// The platform's system error: a failed open or read of a named file,
// printed as Sys_error("name: reason").
class Sys_error : public platform::Exn {
 public:
  explicit Sys_error(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::string printed() const override;

 private:
  std::string text_;
};

// ---------------------------------------------------------------------------
// Structural comparison: a three-way result -1, 0 or 1. Uses <=> when the type
// has it, else < (and == when the type is only equality-comparable, in which
// case any two different values compare as 1).
struct StructuralCompare {
  template <class A>
  int operator()(const A& a, const A& b) const {
    if constexpr (std::three_way_comparable<A>) {
      auto r = a <=> b;
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    } else if constexpr (requires { a < b; }) {
      return a < b ? -1 : (b < a ? 1 : 0);
    } else {
      return a == b ? 0 : 1;
    }
  }
};

template <class A>
int compare(const A& a, const A& b) {
  return StructuralCompare{}(a, b);
}

// ---------------------------------------------------------------------------
// Total orders. A comparison need only tell equal (0) from not equal; where
// its sign also orders the values (a total order, as a sort needs), an
// operation may use ordered search. A comparison says so with a member
// `static constexpr bool total_order = true` (`TotalOrder` wraps a function
// that is one), an element module with the same member beside its
// `compare`. The structural comparison is one for types with < or <=>.
template <class C>
struct TotalOrder {
  static constexpr bool total_order = true;
  C c;
  template <class A, class B>
  int operator()(const A& a, const B& b) const {
    return std::invoke(c, a, b);
  }
};
template <class C>
TotalOrder<std::decay_t<C>> total_order(C&& c) {
  return {std::forward<C>(c)};
}

// Whether the comparison C orders values of type A totally.
template <class C, class A>
inline constexpr bool is_total_order = [] {
  if constexpr (std::is_same_v<C, StructuralCompare>)
    return std::three_way_comparable<A> || requires(const A& a) { a < a; };
  else if constexpr (requires { C::total_order; })
    return static_cast<bool>(C::total_order);
  else
    return false;
}();

// Whether the element module M declares its compare a total order.
template <class M>
inline constexpr bool compare_is_total_order = [] {
  if constexpr (requires { M::total_order; })
    return static_cast<bool>(M::total_order);
  else
    return false;
}();

// M's compare as a comparison function object, tagged as a total order
// when M declares one.
template <class M>
auto module_compare() {
  auto c = [](const auto& a, const auto& b) { return M::compare(a, b); };
  if constexpr (compare_is_total_order<M>)
    return total_order(c);
  else
    return c;
}

// ---------------------------------------------------------------------------
// Structural hashing: std::hash where it exists, a member hash() otherwise,
// combined component-wise for pairs, tuples, vectors and options.
template <class T, class = void>
struct StructuralHash;

inline std::size_t hash_combine(std::size_t h, std::size_t v) {
  // 64-bit mix (splitmix-like) so that sequences of small integers spread.
  v += 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  v ^= v >> 30;
  v *= 0xbf58476d1ce4e5b9ULL;
  v ^= v >> 27;
  return h ^ v;
}

template <class T>
std::size_t structural_hash(const T& x) {
  return StructuralHash<T>{}(x);
}

template <class T, class>
struct StructuralHash {
  std::size_t operator()(const T& x) const {
    if constexpr (requires { std::hash<T>{}(x); }) {
      return std::hash<T>{}(x);
    } else {
      return static_cast<std::size_t>(x.hash());
    }
  }
};

template <class A, class B>
struct StructuralHash<std::pair<A, B>> {
  std::size_t operator()(const std::pair<A, B>& p) const {
    return hash_combine(hash_combine(0x51, structural_hash(p.first)), structural_hash(p.second));
  }
};

template <class... Ts>
struct StructuralHash<std::tuple<Ts...>> {
  std::size_t operator()(const std::tuple<Ts...>& t) const {
    std::size_t h = 0x7a;
    std::apply([&h](const Ts&... xs) { ((h = hash_combine(h, structural_hash(xs))), ...); }, t);
    return h;
  }
};

template <class T, class Alloc>
struct StructuralHash<std::vector<T, Alloc>> {
  std::size_t operator()(const std::vector<T, Alloc>& v) const {
    std::size_t h = hash_combine(0x33, v.size());
    for (const T& x : v) h = hash_combine(h, structural_hash(x));
    return h;
  }
};

template <class T>
struct StructuralHash<std::optional<T>> {
  std::size_t operator()(const std::optional<T>& o) const {
    return o ? hash_combine(0x1, structural_hash(*o)) : 0x0;
  }
};

struct StructuralEqual {
  template <class A>
  bool operator()(const A& a, const A& b) const {
    if constexpr (requires { a == b; }) {
      return a == b;
    } else {
      return StructuralCompare{}(a, b) == 0;
    }
  }
};

namespace Prelude {

// |> : x |> f = f x
template <class X, class F>
decltype(auto) pipe(X&& x, F&& f) {
  return std::invoke(std::forward<F>(f), std::forward<X>(x));
}

// <.> : (f <.> g) x = f (g x)
template <class F, class G, class X>
decltype(auto) compose(F&& f, G&& g, X&& x) {
  return std::invoke(std::forward<F>(f), std::invoke(std::forward<G>(g), std::forward<X>(x)));
}

template <class F, class G>
auto compose(F f, G g) {
  return [f = std::move(f), g = std::move(g)](auto&& x) -> decltype(auto) {
    return std::invoke(f, std::invoke(g, std::forward<decltype(x)>(x)));
  };
}

// <?> : f x, with a generic failure of f replaced by the failure with `text`;
// every other exception passes unchanged.
template <class F, class X>
decltype(auto) rename_failure(F&& f, const std::string& text, X&& x) {
  try {
    return std::invoke(std::forward<F>(f), std::forward<X>(x));
  } catch (const platform::Failure&) {
    throw platform::Failure(text);
  }
}

// Whether two exceptions are structurally equal: same kind, same arguments.
bool same_exception(const std::exception& a, const std::exception& b);

// catch e f d x: f x, or d when f raises an exception structurally equal to e.
template <class E, class F, class D, class X>
auto catch_(const E& e, F&& f, D&& d, X&& x) -> std::decay_t<decltype(std::invoke(f, x))> {
  try {
    return std::invoke(std::forward<F>(f), std::forward<X>(x));
  } catch (const std::exception& raised) {
    if (same_exception(raised, e)) return std::forward<D>(d);
    throw;
  }
}

// throw e f p x: y = f x; raises e when p y holds, else y.
template <class E, class F, class P, class X>
auto throw_(const E& e, F&& f, P&& p, X&& x) {
  auto y = std::invoke(std::forward<F>(f), std::forward<X>(x));
  if (std::invoke(std::forward<P>(p), y)) throw e;
  return y;
}

template <class X>
X id(X x) {
  return x;
}

// fix c f x: iterate f from x until c x (f x) = 0, and return that x.
template <class C, class F, class X>
X fix(C&& c, F&& f, X x) {
  for (;;) {
    X y = std::invoke(f, x);
    if (std::invoke(c, x, y) == 0) return x;
    x = std::move(y);
  }
}

template <class F, class X>
X fix(F&& f, X x) {
  return fix(StructuralCompare{}, std::forward<F>(f), std::move(x));
}

template <class X, class Y>
X const_(X x, const Y&) {
  return x;
}

template <class F, class A, class B>
decltype(auto) curry(F&& f, A&& a, B&& b) {
  return std::invoke(std::forward<F>(f), std::make_pair(std::forward<A>(a), std::forward<B>(b)));
}

template <class F, class A, class B, class C>
decltype(auto) curry3(F&& f, A&& a, B&& b, C&& c) {
  return std::invoke(std::forward<F>(f),
                     std::make_tuple(std::forward<A>(a), std::forward<B>(b), std::forward<C>(c)));
}

// drop f x y = f x
template <class F, class X, class Y>
decltype(auto) drop(F&& f, X&& x, const Y&) {
  return std::invoke(std::forward<F>(f), std::forward<X>(x));
}

// flip f x y = f y x
template <class F, class X, class Y>
decltype(auto) flip(F&& f, X&& x, Y&& y) {
  return std::invoke(std::forward<F>(f), std::forward<Y>(y), std::forward<X>(x));
}

template <class F, class X>
decltype(auto) nop(F&& f, X&& x) {
  return std::invoke(std::forward<F>(f), std::forward<X>(x));
}

template <class X, class F>
decltype(auto) swap(X&& x, F&& f) {
  return std::invoke(std::forward<F>(f), std::forward<X>(x));
}

// The whole remaining content of an input channel, read in chunks of up to
// 4096 bytes into a buffer of the given initial capacity.
std::string read_channel(std::FILE* channel, std::size_t capacity = 1048576);
// The same over a file descriptor.
std::string read_channel(int fd, std::size_t capacity = 1048576);
// The whole content of a file; Sys_error when it cannot be opened.
std::string read_file(const std::string& name);

}  // namespace Prelude
}  // namespace Tovra
