// Atom numbering, the hand-over of the clauses to the SAT solver, the model
// read-back and the evaluation of formulas and terms under a model.
//
// Atoms are numbered in the order in which the clauses, taken in list
// order, mention them; the keys are the SAT variables. A numbered atom that
// only occurs in clauses dropped as true never reaches the solver: it is
// unconstrained, and reads false (the solver is never asked about variables
// it has not received).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "logic/miniSat.hpp"
#include "platform/stats.hpp"

namespace MiniSat {

using Formula::ArithKind;
using Formula::PropKind;

bool is_var(Prop p) {
  if (p.kind() == PropKind::Atom) return true;
  return p.kind() == PropKind::Not && p.arg().kind() == PropKind::Atom;
}

namespace {

// lit2int without exceptions: the literal integer, or 0 for a literal that
// is false in every model, or `kTrue` for one that is true in every model.
constexpr int kTrue = INT32_MIN;

int literal(LiteralIndex& idx, LitCode l) {
  const bool negative = Lit::negative(l);
  if (Lit::is_atom(l)) {
    int k = idx.index(Lit::atom_id(l)) + 1;
    return negative ? -k : k;
  }
  if (l >> 2 == Lit::top >> 2) return negative ? 0 : kTrue;
  if (l >> 2 == Lit::bot >> 2) return negative ? kTrue : 0;
  throw platform::Match_failure("PLog.lit2int", 0);
}

// to_dimacs into a buffer used for every clause.
void dimacs(LiteralIndex& idx, std::span<const LitCode> c, std::vector<int>& ints) {
  ints.clear();
  for (LitCode l : c) {
    int v = literal(idx, l);
    if (v == 0) continue;
    if (v == kTrue) {
      ints.assign(1, 0);
      return;
    }
    ints.push_back(v);
  }
  // Each integer was put in front of those collected before it.
  std::reverse(ints.begin(), ints.end());
}

// The solver of one solve: handed back to the adapter on every way out,
// except after an exception that came out of the library itself (out of
// memory inside it): the object may then be half changed, and destroying it
// could fail in turn, so it is left alone.
class SolverGuard {
 public:
  SolverGuard(interface::Adapter& sat) : sat_(sat), h_(sat.get_solver()) {}
  ~SolverGuard() {
    if (!broken_) sat_.retire(h_);
  }
  SolverGuard(const SolverGuard&) = delete;
  SolverGuard& operator=(const SolverGuard&) = delete;

  // Runs f(adapter, handle), a call into the library.
  template <class F>
  auto call(F&& f) {
    try {
      return f(sat_, h_);
    } catch (...) {
      broken_ = true;
      throw;
    }
  }

 private:
  interface::Adapter& sat_;
  interface::Handle h_;
  bool broken_ = false;
};

}  // namespace

int LiteralIndex::index(int n) {
  if (n >= 0) {
    const std::size_t i = static_cast<std::size_t>(n);
    if (i < keys_.size() && keys_[i] >= 0) return keys_[i];
    if (i >= keys_.size()) keys_.resize(std::max<std::size_t>(i + 1, 2 * keys_.size()), -1);
    const int k = static_cast<int>(elements_.size());
    keys_[i] = k;
    elements_.push_back(n);
    return k;
  }
  auto [it, added] = negative_.try_emplace(n, static_cast<int>(elements_.size()));
  if (!added) return it->second;
  const int k = it->second;
  elements_.push_back(n);
  return k;
}

int lit2int(LiteralIndex& idx, Prop l) {
  int v = literal(idx, Lit::of_prop(l));
  if (v == 0) throw Literal_superfluent();
  if (v == kTrue) throw Disjunct_superfluent();
  return v;
}

std::vector<int> to_dimacs(LiteralIndex& idx, std::span<const Prop> c) {
  std::vector<LitCode> codes;
  codes.reserve(c.size());
  for (Prop l : c) codes.push_back(Lit::of_prop(l));
  std::vector<int> ints;
  dimacs(idx, codes, ints);
  return ints;
}

void send_clause(interface::Adapter& sat, interface::Handle h, const std::vector<int>& ints) {
  if (ints.empty()) throw Unsatisfiable();
  if (ints.size() == 1 && ints[0] == 0) return;
  sat.add(h, ints.data(), static_cast<int>(ints.size()));
}

std::optional<Assignment::t> solve_aux(Cnf cnf, interface::Adapter& sat) {
  LiteralIndex idx;
  SolverGuard solver(sat);
  // The number of variables the solver receives: one past the largest
  // variable of a clause sent.
  int received = 0;
  {
    platform::stats::Scope timing(platform::stats::Stage::Handover);
    // All clauses are numbered first, into the integers the solver receives
    // (each clause closed by 0), so that the solver can be sized for every
    // variable at once, and the clause list is freed before the solver
    // builds its own. The integers are kept in blocks, each freed once it is
    // sent, so that the solver's clauses take up the memory as it goes.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::vector<std::vector<int>> blocks;
    {
      platform::stats::CnfHash fingerprint;
      std::vector<int> ints;
      for (std::size_t i = 0; i < cnf.size(); ++i) {
        dimacs(idx, cnf.clause(i), ints);
        if (ints.empty()) throw Unsatisfiable();
        if (ints.size() == 1 && ints[0] == 0) {
          // A clause dropped as true leaves its marker in the fingerprint.
          fingerprint.literal(0);
          continue;
        }
        for (int l : ints) {
          received = std::max(received, std::abs(l));
          fingerprint.literal(l);
        }
        fingerprint.end_clause();
        if (blocks.empty() || blocks.back().size() + ints.size() + 1 > blocks.back().capacity())
          blocks.emplace_back().reserve(std::max(kBlock, ints.size() + 1));
        blocks.back().insert(blocks.back().end(), ints.begin(), ints.end());
        blocks.back().push_back(0);
      }
      fingerprint.finish(received);
    }
    cnf.release();
    solver.call([&](interface::Adapter& a, interface::Handle h) {
      a.reserve(h, received);
      for (std::vector<int>& block : blocks) {
        for (std::size_t b = 0; b < block.size();) {
          std::size_t e = b;
          while (block[e] != 0) ++e;
          a.add(h, block.data() + b, static_cast<int>(e - b));
          b = e + 1;
        }
        std::vector<int>().swap(block);
      }
    });
  }
  // The solver holds the clauses now.
  std::vector<int> atoms = idx.release_elements();
  bool found = false;
  {
    platform::stats::Scope timing(platform::stats::Stage::Search);
    found = solver.call([](interface::Adapter& a, interface::Handle h) { return a.is_sat(h); });
  }
  if (!found) return std::nullopt;
  platform::stats::Scope timing(platform::stats::Stage::Readback);
  Assignment::t a = Assignment::empty;
  for (std::size_t key = 0; key < atoms.size(); ++key) {
    bool v = false;
    if (static_cast<int>(key) < received)
      v = solver.call([key](interface::Adapter& s, interface::Handle h) {
        return s.val_of(h, static_cast<int>(key));
      });
    a.bind_atom(atoms[key], v);
  }
  return a;
}

std::optional<Assignment::t> solve(EncodingState& s, Prop p, interface::Adapter& sat) {
  std::optional<platform::stats::Scope> encoding(std::in_place, platform::stats::Stage::Encode);
  Prop q = tp(s, p);
  // Taken after the translation: it holds every side constraint made there.
  Prop sc = Monad::get_side_constraint(s);
  encoding.reset();
  std::optional<platform::stats::Scope> clausing(std::in_place, platform::stats::Stage::Cnf);
  Cnf cnf = transform_cnf(s, Formula::and_(q, sc));
  clausing.reset();
  try {
    return solve_aux(std::move(cnf), sat);
  } catch (const Unsatisfiable&) {
    return std::nullopt;
  }
}

}  // namespace MiniSat
