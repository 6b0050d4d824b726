// Throughput of the pretty-printing formatter: many small format calls in
// one box, as the problem printers make them.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/format.hpp"

static void BM_FormatterTerms(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    platform::Formatter f;
    platform::fprintf(f, "@[");
    for (int i = 0; i < n; ++i) platform::fprintf(f, "(+@ x%d@ %s)@ ", i, "abc");
    platform::fprintf(f, "@]");
    std::string s = f.take();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormatterTerms)->Arg(1000)->Arg(100000);

static void BM_FormatterNested(benchmark::State& state) {
  // Deeply nested boxes: every box opening and closing goes through the scan stack.
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    platform::Formatter f;
    for (int i = 0; i < n; ++i) platform::fprintf(f, "@[(and@ p%d@ ", i);
    for (int i = 0; i < n; ++i) platform::fprintf(f, ")@]");
    std::string s = f.take();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormatterNested)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
