// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Mapx: persistent ordered maps over an element module.
//
// Partial<D> is the platform's map over D (ordered by D's compare); Make<D, R>
// adds the library's conventions on top (an add that keeps an existing
// binding, lists, searches, indexed folds, domain and range). A map is a
// persistent balanced tree of shared immutable nodes: every change returns a
// new map that shares all untouched subtrees with the old one, in
// logarithmic time; recursion only follows the tree's height.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/listx.hpp"

namespace Tovra::Mapx {

// The platform's map over D (key first, map last, as the platform has it).
template <class D>
struct Partial {
  using key = typename D::t;

  template <class V>
  struct Node;
  template <class V>
  using t = std::shared_ptr<const Node<V>>;
  template <class V>
  struct Node {
    t<V> l;
    key k;
    V v;
    t<V> r;
    int h;
  };

  template <class V>
  static int height(const t<V>& m) {
    return m ? m->h : 0;
  }
  template <class V>
  static t<V> create(const t<V>& l, const key& k, const V& v, const t<V>& r) {
    int hl = height(l), hr = height(r);
    return std::make_shared<const Node<V>>(Node<V>{l, k, v, r, (hl >= hr ? hl : hr) + 1});
  }
  template <class V>
  static t<V> bal(const t<V>& l, const key& k, const V& v, const t<V>& r) {
    int hl = height(l), hr = height(r);
    if (hl > hr + 2) {
      if (height(l->l) >= height(l->r)) return create(l->l, l->k, l->v, create(l->r, k, v, r));
      const auto& lr = l->r;
      return create(create(l->l, l->k, l->v, lr->l), lr->k, lr->v, create(lr->r, k, v, r));
    }
    if (hr > hl + 2) {
      if (height(r->r) >= height(r->l)) return create(create(l, k, v, r->l), r->k, r->v, r->r);
      const auto& rl = r->l;
      return create(create(l, k, v, rl->l), rl->k, rl->v, create(rl->r, r->k, r->v, r->r));
    }
    return create(l, k, v, r);
  }

  template <class V>
  static t<V> empty() {
    return nullptr;
  }
  template <class V>
  static bool is_empty(const t<V>& m) {
    return !m;
  }
  // Binds k to v, replacing any binding of k.
  template <class V>
  static t<V> add(const key& k, const V& v, const t<V>& m) {
    if (!m) return create<V>(nullptr, k, v, nullptr);
    int c = D::compare(k, m->k);
    if (c == 0) return create(m->l, k, v, m->r);
    if (c < 0) return bal(add(k, v, m->l), m->k, m->v, m->r);
    return bal(m->l, m->k, m->v, add(k, v, m->r));
  }
  template <class V>
  static t<V> singleton(const key& k, const V& v) {
    return create<V>(nullptr, k, v, nullptr);
  }
  template <class V>
  static const V* find_opt(const key& k, const t<V>& m) {
    const Node<V>* n = m.get();
    while (n != nullptr) {
      int c = D::compare(k, n->k);
      if (c == 0) return &n->v;
      n = (c < 0 ? n->l : n->r).get();
    }
    return nullptr;
  }
  template <class V>
  static const V& find(const key& k, const t<V>& m) {
    const V* v = find_opt(k, m);
    if (v == nullptr) throw platform::Not_found();
    return *v;
  }
  template <class V>
  static bool mem(const key& k, const t<V>& m) {
    return find_opt(k, m) != nullptr;
  }
  template <class V>
  static const Node<V>& min_node(const t<V>& m) {
    const Node<V>* n = m.get();
    while (n->l) n = n->l.get();
    return *n;
  }
  template <class V>
  static t<V> remove_min(const t<V>& m) {
    if (!m->l) return m->r;
    return bal(remove_min(m->l), m->k, m->v, m->r);
  }
  template <class V>
  static t<V> merge(const t<V>& a, const t<V>& b) {
    if (!a) return b;
    if (!b) return a;
    const Node<V>& n = min_node(b);
    return bal(a, n.k, n.v, remove_min(b));
  }
  template <class V>
  static t<V> remove(const key& k, const t<V>& m) {
    if (!m) return m;
    int c = D::compare(k, m->k);
    if (c == 0) return merge(m->l, m->r);
    if (c < 0) return bal(remove(k, m->l), m->k, m->v, m->r);
    return bal(m->l, m->k, m->v, remove(k, m->r));
  }
  // In-order walk with an explicit stack; f returns false to stop.
  template <class V, class F>
  static bool walk(const t<V>& m, F&& f) {
    std::vector<const Node<V>*> stack;
    const Node<V>* n = m.get();
    while (n != nullptr || !stack.empty()) {
      while (n != nullptr) {
        stack.push_back(n);
        n = n->l.get();
      }
      n = stack.back();
      stack.pop_back();
      if (!f(*n)) return false;
      n = n->r.get();
    }
    return true;
  }
  // f(k, v) in increasing key order.
  template <class F, class V>
  static void iter(F&& f, const t<V>& m) {
    walk(m, [&f](const Node<V>& n) {
      std::invoke(f, n.k, n.v);
      return true;
    });
  }
  // f(k, v, acc) in increasing key order.
  template <class F, class V, class A>
  static A fold(F&& f, const t<V>& m, A acc) {
    walk(m, [&](const Node<V>& n) {
      acc = std::invoke(f, n.k, n.v, std::move(acc));
      return true;
    });
    return acc;
  }
  template <class P, class V>
  static bool for_all(P&& p, const t<V>& m) {
    return walk(m, [&p](const Node<V>& n) { return static_cast<bool>(std::invoke(p, n.k, n.v)); });
  }
  template <class P, class V>
  static bool exists(P&& p, const t<V>& m) {
    return !walk(m, [&p](const Node<V>& n) { return !std::invoke(p, n.k, n.v); });
  }
  template <class F, class V>
  static auto mapi(F&& f, const t<V>& m)
      -> t<std::decay_t<std::invoke_result_t<F, const key&, const V&>>> {
    using W = std::decay_t<std::invoke_result_t<F, const key&, const V&>>;
    if (!m) return nullptr;
    t<W> l = mapi(f, m->l);
    W v = std::invoke(f, m->k, m->v);
    t<W> r = mapi(f, m->r);
    return std::make_shared<const Node<W>>(Node<W>{l, m->k, std::move(v), r, m->h});
  }
  template <class F, class V>
  static auto map(F&& f, const t<V>& m) {
    return mapi([&f](const key&, const V& v) { return std::invoke(f, v); }, m);
  }
  template <class V>
  static int cardinal(const t<V>& m) {
    int n = 0;
    walk(m, [&n](const Node<V>&) {
      ++n;
      return true;
    });
    return n;
  }
  // The bindings in increasing key order.
  template <class V>
  static std::vector<std::pair<key, V>> bindings(const t<V>& m) {
    std::vector<std::pair<key, V>> l;
    iter([&l](const key& k, const V& v) { l.emplace_back(k, v); }, m);
    return l;
  }
  // Pairwise in increasing key order: keys by D's compare, then values by c;
  // the map whose bindings run out first is smaller.
  template <class C, class V>
  static int compare(C&& c, const t<V>& a, const t<V>& b) {
    auto la = bindings(a), lb = bindings(b);
    for (std::size_t i = 0;; ++i) {
      if (i == la.size()) return i == lb.size() ? 0 : -1;
      if (i == lb.size()) return 1;
      int x = D::compare(la[i].first, lb[i].first);
      if (x != 0) return x;
      x = std::invoke(c, la[i].second, lb[i].second);
      if (x != 0) return x;
    }
  }
  // Same keys, and values equal under eq.
  template <class E, class V>
  static bool equal(E&& eq, const t<V>& a, const t<V>& b) {
    auto la = bindings(a), lb = bindings(b);
    if (la.size() != lb.size()) return false;
    for (std::size_t i = 0; i < la.size(); ++i)
      if (D::compare(la[i].first, lb[i].first) != 0 || !std::invoke(eq, la[i].second, lb[i].second))
        return false;
    return true;
  }
};

// A persistent map from D to R with the library's conventions.
template <class D, class R>
struct Make {
  using key = typename D::t;
  using value = typename R::t;
  using P = Partial<D>;
  using t = typename P::template t<value>;

  // m unchanged when k is bound; otherwise m with k bound to v.
  static t add(const key& k, const value& v, const t& m) { return P::mem(k, m) ? m : P::add(k, v, m); }
  static t copy(const t& m) { return m; }
  static inline const t empty = nullptr;
  // add of each pair in list order: the first pair of a key wins.
  static t of_list(const std::vector<std::pair<key, value>>& l) {
    t m = empty;
    for (const auto& kv : l) m = add(kv.first, kv.second, m);
    return m;
  }
  static t remove(const key& k, const t& m) { return P::remove(k, m); }
  // m with k bound to v, replacing any binding of k.
  static t replace(const key& k, const value& v, const t& m) { return P::add(k, v, m); }
  static t singleton(const key& k, const value& v) { return P::singleton(k, v); }
  // The bindings in decreasing key order.
  static std::vector<std::pair<key, value>> to_list(const t& m) {
    auto l = P::bindings(m);
    std::reverse(l.begin(), l.end());
    return l;
  }
  static const value& find(const key& k, const t& m) { return P::find(k, m); }
  // The first binding in increasing key order that satisfies p; Not_found.
  template <class Pr>
  static std::pair<key, value> search(Pr&& p, const t& m) {
    std::optional<std::pair<key, value>> hit;
    P::walk(m, [&](const typename P::template Node<value>& n) {
      if (!std::invoke(p, n.k, n.v)) return true;
      hit.emplace(n.k, n.v);
      return false;
    });
    if (!hit) throw platform::Not_found();
    return *hit;
  }
  template <class F, class A>
  static A fold(F&& f, const t& m, A init) {
    return P::fold(std::forward<F>(f), m, std::move(init));
  }
  // f(i, k, v, acc) in increasing key order with positions 0, 1, 2, ...
  template <class F, class A>
  static A foldi(F&& f, const t& m, A init) {
    int i = 0;
    return P::fold(
        [&](const key& k, const value& v, A acc) { return std::invoke(f, i++, k, v, std::move(acc)); },
        m, std::move(init));
  }
  template <class F>
  static void iter(F&& f, const t& m) {
    P::iter(std::forward<F>(f), m);
  }
  template <class F>
  static void iteri(F&& f, const t& m) {
    int i = 0;
    P::iter([&](const key& k, const value& v) { std::invoke(f, i++, k, v); }, m);
  }
  template <class F>
  static t map(F&& f, const t& m) {
    return P::map(std::forward<F>(f), m);
  }
  template <class F>
  static t mapi(F&& f, const t& m) {
    return P::mapi(std::forward<F>(f), m);
  }
  template <class Pr>
  static bool exists(Pr&& p, const t& m) {
    return P::exists(std::forward<Pr>(p), m);
  }
  template <class Pr>
  static bool for_all(Pr&& p, const t& m) {
    return P::for_all(std::forward<Pr>(p), m);
  }
  static bool mem(const key& k, const t& m) { return P::mem(k, m); }
  static bool is_empty(const t& m) { return P::is_empty(m); }
  // The keys in decreasing order (D's compare orders the map, so it is a
  // total order).
  static std::vector<key> domain(const t& m) {
    std::vector<key> l;
    P::iter([&l](const key& k, const value&) { l.push_back(k); }, m);
    std::reverse(l.begin(), l.end());
    return Listx::unique(total_order([](const key& a, const key& b) { return D::compare(a, b); }), l);
  }
  // The values in decreasing order of their keys, each once by R's compare.
  static std::vector<value> range(const t& m) {
    std::vector<value> l;
    P::iter([&l](const key&, const value& v) { l.push_back(v); }, m);
    std::reverse(l.begin(), l.end());
    return Listx::unique(module_compare<R>(), l);
  }
  static int size(const t& m) { return P::cardinal(m); }
  static int compare(const t& a, const t& b) {
    return P::compare([](const value& x, const value& y) { return R::compare(x, y); }, a, b);
  }
  static bool equal(const t& a, const t& b) {
    return P::equal([](const value& x, const value& y) { return R::compare(x, y) == 0; }, a, b);
  }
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

}  // namespace Tovra::Mapx
