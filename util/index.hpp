// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Index: numbering of elements with consecutive keys.
//
// Two kinds. A bijection index (Isomorphic, Standard) is mutable: a handle
// on a next key and a bijection between keys and elements, changed in place
// by every operation, which returns the same index. A map index (Make,
// Default) is persistent: a next key and an ordered map from keys to
// elements; operations return a new index.
//
// In both, the next key is never bound: `index` and `fresh` hand it out and
// advance it, and `add` and `replace` move it past every key they bind that
// is not below it. The key module K is an element module with `next` and
// `zero`; Tovra::Int::Module gives the keys 0, 1, 2, ...
//
// `index` and `find_key` are hash-table operations of expected constant
// time. (The SAT back end numbers its atoms with a flat array by atom id of
// its own, which hands out the same keys in the same order.)
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/int.hpp"
#include "util/isomorphism.hpp"
#include "util/mapx.hpp"

namespace Tovra::Index {

template <class K, class E>
struct Isomorphic {
  using key = typename K::t;
  using elt = typename E::t;
  using Bij = Isomorphism::Make<K, E>;

  struct State {
    key next_key;
    typename Bij::t bijection;
  };
  struct t {
    std::shared_ptr<State> p;
    State* operator->() const { return p.get(); }
  };

  // Moves next_key past k when k is not below it.
  static void advance_past(const key& k, const t& i) {
    if (K::compare(k, i->next_key) >= 0) i->next_key = K::next(k);
  }

  // Binds k <-> e when neither is bound yet, advancing past k.
  static t add(const key& k, const elt& e, t i) {
    if (Bij::mem_dom(k, i->bijection) || Bij::mem_ran(e, i->bijection)) return i;
    advance_past(k, i);
    Bij::add(k, e, i->bijection);
    return i;
  }
  static t empty(int n) { return t{std::make_shared<State>(State{K::zero, Bij::empty(n)})}; }
  // An element without a key gets next_key, which advances.
  static t index(const elt& e, t i) {
    auto& b = i->bijection;
    if (b.backward.mem(e)) return i;
    key k = i->next_key;
    i->next_key = K::next(k);
    // k is unbound (next_key never is) and e has no key: bind both ways.
    b.backward.add(e, k);
    b.forward.add(k, e);
    return i;
  }
  static t of_list(const std::vector<std::pair<key, elt>>& l) {
    t i = empty(static_cast<int>(l.size()));
    for (const auto& ke : l) add(ke.first, ke.second, i);
    return i;
  }
  // Advances past k, then binds k <-> e, dropping the old partners of both.
  static t replace(const key& k, const elt& e, t i) {
    advance_past(k, i);
    Bij::replace(k, e, i->bijection);
    return i;
  }
  // Prepends each binding while folding: the reverse of the iteration order.
  static std::vector<std::pair<key, elt>> to_list(const t& i) {
    std::vector<std::pair<key, elt>> l;
    Bij::iter([&l](const key& k, const elt& e) { l.emplace_back(k, e); }, i->bijection);
    std::reverse(l.begin(), l.end());
    return l;
  }
  template <class F, class A>
  static A fold(F&& f, A init, const t& i) {
    return Bij::fold(std::forward<F>(f), std::move(init), i->bijection);
  }
  template <class F>
  static void iter(F&& f, const t& i) {
    Bij::iter(std::forward<F>(f), i->bijection);
  }
  static bool mem_elt(const elt& e, const t& i) { return Bij::mem_ran(e, i->bijection); }
  static bool mem_key(const key& k, const t& i) { return Bij::mem_dom(k, i->bijection); }
  static const elt& find_elt(const key& k, const t& i) { return Bij::find_ran(k, i->bijection); }
  static const key& find_key(const elt& e, const t& i) { return Bij::find_dom(e, i->bijection); }
  static t clear(t i) {
    i->next_key = K::zero;
    Bij::clear(i->bijection);
    return i;
  }
  static t copy(const t& i) {
    return t{std::make_shared<State>(State{i->next_key, Bij::copy(i->bijection)})};
  }
  // Every indexed element once.
  static std::vector<elt> elements(const t& i) { return Bij::range(i->bijection); }
  // (next_key, i), after advancing next_key in place; the key stays unbound.
  static std::pair<key, t> fresh(t i) {
    key k = i->next_key;
    i->next_key = K::next(k);
    return {k, i};
  }
  static std::vector<key> keys(const t& i) { return Bij::domain(i->bijection); }
  static int size(const t& i) { return Bij::size(i->bijection); }
  // The bijection (keys with K's printer, elements with E's); not next_key.
  static void fprintf(platform::Formatter& ppf, const t& i) { Bij::fprintf(ppf, i->bijection); }
  static std::string to_string(const t& i) { return platform::to_string(fprintf, i); }
};

template <class E>
using Standard = Isomorphic<Int::Module, E>;

template <class K, class E>
struct Make {
  using key = typename K::t;
  using elt = typename E::t;
  using M = Mapx::Make<K, E>;

  struct t {
    key next_key;
    typename M::t key_map;
  };

  static key advanced(const key& k, const key& next_key) {
    return K::compare(k, next_key) >= 0 ? K::next(k) : next_key;
  }

  // Advances past k, then binds k to e unless k is bound.
  static t add(const key& k, const elt& e, const t& i) {
    return t{advanced(k, i.next_key), M::add(k, e, i.key_map)};
  }
  static inline const t empty = t{K::zero, M::empty};
  // Binds e to next_key (also when e has a key already) and advances.
  static t index(const elt& e, const t& i) {
    return t{K::next(i.next_key), M::add(i.next_key, e, i.key_map)};
  }
  static t of_list(const std::vector<std::pair<key, elt>>& l) {
    t i = empty;
    for (const auto& ke : l) i = add(ke.first, ke.second, i);
    return i;
  }
  static t replace(const key& k, const elt& e, const t& i) {
    return t{advanced(k, i.next_key), M::replace(k, e, i.key_map)};
  }
  // The bindings in decreasing key order.
  static std::vector<std::pair<key, elt>> to_list(const t& i) { return M::to_list(i.key_map); }
  template <class F, class A>
  static A fold(F&& f, A init, const t& i) {
    return M::fold(std::forward<F>(f), i.key_map, std::move(init));
  }
  template <class F>
  static void iter(F&& f, const t& i) {
    M::iter(std::forward<F>(f), i.key_map);
  }
  static bool mem(const key& k, const t& i) { return M::mem(k, i.key_map); }
  static const elt& find(const key& k, const t& i) { return M::find(k, i.key_map); }
  static t clear(const t&) { return empty; }
  static t copy(const t& i) { return t{i.next_key, i.key_map}; }
  // In decreasing order of their keys; an element under several keys once,
  // at its largest key.
  static std::vector<elt> elements(const t& i) { return M::range(i.key_map); }
  static std::pair<key, t> fresh(const t& i) { return {i.next_key, t{K::next(i.next_key), i.key_map}}; }
  // The bound keys in decreasing order.
  static std::vector<key> keys(const t& i) { return M::domain(i.key_map); }
  static int size(const t& i) { return M::size(i.key_map); }
  // The key map in increasing key order.
  static void fprintf(platform::Formatter& ppf, const t& i) { M::fprintf(ppf, i.key_map); }
  static std::string to_string(const t& i) { return platform::to_string(fprintf, i); }
};

template <class E>
using Default = Make<Int::Module, E>;

}  // namespace Tovra::Index
