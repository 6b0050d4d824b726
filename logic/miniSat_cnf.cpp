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
#include <algorithm>

#include "logic/miniSat.hpp"

namespace MiniSat {

using Formula::PropKind;

std::vector<std::vector<Prop>> Cnf::to_lists() const {
  std::vector<std::vector<Prop>> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    auto c = clause(i);
    out.emplace_back(c.begin(), c.end());
  }
  return out;
}

void Cnf::reverse() {
  std::reverse(lits_.begin(), lits_.end());
  // The clauses now stand in reverse order, each with its literals reversed.
  std::size_t n = ends_.size();
  std::vector<std::uint32_t> lengths(n);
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
template <class Neg>
void simp_p_k(Cnf& out, Neg&& Not, Prop z, PropKind k, Prop x, Prop y) {
  switch (k) {
    case PropKind::Not: out.push({Not(x), Not(z)}); return;
    case PropKind::And:
      out.push({x, Not(z)});
      out.push({y, Not(z)});
      return;
    case PropKind::Or: out.push({x, y, Not(z)}); return;
    case PropKind::Iff:
      out.push({Not(x), y, Not(z)});
      out.push({x, Not(y), Not(z)});
      return;
    default: throw platform::Failure("unknown operand occured");
  }
}

template <class Neg>
void simp_n_k(Cnf& out, Neg&& Not, Prop z, PropKind k, Prop x, Prop y) {
  switch (k) {
    case PropKind::Not: out.push({x, z}); return;
    case PropKind::And: out.push({Not(x), Not(y), z}); return;
    case PropKind::Or:
      out.push({Not(x), z});
      out.push({Not(y), z});
      return;
    case PropKind::Iff:
      out.push({x, y, z});
      out.push({Not(x), Not(y), z});
      return;
    default: throw platform::Failure("unknown operand occured");
  }
}

template <class Neg>
void simp_k(Polarity pol, Cnf& out, Neg&& neg, Prop z, PropKind k, Prop x, Prop y) {
  switch (pol) {
    case Polarity::Pos: simp_p_k(out, neg, z, k, x, y); return;
    case Polarity::Neg: simp_n_k(out, neg, z, k, x, y); return;
    case Polarity::Both:
      simp_p_k(out, neg, z, k, x, y);
      simp_n_k(out, neg, z, k, x, y);
      return;
  }
  throw platform::Failure("value not allowed");
}

// The operands of a node as simp sees them.
void operands(Prop f, Prop& x, Prop& y) {
  if (f.kind() == PropKind::Not) {
    x = f.arg();
    y = f.arg();
  } else {
    x = f.left();
    y = f.right();
  }
}

// Appends the literals of f to out when f is a literal or an Or over
// literals; false (out then holds a prefix) otherwise.
bool collect_clause(Prop f, std::vector<Prop>& out) {
  std::vector<Prop> stack{f};
  while (!stack.empty()) {
    Prop g = stack.back();
    stack.pop_back();
    if (Formula::is_literal(g)) {
      out.push_back(g);
    } else if (g.kind() == PropKind::Or) {
      stack.push_back(g.right());
      stack.push_back(g.left());
    } else {
      return false;
    }
  }
  return true;
}

// The raw negations of the literals met, by node id, so that each is
// interned once per transformation.
class Negations {
 public:
  Prop operator()(Prop x) {
    std::uint32_t i = x.node_id();
    if (i >= neg_.size()) neg_.resize(std::max<std::size_t>(i + 1, 2 * neg_.size()), nullptr);
    if (neg_[i] == nullptr) neg_[i] = Formula::Not(x).node();
    return Prop(neg_[i]);
  }

 private:
  std::vector<const Formula::PropNode*> neg_;
};

std::uint64_t clause_hash(std::span<const Prop> c) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ c.size();
  for (Prop l : c) {
    h ^= l.node_id();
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
  void clause(std::span<const Prop> c) { rev_.push(c); }
  Negations& negations() { return neg_; }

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
      std::span<const Prop> c = rev_.clause(i);
      std::uint64_t h = clause_hash(c);
      std::uint64_t tag = h & 0xffffffff00000000ull;
      std::size_t j = static_cast<std::size_t>(h) & (cap - 1);
      bool seen = false;
      while (slots[j] != 0) {
        if ((slots[j] & 0xffffffff00000000ull) == tag) {
          std::uint32_t k = static_cast<std::uint32_t>(slots[j]) - 1;
          std::span<const Prop> d = rev_.clause(k);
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
  Negations neg_;
};

// Encodes f and the subformulas below it with polarity pol.
void tseitin(EncodingState& s, ReverseCnf& acc, Polarity pol, Prop f) {
  std::vector<std::pair<Prop, Polarity>> stack{{f, pol}};
  Cnf block;
  Negations& neg = acc.negations();
  while (!stack.empty()) {
    auto [g, p] = stack.back();
    stack.pop_back();
    if (s.tseitin().was_visited(g, static_cast<int>(p))) continue;
    s.tseitin().visit(g, static_cast<int>(p));
    if (Formula::is_literal(g)) continue;
    PropKind k = g.kind();
    switch (k) {
      case PropKind::Not: {
        Prop x = tseitin_var(s, g.arg());
        Prop z = tseitin_var(s, g);
        block.clear();
        simp_k(p, block, neg, z, k, x, x);
        acc.block(block);
        stack.emplace_back(g.arg(), alt(p));
        break;
      }
      case PropKind::And:
      case PropKind::Or:
      case PropKind::Iff: {
        Prop x = tseitin_var(s, g.left());
        Prop y = tseitin_var(s, g.right());
        Prop z = tseitin_var(s, g);
        block.clear();
        simp_k(p, block, neg, z, k, x, y);
        acc.block(block);
        Polarity q = k == PropKind::Iff ? Polarity::Both : p;
        stack.emplace_back(g.right(), q);
        stack.emplace_back(g.left(), q);
        break;
      }
      default:
        throw platform::Failure("illegal case: " + Formula::to_string_p(g));
    }
  }
}

}  // namespace

void simp_p(Cnf& out, Prop z, Prop f) {
  Prop x, y;
  if (f.kind() == PropKind::Not || f.kind() == PropKind::And || f.kind() == PropKind::Or ||
      f.kind() == PropKind::Iff)
    operands(f, x, y);
  simp_p_k(out, Formula::Not, z, f.kind(), x, y);
}

void simp_n(Cnf& out, Prop z, Prop f) {
  Prop x, y;
  if (f.kind() == PropKind::Not || f.kind() == PropKind::And || f.kind() == PropKind::Or ||
      f.kind() == PropKind::Iff)
    operands(f, x, y);
  simp_n_k(out, Formula::Not, z, f.kind(), x, y);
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

Prop cache_bool(EncodingState& s, Prop f) {
  if (const Prop* z = s.tseitin().literals.find(f)) return *z;
  Prop z = Formula::Atom(s.next_id);
  s.tseitin().literals.add(f, z);
  s = State::incr_id(s);
  return z;
}

Prop tseitin_var(EncodingState& s, Prop f) {
  if (Formula::is_literal(f)) return f;
  return cache_bool(s, f);
}

std::vector<Prop> to_clause(Prop f) {
  std::vector<Prop> out;
  if (!collect_clause(f, out)) throw platform::Failure("to_clause");
  return out;
}

bool is_clause(Prop f) {
  std::vector<Prop> out;
  return collect_clause(f, out);
}

Cnf transform_cnf(EncodingState& s, Prop f) {
  ReverseCnf acc;
  std::vector<Prop> stack{f};
  std::vector<Prop> lits;
  while (!stack.empty()) {
    Prop g = stack.back();
    stack.pop_back();
    if (g.kind() == PropKind::And) {
      stack.push_back(g.right());
      stack.push_back(g.left());
      continue;
    }
    lits.clear();
    if (collect_clause(g, lits)) {
      acc.clause(lits);
      continue;
    }
    Prop z = tseitin_var(s, g);
    tseitin(s, acc, Polarity::Pos, g);
    acc.clause(std::span<const Prop>(&z, 1));
  }
  return acc.finish();
}

}  // namespace MiniSat
