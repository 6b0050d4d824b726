// Not called by a korvel run: library code, built and tested with the rest.
// Formula rewriting that the solving path does not use.
//
// Two normal forms of terms and formulas (`nfa`/`nfb` distribute products
// over sums; `nf`/`nf2` sort the factors of each product), the products a
// formula contains as lists of factors, the counting of factor pairs over
// those lists and the replacement of a pair by a new variable (the common-
// factor abstraction that `Solver::sub` drives), and a generic top-down
// rewriting of formulas and terms (`map_b`, `map_a`) with its one use,
// `apply`.
//
// Every result is built with the raw builders (no folding), except `mule`,
// which combines the sorted factors with the smart product `mul`.
//
// Deep trees are walked with explicit stacks, never by recursion. The
// rewritings memoise by node, so a node shared many times in a tree is
// rewritten once per call: the functions given to `map_a`/`map_b` must be
// pure (each is called once per distinct node). A rewriting whose result
// would contain the node being rewritten (so it would never end, for
// instance `apply` x y with y containing x) fails with
// Failure "map_a: a rewritten term contains itself" (for a formula,
// "map_b: a rewritten formula contains itself").
//
// Failures: a node that is not a product where a product is expected
// (`mula`, `mule`, `nf`) and an `Obits` node in `nfb`, `nf2`, `get_mulb`
// and `map_b` are match failures naming "build/formula"; a constant where a
// variable is needed (`ui`, and `m_as_list` when factors are compared) fails
// with "value not allowed".
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "logic/formula.hpp"

namespace Formula {

// The factors of one product, each a `Var` or a `Const` term.
using Factors = std::vector<Arith>;
// An ordered pair (x, y) of factors; x = y is allowed.
using FactorPair = std::pair<Arith, Arith>;
// A pair with its number of occurrences.
using CountedPair = std::pair<FactorPair, int>;

// True when a consists only of `Mul` nodes over `Var` and `Const` leaves
// (a single leaf included).
bool is_muli(Arith a);
// The factors of the product a put in front of acc: a `Var` or `Const` is
// put in front, Mul (x, y) gives mula (mula acc x) y. The factors so come
// out in the reverse of their left-to-right order.
Factors mula(const Factors& acc, Arith a);
// The id of a's variable (unwrap_a).
int ui(Arith a);
// The factors of a sorted stably by ascending variable id.
Factors m_as_list(Arith a);
// The sorted factors f1, f2, ... fn as ((f1 <*> f2) <*> f3) ...
Arith mule(Arith a);

// The distributing normal form: (a + b) * c and a * (b + c) are multiplied
// out and a * (b * c) becomes (a * b) * c, until a product whose left
// factor is no sum and whose right factor is neither a sum nor a product is
// reached; that product's factors are put in normal form and it is not
// looked at again.
Arith nfa(Arith a);
Prop nfb(Prop p);
// The sorted-product normal form: every product replaced by `mule` of it.
Arith nf(Arith a);
Prop nf2(Prop p);

// The product subterms, left to right; the factors of a product are not
// searched.
std::vector<Arith> get_mule(Arith a);
std::vector<Arith> get_mulb(Prop p);
// m_as_list of each product.
std::vector<Factors> get_mulc(const std::vector<Arith>& products);

// m = the lesser of the numbers of elements of l equal to x and equal to y;
// 0 when x = y and m is 1, else m.
int count_one(const FactorPair& pair, const Factors& l);
// The sum of count_one over the lists.
int count(const FactorPair& pair, const std::vector<Factors>& ls);
// "(%s,%s)" of the two terms' texts.
std::string to_string_pair(const FactorPair& pair);
// Every ordered pair of the distinct factors of ls (first occurrences, x
// running slowest) with its count, by descending count; pairs with equal
// counts stand in the reverse of that order. (foo: the factor pairs of the
// lists, most frequent first.)
std::vector<CountedPair> foo(const std::vector<Factors>& ls);
// On every list: for x = y, a list holding x at least twice becomes v
// followed by the list without any x; for x != y, a list holding both
// becomes v followed by the list without any x and any y; other lists stay.
std::vector<Factors> substitute(const FactorPair& pair, Arith v, const std::vector<Factors>& ls);

using TermFn = std::function<Arith(Arith)>;
using PropFn = std::function<Prop(Prop)>;
// Top-down rewriting: q = fb p, then q rebuilt over map_b / map_a of its
// operands (constants and atoms as they are). The rewriting goes on into
// the children of the function's result.
Prop map_b(const TermFn& fa, const PropFn& fb, Prop p);
// b = fa a, then b rebuilt over map_a of its operands (`Ite` with map_b of
// its condition); `Var` and `Const` as they are.
Arith map_a(const TermFn& fa, const PropFn& fb, Arith a);
// p with every term equal to x replaced by y (y must not contain x).
Prop apply(Arith x, Arith y, Prop p);

}  // namespace Formula
