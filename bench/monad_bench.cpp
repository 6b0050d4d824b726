// Cost of long monadic folds: a left fold whose every step reads and updates
// the state, in the state monad and in the state transformer over it (the
// shape of the front end's monad). The ranges show whether the cost grows
// linearly with the list; the fold nests one bind per element, so the
// 100 000-element case also shows that neither running nor destroying it
// overflows the stack.
#include <benchmark/benchmark.h>

#include <vector>

#include "util/util.hpp"

namespace {

namespace M = Tovra::Monad;

void BM_StateFold(benchmark::State& state) {
  using S = M::State<long>;
  const std::vector<int> xs(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    auto m = S::foldl(
        [](long acc, int x) {
          return S::bind(S::get(),
                         [acc, x](long s) { return S::then(S::set(s + x), S::return_(acc + x)); });
        },
        0L, xs);
    auto r = S::eval(0, m);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StateFold)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void BM_StateMap(benchmark::State& state) {
  using S = M::State<long>;
  const std::vector<int> xs(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    auto m = S::map(
        [](int x) { return S::then(S::update([x](long s) { return s + x; }), S::return_(x)); }, xs);
    auto r = S::eval(0, m);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StateMap)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void BM_StateTransformerFold(benchmark::State& state) {
  using S = M::State<long>;
  using T = M::Transformer::State<int, S>;
  const std::vector<int> xs(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    auto m = T::foldl(
        [](int acc, int x) {
          return T::then(T::liftm(S::update([x](long s) { return s + x; })), T::return_(acc + x));
        },
        0, xs);
    auto r = S::eval(0, T::run(0, m));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StateTransformerFold)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
