// The clause assembly of the SAT back end: top-level conjunctions are split,
// a conjunct that already is a disjunction of literals becomes one clause,
// and every other conjunct is named by an atom and encoded with a
// polarity-aware Tseitin transformation that emits, for each subformula,
// only the implications its polarity needs.
//
// The clause list is conceptually built by putting new clauses in front. We
// append instead, each block of clauses in reverse, and reverse the whole
// list once at the end; that gives the same order without quadratic work.
// Subformulas are walked on an explicit stack in the order a recursive walk
// would take (a node, then its whole left operand, then its right operand).
//
// Literals are integer codes (`LitCode`): a raw negation is arithmetic on
// the code and a Tseitin variable is a plain atom id, so the stage interns
// no node at all.
#include <algorithm>

#include "logic/miniSat.hpp"

namespace MiniSat {

using Formula::PropKind;

LitCode Lit::of_prop(Prop p) {
  LitCode negations = 0;
  while (p.kind() == PropKind::Not) {
    ++negations;
    p = p.arg();
  }
  if (negations > 3) negations = 2 + (negations & 1);
  switch (p.kind()) {
    case PropKind::Top: return top + negations;
    case PropKind::Bot: return bot + negations;
    case PropKind::Atom: return atom(p.atom_id()) + negations;
    default: return other + negations;
  }
}

Prop Lit::to_prop(LitCode c) {
  Prop p;
  switch (c >> 2) {
    case 0: p = Formula::Top; break;
    case 1: p = Formula::Bot; break;
    case 2: throw platform::Failure("Lit.to_prop");
    default: p = Formula::Atom(atom_id(c)); break;
  }
  for (LitCode k = c & 3; k > 0; --k) p = Formula::Not(p);
  return p;
}

void Cnf::push(std::span<const Prop> c) {
  for (Prop l : c) lits_.push_back(Lit::of_prop(l));
  ends_.push_back(static_cast<std::uint32_t>(lits_.size()));
}

std::vector<std::vector<Prop>> Cnf::to_lists() const {
  std::vector<std::vector<Prop>> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    std::vector<Prop>& c = out.emplace_back();
    for (LitCode l : clause(i)) c.push_back(Lit::to_prop(l));
  }
  return out;
}

void Cnf::reverse() {
  std::reverse(lits_.begin(), lits_.end());
  // The clauses now stand in reverse order, each with its literals reversed.
  std::size_t n = ends_.size();
  platform::memory::LargeVector<std::uint32_t> lengths(n);
  for (std::size_t i = 0; i < n; ++i) lengths[i] = ends_[i] - (i == 0 ? 0 : ends_[i - 1]);
  std::uint32_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t len = lengths[n - 1 - i];
    std::reverse(lits_.begin() + pos, lits_.begin() + pos + len);
    pos += len;
    ends_[i] = pos;
  }
}

void Cnf::move_clause(std::size_t i, std::size_t k) {
  if (i == k) return;
  std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
  std::uint32_t to = k == 0 ? 0 : ends_[k - 1];
  std::uint32_t len = ends_[i] - from;
  std::copy(lits_.begin() + from, lits_.begin() + from + len, lits_.begin() + to);
  ends_[k] = to + len;
}

void Cnf::truncate(std::size_t n) {
  ends_.resize(n);
  lits_.resize(n == 0 ? 0 : ends_.back());
}

Polarity alt(Polarity p) {
  switch (p) {
    case Polarity::Pos: return Polarity::Neg;
    case Polarity::Neg: return Polarity::Pos;
    case Polarity::Both: return Polarity::Both;
  }
  throw platform::Failure("value not allowd");
}

namespace {

// The clauses of z => (k x y) and (k x y) => z for a node of kind k over the
// literals x (and y); ~x is the raw negation.
void simp_p_k(Cnf& out, LitCode z, PropKind k, LitCode x, LitCode y) {
  using Lit::negate;
  switch (k) {
    case PropKind::Not: out.push({negate(x), negate(z)}); return;
    case PropKind::And:
      out.push({x, negate(z)});
      out.push({y, negate(z)});
      return;
    case PropKind::Or: out.push({x, y, negate(z)}); return;
    case PropKind::Iff:
      out.push({negate(x), y, negate(z)});
      out.push({x, negate(y), negate(z)});
      return;
    default: throw platform::Failure("unknown operand occured");
  }
}

void simp_n_k(Cnf& out, LitCode z, PropKind k, LitCode x, LitCode y) {
  using Lit::negate;
  switch (k) {
    case PropKind::Not: out.push({x, z}); return;
    case PropKind::And: out.push({negate(x), negate(y), z}); return;
    case PropKind::Or:
      out.push({negate(x), z});
      out.push({negate(y), z});
      return;
    case PropKind::Iff:
      out.push({x, y, z});
      out.push({negate(x), negate(y), z});
      return;
    default: throw platform::Failure("unknown operand occured");
  }
}

void simp_k(Polarity pol, Cnf& out, LitCode z, PropKind k, LitCode x, LitCode y) {
  switch (pol) {
    case Polarity::Pos: simp_p_k(out, z, k, x, y); return;
    case Polarity::Neg: simp_n_k(out, z, k, x, y); return;
    case Polarity::Both:
      simp_p_k(out, z, k, x, y);
      simp_n_k(out, z, k, x, y);
      return;
  }
  throw platform::Failure("value not allowed");
}

// The operand codes of a node as simp sees them.
void operands(Prop f, LitCode& x, LitCode& y) {
  if (f.kind() == PropKind::Not) {
    x = Lit::of_prop(f.arg());
    y = x;
  } else if (f.kind() == PropKind::And || f.kind() == PropKind::Or || f.kind() == PropKind::Iff) {
    x = Lit::of_prop(f.left());
    y = Lit::of_prop(f.right());
  }
}

// Collects the literals of a clause: f itself when f is a literal, the
// literals of its operands, left first, when f is an Or. A disjunction that
// is shared within the clause (a DAG such as a1 = a0 | a0, a2 = a1 | a1) is
// walked once: the clause is the same set of literals, and its size stays
// linear in the DAG instead of growing with the number of paths.
class ClauseCollector {
 public:
  // Appends the literals of f to out; false (out then holds a prefix) when
  // a node below f is neither a literal nor an Or.
  template <class Out>
  bool collect(Prop f, Out&& out) {
    if (++round_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      round_ = 1;
    }
    stack_.assign(1, f);
    while (!stack_.empty()) {
      Prop g = stack_.back();
      stack_.pop_back();
      if (Formula::is_literal(g)) {
        out(g);
      } else if (g.kind() == PropKind::Or) {
        const std::uint32_t i = g.node_id();
        if (i >= seen_.size()) seen_.resize(std::max<std::size_t>(i + 1, 2 * seen_.size()), 0);
        if (seen_[i] == round_) continue;
        seen_[i] = round_;
        stack_.push_back(g.right());
        stack_.push_back(g.left());
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<Prop> stack_;
  std::vector<std::uint32_t> seen_;  // by node id: the round an Or was met in
  std::uint32_t round_ = 0;
};

std::uint64_t clause_hash(std::span<const LitCode> c) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ c.size();
  for (LitCode l : c) {
    h ^= l;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
  }
  return h;
}

// Builds the clause list in reverse: blocks are appended back to front.
class ReverseCnf {
 public:
  void block(const Cnf& b) {
    for (std::size_t i = b.size(); i-- > 0;) rev_.push(b.clause(i));
  }
  void clause(std::span<const LitCode> c) { rev_.push(c); }

  // The list in its final order, duplicates removed (first occurrence kept):
  // reversed and compacted in place, with an open-addressing set of the
  // clauses kept so far.
  Cnf finish() {
    rev_.reverse();
    std::size_t cap = 1024;
    while (cap < 2 * rev_.size()) cap *= 2;
    // A slot holds the upper half of the clause hash and the kept position
    // + 1 (0: empty), so most probes settle without touching the clauses.
    std::vector<std::uint64_t> slots(cap, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rev_.size(); ++i) {
      std::span<const LitCode> c = rev_.clause(i);
      std::uint64_t h = clause_hash(c);
      std::uint64_t tag = h & 0xffffffff00000000ull;
      std::size_t j = static_cast<std::size_t>(h) & (cap - 1);
      bool seen = false;
      while (slots[j] != 0) {
        if ((slots[j] & 0xffffffff00000000ull) == tag) {
          std::uint32_t k = static_cast<std::uint32_t>(slots[j]) - 1;
          std::span<const LitCode> d = rev_.clause(k);
          if (std::equal(c.begin(), c.end(), d.begin(), d.end())) {
            seen = true;
            break;
          }
        }
        j = (j + 1) & (cap - 1);
      }
      if (seen) continue;
      rev_.move_clause(i, kept);
      slots[j] = tag | static_cast<std::uint32_t>(++kept);
    }
    rev_.truncate(kept);
    return std::move(rev_);
  }

 private:
  Cnf rev_;
};

// The atom code of a non-literal f, made on first request.
LitCode cache_code(EncodingState& s, Prop f) {
  if (const std::int32_t* z = s.tseitin().literals.find(f)) return Lit::atom(*z);
  const int z = s.next_id;
  s.tseitin().literals.add(f, z);
  s = State::incr_id(s);
  return Lit::atom(z);
}

// The code of f's literal: f itself for a literal, else its atom.
LitCode tseitin_code(EncodingState& s, Prop f) {
  if (Formula::is_literal(f)) return Lit::of_prop(f);
  return cache_code(s, f);
}

// Encodes f and the subformulas below it with polarity pol.
void tseitin(EncodingState& s, ReverseCnf& acc, Polarity pol, Prop f) {
  std::vector<std::pair<Prop, Polarity>> stack{{f, pol}};
  Cnf block;
  while (!stack.empty()) {
    auto [g, p] = stack.back();
    stack.pop_back();
    if (s.tseitin().was_visited(g, static_cast<int>(p))) continue;
    s.tseitin().visit(g, static_cast<int>(p));
    if (Formula::is_literal(g)) continue;
    PropKind k = g.kind();
    switch (k) {
      case PropKind::Not: {
        LitCode x = tseitin_code(s, g.arg());
        LitCode z = tseitin_code(s, g);
        block.clear();
        simp_k(p, block, z, k, x, x);
        acc.block(block);
        stack.emplace_back(g.arg(), alt(p));
        break;
      }
      case PropKind::And:
      case PropKind::Or:
      case PropKind::Iff: {
        LitCode x = tseitin_code(s, g.left());
        LitCode y = tseitin_code(s, g.right());
        LitCode z = tseitin_code(s, g);
        block.clear();
        simp_k(p, block, z, k, x, y);
        acc.block(block);
        Polarity q = k == PropKind::Iff ? Polarity::Both : p;
        stack.emplace_back(g.right(), q);
        stack.emplace_back(g.left(), q);
        break;
      }
      default: throw platform::Failure("illegal case: " + Formula::to_string_p(g));
    }
  }
}

}  // namespace

void simp_p(Cnf& out, Prop z, Prop f) {
  LitCode x = Lit::other, y = Lit::other;
  operands(f, x, y);
  simp_p_k(out, Lit::of_prop(z), f.kind(), x, y);
}

void simp_n(Cnf& out, Prop z, Prop f) {
  LitCode x = Lit::other, y = Lit::other;
  operands(f, x, y);
  simp_n_k(out, Lit::of_prop(z), f.kind(), x, y);
}

void simp(Polarity pol, Cnf& out, Prop z, Prop f) {
  switch (pol) {
    case Polarity::Pos: simp_p(out, z, f); return;
    case Polarity::Neg: simp_n(out, z, f); return;
    case Polarity::Both:
      simp_p(out, z, f);
      simp_n(out, z, f);
      return;
  }
  throw platform::Failure("value not allowed");
}

Prop cache_bool(EncodingState& s, Prop f) { return Lit::to_prop(cache_code(s, f)); }

Prop tseitin_var(EncodingState& s, Prop f) {
  if (Formula::is_literal(f)) return f;
  return cache_bool(s, f);
}

std::vector<Prop> to_clause(Prop f) {
  std::vector<Prop> out;
  ClauseCollector collector;
  if (!collector.collect(f, [&](Prop l) { out.push_back(l); })) throw platform::Failure("to_clause");
  return out;
}

bool is_clause(Prop f) {
  ClauseCollector collector;
  return collector.collect(f, [](Prop) {});
}

Cnf transform_cnf(EncodingState& s, Prop f) {
  ReverseCnf acc;
  ClauseCollector collector;
  std::vector<Prop> stack{f};
  std::vector<LitCode> lits;
  while (!stack.empty()) {
    Prop g = stack.back();
    stack.pop_back();
    if (g.kind() == PropKind::And) {
      stack.push_back(g.right());
      stack.push_back(g.left());
      continue;
    }
    lits.clear();
    if (collector.collect(g, [&](Prop l) { lits.push_back(Lit::of_prop(l)); })) {
      acc.clause(lits);
      continue;
    }
    LitCode z = tseitin_code(s, g);
    tseitin(s, acc, Polarity::Pos, g);
    acc.clause(std::span<const LitCode>(&z, 1));
  }
  return acc.finish();
}

}  // namespace MiniSat
