// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Graph: persistent directed graphs. Labeled<L, N> (util/graph_labeled.hpp)
// carries an optional label on every edge; Make<N> below is Labeled over a
// trivial label, with edges as plain (source, target) pairs converted on the
// way in and out, and adds the all-pairs shortest-path table
// (`floyd_warshall`) and the cycle test (`is_acyclic`).
//
// `is_acyclic` g is true when g has no cycle and false when it has one (a
// self-loop counts); the empty graph is acyclic. It answers the question its
// name asks: a caller who wants "has a cycle" negates it.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/graph_labeled.hpp"
#include "util/prelude.hpp"

namespace Tovra::Graph {

// The trivial label: combining and copying give the empty value, every two
// labels are equal, and it prints as an empty box.
struct Nolabel {
  struct t {
    friend bool operator==(const t&, const t&) { return true; }
    friend auto operator<=>(const t&, const t&) { return std::strong_ordering::equal; }
  };
  static t combine(const t&, const t&) { return t{}; }
  static int compare(const t&, const t&) { return 0; }
  static t copy(const t&) { return t{}; }
  static void fprintf(platform::Formatter& ppf, const t&) { platform::fprintf(ppf, "@[@]"); }
};

template <class N>
struct Make {
  using G = Labeled<Nolabel, N>;
  using node = typename N::t;
  using edge = std::pair<node, node>;
  using t = typename G::t;
  // (index list with the highest index first, matrix of shortest lengths)
  using table =
      std::pair<std::vector<std::pair<node, int>>, std::vector<std::vector<std::optional<int>>>>;

  static typename G::edge in(const edge& e) { return typename G::edge(e.first, std::nullopt, e.second); }
  static edge out(const typename G::edge& e) { return edge(std::get<0>(e), std::get<2>(e)); }
  static std::vector<typename G::edge> in(const std::vector<edge>& l) {
    std::vector<typename G::edge> r;
    r.reserve(l.size());
    for (const edge& e : l) r.push_back(in(e));
    return r;
  }
  static std::vector<edge> out(const std::vector<typename G::edge>& l) {
    std::vector<edge> r;
    r.reserve(l.size());
    for (const auto& e : l) r.push_back(out(e));
    return r;
  }
  static typename G::entries entries_of(const std::vector<node>& succ) {
    typename G::entries r;
    r.reserve(succ.size());
    for (const node& m : succ) r.emplace_back(std::nullopt, m);
    return r;
  }
  static std::vector<node> targets(const typename G::entries& l) {
    std::vector<node> r;
    r.reserve(l.size());
    for (const auto& e : l) r.push_back(e.second);
    return r;
  }

  static t make(const std::vector<node>& nodes, const std::vector<edge>& es) {
    return G::make(nodes, in(es));
  }
  static t add_edge(const edge& e, const t& g) { return G::add_edge(in(e), g); }
  static t add_node(const node& n, const t& g) { return G::add_node(n, g); }
  static std::vector<edge> edges(const t& g) { return out(G::edges(g)); }
  static inline const t empty = nullptr;
  // f(n, m) gives pairs; their targets make n's list (sources ignored).
  template <class F>
  static t generate(F&& f, const std::vector<node>& nodes) {
    return G::generate([&f](const node& n, const node& m) { return in(std::invoke(f, n, m)); }, nodes);
  }
  static std::vector<node> in_nodes(const t& g) { return G::in_nodes(g); }
  static std::vector<node> nodes(const t& g) { return G::nodes(g); }
  static std::vector<node> out_nodes(const t& g) { return G::out_nodes(g); }
  static t of_list(const std::vector<edge>& l) { return G::of_list(in(l)); }
  static t remove_edge(const edge& e, const t& g) { return G::remove_edge(in(e), g); }
  static t remove_node(const node& n, const t& g) { return G::remove_node(n, g); }
  static t restrict(const std::vector<node>& ns, const t& g) { return G::restrict(ns, g); }
  static std::vector<node> successors(const node& n, const t& g) { return G::successors(n, g); }
  static std::vector<edge> to_list(const t& g) { return edges(g); }

  template <class F, class A>
  static A fold_edges(F&& f, const t& g, A a) {
    return G::fold_edges(
        [&f](const typename G::edge& e, A acc) { return std::invoke(f, out(e), std::move(acc)); }, g,
        std::move(a));
  }
  template <class F, class A>
  static A foldi_edges(F&& f, const t& g, A a) {
    return G::foldi_edges([&f](int i, const typename G::edge& e,
                               A acc) { return std::invoke(f, i, out(e), std::move(acc)); },
                          g, std::move(a));
  }
  template <class F>
  static void iter_edges(F&& f, const t& g) {
    G::iter_edges([&f](const typename G::edge& e) { std::invoke(f, out(e)); }, g);
  }
  template <class F>
  static void iteri_edges(F&& f, const t& g) {
    G::iteri_edges([&f](int i, const typename G::edge& e) { std::invoke(f, i, out(e)); }, g);
  }
  template <class F, class A>
  static A fold_nodes(F&& f, const t& g, A a) {
    return G::fold_nodes(std::forward<F>(f), g, std::move(a));
  }
  template <class F, class A>
  static A foldi_nodes(F&& f, const t& g, A a) {
    return G::foldi_nodes(std::forward<F>(f), g, std::move(a));
  }
  template <class F>
  static void iter_nodes(F&& f, const t& g) {
    G::iter_nodes(std::forward<F>(f), g);
  }
  template <class F>
  static void iteri_nodes(F&& f, const t& g) {
    G::iteri_nodes(std::forward<F>(f), g);
  }

  static std::vector<std::vector<node>> cycles(const t& g) { return G::cycles(g); }
  static std::vector<std::vector<node>> paths(const node& n, const node& m, const t& g) {
    return G::paths(n, m, g);
  }
  static std::vector<std::vector<node>> sccs(bool trivial, const t& g) { return G::sccs(trivial, g); }
  static std::vector<std::vector<node>> sccs(const t& g) { return G::sccs(g); }

  template <class P>
  static t filter_edges(P&& p, const t& g) {
    return G::filter_edges([&p](const typename G::edge& e) { return std::invoke(p, out(e)); }, g);
  }
  template <class P>
  static t filter_nodes(P&& p, const t& g) {
    return G::filter_nodes(std::forward<P>(p), g);
  }
  template <class P>
  static edge find_edge(P&& p, const t& g) {
    return out(G::find_edge([&p](const typename G::edge& e) { return std::invoke(p, out(e)); }, g));
  }
  template <class P>
  static node find_node(P&& p, const t& g) {
    return G::find_node(std::forward<P>(p), g);
  }
  static bool mem_edge(const edge& e, const t& g) { return G::mem_edge(in(e), g); }
  static bool mem_node(const node& n, const t& g) { return G::mem_node(n, g); }
  template <class P>
  static bool for_all_nodes(P&& p, const t& g) {
    return G::for_all_nodes(std::forward<P>(p), g);
  }
  template <class P>
  static bool exists_node(P&& p, const t& g) {
    return G::exists_node(std::forward<P>(p), g);
  }
  template <class P>
  static bool for_all_edges(P&& p, const t& g) {
    return G::for_all_edges([&p](const typename G::edge& e) { return std::invoke(p, out(e)); }, g);
  }
  template <class P>
  static bool exists_edge(P&& p, const t& g) {
    return G::exists_edge([&p](const typename G::edge& e) { return std::invoke(p, out(e)); }, g);
  }
  static bool is_empty(const t& g) { return G::is_empty(g); }
  static bool is_trivial_scc(const std::vector<node>& c, const t& g) { return G::is_trivial_scc(c, g); }
  static t bypass(const node& n, const t& g) { return G::bypass(n, g); }
  template <class P>
  static std::pair<t, t> partition(P&& p, const t& g) {
    return G::partition([&p](const typename G::edge& e) { return std::invoke(p, out(e)); }, g);
  }
  static int size_edges(const t& g) { return G::size_edges(g); }
  static int size_nodes(const t& g) { return G::size_nodes(g); }
  static int compare(const t& a, const t& b) { return G::compare(a, b); }
  static bool equal(const t& a, const t& b) { return G::equal(a, b); }
  static void fprintf(platform::Formatter& ppf, const t& g) { G::fprintf(ppf, g); }
  static std::string to_string(const t& g) { return G::to_string(g); }

  // n bound to the successors (not added as nodes) when n is absent.
  static t add(const node& n, const std::vector<node>& succ, const t& g) {
    return G::add(n, entries_of(succ), g);
  }
  static t replace(const node& n, const std::vector<node>& succ, const t& g) {
    return G::replace(n, entries_of(succ), g);
  }
  // Over the nodes, ascending, with each node's successors in entry order.
  template <class F, class A>
  static A fold(F&& f, const t& g, A a) {
    return G::fold([&f](const node& n, const typename G::entries& l,
                        A acc) { return std::invoke(f, n, targets(l), std::move(acc)); },
                   g, std::move(a));
  }
  template <class F, class A>
  static A foldi(F&& f, const t& g, A a) {
    return G::foldi([&f](int i, const node& n, const typename G::entries& l,
                         A acc) { return std::invoke(f, i, n, targets(l), std::move(acc)); },
                    g, std::move(a));
  }
  template <class F>
  static void iter(F&& f, const t& g) {
    G::iter([&f](const node& n, const typename G::entries& l) { std::invoke(f, n, targets(l)); }, g);
  }
  template <class F>
  static void iteri(F&& f, const t& g) {
    G::iteri(
        [&f](int i, const node& n, const typename G::entries& l) { std::invoke(f, i, n, targets(l)); },
        g);
  }

  // All-pairs shortest paths of at least one edge: the nodes numbered from
  // 0 ascending, element (i, j) the length of a shortest path from node i to
  // node j, absent when there is none. A diagonal element is the length of
  // the node's shortest cycle. An edge whose target is not a node fails
  // with Not_found.
  static table floyd_warshall(const t& g) {
    std::vector<std::pair<node, int>> index;
    G::foldi_nodes(
        [&index](int i, const node& n, int) {
          index.insert(index.begin(), std::pair<node, int>(n, i));
          return 0;
        },
        g, 0);
    const std::size_t n = index.size();
    auto find = [&index](const node& x) {
      for (const auto& [y, i] : index)
        if (StructuralEqual{}(y, x)) return static_cast<std::size_t>(i);
      throw platform::Not_found();
    };
    std::vector<std::vector<std::optional<int>>> d(n, std::vector<std::optional<int>>(n));
    G::iter_edges([&](const typename G::edge& e) { d[find(std::get<0>(e))][find(std::get<2>(e))] = 1; },
                  g);
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < n; ++i) {
        if (!d[i][k]) continue;
        for (std::size_t j = 0; j < n; ++j) {
          if (!d[k][j]) continue;
          int s = *d[i][k] + *d[k][j];
          if (!d[i][j] || *d[i][j] >= s) d[i][j] = s;
        }
      }
    return {index, d};
  }
  // True when the graph has no cycle, false when it has one (a self-loop is
  // one): the answer to the question the name asks.
  static bool is_acyclic(const t& g) {
    auto [index, d] = floyd_warshall(g);
    for (std::size_t i = 0; i < d.size(); ++i)
      if (d[i][i]) return false;
    return true;
  }
  // Joins paths until no pass adds an edge.
  static t transitive_closure(const t& g) { return G::transitive_closure(g); }
};

}  // namespace Tovra::Graph
