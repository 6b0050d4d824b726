// Costs of the utility containers on the solver's hot paths: the literal
// index of the SAT back end (index + find_key per atom occurrence), the
// platform hash table used for memo tables, and duplicate removal of clause
// lists.
#include <benchmark/benchmark.h>

#include <vector>

#include "util/util.hpp"

namespace {

using Lit = Util::Index::Standard<Util::Int::Module>;

void BM_LiteralIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Lit::t i = Lit::empty(512);
    long sum = 0;
    // Every atom is met three times, as in a clause set.
    for (int round = 0; round < 3; ++round)
      for (int a = 0; a < n; ++a) {
        int atom = a * 7 + 1;
        Lit::index(atom, i);
        sum += Lit::find_key(atom, i);
      }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(Lit::elements(i).size());
  }
  state.SetItemsProcessed(state.iterations() * 3 * n);
}
BENCHMARK(BM_LiteralIndex)->Arg(100000)->Arg(1000000);

void BM_TableAddFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Util::Hashtblx::Table<int, int> h(16);
    for (int k = 0; k < n; ++k) h.add(k * 1024, k);
    long sum = 0;
    for (int k = 0; k < n; ++k) sum += *h.find_opt(k * 1024);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_TableAddFind)->Arg(1000000);

void BM_UniqueHashClauses(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::vector<int>> clauses;
  clauses.reserve(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) clauses.push_back({c % (n / 2), -(c % 97), c % 13});
  for (auto _ : state) benchmark::DoNotOptimize(Util::Listx::unique_hash(clauses).size());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UniqueHashClauses)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
