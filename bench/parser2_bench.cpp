// Reading SMT-LIB 2 scripts: flat operator lists, many assertions, and let
// chains whose values build on each other (each binding is substituted into
// everything the later ones made, so their cost grows with the chain).
#include <benchmark/benchmark.h>

#include <string>

#include "src/lexer2.hpp"
#include "src/parser2.hpp"

namespace {

SmtFormula::SmtProblem read(const std::string& text) {
  Lexer2::Lexbuf lb(text);
  return Parser2::parse(&Lexer2::token, lb);
}

void BM_FlatSum(benchmark::State& state) {
  std::string s = "(set-logic QF_LIA)(assert (> (+";
  for (int i = 0; i < state.range(0); ++i) s += " x" + std::to_string(i);
  s += ") 0))";
  for (auto _ : state) benchmark::DoNotOptimize(read(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_FlatSum)->Arg(1000)->Arg(100000);

void BM_ManyAssertions(benchmark::State& state) {
  std::string s = "(set-logic QF_LIA)";
  for (int i = 0; i < state.range(0); ++i)
    s += "(declare-fun x" + std::to_string(i) + " () Int)(assert (>= (* 2 x" + std::to_string(i) +
         ") (- x" + std::to_string(i + 1) + " 3)))";
  for (auto _ : state) benchmark::DoNotOptimize(read(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ManyAssertions)->Arg(1000)->Arg(20000);

void BM_LetChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string s = "(set-logic QF_LIA)(assert (let ((a0 (+ x 1)))";
  for (int i = 1; i < n; ++i)
    s += " (let ((a" + std::to_string(i) + " (+ a" + std::to_string(i - 1) + " y" + std::to_string(i) +
         ")))";
  s += " (> a" + std::to_string(n - 1) + " 0)" + std::string(n, ')') + ")";
  for (auto _ : state) benchmark::DoNotOptimize(read(s));
}
BENCHMARK(BM_LetChain)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
