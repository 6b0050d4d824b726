// Atom numbering, the hand-over of the clauses to the SAT solver, the model
// read-back and the evaluation of formulas and terms under a model.
//
// Atoms are numbered in the order in which the clauses, taken in list
// order, mention them; the keys are the SAT variables. A numbered atom that
// only occurs in clauses dropped as true never reaches the solver: it is
// unconstrained, and reads false (the solver is never asked about variables
// it has not received).
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "logic/miniSat.hpp"

namespace MiniSat {

using Formula::ArithKind;
using Formula::PropKind;

int LiteralIndex::index(int n) {
  Standard::index(n, idx_);
  return Standard::find_key(n, idx_);
}

bool is_var(Prop p) {
  if (p.kind() == PropKind::Atom) return true;
  return p.kind() == PropKind::Not && p.arg().kind() == PropKind::Atom;
}

int lit2int(LiteralIndex& idx, Prop l) {
  bool negative = false;
  // Not (Not l') is l': strip negations in pairs.
  while (true) {
    switch (l.kind()) {
      case PropKind::Atom: {
        int k = idx.index(l.atom_id()) + 1;
        return negative ? -k : k;
      }
      case PropKind::Top:
        if (negative) throw Literal_superfluent();
        throw Disjunct_superfluent();
      case PropKind::Bot:
        if (negative) throw Disjunct_superfluent();
        throw Literal_superfluent();
      case PropKind::Not:
        negative = !negative;
        l = l.arg();
        continue;
      default:
        throw platform::Match_failure("PLog.lit2int", 0);
    }
  }
}

std::vector<int> to_dimacs(LiteralIndex& idx, std::span<const Prop> c) {
  std::vector<int> ints;
  ints.reserve(c.size());
  for (Prop l : c) {
    try {
      ints.push_back(lit2int(idx, l));
    } catch (const Literal_superfluent&) {
    } catch (const Disjunct_superfluent&) {
      return {0};
    }
  }
  // Each integer was put in front of those collected before it.
  std::reverse(ints.begin(), ints.end());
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
  for (std::size_t i = 0; i < cnf.size(); ++i) {
    std::vector<int> ints = to_dimacs(idx, cnf.clause(i));
    send_clause(sat, h, ints);
    for (int l : ints) received = std::max(received, std::abs(l));
  }
  std::vector<int> atoms = idx.elements();
  bool found = sat.is_sat(h);
  if (!found) return std::nullopt;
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
  Prop q = tp(s, p);
  // Taken after the translation: it holds every side constraint made there.
  Prop sc = Monad::get_side_constraint(s);
  Cnf cnf = transform_cnf(s, Formula::and_(q, sc));
  try {
    return solve_aux(cnf, sat);
  } catch (const Unsatisfiable&) {
    return std::nullopt;
  }
}

}  // namespace MiniSat
