// The SAT back end on two arithmetic problems: the product of two 16-bit
// naturals equal to a constant (a 32-bit factoring problem with one
// solution pair), a chain of 200 additions of 8-bit naturals, and a flat
// sum of 10 000 one-bit terms. Counters:
// SAT variables and clauses sent, seconds spent encoding (translation,
// clause assembly, numbering and hand-over) and searching.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "logic/logic.hpp"

namespace {

using namespace Formula;
using Clock = std::chrono::steady_clock;

// Forwards to the SAT library, counting what is sent and timing the search.
class Timed : public interface::Adapter {
 public:
  long clauses = 0;
  int vars = 0;
  double search = 0;
  interface::Handle get_solver() override {
    return interface::library().get_solver();
  }
  void reserve(interface::Handle h, int n) override { interface::library().reserve(h, n); }
  void add(interface::Handle h, const int* lits, int n) override {
    ++clauses;
    for (int i = 0; i < n; ++i) vars = std::max(vars, std::abs(lits[i]));
    interface::library().add(h, lits, n);
  }
  bool is_sat(interface::Handle h) override {
    auto t0 = Clock::now();
    bool r = interface::library().is_sat(h);
    search += std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
  }
  bool val_of(interface::Handle h, int i) override { return interface::library().val_of(h, i); }
  void delete_solver(interface::Handle h) override { interface::library().delete_solver(h); }
};

void run(benchmark::State& state, std::optional<int> obits, Prop (*problem)(EncodingState&)) {
  double encode = 0, search = 0;
  long clauses = 0;
  int vars = 0;
  for (auto _ : state) {
    Logic::run(std::nullopt, obits, [&](EncodingState& s) {
      Prop p = problem(s);
      Timed sat;
      auto t0 = Clock::now();
      auto a = MiniSat::solve(s, p, sat);
      double total = std::chrono::duration<double>(Clock::now() - t0).count();
      if (!a) state.SkipWithError("no model");
      encode += total - sat.search;
      search += sat.search;
      clauses = sat.clauses;
      vars = sat.vars;
    });
  }
  double n = static_cast<double>(state.iterations());
  state.counters["vars"] = vars;
  state.counters["clauses"] = static_cast<double>(clauses);
  state.counters["encode_s"] = encode / n;
  state.counters["search_s"] = search / n;
}

Prop product(EncodingState& s) {
  Arith x = Monad::fresh_arith(s, VarSpec{65535, false, 1, false, false});
  Arith y = Monad::fresh_arith(s, VarSpec{65535, false, 1, false, false});
  // 65521 * 65519, two primes.
  return Eq(Mul(x, y), Const(Number::of_64_int(4292870399LL)));
}

Prop additions(EncodingState& s) {
  Arith sum = Monad::fresh_arith(s, VarSpec{255, false, 1, false, false});
  for (int i = 0; i < 200; ++i)
    sum = Add(sum, Monad::fresh_arith(s, VarSpec{255, false, 1, false, false}));
  return Eq(sum, Const(Number::of_int(25000)));
}

// A flat sum of 10 000 one-bit terms (a tree 10 000 deep) under 16 output
// bits, equal to 0: the encoding is large, the search mostly propagation (a
// middle value such as 5000 makes CaDiCaL search for minutes).
Prop long_sum(EncodingState& s) {
  std::vector<Arith> terms;
  for (int i = 0; i < 10000; ++i)
    terms.push_back(Monad::fresh_arith(s, VarSpec{1, false, 1, false, false}));
  return Eq(sum_list(terms), Const(Number::of_int(0)));
}

void BM_Product16(benchmark::State& state) { run(state, std::nullopt, product); }
void BM_Sum10000(benchmark::State& state) { run(state, 16, long_sum); }
void BM_Additions200(benchmark::State& state) { run(state, 16, additions); }

BENCHMARK(BM_Product16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Additions200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sum10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
