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

int literal(LiteralIndex& idx, Prop l) {
  bool negative = false;
  // Not (Not l') is l': negations cancel in pairs.
  while (true) {
    switch (l.kind()) {
      case PropKind::Atom: {
        int k = idx.index(l.atom_id()) + 1;
        return negative ? -k : k;
      }
      case PropKind::Top: return negative ? 0 : kTrue;
      case PropKind::Bot: return negative ? kTrue : 0;
      case PropKind::Not:
        negative = !negative;
        l = l.arg();
        continue;
      default: throw platform::Match_failure("PLog.lit2int", 0);
    }
  }
}

// to_dimacs into a buffer used for every clause.
void dimacs(LiteralIndex& idx, std::span<const Prop> c, std::vector<int>& ints) {
  ints.clear();
  for (Prop l : c) {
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
  int v = literal(idx, l);
  if (v == 0) throw Literal_superfluent();
  if (v == kTrue) throw Disjunct_superfluent();
  return v;
}

std::vector<int> to_dimacs(LiteralIndex& idx, std::span<const Prop> c) {
  std::vector<int> ints;
  dimacs(idx, c, ints);
  return ints;
}

void send_clause(interface::Adapter& sat, interface::Handle h, const std::vector<int>& ints) {
  if (ints.empty()) throw Unsatisfiable();
  if (ints.size() == 1 && ints[0] == 0) return;
  sat.add(h, ints.data(), static_cast<int>(ints.size()));
}

std::optional<Assignment::t> solve_aux(const Cnf& cnf, interface::Adapter& sat) {
  LiteralIndex idx;
  interface::Handle h = sat.get_solver();
  struct Release {
    interface::Adapter& sat;
    interface::Handle h;
    ~Release() { sat.delete_solver(h); }
  } release{sat, h};
  // The number of variables the solver has received: one past the largest
  // variable of a clause sent.
  int received = 0;
  {
    platform::stats::Scope timing(platform::stats::Stage::Handover);
    platform::stats::CnfHash fingerprint;
    std::vector<int> ints;
    for (std::size_t i = 0; i < cnf.size(); ++i) {
      dimacs(idx, cnf.clause(i), ints);
      send_clause(sat, h, ints);
      for (int l : ints) {
        received = std::max(received, std::abs(l));
        fingerprint.literal(l);
      }
      if (!(ints.size() == 1 && ints[0] == 0)) fingerprint.end_clause();
    }
    fingerprint.finish(received);
  }
  std::vector<int> atoms = idx.elements();
  bool found = false;
  {
    platform::stats::Scope timing(platform::stats::Stage::Search);
    found = sat.is_sat(h);
  }
  if (!found) return std::nullopt;
  platform::stats::Scope timing(platform::stats::Stage::Readback);
  Assignment::t a = Assignment::empty;
  for (int n : atoms) {
    int key = idx.index(n);
    bool v = false;
    if (key < received) v = sat.val_of(h, key);
    a = Assignment::add_p(Formula::Atom(n), v, std::move(a));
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
    return solve_aux(cnf, sat);
  } catch (const Unsatisfiable&) {
    return std::nullopt;
  }
}

}  // namespace MiniSat
