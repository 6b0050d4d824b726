// MiniSat: the SAT back end.
//
// A `Prop` is solved in three stages, one file each:
// - miniSat_translate.cpp: every arithmetic term becomes a bit vector
//   (through `BinNumber`) and every comparison the encoder's formula over the
//   bits, so that only Top, Bot, Atom, Not, And, Or and Iff remain;
// - miniSat_cnf.cpp: top-level conjunctions are split and the rest is turned
//   into clauses by a polarity-aware Tseitin transformation;
// - miniSat.cpp: the atoms of the clauses are numbered, the clauses go to a
//   fresh SAT solver through the adapter `interface`, and a model is read
//   back into an `Assignment`.
// miniSat_eval.cpp holds `eval_p` and `eval_a`, which evaluate formulas and
// terms under that assignment.
//
// Every traversal runs on an explicit stack: formulas here are DAGs of
// hash-consed nodes that may be hundreds of thousands of nodes deep.
// Memo tables are indexed by node id.
//
// Clause lists are flat: all literal codes of all clauses in one array, and
// the end offset of each clause in a second one. The order of clauses is the
// order in which the clause assembly hands them out (the latest conjunct
// first), which decides atom numbering and so the model the solver finds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/binNumber.hpp"
#include "logic/formula.hpp"
#include "logic/interface.hpp"
#include "logic/monad.hpp"
#include "platform/memory.hpp"
#include "logic/number.hpp"
#include "logic/state.hpp"
#include "platform/failure.hpp"
#include "util/util.hpp"

namespace MiniSat {

using Formula::Arith;
using Formula::Prop;

// An empty clause was met: the encoding has no model.
KORVEL_NAMED_EXCEPTION(Unsatisfiable, "MiniSat.Unsatisfiable");
// A literal that is false in every model (dropped from its clause).
KORVEL_NAMED_EXCEPTION(Literal_superfluent, "MiniSat.Literal_superfluent");
// A literal that is true in every model (its clause is dropped).
KORVEL_NAMED_EXCEPTION(Disjunct_superfluent, "MiniSat.Disjunct_superfluent");

// ---------------------------------------------------------------------------
// Literal codes: the literals of the clause stage as integers.
//
// A clause literal is Top, Bot or an atom under up to two raw negations (the
// Tseitin clauses negate literals that may already be negated, and such a
// `Not (Not l)` stays a literal of its own until the hand-over resolves
// it). Its code is (base << 2) | negations: base 0 is Top, 1 is Bot, 2 any
// other formula (rejected at the hand-over), 3 + (id + 2^31) the atom id.
// So a raw negation is code + 1, a Tseitin variable is a plain atom id, and
// two clauses are equal exactly when their code sequences are equal.
using LitCode = std::uint64_t;

namespace Lit {
inline constexpr LitCode top = 0;
inline constexpr LitCode bot = 1 << 2;
inline constexpr LitCode other = 2 << 2;
inline constexpr LitCode atom(int id) {
  return (static_cast<LitCode>(static_cast<std::int64_t>(id) + (std::int64_t{1} << 31)) + 3) << 2;
}
// The raw negation (one more Not).
inline constexpr LitCode negate(LitCode c) { return c + 1; }
inline constexpr bool is_atom(LitCode c) { return c >> 2 >= 3; }
inline constexpr int atom_id(LitCode c) {
  return static_cast<int>(static_cast<std::int64_t>((c >> 2) - 3) - (std::int64_t{1} << 31));
}
// Whether an odd number of negations stands over the base.
inline constexpr bool negative(LitCode c) { return (c & 1) != 0; }
// The code of a formula: Nots counted down to the first other node (more
// than three keep their parity).
LitCode of_prop(Prop p);
// The formula of a code (the raw nodes; fails for `other`).
Prop to_prop(LitCode c);
}  // namespace Lit

// ---------------------------------------------------------------------------
// Clause lists.

// A list of clauses over literal codes, read as the conjunction of their
// disjunctions.
class Cnf {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::span<const LitCode> clause(std::size_t i) const {
    std::uint32_t b = i == 0 ? 0 : ends_[i - 1];
    return {lits_.data() + b, ends_[i] - b};
  }
  void push(std::span<const LitCode> c) {
    lits_.insert(lits_.end(), c.begin(), c.end());
    ends_.push_back(static_cast<std::uint32_t>(lits_.size()));
  }
  void push(std::initializer_list<LitCode> c) { push(std::span<const LitCode>(c.begin(), c.size())); }
  // A clause of literal formulas, each stored by its code.
  void push(std::span<const Prop> c);
  // Reverses the order of the clauses (each keeps its literal order).
  void reverse();
  // Moves clause i to position k <= i, over the clauses before i that were
  // not kept; clauses k+1 .. i-1 are then undefined until truncate.
  void move_clause(std::size_t i, std::size_t k);
  // Keeps the first n clauses.
  void truncate(std::size_t n);
  void clear() {
    lits_.clear();
    ends_.clear();
  }
  // Frees the storage (the list becomes empty).
  void release() {
    decltype(lits_)().swap(lits_);
    decltype(ends_)().swap(ends_);
  }
  // The clauses as nested lists of formulas (for tests and debugging).
  std::vector<std::vector<Prop>> to_lists() const;

 private:
  // Large lists of clauses live on huge pages (see platform/memory.hpp).
  platform::memory::LargeVector<LitCode> lits_;
  platform::memory::LargeVector<std::uint32_t> ends_;
};

// ---------------------------------------------------------------------------
// Translation into bit-level formulas (miniSat_translate.cpp). A term's
// translation is its `BinMinf::MinfVec`, shared with the state's tables.

// The bit-level formula of p, with the state's obits as the width of sums,
// differences and products. Nodes are built raw, without folding.
Prop tp(EncodingState& s, Prop p);
// The bit vector of a term under the state's obits.
State::MinfVecRef ta(EncodingState& s, Arith x);
// The memoised translations under a width ob (`prop_cache`, `arith_cache`;
// the key is the node alone, the width is not part of it).
Prop tpc(EncodingState& s, int ob, Prop p);
State::MinfVecRef tac(EncodingState& s, int ob, Arith x);

// ---------------------------------------------------------------------------
// Tseitin transformation (miniSat_cnf.cpp).

// Pos: clauses for z => f; Neg: clauses for f => z; Both: both sets.
enum class Polarity : std::uint8_t { Pos = 0, Neg = 1, Both = 2 };

// Pos and Neg swap, Both stays.
Polarity alt(Polarity p);
// The clauses of z => f (simp_p) and f => z (simp_n) for a node f over
// literals, appended to out in their order. A node other than Not, And, Or,
// Iff fails with "unknown operand occured".
void simp_p(Cnf& out, Prop z, Prop f);
void simp_n(Cnf& out, Prop z, Prop f);
// Pos: simp_p; Neg: simp_n; Both: simp_p's clauses, then simp_n's.
void simp(Polarity pol, Cnf& out, Prop z, Prop f);

// The atom bound to f in the literal table; an unbound f gets Atom next_id,
// and the counter advances.
Prop cache_bool(EncodingState& s, Prop f);
// f itself for a literal, else its atom (cache_bool).
Prop tseitin_var(EncodingState& s, Prop f);

// The literals of f when f is a literal or an Or over literals (left
// operand first); any other node fails with "to_clause".
std::vector<Prop> to_clause(Prop f);
// Whether to_clause f succeeds.
bool is_clause(Prop f);

// The CNF of f: top-level conjunctions split from the left, a conjunct that
// is a clause taken as it is, every other conjunct named by an atom asserted
// by a unit clause and encoded with polarity Pos; duplicate clauses removed
// (first occurrences kept). The final list holds the last conjunct's
// clauses first, a conjunct's unit clause before its Tseitin clauses, and
// deeper subformulas' clauses before their parents'.
Cnf transform_cnf(EncodingState& s, Prop f);

// ---------------------------------------------------------------------------
// Numbering, solving and read-back (miniSat.cpp); evaluation
// (miniSat_eval.cpp).

// Numbers atom ids with consecutive keys 0, 1, 2, ... in the order of first
// mention.
class LiteralIndex {
 public:
  // The key of atom id n, registering n with the next key when it is new.
  int index(int n);
  // Every numbered atom id once, in the order of their keys.
  std::vector<int> elements() const { return elements_; }
  // The same list, taken out of the index; the index is empty afterwards.
  std::vector<int> release_elements() {
    std::vector<int>().swap(keys_);
    negative_.clear();
    return std::move(elements_);
  }

 private:
  // Non-negative ids (all atoms the encoding makes) are numbered through the
  // flat keys_ array; a negative id through a small hash map.
  std::unordered_map<int, int> negative_;
  std::vector<int> keys_;      // the keys of the atom ids met, by id; -1 none
  std::vector<int> elements_;  // the ids by key
};

// true for Atom and Not (Atom).
bool is_var(Prop p);
// Atom n: key + 1; Not (Atom n): -(key + 1); Not (Not l): lit2int l;
// Top, Not Bot: Disjunct_superfluent; Bot, Not Top: Literal_superfluent;
// anything else a match failure naming "PLog.lit2int".
int lit2int(LiteralIndex& idx, Prop l);
// The integer clause of c: the literal integers in reverse order of their
// literals, false literals left out; [0] when a literal is true.
std::vector<int> to_dimacs(LiteralIndex& idx, std::span<const Prop> c);
// An empty clause raises Unsatisfiable, [0] is skipped, anything else is
// passed to the adapter.
void send_clause(interface::Adapter& sat, interface::Handle h, const std::vector<int>& ints);

// Numbers the atoms of cnf, sends its clauses to a fresh solver behind the
// adapter and reads the model of every numbered atom back; none when the
// solver finds no model. Raises Unsatisfiable on an empty clause. The
// clause list is freed once the solver has it. The solver is retired
// (`Adapter::retire`) on every way out but one: after an exception out of
// the library, it is left alone (see miniSat.cpp).
std::optional<Assignment::t> solve_aux(Cnf cnf, interface::Adapter& sat = interface::library());

// The model of p's encoding, or none.
std::optional<Assignment::t> solve(EncodingState& s, Prop p,
                                   interface::Adapter& sat = interface::library());

// The value of a formula or term under an assignment, memoised in the
// state's eval_p_cache and eval_a_cache (the key ignores the assignment).
bool eval_p(EncodingState& s, Prop p, const Assignment::t& a);
Number::t eval_a(EncodingState& s, Arith x, const Assignment::t& a);

}  // namespace MiniSat
