// Cost of the hash-consed formula nodes: building a million new nodes,
// looking a million existing nodes up again (rebuilding finds them), and
// memo tables keyed by node.
#include <benchmark/benchmark.h>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/state.hpp"

using namespace Formula;

namespace {

constexpr int kNodes = 1000000;

// A chain of kNodes / 2 atoms and kNodes / 2 conjunctions, over atom ids
// from `base`.
Prop chain(int base) {
  Prop acc = Top;
  for (int i = 0; i < kNodes / 2; ++i) acc = And(Atom(base + i), acc);
  return acc;
}

void BM_LookUpMillionNodes(benchmark::State& st) {
  const Prop built = chain(0);
  for (auto _ : st) {
    const Prop again = chain(0);
    if (!(again == built)) st.SkipWithError("rebuilt chain differs");
  }
  st.SetItemsProcessed(st.iterations() * kNodes);
}
BENCHMARK(BM_LookUpMillionNodes)->Unit(benchmark::kMillisecond);

// Smart constructors over a small working set (the usual case inside one
// encoder circuit): a ripple of and_/or_/iff over st.range(0) atoms, built
// once and then rebuilt, so that every timed call is a lookup.
void BM_SmartConstructorsSmallSet(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<Prop> atoms;
  for (int i = 0; i < n; ++i) atoms.push_back(Atom(200000000 + i));
  auto ripple = [&] {
    Prop carry = Bot;
    for (int i = 0; i + 1 < n; ++i) {
      const Prop a = atoms[i], b = atoms[i + 1];
      const Prop sum = iff(iff(a, b), carry);
      carry = or_(and_(a, b), and_(carry, or_(a, b)));
      benchmark::DoNotOptimize(sum);
    }
  };
  ripple();
  for (auto _ : st) ripple();
  st.SetItemsProcessed(st.iterations() * (n - 1) * 7);
}
BENCHMARK(BM_SmartConstructorsSmallSet)->Arg(1000)->Arg(100000);

// Terms: a sum of kNodes / 2 variables, built once and looked up again.
void BM_LookUpMillionTermNodes(benchmark::State& st) {
  auto sum = [] {
    Arith acc = zero_term();
    for (int i = 0; i < kNodes / 2; ++i) acc = Add(acc, arith(i));
    return acc;
  };
  const Arith built = sum();
  for (auto _ : st) {
    if (!(sum() == built)) st.SkipWithError("rebuilt sum differs");
  }
  st.SetItemsProcessed(st.iterations() * kNodes);
}
BENCHMARK(BM_LookUpMillionTermNodes)->Unit(benchmark::kMillisecond);

// A memo table keyed by node: a million stores, then a million lookups.
void BM_MemoTableMillion(benchmark::State& st) {
  std::vector<Prop> keys;
  keys.reserve(kNodes);
  for (int i = 0; i < kNodes; ++i) keys.push_back(Atom(i));
  for (auto _ : st) {
    State::Table<Prop, Prop> t;
    for (Prop k : keys) t.add(k, k);
    int hits = 0;
    for (Prop k : keys) hits += t.find(k) != nullptr;
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(st.iterations() * 2 * kNodes);
}
BENCHMARK(BM_MemoTableMillion)->Unit(benchmark::kMillisecond);

// The read-back of a model: one binding per atom.
void BM_AssignmentMillionAtoms(benchmark::State& st) {
  std::vector<Prop> atoms;
  atoms.reserve(kNodes);
  for (int i = 0; i < kNodes; ++i) atoms.push_back(Atom(i));
  for (auto _ : st) {
    Assignment::t a;
    for (std::size_t i = 0; i < atoms.size(); ++i)
      a = Assignment::add_p(atoms[i], i % 2 == 0, std::move(a));
    benchmark::DoNotOptimize(Assignment::val_of(atoms.back(), a));
  }
  st.SetItemsProcessed(st.iterations() * kNodes);
}
BENCHMARK(BM_AssignmentMillionAtoms)->Unit(benchmark::kMillisecond);

// Last, because it leaves millions of nodes behind for the benchmarks after it.
void BM_BuildMillionNewNodes(benchmark::State& st) {
  int base = 100000000;
  for (auto _ : st) {
    benchmark::DoNotOptimize(chain(base));
    base += kNodes;
  }
  st.SetItemsProcessed(st.iterations() * kNodes);
}
BENCHMARK(BM_BuildMillionNewNodes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
