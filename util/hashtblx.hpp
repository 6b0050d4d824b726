// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Hashtblx: the platform's mutable hash table, and the components
// Make<D, R> (a table that never gives a key two bindings, with the library's
// own conventions) and Partial<D> (the platform's table over an element
// module's hash and compare).
//
// The platform table (Table) keeps every binding: `add` puts a new binding in
// front of an earlier one of the same key, which stays hidden; `find` gives
// the newest, `find_all` all of them newest first, `replace` overwrites the
// newest where it stands, `remove` deletes the newest and uncovers the one
// before, `length` counts hidden bindings too. Iteration (`fold`, `iter`)
// runs in insertion order, hidden bindings included: the platform's own hash
// order cannot be reproduced, and insertion order keeps every run
// deterministic.
//
// A Table is a handle: copying the C++ object shares the table (as every
// holder of a platform table sees the same one); `copy` makes an
// independent table. Bindings live in insertion order in segments that never
// move (stable while a callback of `fold`/`iter` adds more), and an
// open-addressing index maps each key to its newest binding, so `find`,
// `mem`, `add`, `replace` and `remove` take expected constant time. A
// reference that `find` returns stays valid until that binding is removed
// or the table cleared (a `remove` may compact the bindings).
//
// Element modules (the parameters D and R) are traits structs with a type
// `t` and static `compare` (0 means equal) and `hash`; `copy` and `fprintf`
// are needed only by the operations that use them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/listx.hpp"
#include "util/prelude.hpp"

namespace Tovra::Hashtblx {

namespace detail {
inline std::size_t mix(std::size_t h) {
  uint64_t x = static_cast<uint64_t>(h);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

// A growable array whose elements never move: segment s holds 16 << s
// elements, so indexing is a shift and two loads, and a push_back while a
// caller holds a reference to an element (a callback of `iter` adding to
// its table) keeps that reference valid.
template <class E>
class Segments {
 public:
  Segments() = default;
  Segments(const Segments& o) : size_(o.size_) {
    segs_.reserve(o.segs_.size());
    for (std::size_t s = 0; s < o.segs_.size(); ++s) {
      segs_.emplace_back();
      segs_.back().reserve(std::size_t{16} << s);
      segs_.back().insert(segs_.back().end(), o.segs_[s].begin(), o.segs_[s].end());
    }
  }
  Segments& operator=(const Segments& o) {
    Segments c(o);
    swap(c);
    return *this;
  }
  Segments(Segments&&) noexcept = default;
  Segments& operator=(Segments&&) noexcept = default;

  E& operator[](std::size_t i) {
    std::size_t s, o;
    locate(i, s, o);
    return segs_[s][o];
  }
  const E& operator[](std::size_t i) const {
    std::size_t s, o;
    locate(i, s, o);
    return segs_[s][o];
  }
  void push_back(E&& e) {
    std::size_t s, o;
    locate(size_, s, o);
    if (s == segs_.size()) {
      segs_.emplace_back();
      segs_.back().reserve(std::size_t{16} << s);
    }
    segs_[s].push_back(std::move(e));
    ++size_;
  }
  std::size_t size() const { return size_; }
  void clear() {
    segs_.clear();
    size_ = 0;
  }
  void swap(Segments& o) noexcept {
    segs_.swap(o.segs_);
    std::swap(size_, o.size_);
  }

 private:
  static void locate(std::size_t i, std::size_t& s, std::size_t& o) {
    std::size_t j = i + 16;
    unsigned b = 63u - static_cast<unsigned>(__builtin_clzll(static_cast<unsigned long long>(j)));
    s = b - 4;
    o = j - (std::size_t{1} << b);
  }
  std::vector<std::vector<E>> segs_;
  std::size_t size_ = 0;
};
}  // namespace detail

template <class K, class V, class Hash = StructuralHash<K>, class Eq = StructuralEqual>
class Table {
  struct Entry {
    K key;
    V value;
    int64_t older;  // the binding this one hides, or -1
    bool alive;
  };
  // A key's newest binding (entry index + 1; 0 for an empty slot) with the
  // low bits of the key's hash, so that probing and growing rarely touch
  // the entries.
  struct Slot {
    uint32_t idx;
    uint32_t hash;
  };
  struct Impl {
    detail::Segments<Entry> entries;
    std::vector<Slot> slots;
    std::size_t used = 0;   // occupied slots (distinct keys)
    std::size_t alive = 0;  // bindings, hidden ones included
    int iterating = 0;
    Hash hasher;
    Eq equal;
  };

 public:
  using key_type = K;
  using value_type = V;

  explicit Table(std::size_t n = 16) : p_(std::make_shared<Impl>()) { reserve(n); }

  // Binds k to v in front of any earlier binding of k.
  void add(const K& k, const V& v) {
    std::size_t h = hash_of(k);
    std::size_t s = lookup(k, h);
    Impl& m = *p_;
    int64_t older = -1;
    if (m.slots[s].idx != 0) older = static_cast<int64_t>(m.slots[s].idx - 1);
    m.entries.push_back(Entry{k, v, older, true});
    ++m.alive;
    if (m.slots[s].idx == 0) ++m.used;
    m.slots[s] = Slot{static_cast<uint32_t>(m.entries.size()), static_cast<uint32_t>(h)};
    if (m.used * 2 > m.slots.size()) grow(m.slots.size() * 2);
  }
  // Overwrites the newest binding of k where it stands (and stores k); adds
  // when k has none.
  void replace(const K& k, const V& v) {
    std::size_t h = hash_of(k);
    std::size_t s = lookup(k, h);
    if (p_->slots[s].idx == 0) {
      add(k, v);
      return;
    }
    Entry& e = p_->entries[p_->slots[s].idx - 1];
    e.key = k;
    e.value = v;
  }
  // Deletes the newest binding of k, uncovering the one before.
  void remove(const K& k) {
    std::size_t h = hash_of(k);
    std::size_t s = lookup(k, h);
    Impl& m = *p_;
    if (m.slots[s].idx == 0) return;
    Entry& e = m.entries[m.slots[s].idx - 1];
    e.alive = false;
    --m.alive;
    if (e.older >= 0) {
      m.slots[s].idx = static_cast<uint32_t>(e.older + 1);
    } else {
      erase_slot(s);
      --m.used;
    }
    if (m.iterating == 0) settle();
  }
  const V& find(const K& k) const {
    const V* v = find_opt(k);
    if (v == nullptr) throw platform::Not_found();
    return *v;
  }
  // The newest binding of k, or null.
  const V* find_opt(const K& k) const {
    std::size_t h = hash_of(k);
    std::size_t s = lookup(k, h);
    if (p_->slots[s].idx == 0) return nullptr;
    return &p_->entries[p_->slots[s].idx - 1].value;
  }
  V* find_mut(const K& k) { return const_cast<V*>(static_cast<const Table*>(this)->find_opt(k)); }
  std::vector<V> find_all(const K& k) const {
    std::vector<V> r;
    std::size_t s = lookup(k, hash_of(k));
    int64_t i = static_cast<int64_t>(p_->slots[s].idx) - 1;
    while (i >= 0) {
      const Entry& e = p_->entries[static_cast<std::size_t>(i)];
      r.push_back(e.value);
      i = e.older;
    }
    return r;
  }
  bool mem(const K& k) const { return p_->slots[lookup(k, hash_of(k))].idx != 0; }
  int length() const { return static_cast<int>(p_->alive); }
  // Inside a callback of `iter`, `fold` or `map_in_place` on this table the
  // bindings are only marked dead (the walk holds references into them and
  // skips dead ones); they are dropped when the outermost walk ends.
  void clear() {
    Impl& m = *p_;
    if (m.iterating > 0) {
      for (std::size_t i = 0; i < m.entries.size(); ++i) m.entries[i].alive = false;
    } else {
      m.entries.clear();
    }
    std::fill(m.slots.begin(), m.slots.end(), Slot{0, 0});
    m.used = 0;
    m.alive = 0;
  }
  Table copy() const {
    Table t(0);
    *t.p_ = *p_;
    t.p_->iterating = 0;
    return t;
  }
  // f(k, v) for every binding in insertion order, hidden ones included.
  // Bindings added by f are not visited; bindings removed by f are skipped
  // (after a `clear` by f, none is left to visit).
  template <class F>
  void iter(F&& f) const {
    Walk walk(*p_);
    Impl& m = *p_;
    std::size_t n = m.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Entry& e = m.entries[i];
      if (e.alive) std::invoke(f, e.key, e.value);
    }
  }
  // f(k, v, acc) over the bindings in insertion order.
  template <class F, class A>
  A fold(F&& f, A acc) const {
    iter([&](const K& k, const V& v) { acc = std::invoke(f, k, v, std::move(acc)); });
    return acc;
  }
  // Replaces every value v by f(k, v), in insertion order.
  template <class F>
  void map_in_place(F&& f) {
    Walk walk(*p_);
    Impl& m = *p_;
    std::size_t n = m.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      Entry& e = m.entries[i];
      if (e.alive) e.value = std::invoke(f, e.key, e.value);
    }
  }
  // Whether both handles name the same table.
  bool same(const Table& o) const { return p_ == o.p_; }

 private:
  // Marks a walk over the bindings (entries neither move nor disappear
  // while one runs) and tidies up after the outermost one, also when a
  // callback raises.
  class Walk {
   public:
    explicit Walk(Impl& m) : m_(m) { ++m_.iterating; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() {
      if (--m_.iterating == 0) settle(m_);
    }

   private:
    Impl& m_;
  };

  // Drops the dead bindings once they are many and at least half of all.
  static void settle(Impl& m) {
    std::size_t dead = m.entries.size() - m.alive;
    if (m.alive == 0) {
      m.entries.clear();
    } else if (dead > 32 && dead * 2 > m.entries.size()) {
      compact(m);
    }
  }
  void settle() { settle(*p_); }

  std::size_t hash_of(const K& k) const { return detail::mix(p_->hasher(k)); }

  // The slot of k, or the empty slot where it would go.
  std::size_t lookup(const K& k, std::size_t h) const {
    const Impl& m = *p_;
    std::size_t mask = m.slots.size() - 1;
    const uint32_t h32 = static_cast<uint32_t>(h);
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
      const Slot& x = m.slots[s];
      if (x.idx == 0) return s;
      if (x.hash == h32 && m.equal(m.entries[x.idx - 1].key, k)) return s;
    }
  }
  void erase_slot(std::size_t s) {
    Impl& m = *p_;
    std::size_t mask = m.slots.size() - 1;
    m.slots[s] = Slot{0, 0};
    // Backward-shift the following cluster so that every key stays reachable.
    for (std::size_t j = (s + 1) & mask; m.slots[j].idx != 0; j = (j + 1) & mask) {
      std::size_t home = m.slots[j].hash & mask;
      bool between = (s <= j) ? (s < home && home <= j) : (s < home || home <= j);
      if (!between) {
        m.slots[s] = m.slots[j];
        m.slots[j] = Slot{0, 0};
        s = j;
      }
    }
  }
  void reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    grow(cap);
  }
  void grow(std::size_t cap) {
    Impl& m = *p_;
    if (cap <= m.slots.size()) return;
    std::vector<Slot> old;
    old.swap(m.slots);
    m.slots.assign(cap, Slot{0, 0});
    std::size_t mask = cap - 1;
    for (const Slot& x : old) {
      if (x.idx == 0) continue;
      std::size_t s = x.hash & mask;
      while (m.slots[s].idx != 0) s = (s + 1) & mask;
      m.slots[s] = x;
    }
  }
  // Drops dead bindings, keeping the insertion order of the live ones.
  static void compact(Impl& m) {
    std::vector<int64_t> renumber(m.entries.size(), -1);
    detail::Segments<Entry> live;
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
      if (!m.entries[i].alive) continue;
      renumber[i] = static_cast<int64_t>(live.size());
      live.push_back(std::move(m.entries[i]));
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
      Entry& e = live[i];
      if (e.older >= 0) e.older = renumber[static_cast<std::size_t>(e.older)];
    }
    for (Slot& x : m.slots)
      if (x.idx != 0) x.idx = static_cast<uint32_t>(renumber[x.idx - 1] + 1);
    m.entries.swap(live);
  }

  std::shared_ptr<Impl> p_;
};

// ---------------------------------------------------------------------------
// The platform's generic table operations (table first).

template <class K, class V>
Table<K, V> create(int n) {
  return Table<K, V>(n < 0 ? 0 : static_cast<std::size_t>(n));
}
template <class K, class V, class H, class E>
void add(Table<K, V, H, E>& h, const K& k, const V& v) {
  h.add(k, v);
}
template <class K, class V, class H, class E>
void clear(Table<K, V, H, E>& h) {
  h.clear();
}
template <class K, class V, class H, class E>
Table<K, V, H, E> copy(const Table<K, V, H, E>& h) {
  return h.copy();
}
template <class K, class V, class H, class E>
void remove(Table<K, V, H, E>& h, const K& k) {
  h.remove(k);
}
template <class K, class V, class H, class E>
void replace(Table<K, V, H, E>& h, const K& k, const V& v) {
  h.replace(k, v);
}
template <class K, class V, class H, class E>
const V& find(const Table<K, V, H, E>& h, const K& k) {
  return h.find(k);
}
template <class K, class V, class H, class E>
std::vector<V> find_all(const Table<K, V, H, E>& h, const K& k) {
  return h.find_all(k);
}
template <class F, class K, class V, class H, class E, class A>
A fold(F&& f, const Table<K, V, H, E>& h, A init) {
  return h.fold(std::forward<F>(f), std::move(init));
}
template <class F, class K, class V, class H, class E>
void iter(F&& f, const Table<K, V, H, E>& h) {
  h.iter(std::forward<F>(f));
}
template <class K, class V, class H, class E>
bool mem(const Table<K, V, H, E>& h, const K& k) {
  return h.mem(k);
}
template <class K, class V, class H, class E>
int length(const Table<K, V, H, E>& h) {
  return h.length();
}
namespace detail {
// The platform's structural hash (MurmurHash3 mixing on 32-bit words, seed
// 0) for the values whose layout is fixed: immediate integers (also bools
// and chars), strings, and pairs of those (a block of two fields).
inline uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
inline uint32_t mix32(uint32_t h, uint32_t d) {
  d *= 0xcc9e2d51u;
  d = rotl32(d, 15);
  d *= 0x1b873593u;
  h ^= d;
  h = rotl32(h, 13);
  return h * 5 + 0xe6546b64u;
}
inline uint32_t final32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}
inline uint32_t mix_int(uint32_t h, int64_t n) {
  uint64_t x = static_cast<uint64_t>(n) * 2 + 1;
  uint64_t w = (x >> 32) ^ static_cast<uint64_t>(static_cast<int64_t>(x) >> 63) ^ x;
  return mix32(h, static_cast<uint32_t>(w));
}
inline uint32_t mix_string(uint32_t h, const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t len = s.size(), i = 0;
  for (; i + 4 <= len; i += 4)
    h = mix32(h, static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
                     static_cast<uint32_t>(p[i + 2]) << 16 | static_cast<uint32_t>(p[i + 3]) << 24);
  if (len & 3) {
    uint32_t w = 0;
    for (std::size_t k = len & 3; k-- > 0;) w = (w << 8) | p[i + k];
    h = mix32(h, w);
  }
  return h ^ static_cast<uint32_t>(len);
}
template <class T>
constexpr bool platform_scalar = std::is_integral_v<T> || std::is_same_v<T, std::string>;
template <class T>
uint32_t mix_scalar(uint32_t h, const T& x) {
  if constexpr (std::is_same_v<T, std::string>)
    return mix_string(h, x);
  else
    return mix_int(h, static_cast<int64_t>(x));
}
}  // namespace detail

// The platform's generic hash, as a non-negative int: exactly the platform's
// value for integers, strings and pairs of them; any other value gets a
// structural hash of this implementation (equal values hash equal).
template <class T>
int hash(const T& x) {
  if constexpr (detail::platform_scalar<T>) {
    return static_cast<int>(detail::final32(detail::mix_scalar(0, x)) & 0x3FFFFFFFu);
  } else if constexpr (requires {
                         x.first;
                         x.second;
                       }) {
    using A = std::decay_t<decltype(x.first)>;
    using B = std::decay_t<decltype(x.second)>;
    if constexpr (detail::platform_scalar<A> && detail::platform_scalar<B>) {
      uint32_t h = detail::mix32(0, 2u << 10);  // header of a block of two fields, tag 0
      h = detail::mix_scalar(h, x.first);
      h = detail::mix_scalar(h, x.second);
      return static_cast<int>(detail::final32(h) & 0x3FFFFFFFu);
    } else {
      return static_cast<int>(detail::mix(structural_hash(x)) & 0x3FFFFFFF);
    }
  } else {
    return static_cast<int>(detail::mix(structural_hash(x)) & 0x3FFFFFFF);
  }
}
// The generic hash; the limits on meaningful and total items have no effect
// on the values hashed here.
template <class T>
int hash_param(int /*meaningful*/, int /*total*/, const T& x) {
  return hash(x);
}

// ---------------------------------------------------------------------------
// Hashing and equality of keys through an element module.

template <class D>
struct ModuleHash {
  std::size_t operator()(const typename D::t& x) const { return static_cast<std::size_t>(D::hash(x)); }
};
template <class D>
struct ModuleEqual {
  bool operator()(const typename D::t& a, const typename D::t& b) const { return D::compare(a, b) == 0; }
};

// The platform's table over an element module D (table first).
template <class D>
struct Partial {
  using key = typename D::t;
  template <class V>
  using t = Table<key, V, ModuleHash<D>, ModuleEqual<D>>;

  template <class V>
  static t<V> create(int n) {
    return t<V>(n < 0 ? 0 : static_cast<std::size_t>(n));
  }
  template <class V>
  static void clear(t<V>& h) {
    h.clear();
  }
  template <class V>
  static t<V> copy(const t<V>& h) {
    return h.copy();
  }
  template <class V>
  static void add(t<V>& h, const key& k, const V& v) {
    h.add(k, v);
  }
  template <class V>
  static void remove(t<V>& h, const key& k) {
    h.remove(k);
  }
  template <class V>
  static const V& find(const t<V>& h, const key& k) {
    return h.find(k);
  }
  template <class V>
  static std::vector<V> find_all(const t<V>& h, const key& k) {
    return h.find_all(k);
  }
  template <class V>
  static void replace(t<V>& h, const key& k, const V& v) {
    h.replace(k, v);
  }
  template <class V>
  static bool mem(const t<V>& h, const key& k) {
    return h.mem(k);
  }
  template <class F, class V>
  static void iter(F&& f, const t<V>& h) {
    h.iter(std::forward<F>(f));
  }
  template <class F, class V, class A>
  static A fold(F&& f, const t<V>& h, A init) {
    return h.fold(std::forward<F>(f), std::move(init));
  }
  template <class V>
  static int length(const t<V>& h) {
    return h.length();
  }
};

// A table from D to R that never gives a key two bindings (keys first, the
// table last). Operations that return the table return the same table.
template <class D, class R>
struct Make {
  using key = typename D::t;
  using value = typename R::t;
  using t = Table<key, value, ModuleHash<D>, ModuleEqual<D>>;

  // Binds k to v unless k is bound (the existing binding is kept).
  static t add(const key& k, const value& v, t h) {
    if (!h.mem(k)) h.add(k, v);
    return h;
  }
  static t clear(t h) {
    h.clear();
    return h;
  }
  static t copy(const t& h) { return h.copy(); }
  static t create(int n) { return t(n < 0 ? 0 : static_cast<std::size_t>(n)); }
  // The one table of this instance: every use refers to the same table.
  static t empty() {
    static t shared(0);
    return shared;
  }
  static t of_list(const std::vector<std::pair<key, value>>& l) {
    t h(l.size());
    for (const auto& kv : l) add(kv.first, kv.second, h);
    return h;
  }
  static t remove(const key& k, t h) {
    h.remove(k);
    return h;
  }
  static t replace(const key& k, const value& v, t h) {
    h.replace(k, v);
    return h;
  }
  static t singleton(const key& k, const value& v) {
    t h(2);
    h.add(k, v);
    return h;
  }
  // Prepends each binding while folding: the reverse of the iteration order.
  static std::vector<std::pair<key, value>> to_list(const t& h) {
    std::vector<std::pair<key, value>> l;
    l.reserve(static_cast<std::size_t>(h.length()));
    h.iter([&l](const key& k, const value& v) { l.emplace_back(k, v); });
    std::reverse(l.begin(), l.end());
    return l;
  }
  static const value& find(const key& k, const t& h) { return h.find(k); }
  static std::vector<value> find_all(const key& k, const t& h) { return h.find_all(k); }
  // The first binding, in iteration order, that satisfies p; Not_found.
  template <class P>
  static std::pair<key, value> search(P&& p, const t& h) {
    std::optional<std::pair<key, value>> hit;
    for_all(
        [&](const key& k, const value& v) {
          if (!std::invoke(p, k, v)) return true;
          hit.emplace(k, v);
          return false;
        },
        h);
    if (!hit) throw platform::Not_found();
    return *hit;
  }
  template <class F, class A>
  static A fold(F&& f, const t& h, A init) {
    return h.fold(std::forward<F>(f), std::move(init));
  }
  // f(i, k, v, acc) with positions 0, 1, 2, ...
  template <class F, class A>
  static A foldi(F&& f, const t& h, A init) {
    int i = 0;
    return h.fold(
        [&](const key& k, const value& v, A acc) { return std::invoke(f, i++, k, v, std::move(acc)); },
        std::move(init));
  }
  template <class F>
  static void iter(F&& f, const t& h) {
    h.iter(std::forward<F>(f));
  }
  template <class F>
  static void iteri(F&& f, const t& h) {
    int i = 0;
    h.iter([&](const key& k, const value& v) { std::invoke(f, i++, k, v); });
  }
  // Replaces every value v by f(v), in place.
  template <class F>
  static t map(F&& f, t h) {
    h.map_in_place([&f](const key&, const value& v) { return std::invoke(f, v); });
    return h;
  }
  template <class F>
  static t mapi(F&& f, t h) {
    h.map_in_place(std::forward<F>(f));
    return h;
  }
  // Stops at the first binding for which p is false.
  template <class P>
  static bool for_all(P&& p, const t& h) {
    struct Fail {};
    try {
      h.iter([&p](const key& k, const value& v) {
        if (!std::invoke(p, k, v)) throw Fail{};
      });
    } catch (const Fail&) {
      return false;
    }
    return true;
  }
  template <class P>
  static bool exists(P&& p, const t& h) {
    return !for_all([&p](const key& k, const value& v) { return !std::invoke(p, k, v); }, h);
  }
  static bool mem(const key& k, const t& h) { return h.mem(k); }
  static bool is_empty(const t& h) { return h.length() == 0; }
  static std::vector<key> domain(const t& h) {
    std::vector<key> l;
    h.iter([&l](const key& k, const value&) { l.push_back(k); });
    std::reverse(l.begin(), l.end());
    return Listx::unique(module_compare<D>(), l);
  }
  static int length(const t& h) { return h.length(); }
  static std::vector<value> range(const t& h) {
    std::vector<value> l;
    h.iter([&l](const key&, const value& v) { l.push_back(v); });
    std::reverse(l.begin(), l.end());
    return Listx::unique(module_compare<R>(), l);
  }
  static int size(const t& h) { return h.length(); }
  // Lexicographic over the two lists of bindings (keys, then values).
  static int compare(const t& a, const t& b) {
    auto la = to_list(a), lb = to_list(b);
    for (std::size_t i = 0;; ++i) {
      if (i == la.size()) return i == lb.size() ? 0 : -1;
      if (i == lb.size()) return 1;
      int c = D::compare(la[i].first, lb[i].first);
      if (c != 0) return c;
      c = R::compare(la[i].second, lb[i].second);
      if (c != 0) return c;
    }
  }
  static bool equal(const t& a, const t& b) { return compare(a, b) == 0; }
  // One box, one binding per line: "@[%a@ ->@ %a@]", later ones after "@\n".
  static void fprintf(platform::Formatter& ppf, const t& m) {
    auto body = [](platform::Formatter& f, const t& x) {
      iteri(
          [&f](int i, const key& k, const value& v) {
            platform::fprintf(f, i == 0 ? "@[%a@ ->@ %a@]" : "@\n@[%a@ ->@ %a@]",
                              platform::pr(D::fprintf, k), platform::pr(R::fprintf, v));
          },
          x);
    };
    platform::fprintf(ppf, "@[%a@]", platform::pr(body, m));
  }
  static std::string to_string(const t& m) { return platform::to_string(fprintf, m); }
};

}  // namespace Tovra::Hashtblx
