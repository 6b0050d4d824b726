// The common-factor abstraction of Solver (declared in logic/solver.hpp).
//
// The passes are loops, not recursion. The substitution is built oldest
// first and reversed once at the end, so that a long run of replacements
// costs no repeated copies of the list.
#include "logic/solver.hpp"

#include <algorithm>
#include <string>

#include "logic/monad.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Solver {

using Formula::Arith;
using Formula::FactorPair;
using Formula::Factors;

namespace {

// The new variable of one replacement, after its line is printed.
Arith replacement_var(EncodingState& s, const FactorPair& pair) {
  const Formula::ArithVar xv = Formula::unwrap_a(pair.first);
  const Arith v = Monad::fresh_arith(s, xv.spec);
  const std::string pair_text = Formula::to_string_pair(pair);
  const std::string v_text = Formula::to_string_a(v);
  platform::fprintf(platform::std_formatter(), "%s -> %s@\n%!", pair_text, v_text);
  return v;
}

Substitution reversed(const Substitution& l) { return Substitution(l.rbegin(), l.rend()); }

}  // namespace

std::pair<Substitution, std::vector<Factors>> sub0(EncodingState& s, const FactorPair& pair, int /*n*/,
                                                   const Substitution& acc,
                                                   const std::vector<Factors>& ls) {
  const Arith v = replacement_var(s, pair);
  Substitution r;
  r.reserve(acc.size() + 1);
  r.push_back({pair, v});
  r.insert(r.end(), acc.begin(), acc.end());
  std::vector<Factors> rest = Formula::substitute(pair, v, ls);
  return {std::move(r), std::move(rest)};
}

std::pair<std::vector<Factors>, Substitution> sub(EncodingState& s, const Substitution& acc,
                                                  const std::vector<Factors>& ls) {
  Substitution oldest_first = reversed(acc);
  std::vector<Factors> cur = ls;
  for (;;) {
    const std::vector<Formula::CountedPair> pairs = Formula::foo(cur);
    if (pairs.empty()) throw platform::Failure("hd");
    if (pairs.front().second < 2) break;
    // Every pair, the most frequent last, also one that no longer occurs.
    for (std::size_t i = pairs.size(); i-- > 0;) {
      const FactorPair& pair = pairs[i].first;
      const Arith v = replacement_var(s, pair);
      oldest_first.push_back({pair, v});
      cur = Formula::substitute(pair, v, cur);
    }
  }
  return {std::move(cur), reversed(oldest_first)};
}

std::pair<std::vector<Factors>, Substitution> sub_first(EncodingState& s, const Substitution& acc,
                                                        const std::vector<Factors>& ls) {
  Substitution oldest_first = reversed(acc);
  std::vector<Factors> cur = ls;
  for (;;) {
    const std::vector<Formula::CountedPair> pairs = Formula::foo(cur);
    if (pairs.empty()) throw platform::Failure("hd");
    if (pairs.front().second < 2) break;
    const FactorPair pair = pairs.front().first;
    const Arith v = replacement_var(s, pair);
    oldest_first.push_back({pair, v});
    cur = Formula::substitute(pair, v, cur);
  }
  return {std::move(cur), reversed(oldest_first)};
}

}  // namespace Solver
