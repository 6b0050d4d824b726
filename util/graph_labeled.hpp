// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Graph::Labeled<L, N>: persistent directed graphs whose edges carry
// an optional label.
//
// A graph is a persistent ordered map (Mapx::Partial over the node element N)
// from every node to its entry list, the (label option, target) pairs of its
// outgoing edges. A node without outgoing edges maps to the empty list.
// Iteration runs over the nodes in ascending order and, within a node, over
// its entries in list order; edge and node indices count in that order.
//
// Adding an entry puts it in front of the list unless an entry equal by value
// (structural equality of label and target, not the element modules'
// compare) is already there. Lists are short vectors copied on change, so a
// graph shares every untouched node list with the graphs it was made from.
//
// The depth-first searches (strongly connected components, simple paths)
// keep their frames on explicit stacks: a chain of a million nodes needs no
// call stack.
//
// L, the label element: `t`, `combine`, `compare`, `copy`, `fprintf`.
// N, the node element: `t`, `compare`, `copy`, `hash`, `fprintf`.
// Optional arguments (the trivial flag of `sccs`, the pass bound of
// `transitive_closure`) are leading overloads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/hashtblx.hpp"
#include "util/mapx.hpp"
#include "util/prelude.hpp"

namespace Tovra::Graph {

template <class L, class N>
struct Labeled {
  using node = typename N::t;
  using label = typename L::t;
  using label_option = std::optional<label>;
  // (source, label option, target)
  using edge = std::tuple<node, label_option, node>;
  // (label option, target)
  using entry = std::pair<label_option, node>;
  using entries = std::vector<entry>;
  using M = Mapx::Partial<N>;
  using t = typename M::template t<entries>;
  using Binding = typename M::template Node<entries>;

  // ---------------------------------------------------------------------
  // Label options: absent below every label; labels by L's compare.
  static int compare_label(const label_option& a, const label_option& b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    return L::compare(*a, *b);
  }
  static label_option combine_label(const label_option& a, const label_option& b) {
    if (!a) return b;
    if (!b) return a;
    return label_option(L::combine(*a, *b));
  }
  static bool same_node(const node& a, const node& b) { return N::compare(a, b) == 0; }
  static bool value_equal_node(const node& a, const node& b) { return StructuralEqual{}(a, b); }

  // The list with e in front, unless a value-equal entry is already there.
  static entries add_entry(const entry& e, const entries& l) {
    for (const entry& x : l)
      if (StructuralEqual{}(x.first, e.first) && value_equal_node(x.second, e.second)) return l;
    entries r;
    r.reserve(l.size() + 1);
    r.push_back(e);
    r.insert(r.end(), l.begin(), l.end());
    return r;
  }
  // g with e added to the list of n (n bound to [e] when absent).
  static t add_entry_to(const node& n, const entry& e, const t& g) {
    const entries* l = M::find_opt(n, g);
    if (l == nullptr) return M::add(n, entries{e}, g);
    entries r = add_entry(e, *l);
    if (r.size() == l->size()) return g;
    return M::add(n, r, g);
  }
  static edge make_edge(const node& n, const entry& e) { return edge(n, e.first, e.second); }

  // Every edge in iteration order; f returns false to stop.
  template <class F>
  static bool walk_edges(const t& g, F&& f) {
    return M::walk(g, [&f](const Binding& b) {
      for (const entry& e : b.v)
        if (!f(make_edge(b.k, e))) return false;
      return true;
    });
  }
  static std::vector<edge> edges_in_order(const t& g) {
    std::vector<edge> r;
    walk_edges(g, [&r](edge e) {
      r.push_back(std::move(e));
      return true;
    });
    return r;
  }
  // In-edges (target value-equal to n) and out-edges (source value-equal to
  // n) in the order of `edges`, and their pairs, in-edges outer.
  static std::vector<std::pair<edge, edge>> through(const node& n, const t& g) {
    std::vector<edge> ins, outs;
    for (const edge& e : edges(g)) {
      if (value_equal_node(std::get<2>(e), n)) ins.push_back(e);
      if (value_equal_node(std::get<0>(e), n)) outs.push_back(e);
    }
    std::vector<std::pair<edge, edge>> r;
    r.reserve(ins.size() * outs.size());
    for (const edge& i : ins)
      for (const edge& o : outs) r.emplace_back(i, o);
    return r;
  }
  // Entry lists: the longer one is greater (by the difference of the
  // lengths); equal lengths compare targets, then label options, in order.
  static int compare_entries(const entries& a, const entries& b) {
    if (a.size() != b.size()) return static_cast<int>(a.size()) - static_cast<int>(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      int c = N::compare(a[i].second, b[i].second);
      if (c != 0) return c;
      c = compare_label(a[i].first, b[i].first);
      if (c != 0) return c;
    }
    return 0;
  }

  // ---------------------------------------------------------------------
  // Construction.

  static inline const t empty = nullptr;

  static t add_node(const node& n, const t& g) { return M::mem(n, g) ? g : M::add(n, entries{}, g); }
  static t add_edge(const edge& e, const t& g) {
    const auto& [n, l, m] = e;
    t r = M::mem(m, g) ? g : M::add(m, entries{}, g);
    return add_entry_to(n, entry(l, m), r);
  }
  // The edges from the last to the first: each list keeps the given order.
  static t of_list(const std::vector<edge>& l) {
    t g = empty;
    for (std::size_t i = l.size(); i-- > 0;) g = add_edge(l[i], g);
    return g;
  }
  static t make(const std::vector<node>& nodes, const std::vector<edge>& es) {
    t g = of_list(es);
    for (const node& n : nodes) g = add_node(n, g);
    return g;
  }
  // The list of each node n (first occurrence wins) is the concatenation,
  // over every m in order, of the (label, target) pairs of f(n, m).
  template <class F>
  static t generate(F&& f, const std::vector<node>& nodes) {
    t g = empty;
    for (const node& n : nodes) {
      if (M::mem(n, g)) continue;
      entries l;
      for (const node& m : nodes)
        for (const edge& e : std::invoke(f, n, m)) l.emplace_back(std::get<1>(e), std::get<2>(e));
      g = M::add(n, l, g);
    }
    return g;
  }
  // n bound to the list when n is absent; g otherwise.
  static t add(const node& n, const entries& l, const t& g) {
    return M::mem(n, g) ? g : M::add(n, l, g);
  }
  static t replace(const node& n, const entries& l, const t& g) { return M::add(n, l, g); }

  // ---------------------------------------------------------------------
  // Lists of edges and nodes.

  // All edges, in the reverse of the iteration order.
  static std::vector<edge> edges(const t& g) {
    std::vector<edge> r = edges_in_order(g);
    std::reverse(r.begin(), r.end());
    return r;
  }
  static std::vector<edge> to_list(const t& g) { return edges(g); }
  // All nodes, descending.
  static std::vector<node> nodes(const t& g) {
    std::vector<node> r;
    M::iter([&r](const node& n, const entries&) { r.push_back(n); }, g);
    std::reverse(r.begin(), r.end());
    return r;
  }
  // The nodes with at least one entry, descending.
  static std::vector<node> out_nodes(const t& g) {
    std::vector<node> r;
    M::iter(
        [&r](const node& n, const entries& l) {
          if (!l.empty()) r.push_back(n);
        },
        g);
    std::reverse(r.begin(), r.end());
    return r;
  }
  // Every target once, in the reverse order of first appearance.
  static std::vector<node> in_nodes(const t& g) {
    auto seen = Hashtblx::Partial<N>::template create<bool>(64);
    std::vector<node> r;
    walk_edges(g, [&](const edge& e) {
      const node& m = std::get<2>(e);
      if (!seen.mem(m)) {
        seen.add(m, true);
        r.push_back(m);
      }
      return true;
    });
    std::reverse(r.begin(), r.end());
    return r;
  }
  // The targets of n's entries in list order; empty when n is absent.
  static std::vector<node> successors(const node& n, const t& g) {
    std::vector<node> r;
    if (const entries* l = M::find_opt(n, g))
      for (const entry& e : *l) r.push_back(e.second);
    return r;
  }
  // The labels on n's entries to m, in the reverse of list order; Not_found
  // when n is absent.
  static std::vector<label> labels(const node& n, const node& m, const t& g) {
    const entries& l = M::find(n, g);
    std::vector<label> r;
    for (std::size_t i = l.size(); i-- > 0;)
      if (l[i].first && same_node(l[i].second, m)) r.push_back(*l[i].first);
    return r;
  }

  // ---------------------------------------------------------------------
  // Removal and filters.

  // Removes every entry equal to (label, target) from the source's list.
  static t remove_edge(const edge& e, const t& g) {
    const auto& [n, l, m] = e;
    const entries* es = M::find_opt(n, g);
    if (es == nullptr) return g;
    entries r;
    for (const entry& x : *es)
      if (!(same_node(x.second, m) && compare_label(x.first, l) == 0)) r.push_back(x);
    if (r.size() == es->size()) return g;
    return M::add(n, r, g);
  }
  // Exactly the nodes that satisfy p, each with the entries (in order) whose
  // target satisfies p.
  template <class P>
  static t filter_nodes(P&& p, const t& g) {
    t r = empty;
    M::iter(
        [&](const node& n, const entries& l) {
          if (!std::invoke(p, n)) return;
          entries k;
          for (const entry& e : l)
            if (std::invoke(p, e.second)) k.push_back(e);
          r = M::add(n, k, r);
        },
        g);
    return r;
  }
  static t remove_node(const node& n, const t& g) {
    return filter_nodes([&n](const node& x) { return !same_node(x, n); }, g);
  }
  // Keeps the given nodes (membership by value equality).
  static t restrict(const std::vector<node>& ns, const t& g) {
    Hashtblx::Table<node, bool> keep(ns.size());
    for (const node& n : ns) keep.add(n, true);
    return filter_nodes([&keep](const node& x) { return keep.mem(x); }, g);
  }
  // Every node stays; each list keeps the entries whose edge satisfies p,
  // collected front-first (so reversed, value duplicates dropped).
  template <class P>
  static t filter_edges(P&& p, const t& g) {
    return M::mapi(
        [&](const node& n, const entries& l) {
          entries k;
          for (const entry& e : l)
            if (std::invoke(p, make_edge(n, e))) k = add_entry(e, k);
          return k;
        },
        g);
  }
  // (the edges that satisfy p, the others), both with every node.
  template <class P>
  static std::pair<t, t> partition(P&& p, const t& g) {
    t yes = empty, no = empty;
    M::iter(
        [&](const node& n, const entries& l) {
          entries a, b;
          for (const entry& e : l) {
            if (std::invoke(p, make_edge(n, e)))
              a = add_entry(e, a);
            else
              b = add_entry(e, b);
          }
          yes = M::add(n, a, yes);
          no = M::add(n, b, no);
        },
        g);
    return {yes, no};
  }

  // ---------------------------------------------------------------------
  // Folds and iterations.

  template <class F, class A>
  static A fold_edges(F&& f, const t& g, A a) {
    walk_edges(g, [&](const edge& e) {
      a = std::invoke(f, e, std::move(a));
      return true;
    });
    return a;
  }
  template <class F, class A>
  static A foldi_edges(F&& f, const t& g, A a) {
    int i = 0;
    walk_edges(g, [&](const edge& e) {
      a = std::invoke(f, i++, e, std::move(a));
      return true;
    });
    return a;
  }
  template <class F, class A>
  static A fold_nodes(F&& f, const t& g, A a) {
    M::iter([&](const node& n, const entries&) { a = std::invoke(f, n, std::move(a)); }, g);
    return a;
  }
  template <class F, class A>
  static A foldi_nodes(F&& f, const t& g, A a) {
    int i = 0;
    M::iter([&](const node& n, const entries&) { a = std::invoke(f, i++, n, std::move(a)); }, g);
    return a;
  }
  template <class F>
  static void iter_edges(F&& f, const t& g) {
    walk_edges(g, [&](const edge& e) {
      std::invoke(f, e);
      return true;
    });
  }
  template <class F>
  static void iteri_edges(F&& f, const t& g) {
    int i = 0;
    walk_edges(g, [&](const edge& e) {
      std::invoke(f, i++, e);
      return true;
    });
  }
  template <class F>
  static void iter_nodes(F&& f, const t& g) {
    M::iter([&](const node& n, const entries&) { std::invoke(f, n); }, g);
  }
  template <class F>
  static void iteri_nodes(F&& f, const t& g) {
    int i = 0;
    M::iter([&](const node& n, const entries&) { std::invoke(f, i++, n); }, g);
  }
  // Over the bindings, ascending: f(n, entries, a), f(i, n, entries, a), ...
  template <class F, class A>
  static A fold(F&& f, const t& g, A a) {
    M::iter([&](const node& n, const entries& l) { a = std::invoke(f, n, l, std::move(a)); }, g);
    return a;
  }
  template <class F, class A>
  static A foldi(F&& f, const t& g, A a) {
    int i = 0;
    M::iter([&](const node& n, const entries& l) { a = std::invoke(f, i++, n, l, std::move(a)); }, g);
    return a;
  }
  template <class F>
  static void iter(F&& f, const t& g) {
    M::iter([&](const node& n, const entries& l) { std::invoke(f, n, l); }, g);
  }
  template <class F>
  static void iteri(F&& f, const t& g) {
    int i = 0;
    M::iter([&](const node& n, const entries& l) { std::invoke(f, i++, n, l); }, g);
  }

  // ---------------------------------------------------------------------
  // Searches and tests.

  template <class P>
  static edge find_edge(P&& p, const t& g) {
    std::optional<edge> hit;
    walk_edges(g, [&](const edge& e) {
      if (!std::invoke(p, e)) return true;
      hit = e;
      return false;
    });
    if (!hit) throw platform::Not_found();
    return *hit;
  }
  template <class P>
  static node find_node(P&& p, const t& g) {
    std::optional<node> hit;
    M::walk(g, [&](const Binding& b) {
      if (!std::invoke(p, b.k)) return true;
      hit = b.k;
      return false;
    });
    if (!hit) throw platform::Not_found();
    return *hit;
  }
  static bool mem_edge(const edge& e, const t& g) {
    const auto& [n, l, m] = e;
    const entries* es = M::find_opt(n, g);
    if (es == nullptr) return false;
    for (const entry& x : *es)
      if (same_node(x.second, m) && compare_label(x.first, l) == 0) return true;
    return false;
  }
  static bool mem_node(const node& n, const t& g) { return M::mem(n, g); }
  template <class P>
  static bool for_all_edges(P&& p, const t& g) {
    return walk_edges(g, [&p](const edge& e) { return static_cast<bool>(std::invoke(p, e)); });
  }
  template <class P>
  static bool exists_edge(P&& p, const t& g) {
    return !walk_edges(g, [&p](const edge& e) { return !std::invoke(p, e); });
  }
  template <class P>
  static bool for_all_nodes(P&& p, const t& g) {
    return M::walk(g, [&p](const Binding& b) { return static_cast<bool>(std::invoke(p, b.k)); });
  }
  template <class P>
  static bool exists_node(P&& p, const t& g) {
    return !M::walk(g, [&p](const Binding& b) { return !std::invoke(p, b.k); });
  }
  // No edge (nodes may exist).
  static bool is_empty(const t& g) {
    return M::walk(g, [](const Binding& b) { return b.v.empty(); });
  }
  static int size_edges(const t& g) {
    int n = 0;
    M::iter([&n](const node&, const entries& l) { n += static_cast<int>(l.size()); }, g);
    return n;
  }
  static int size_nodes(const t& g) { return M::cardinal(g); }
  static int compare(const t& a, const t& b) { return M::compare(compare_entries, a, b); }
  static bool equal(const t& a, const t& b) {
    return M::equal([](const entries& x, const entries& y) { return compare_entries(x, y) == 0; }, a, b);
  }

  // ---------------------------------------------------------------------
  // Strongly connected components.

  // A one-node component is trivial unless the node has an edge to itself.
  static bool is_trivial_scc(const std::vector<node>& c, const t& g) {
    if (c.empty()) throw platform::Failure("the list of SCCs should never contain empty components");
    if (c.size() > 1) return false;
    for (const node& s : successors(c[0], g))
      if (same_node(s, c[0])) return false;
    return true;
  }
  // Tarjan's algorithm from every unvisited node of `nodes` (descending);
  // the last completed component comes first. Each component lists its root
  // first and the other nodes in the order they were pushed.
  static std::vector<std::vector<node>> sccs(bool trivial, const t& g) {
    using H = Hashtblx::Partial<N>;
    auto index = H::template create<int>(1000);
    auto lowlink = H::template create<int>(1000);
    auto on_stack = H::template create<bool>(1000);
    int counter = 0;
    std::vector<node> stack;
    std::vector<std::vector<node>> done;  // in order of completion
    struct Frame {
      node v;
      std::vector<node> succ;
      std::size_t next;
    };
    std::vector<Frame> frames;
    auto enter = [&](const node& v) {
      index.replace(v, counter);
      lowlink.replace(v, counter);
      ++counter;
      stack.push_back(v);
      on_stack.replace(v, true);
      frames.push_back(Frame{v, successors(v, g), 0});
    };
    auto lower = [&](const node& v, int w) {
      if (w < lowlink.find(v)) lowlink.replace(v, w);
    };
    for (const node& root : nodes(g)) {
      if (index.mem(root)) continue;
      enter(root);
      while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next < f.succ.size()) {
          node w = f.succ[f.next++];
          if (!index.mem(w)) {
            enter(w);  // invalidates f
          } else if (on_stack.mem(w) && on_stack.find(w)) {
            lower(f.v, lowlink.find(w));
          }
          continue;
        }
        node v = std::move(f.v);
        frames.pop_back();
        if (lowlink.find(v) == index.find(v)) {
          std::vector<node> c;
          for (;;) {
            node x = std::move(stack.back());
            stack.pop_back();
            on_stack.replace(x, false);
            bool last = same_node(x, v);
            c.push_back(std::move(x));
            if (last) break;
          }
          std::reverse(c.begin(), c.end());
          done.push_back(std::move(c));
        }
        if (!frames.empty()) lower(frames.back().v, lowlink.find(v));
      }
    }
    std::vector<std::vector<node>> r;
    for (std::size_t i = done.size(); i-- > 0;)
      if (trivial || !is_trivial_scc(done[i], g)) r.push_back(std::move(done[i]));
    return r;
  }
  static std::vector<std::vector<node>> sccs(const t& g) { return sccs(true, g); }

  // ---------------------------------------------------------------------
  // Paths and cycles.

  // The simple paths from n to m in depth-first order (successors in list
  // order). For n = m the closed paths [n, ..., n]; [n] itself is none.
  static std::vector<std::vector<node>> paths(const node& n, const node& m, const t& g) {
    std::vector<std::vector<node>> r;
    if (is_empty(g)) return r;
    auto on_path = Hashtblx::Partial<N>::template create<bool>(64);
    std::vector<node> path{n};
    on_path.add(n, true);
    struct Frame {
      std::vector<node> succ;
      std::size_t next;
    };
    std::vector<Frame> frames;
    frames.push_back(Frame{successors(n, g), 0});
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next == f.succ.size()) {
        frames.pop_back();
        on_path.remove(path.back());
        path.pop_back();
        continue;
      }
      const node s = f.succ[f.next++];
      if (same_node(s, m)) {
        r.push_back(path);
        r.back().push_back(s);
        continue;
      }
      if (on_path.mem(s)) continue;
      path.push_back(s);
      on_path.add(s, true);
      frames.push_back(Frame{successors(s, g), 0});  // invalidates f
    }
    return r;
  }
  // paths v v for every node v of `nodes` (descending).
  static std::vector<std::vector<node>> cycles(const t& g) {
    std::vector<std::vector<node>> r;
    for (const node& v : nodes(g))
      for (auto& p : paths(v, v, g)) r.push_back(std::move(p));
    return r;
  }

  // ---------------------------------------------------------------------
  // Bypass, closure and parallel edges.

  // Removes n and joins each in-edge (s, l1, n) with each out-edge
  // (n, l2, t) into (s, combine l1 l2, t). A self-loop on n fails.
  static t bypass(const node& n, const t& g) {
    auto pairs = through(n, g);
    t r = remove_node(n, g);
    for (const auto& [i, o] : pairs) {
      const node& s = std::get<0>(i);
      if (same_node(s, n)) throw platform::Failure("looping edge");
      r = add_entry_to(s, entry(combine_label(std::get<1>(i), std::get<1>(o)), std::get<2>(o)), r);
    }
    return r;
  }
  // Passes over the nodes (descending), joining every in-edge of a node with
  // every out-edge, until a pass adds no edge or k passes have run (k < 0:
  // unbounded; the unbounded form ends only when combining labels stops
  // making new ones).
  static t transitive_closure(int k, const t& g) {
    t cur = g;
    for (;;) {
      if (k == 0) return cur;
      t next = cur;
      for (const node& n : nodes(cur))
        for (const auto& [i, o] : through(n, next))
          next =
              add_entry_to(std::get<0>(i),
                           entry(combine_label(std::get<1>(i), std::get<1>(o)), std::get<2>(o)), next);
      if (size_edges(next) == size_edges(cur)) return cur;
      cur = next;
      if (k > 0) --k;
    }
  }
  static t transitive_closure(const t& g) { return transitive_closure(-1, g); }
  // Parallel edges to one target become one, with the greatest label option
  // (the earlier entry on a tie).
  static t combine_edges(const t& g) {
    return M::map(
        [](const entries& l) {
          // result and each round's remainder are built back to front.
          entries result, rest = l;
          while (!rest.empty()) {
            std::size_t best = 0;
            entries others;
            for (std::size_t j = 1; j < rest.size(); ++j) {
              if (same_node(rest[j].second, rest[0].second)) {
                if (compare_label(rest[j].first, rest[best].first) > 0) best = j;
              } else {
                others.push_back(rest[j]);
              }
            }
            result.push_back(rest[best]);
            std::reverse(others.begin(), others.end());
            rest = std::move(others);
          }
          std::reverse(result.begin(), result.end());
          return result;
        },
        g);
  }

  // ---------------------------------------------------------------------
  // Printing.

  static void fprintf(platform::Formatter& ppf, const t& g) {
    auto body = [](platform::Formatter& f, const t& x) {
      bool first = true;
      walk_edges(x, [&](const edge& e) {
        if (!first) platform::fprintf(f, "@\n");
        first = false;
        const auto& [n, l, m] = e;
        if (l)
          platform::fprintf(f, "@[%a@ ->(%a)@ %a@]", platform::pr(N::fprintf, n),
                            platform::pr(L::fprintf, *l), platform::pr(N::fprintf, m));
        else
          platform::fprintf(f, "@[%a@ ->@ %a@]", platform::pr(N::fprintf, n),
                            platform::pr(N::fprintf, m));
        return true;
      });
    };
    platform::fprintf(ppf, "@[%a@]", platform::pr(body, g));
  }
  static std::string to_string(const t& g) { return platform::to_string(fprintf, g); }
};

}  // namespace Tovra::Graph
