/*
 * Tests the persistent graphs keyed by Int: Labeled, whose edges carry an optional string label,
 * and Make, whose edges are plain pairs. Each source node is bound to an entry list of targets,
 * and the tests pin the exact orders that construction, removal, filtering, folds and printing
 * produce, since callers compare results as lists. Lab concatenates labels, so an edge built by
 * bypass or transitive closure shows the labels it came from. Other cases cover strongly connected
 * components, path and cycle listing, shortest paths, and a 100001-node cycle.
 */
#include "util/graph.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "util/int.hpp"
#include "tests/failure_text.hpp"

namespace {
// Labels are strings; combining concatenates, so a joined label shows the
// labels it came from in order.
struct Lab {
  using t = std::string;
  // Joining "x" then "y" gives "xy", so a combined label shows its path order.
  static std::string combine(const std::string& a, const std::string& b) { return a + b; }
  // Plain string order; it decides label comparison in compare and which label combine_edges
  // keeps.
  static int compare(const std::string& a, const std::string& b) { return a < b ? -1 : a == b ? 0 : 1; }
  static std::string copy(const std::string& s) { return s; }
  static void fprintf(platform::Formatter& f, const std::string& s) { platform::fprintf(f, "%s", s); }
};
using LG = Tovra::Graph::Labeled<Lab, Tovra::Int::Module>;
using G = Tovra::Graph::Make<Tovra::Int::Module>;
using E = LG::edge;
using V = std::vector<int>;
using VV = std::vector<V>;
using P = std::vector<std::pair<int, int>>;
// The absent label, shared by the unlabeled edge helper.
const std::optional<std::string> none;
// An edge is (source, label, target); this helper gives an unlabeled one.
E e(int a, int b) { return E(a, none, b); }
E e(int a, const std::string& l, int b) { return E(a, l, b); }
// Small ascending ints, so node iteration runs a, b, c, d.
constexpr int a = 1, b = 2, c = 3, d = 4;

}  // namespace

TEST(Graph, AddEdgeAddsTargetAndKeepsValueDuplicatesOnce) {
  // add_edge also binds the target with no entries, so nodes lists b, and it lists b before a:
  // nodes comes out in descending order.
  LG::t g = LG::add_edge(e(a, b), LG::empty);
  EXPECT_EQ(LG::nodes(g), (V{b, a}));
  EXPECT_EQ(LG::successors(a, g), V{b});
  EXPECT_TRUE(LG::successors(b, g).empty());
  // Adding an equal unlabeled edge again changes nothing, and the edge count stays 1.
  LG::t again = LG::add_edge(e(a, b), g);
  EXPECT_TRUE(LG::equal(again, g));
  EXPECT_EQ(LG::size_edges(again), 1);
  // A labelled edge to the same target is another entry, put in front.
  LG::t lab = LG::add_edge(e(a, "x", b), g);
  EXPECT_EQ(LG::size_edges(lab), 2);
  // edges lists the older e(a, b) before the newer labeled entry, the reverse of entry order.
  EXPECT_EQ(LG::edges(lab), (std::vector<E>{e(a, b), e(a, "x", b)}));
  // g is untouched by the add that built lab.
  EXPECT_EQ(LG::size_edges(g), 1);  // persistent
  // add_node on a bound node leaves the graph equal.
  EXPECT_TRUE(LG::equal(LG::add_node(a, g), g));
}

TEST(Graph, OrdersOfListsEdgesAndNodes) {
  // of_list keeps list order in a's successors (b, then c), while edges runs from the highest
  // source down with each source's entries reversed.
  LG::t g = LG::of_list({e(a, b), e(a, c), e(c, "y", b)});
  EXPECT_EQ(LG::successors(a, g), (V{b, c}));
  EXPECT_EQ(LG::edges(g), (std::vector<E>{e(c, "y", b), e(a, c), e(a, b)}));
  EXPECT_EQ(LG::to_list(g), LG::edges(g));
  EXPECT_EQ(LG::nodes(g), (V{c, b, a}));
  // out_nodes lists only the sources that have entries; b is a target only.
  EXPECT_EQ(LG::out_nodes(g), (V{c, a}));
  // Targets in iteration order b, c, b: first appearances b, c, reversed.
  EXPECT_EQ(LG::in_nodes(g), (V{c, b}));
  // make binds the extra nodes d and a and then adds the edge; a appears once.
  LG::t m = LG::make({d, a}, {e(a, b)});
  EXPECT_EQ(LG::nodes(m), (V{d, b, a}));
  EXPECT_EQ(LG::size_nodes(m), 3);
  EXPECT_FALSE(LG::is_empty(m));
  // is_empty tests for no edges, so two bare nodes count as empty.
  EXPECT_TRUE(LG::is_empty(LG::make({a, b}, {})));
  // iteri_edges follows iteration order (ascending source, entries in list order) and counts from
  // 0, unlike edges.
  std::vector<std::pair<int, E>> seen;
  LG::iteri_edges([&](int i, const E& x) { seen.emplace_back(i, x); }, g);
  EXPECT_EQ(seen, (std::vector<std::pair<int, E>>{{0, e(a, b)}, {1, e(a, c)}, {2, e(c, "y", b)}}));
  // The indices and nodes ascend together: 10*0+1 = 1, 10*1+2 = 12, 10*2+3 = 23.
  EXPECT_EQ(LG::foldi_nodes(
                [](int i, int n, V acc) {
                  acc.push_back(10 * i + n);
                  return acc;
                },
                g, V{}),
            (V{1, 12, 23}));
}

TEST(Graph, GenerateAddAndReplaceBindWithoutAddingTargets) {
  // Each n gets, over every m in order, the entries of f(n, m); sources of
  // the returned edges are ignored and targets need not be nodes.
  auto f = [](int n, int m) {
    std::vector<E> r;
    if (n < m) r.push_back(E(99, std::string(1, static_cast<char>('a' + m)), m * 10));
    return r;
  };
  // For m = c the label is 'a'+3 = "d" and the target 30; only n < m yields an edge, and the
  // repeated a in the list still leaves a with just 20 and 30.
  LG::t g = LG::generate(f, {a, b, a, c});
  EXPECT_EQ(LG::nodes(g), (V{c, b, a}));
  EXPECT_EQ(LG::successors(a, g), (V{20, 30}));
  EXPECT_EQ(LG::successors(b, g), (V{30}));
  EXPECT_EQ(LG::labels(a, 30, g), (std::vector<std::string>{"d"}));

  // add appends entries as given: duplicates stay and targets are not bound as nodes.
  LG::t h = LG::add(a, {{none, b}, {std::string("x"), b}, {none, b}}, LG::empty);
  EXPECT_EQ(LG::nodes(h), V{a});
  EXPECT_EQ(LG::successors(a, h), (V{b, b, b}));  // duplicates kept
  // An empty entry list leaves the graph equal, while replace with an empty list clears the node's
  // entries.
  EXPECT_TRUE(LG::equal(LG::add(a, {}, h), h));
  EXPECT_TRUE(LG::successors(a, LG::replace(a, {}, h)).empty());
  // labels skips unlabeled entries and returns the labels for that target in reverse entry order:
  // p then q given, q then p returned.
  EXPECT_EQ(
      LG::labels(a, b, LG::replace(a, {{std::string("p"), b}, {none, c}, {std::string("q"), b}}, h)),
      (std::vector<std::string>{"q", "p"}));
  // A source with no binding throws Not_found.
  EXPECT_THROW(LG::labels(c, b, h), platform::Not_found);
}

TEST(Graph, RemovalsAndFilters) {
  LG::t g = LG::of_list({e(a, b), e(b, c), e(c, a), e(a, "x", c), e(a, "y", c)});
  // remove_node drops b's binding and every entry that targets b, and keeps both labeled a -> c
  // entries.
  LG::t nb = LG::remove_node(b, g);
  EXPECT_EQ(LG::nodes(nb), (V{c, a}));
  EXPECT_EQ(LG::successors(a, nb), (V{c, c}));
  EXPECT_EQ(LG::successors(c, nb), V{a});

  // Only the entry whose label matches is removed; the "y" edge to the same target stays.
  LG::t r = LG::remove_edge(e(a, "x", c), g);
  EXPECT_EQ(LG::edges(r), (std::vector<E>{e(c, a), e(b, c), e(a, "y", c), e(a, b)}));
  // Removing an edge whose source is unbound leaves the graph equal.
  EXPECT_TRUE(LG::equal(LG::remove_edge(e(d, b), g), g));
  LG::t only = LG::remove_edge(e(a, b), LG::of_list({e(a, b)}));
  // Even removing its only entry leaves a bound, with no entries.
  EXPECT_EQ(LG::nodes(only), (V{b, a}));  // the source stays

  // Nodes that are not bound (d) are ignored; the kept edges are those among a and c: c -> a and
  // the two labeled a -> c.
  EXPECT_EQ(LG::nodes(LG::restrict({a, c, d}, g)), (V{c, a}));
  EXPECT_EQ(LG::size_edges(LG::restrict({a, c, d}, g)), 3);

  // Kept entries come out reversed; every node stays.
  LG::t labelled = LG::filter_edges([](const E& x) { return std::get<1>(x).has_value(); }, g);
  EXPECT_EQ(LG::nodes(labelled), (V{c, b, a}));
  EXPECT_EQ(LG::labels(a, c, labelled), (std::vector<std::string>{"x", "y"}));
  // Both halves keep every node, and each half's edges are in the usual edges order.
  auto [yes, no] = LG::partition([](const E& x) { return std::get<0>(x) == a; }, g);
  EXPECT_EQ(LG::nodes(yes), (V{c, b, a}));
  EXPECT_EQ(LG::edges(yes), (std::vector<E>{e(a, b), e(a, "x", c), e(a, "y", c)}));
  EXPECT_EQ(LG::edges(no), (std::vector<E>{e(c, a), e(b, c)}));
}

TEST(Graph, SearchesAndMembership) {
  LG::t g = LG::of_list({e(a, "x", b), e(b, c)});
  // find_edge returns the first match in iteration order and throws Not_found when nothing
  // matches.
  EXPECT_EQ(LG::find_edge([](const E& x) { return std::get<2>(x) > a; }, g), e(a, "x", b));
  EXPECT_THROW(LG::find_edge([](const E&) { return false; }, g), platform::Not_found);
  // find_node also searches in ascending order, so b is found before c.
  EXPECT_EQ(LG::find_node([](int n) { return n > a; }, g), b);
  EXPECT_THROW(LG::find_node([](int n) { return n > d; }, g), platform::Not_found);
  EXPECT_TRUE(LG::mem_edge(e(a, "x", b), g));
  // Membership compares the label too: the unlabeled a -> b is not there.
  EXPECT_FALSE(LG::mem_edge(e(a, b), g));
  EXPECT_FALSE(LG::mem_edge(e(d, b), g));
  EXPECT_TRUE(LG::mem_node(c, g));
  EXPECT_FALSE(LG::mem_node(d, g));
  int calls = 0;
  EXPECT_TRUE(LG::exists_edge([&](const E&) { return ++calls > 0; }, g));
  EXPECT_EQ(calls, 1);  // stops at the first deciding edge
  // for_all_edges fails on the unlabeled b -> c.
  EXPECT_FALSE(LG::for_all_edges([](const E& x) { return std::get<1>(x).has_value(); }, g));
  // c is the highest bound node, so every node satisfies n <= c.
  EXPECT_TRUE(LG::for_all_nodes([](int n) { return n <= c; }, g));
  EXPECT_FALSE(LG::exists_node([](int n) { return n == d; }, g));
}

TEST(Graph, CompareAndEqual) {
  LG::t g = LG::of_list({e(a, b), e(a, c)});
  EXPECT_EQ(LG::compare(g, g), 0);
  EXPECT_TRUE(LG::equal(g, LG::of_list({e(a, b), e(a, c)})));
  // A longer entry list is greater by the difference of the lengths.
  EXPECT_EQ(LG::compare(g, LG::of_list({e(a, b)})), 1);
  // Zero entries against two gives 0 - 2 = -2.
  EXPECT_EQ(LG::compare(LG::add(a, {}, LG::empty), LG::add(a, {{none, b}, {none, c}}, LG::empty)), -2);
  // Same lengths: targets first, then label options (absent is lowest).
  EXPECT_LT(LG::compare(LG::of_list({e(a, b)}), LG::of_list({e(a, c)})), 0);
  // An absent label is lower than any present one.
  EXPECT_LT(LG::compare(LG::of_list({e(a, b)}), LG::of_list({e(a, "x", b)})), 0);
  // Running out of bindings first is smaller.
  EXPECT_EQ(LG::compare(LG::make({a}, {}), LG::make({a, b}, {})), -1);
  EXPECT_EQ(LG::compare(LG::make({a, b}, {}), LG::make({a}, {})), 1);
  EXPECT_FALSE(LG::equal(LG::make({a}, {}), LG::make({a, b}, {})));
}

TEST(Graph, StronglyConnectedComponents) {
  struct Case {
    const char* name;
    std::vector<E> edges;
    std::vector<int> extra_nodes;
    VV all;
    VV nontrivial;
  };
  const Case cases[] = {
      {"self loop", {e(a, a)}, {}, {{a}}, {{a}}},
      {"lone node", {}, {a}, {{a}}, {}},
      // c reaches the cycle a <-> b: its component completes last.
      {"cycle and tail", {e(a, b), e(b, a), e(c, a)}, {}, {{c}, {a, b}}, {{a, b}}},
      // The root first, then the others in the order they were pushed.
      {"three cycle", {e(c, a), e(a, b), e(b, c)}, {}, {{c, a, b}}, {{c, a, b}}},
      {"chain", {e(a, b), e(b, c)}, {d}, {{a}, {b}, {c}, {d}}, {}},
  };
  for (const Case& k : cases) {
    // make binds the extra nodes so a lone node still forms a component.
    LG::t g = LG::make(k.extra_nodes, k.edges);
    EXPECT_EQ(LG::sccs(g), k.all) << k.name;
    // sccs(false, g) drops trivial components, meaning one node without a self loop; a
    // self-looping node is kept.
    EXPECT_EQ(LG::sccs(false, g), k.nontrivial) << k.name;
  }
  // is_trivial_scc rejects an empty component with this message.
  EXPECT_EQ(failure_text([] { LG::is_trivial_scc({}, LG::empty); }),
            "the list of SCCs should never contain empty components");
  // Two nodes are never trivial, even on an empty graph.
  EXPECT_FALSE(LG::is_trivial_scc({a, b}, LG::empty));
}

TEST(Graph, PathsAndCycles) {
  LG::t loop = LG::of_list({e(a, b), e(b, a)});
  // A path from a to a goes round the cycle and ends back at a.
  EXPECT_EQ(LG::paths(a, a, loop), (VV{{a, b, a}}));
  EXPECT_EQ(LG::paths(a, b, loop), (VV{{a, b}}));
  // cycles lists one cycle per node it passes through, so the two-cycle appears from b and from a.
  EXPECT_EQ(LG::cycles(loop), (VV{{b, a, b}, {a, b, a}}));
  // With no edges there is no path, not even from a node to itself.
  EXPECT_TRUE(LG::paths(a, a, LG::make({a, b}, {})).empty());
  EXPECT_TRUE(LG::paths(a, b, LG::make({a, b}, {})).empty());
  // A self loop gives the two-element path a, a.
  EXPECT_EQ(LG::paths(a, a, LG::of_list({e(a, a)})), (VV{{a, a}}));
  // Successor order decides; a node already on the path is not revisited.
  LG::t diamond = LG::of_list({e(a, b), e(a, c), e(b, d), e(c, d), e(b, c), e(c, b)});
  // Depth first in successor order: from a, b comes before c, and from b, d comes before c.
  EXPECT_EQ(LG::paths(a, d, diamond), (VV{{a, b, d}, {a, b, c, d}, {a, c, d}, {a, c, b, d}}));
  EXPECT_TRUE(LG::paths(d, a, diamond).empty());
}

TEST(Graph, DeepChainNeedsNoCallStack) {
  const int n = 100000;
  std::vector<E> es;
  // The chain 0 -> 1 -> ... -> n, closed by n -> 0, is one cycle of n + 1 nodes.
  for (int i = 0; i < n; ++i) es.push_back(e(i, i + 1));
  es.push_back(e(n, 0));
  LG::t g = LG::of_list(es);
  // All 100001 nodes form one component.
  VV comps = LG::sccs(g);
  ASSERT_EQ(comps.size(), 1u);
  EXPECT_EQ(comps[0].size(), static_cast<std::size_t>(n + 1));
  // There is exactly one path, covering every node from 0 to n.
  VV ps = LG::paths(0, n, g);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].size(), static_cast<std::size_t>(n + 1));
  EXPECT_EQ(ps[0].back(), n);
}

TEST(Graph, Bypass) {
  LG::t g = LG::of_list({e(a, "x", b), e(b, "y", c), e(d, b)});
  // bypass unbinds b and links each predecessor to each successor with the combined label: a "x" b
  // with b "y" c gives a "xy" c, and the unlabeled d -> b gives d "y" c.
  LG::t r = LG::bypass(b, g);
  EXPECT_EQ(LG::nodes(r), (V{d, c, a}));
  EXPECT_EQ(LG::edges(r), (std::vector<E>{e(d, "y", c), e(a, "xy", c)}));
  // A self loop on the bypassed node fails with "looping edge".
  EXPECT_EQ(failure_text([] {
              LG::bypass(b, LG::of_list({e(a, b), e(b, b), e(b, c)}));
            }),
            "looping edge");
}

TEST(Graph, TransitiveClosure) {
  LG::t chain = LG::of_list({e(a, "1", b), e(b, "2", c), e(c, "3", d)});
  // A bound of 0 runs no pass, so the chain is unchanged.
  EXPECT_TRUE(LG::equal(LG::transitive_closure(0, chain), chain));
  // One pass over d, c, b, a: b gets b->d, then a gets a->c and a->d.
  LG::t one = LG::transitive_closure(1, chain);
  // Labels combine in path order: "2" then "3" gives "23".
  EXPECT_EQ(LG::labels(b, d, one), (std::vector<std::string>{"23"}));
  EXPECT_EQ(LG::labels(a, c, one), (std::vector<std::string>{"12"}));
  EXPECT_EQ(LG::labels(a, d, one), (std::vector<std::string>{"123"}));
  // New entries go in front of a's list, ahead of the original b.
  EXPECT_EQ(LG::successors(a, one), (V{d, c, b}));
  // Without a bound the chain ends after the same result as one pass.
  EXPECT_TRUE(LG::equal(LG::transitive_closure(chain), one));
  // Around a cycle each pass makes longer labels; the bound stops it.
  LG::t cyc = LG::of_list({e(a, "p", b), e(b, "q", a)});
  EXPECT_LT(LG::size_edges(LG::transitive_closure(1, cyc)),
            LG::size_edges(LG::transitive_closure(2, cyc)));
}

TEST(Graph, CombineEdgesKeepsTheGreatestLabelPerTarget) {
  LG::t g = LG::add(
      a, {{none, b}, {std::string("x"), c}, {std::string("y"), b}, {std::string("a"), c}, {none, d}},
      LG::empty);
  // One entry per target remains, the one with the greatest label option, where absent is lowest:
  // b keeps "y", c keeps "x" over "a", and d stays unlabeled.
  LG::t r = LG::combine_edges(g);
  EXPECT_EQ(LG::edges(r), (std::vector<E>{e(a, "y", b), e(a, d), e(a, "x", c)}));
  // Two equal unlabeled entries collapse to one.
  LG::t tie = LG::add(a, {{none, b}, {none, b}}, LG::empty);
  EXPECT_EQ(LG::size_edges(LG::combine_edges(tie)), 1);
}

TEST(Graph, Printing) {
  // The empty graph prints as the empty string.
  EXPECT_EQ(LG::to_string(LG::empty), "");
  // One edge per line in iteration order, a label in parentheses after the arrow, and no newline
  // after the last line.
  EXPECT_EQ(LG::to_string(LG::of_list({e(a, b), e(a, "x", c)})), "1 -> 2\n1 ->(x) 3");
  EXPECT_EQ(G::to_string(G::of_list({{a, b}, {b, c}})), "1 -> 2\n2 -> 3");
}

TEST(Graph, FoldsAndIterationsFollowIterationOrder) {
  // Nodes ascending, each node's entries in list order; indices from 0.
  LG::t g = LG::make({d}, {e(a, b), e(a, "x", c), e(c, a)});
  const std::vector<E> order{e(a, b), e(a, "x", c), e(c, a)};
  EXPECT_EQ(LG::fold_edges(
                [](const E& x, std::vector<E> acc) {
                  acc.push_back(x);
                  return acc;
                },
                g, std::vector<E>{}),
            order);
  std::vector<E> seen;
  LG::iter_edges([&](const E& x) { seen.push_back(x); }, g);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(LG::foldi_edges(
                [](int i, const E&, V acc) {
                  acc.push_back(i);
                  return acc;
                },
                g, V{}),
            (V{0, 1, 2}));
  EXPECT_EQ(LG::fold_nodes(
                [](int n, V acc) {
                  acc.push_back(n);
                  return acc;
                },
                g, V{}),
            (V{a, b, c, d}));
  V nodes_seen, idx;
  LG::iter_nodes([&](int n) { nodes_seen.push_back(n); }, g);
  LG::iteri_nodes([&](int i, int) { idx.push_back(i); }, g);
  EXPECT_EQ(nodes_seen, (V{a, b, c, d}));
  EXPECT_EQ(idx, (V{0, 1, 2, 3}));
  // Bindings with their entry lists.
  EXPECT_EQ(LG::fold(
                [](int n, const LG::entries& l, V acc) {
                  acc.push_back(10 * n + static_cast<int>(l.size()));
                  // Bindings come in ascending order with their entry counts: a has 2 (12), b 0
                  // (20), c 1 (31), d 0 (40).
                  return acc;
                },
                g, V{}),
            (V{12, 20, 31, 40}));
  V bi;
  LG::iteri([&](int i, int n,
                const LG::entries& l) { bi.push_back(100 * i + 10 * n + static_cast<int>(l.size())); },
            g);
  // The index adds the hundreds: 0*100+12, 1*100+20, 2*100+31, 3*100+40.
  EXPECT_EQ(bi, (V{12, 120, 231, 340}));
  // The indices 0 + 1 + 2 + 3 give 6.
  EXPECT_EQ(LG::foldi([](int i, int, const LG::entries&, int acc) { return acc + i; }, g, 0), 6);
  int count = 0;
  LG::iter([&](int, const LG::entries& l) { count += static_cast<int>(l.size()); }, g);
  // The entry lists hold every edge, so their sizes sum to size_edges.
  EXPECT_EQ(count, LG::size_edges(g));

  // The same through plain pairs.
  G::t h = G::make({d}, {{a, b}, {a, c}, {c, a}});
  const P pairs{{a, b}, {a, c}, {c, a}};
  EXPECT_EQ(G::fold_edges(
                [](const std::pair<int, int>& x, P acc) {
                  acc.push_back(x);
                  return acc;
                },
                h, P{}),
            pairs);
  P ps;
  G::iteri_edges([&](int i, const std::pair<int, int>& x) { ps.emplace_back(i, x.second); }, h);
  EXPECT_EQ(ps, (P{{0, b}, {1, c}, {2, a}}));
  // Make's foldi passes each node's successor vector: a at index 0 gives (1, 2), and d at index 3
  // gives (34, 0).
  EXPECT_EQ(G::foldi(
                [](int i, int n, const V& s, P acc) {
                  acc.emplace_back(i * 10 + n, static_cast<int>(s.size()));
                  return acc;
                },
                h, P{}),
            (P{{1, 2}, {12, 0}, {23, 1}, {34, 0}}));
  V succ;
  G::iter([&](int, const V& s) { succ.insert(succ.end(), s.begin(), s.end()); }, h);
  EXPECT_EQ(succ, (V{b, c, a}));
  auto [from_a, rest] = G::partition([](const std::pair<int, int>& x) { return x.first == a; }, h);
  EXPECT_EQ(G::edges(from_a), (P{{a, b}, {a, c}}));  // kept entries reversed, then edges reversed
  EXPECT_EQ(G::edges(rest), (P{{c, a}}));
  EXPECT_EQ(G::edges(G::filter_edges([](const std::pair<int, int>& x) { return x.second != a; }, h)),
            (P{{a, b}, {a, c}}));
  // filter_nodes drops c; the remaining nodes list in descending order.
  EXPECT_EQ(G::nodes(G::filter_nodes([](int n) { return n != c; }, h)), (V{d, b, a}));
  EXPECT_EQ(G::find_node([](int n) { return n > b; }, h), c);
  EXPECT_TRUE(G::exists_edge([](const std::pair<int, int>& x) { return x.first == c; }, h));
  EXPECT_FALSE(G::for_all_edges([](const std::pair<int, int>& x) { return x.first == a; }, h));
  EXPECT_TRUE(G::for_all_nodes([](int n) { return n >= a; }, h));
  EXPECT_FALSE(G::exists_node([](int n) { return n > d; }, h));
  // c comes first as the component's root.
  EXPECT_EQ(G::sccs(false, h), (VV{{c, a}}));
  EXPECT_EQ(G::cycles(h), (VV{{c, a, c}, {a, c, a}}));
  // Bypassing c turns a -> c -> a into a self loop on a, and a -> b is kept.
  EXPECT_EQ(G::edges(G::bypass(c, h)), (P{{a, b}, {a, a}}));
}

TEST(GraphMake, PairsInAndOut) {
  G::t g = G::of_list({{a, b}, {a, c}});
  // For pairs too, edges lists a's entries reversed: c before b.
  EXPECT_EQ(G::edges(g), (P{{a, c}, {a, b}}));
  EXPECT_TRUE(G::mem_edge({a, b}, g));
  EXPECT_EQ(G::edges(G::remove_edge({a, b}, g)), (P{{a, c}}));
  EXPECT_EQ(G::find_edge([](const std::pair<int, int>& x) { return x.second == c; }, g),
            std::make_pair(a, c));
  EXPECT_EQ(G::fold(
                [](int n, const V& s, VV acc) {
                  V x{n};
                  x.insert(x.end(), s.begin(), s.end());
                  acc.push_back(x);
                  return acc;
                },
                g, VV{}),
            (VV{{a, b, c}, {b}, {c}}));
  // Sources returned by the function are ignored, so (0, m) binds under n: a gets b, and b gets a.
  auto gen = G::generate([](int n, int m) { return n == m ? P{} : P{{0, m}}; }, {a, b});
  EXPECT_EQ(G::edges(gen), (P{{b, a}, {a, b}}));
  // The closure adds a -> c after a's original entry.
  EXPECT_EQ(G::edges(G::transitive_closure(G::of_list({{a, b}, {b, c}}))), (P{{b, c}, {a, b}, {a, c}}));
}

TEST(GraphMake, ShortestPaths) {
  // Nodes are numbered ascending (a 0, b 1, c 2) and index lists them from c down; m[i][j] is the
  // shortest path length from node i to node j, absent when none, and along the diagonal that
  // means no cycle through the node.
  auto [index, m] = G::floyd_warshall(G::of_list({{a, b}, {b, c}}));
  EXPECT_EQ(index, (P{{c, 2}, {b, 1}, {a, 0}}));
  using O = std::optional<int>;
  std::vector<std::vector<O>> want{{O{}, O{1}, O{2}}, {O{}, O{}, O{1}}, {O{}, O{}, O{}}};
  EXPECT_EQ(m, want);
  // Diagonal: the shortest cycle through the node.
  auto [i2, m2] = G::floyd_warshall(G::of_list({{a, b}, {b, c}, {c, a}, {b, b}}));
  // a -> b -> c -> a has length 3, and b's self loop gives 1.
  EXPECT_EQ(m2[0][0], O{3});
  EXPECT_EQ(m2[1][1], O{1});
  // c reaches a in one step and b through a in two.
  EXPECT_EQ(m2[2][0], O{1});
  EXPECT_EQ(m2[2][1], O{2});
  // A target that is not a node.
  G::t dangling = G::add(a, {b}, G::empty);
  EXPECT_EQ(G::size_nodes(dangling), 1);
  EXPECT_EQ(G::size_edges(dangling), 1);
  // Both floyd_warshall and is_acyclic throw Not_found when a target has no binding.
  EXPECT_THROW(G::floyd_warshall(dangling), platform::Not_found);
  EXPECT_THROW(G::is_acyclic(dangling), platform::Not_found);
}

TEST(GraphMake, IsAcyclicHoldsExactlyWithoutCycles) {
  struct Case {
    const char* name;
    P edges;
    bool acyclic;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"edge", {{a, b}}, true},
      {"dag", {{a, b}, {a, c}, {b, d}, {c, d}}, true},
      {"two cycle", {{a, b}, {b, a}}, false},
      {"self loop", {{a, a}}, false},
      {"long cycle", {{a, b}, {b, c}, {c, d}, {d, a}}, false},
  };
  // A self loop counts as a cycle.
  for (const Case& k : cases) EXPECT_EQ(G::is_acyclic(G::of_list(k.edges)), k.acyclic) << k.name;
}
