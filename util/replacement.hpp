// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Replacement: finite maps from keys to values used as substitutions.
//
// Make<D, R> is the persistent map Mapx::Make<D, R> whose adding operations
// check consistency: a key may be added again only with a value equal (by
// R's compare) to the one it has, anything else raises
// "Replacement.Inconsistent" and leaves the replacement as it was. On top
// come application with a default, composition (apply r1, then r2), powers
// and the injectivity test. Composition takes the caller's application of a
// replacement to a value, f(r, v), because only the caller knows how a
// replacement acts inside a value.
//
// `union` is union_; `is_renaming` is a second name of `is_injective` (an
// injective replacement renames keys apart).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/mapx.hpp"

namespace Tovra::Replacement {

KORVEL_NAMED_EXCEPTION(Inconsistent, "Replacement.Inconsistent");

template <class D, class R>
struct Make {
  using Map = Mapx::Make<D, R>;
  using P = Mapx::Partial<D>;
  using key = typename D::t;
  using value = typename R::t;
  using t = typename Map::t;

  // r with x bound to y when x is unbound or bound to a value equal to y;
  // Inconsistent otherwise.
  static t add(const key& x, const value& y, const t& r) {
    const value* old = P::find_opt(x, r);
    if (old != nullptr && R::compare(*old, y) != 0) throw Inconsistent();
    return P::add(x, y, r);
  }
  static t copy(const t& r) { return r; }
  static inline const t empty = nullptr;
  // add of each pair in list order; the first conflicting pair raises.
  static t of_list(const std::vector<std::pair<key, value>>& l) {
    t r = empty;
    for (const auto& [x, y] : l) r = add(x, y, r);
    return r;
  }
  static t remove(const key& x, const t& r) { return Map::remove(x, r); }
  // Binds without the consistency check.
  static t replace(const key& x, const value& y, const t& r) { return Map::replace(x, y, r); }
  static t singleton(const key& x, const value& y) { return Map::singleton(x, y); }
  static std::vector<std::pair<key, value>> to_list(const t& r) { return Map::to_list(r); }
  // The value bound to x, or d.
  static value apply(const key& x, const value& d, const t& r) {
    const value* v = P::find_opt(x, r);
    return v != nullptr ? *v : d;
  }
  static const value& find(const key& x, const t& r) { return Map::find(x, r); }
  template <class Pr>
  static std::pair<key, value> search(Pr&& p, const t& r) {
    return Map::search(std::forward<Pr>(p), r);
  }
  template <class F, class A>
  static A fold(F&& f, const t& r, A a) {
    return Map::fold(std::forward<F>(f), r, std::move(a));
  }
  template <class F, class A>
  static A foldi(F&& f, const t& r, A a) {
    return Map::foldi(std::forward<F>(f), r, std::move(a));
  }
  template <class F>
  static void iter(F&& f, const t& r) {
    Map::iter(std::forward<F>(f), r);
  }
  template <class F>
  static void iteri(F&& f, const t& r) {
    Map::iteri(std::forward<F>(f), r);
  }
  template <class F>
  static t map(F&& f, const t& r) {
    return Map::map(std::forward<F>(f), r);
  }
  template <class F>
  static t mapi(F&& f, const t& r) {
    return Map::mapi(std::forward<F>(f), r);
  }
  template <class Pr>
  static bool exists(Pr&& p, const t& r) {
    return Map::exists(std::forward<Pr>(p), r);
  }
  template <class Pr>
  static bool for_all(Pr&& p, const t& r) {
    return Map::for_all(std::forward<Pr>(p), r);
  }
  static bool mem(const key& x, const t& r) { return Map::mem(x, r); }
  static bool is_renaming(const t& r) { return is_injective(r); }
  static bool is_empty(const t& r) { return Map::is_empty(r); }
  // No two keys bound to values equal by R's compare.
  static bool is_injective(const t& r) {
    using S = Mapx::Partial<R>;
    typename S::template t<bool> seen = nullptr;
    return P::for_all(
        [&seen](const key&, const value& v) {
          if (S::mem(v, seen)) return false;
          seen = S::add(v, true, seen);
          return true;
        },
        r);
  }
  // r1 then r2: every x -> v of r1 becomes x -> f(r2, v), and the bindings
  // of r2 whose keys r1 leaves unbound are added as they are.
  template <class F>
  static t compose(F&& f, const t& r1, const t& r2) {
    t result = empty;
    P::iter([&](const key& x, const value& v) { result = add(x, f(r2, v), result); }, r1);
    P::iter(
        [&](const key& x, const value& v) {
          if (!P::mem(x, result)) result = add(x, v, result);
        },
        r2);
    return result;
  }
  static std::vector<key> domain(const t& r) { return Map::domain(r); }
  // r composed with itself n times (empty for n <= 0).
  template <class F>
  static t power(int n, F&& f, const t& r) {
    t acc = empty;
    for (; n > 0; --n) acc = compose(f, acc, r);
    return acc;
  }
  static std::vector<value> range(const t& r) { return Map::range(r); }
  static int size(const t& r) { return Map::size(r); }
  // r1 with every binding of r2 added (ascending keys); Inconsistent on a
  // key the two bind to different values.
  static t union_(const t& r1, const t& r2) {
    t r = r1;
    P::iter([&r](const key& x, const value& v) { r = add(x, v, r); }, r2);
    return r;
  }
  static int compare(const t& a, const t& b) { return Map::compare(a, b); }
  static bool equal(const t& a, const t& b) { return Map::equal(a, b); }
  static void fprintf(platform::Formatter& ppf, const t& r) { Map::fprintf(ppf, r); }
  static std::string to_string(const t& r) { return Map::to_string(r); }
};

}  // namespace Tovra::Replacement
