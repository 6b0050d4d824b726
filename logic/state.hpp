// State: the encoding state threaded through every encoding step of a run.
//
// `EncodingState` carries the identifier counter and the two widths by value
// and every table through one shared pointer: `incr_id` makes a shallow copy
// with the counter advanced, and all copies of one run see the same tables.
// So the tables are stores that live for the whole run, while `next_id` is a
// value carried from step to step.
//
// Every table keyed by a formula or a term is keyed by its node (structural
// equality is node identity, see logic/formula.hpp), in an insertion-ordered
// flat hash table: lookups are O(1) and iteration follows the order of first
// insertion. Side constraints are a plain list in insertion order
// (duplicates kept).
//
// The bit vectors of variables and terms are the encoders' `BinMinf::MinfVec`,
// held through shared pointers to const values: this header only needs the
// name, and logic/binMinf.hpp (which includes this one) defines the type.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "logic/formula.hpp"
#include "logic/number.hpp"

namespace BinMinf {
struct MinfVec;
}

namespace State {

// How a key of a table is hashed and compared.
template <class K>
struct Key;
template <>
struct Key<Formula::Prop> {
  static std::uint64_t hash(Formula::Prop p) { return p.node_id(); }
  static bool eq(Formula::Prop a, Formula::Prop b) { return a == b; }
};
template <>
struct Key<Formula::Arith> {
  static std::uint64_t hash(Formula::Arith x) { return x.node_id(); }
  static bool eq(Formula::Arith a, Formula::Arith b) { return a == b; }
};
template <>
struct Key<int> {
  static std::uint64_t hash(int i) { return static_cast<std::uint32_t>(i); }
  static bool eq(int a, int b) { return a == b; }
};
template <>
struct Key<Formula::ArithVar> {
  static std::uint64_t hash(const Formula::ArithVar& v) {
    std::uint64_t h = static_cast<std::uint32_t>(v.id);
    h = h * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(v.spec.bound);
    h = h * 0x9e3779b97f4a7c15ULL + static_cast<std::uint32_t>(v.spec.rat);
    h = h * 0x9e3779b97f4a7c15ULL + (static_cast<std::uint64_t>(v.spec.neg) |
                                     static_cast<std::uint64_t>(v.spec.real) << 1 |
                                     static_cast<std::uint64_t>(v.spec.minf_allowed) << 2);
    return h;
  }
  static bool eq(const Formula::ArithVar& a, const Formula::ArithVar& b) { return a == b; }
};

// An insertion-ordered hash table from K to V. Pointers returned by `find`
// stay valid until the next `add`.
template <class K, class V>
class Table {
 public:
  using Entry = std::pair<K, V>;

  explicit Table(std::size_t buckets = 512) { rehash(round_up(buckets)); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The value bound to k, or null.
  V* find(const K& k) {
    const std::size_t s = slot(k);
    return index_[s] == 0 ? nullptr : &entries_[index_[s] - 1].second;
  }
  const V* find(const K& k) const { return const_cast<Table*>(this)->find(k); }
  bool mem(const K& k) const { return find(k) != nullptr; }

  // Binds k to v; an earlier binding of k is replaced (it keeps its place in
  // the iteration order).
  void add(const K& k, V v) {
    const std::size_t s = slot(k);
    if (index_[s] != 0) {
      entries_[index_[s] - 1].second = std::move(v);
      return;
    }
    entries_.emplace_back(k, std::move(v));
    index_[s] = static_cast<std::uint32_t>(entries_.size());
    if (2 * entries_.size() > index_.size()) rehash(index_.size() * 2);
  }

  // The bindings in insertion order.
  typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static std::size_t round_up(std::size_t n) {
    std::size_t c = 16;
    while (c < 2 * n) c *= 2;
    return c;
  }
  static std::size_t mix(std::uint64_t h) {
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
  }
  // The slot holding k, or the empty slot where k goes.
  std::size_t slot(const K& k) const {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = mix(Key<K>::hash(k)) & mask;
    while (index_[i] != 0 && !Key<K>::eq(entries_[index_[i] - 1].first, k)) i = (i + 1) & mask;
    return i;
  }
  void rehash(std::size_t n) {
    index_.assign(n, 0);
    const std::size_t mask = n - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t i = mix(Key<K>::hash(entries_[e].first)) & mask;
      while (index_[i] != 0) i = (i + 1) & mask;
      index_[i] = static_cast<std::uint32_t>(e + 1);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> index_;  // entry position + 1; 0 is empty
};

using MinfVecRef = std::shared_ptr<const BinMinf::MinfVec>;

// The Tseitin transformation's tables: the atom naming each subformula, and
// the (subformula, polarity) pairs already encoded, kept as one bit per
// polarity code (0, 1, 2) of each subformula. Node ids are dense, so both
// are flat arrays indexed by node id (a hash probe per visit was the main
// cost of the clause assembly). The atoms are kept as plain ids: no `Atom`
// node is made for a Tseitin variable.
struct TseitinTables {
  // The atom id bound to a subformula, by node id.
  class Literals {
   public:
    const std::int32_t* find(Formula::Prop f) const {
      const std::uint32_t i = f.node_id();
      return i < atoms_.size() && atoms_[i] != kNone ? &atoms_[i] : nullptr;
    }
    void add(Formula::Prop f, std::int32_t atom) {
      const std::uint32_t i = f.node_id();
      if (i >= atoms_.size()) atoms_.resize(std::max<std::size_t>(i + 1, 2 * atoms_.size()), kNone);
      atoms_[i] = atom;
    }

   private:
    static constexpr std::int32_t kNone = INT32_MIN;
    std::vector<std::int32_t> atoms_;
  };
  // Written by MiniSat::cache_bool (miniSat_cnf.cpp) alone.
  Literals literals;
  // Written by the Tseitin walk of miniSat_cnf.cpp alone (`visit`).
  std::vector<std::uint8_t> visited;  // polarity bits by node id

  bool was_visited(Formula::Prop f, int polarity) const {
    const std::uint32_t i = f.node_id();
    return i < visited.size() && (visited[i] >> polarity & 1) != 0;
  }
  void visit(Formula::Prop f, int polarity) {
    const std::uint32_t i = f.node_id();
    if (i >= visited.size()) visited.resize(std::max<std::size_t>(i + 1, 2 * visited.size()), 0);
    visited[i] = static_cast<std::uint8_t>(visited[i] | 1u << polarity);
  }
};

// The 0/1 variables of a pseudo-Boolean encoding of one arithmetic
// variable: (coefficient, variable number) pairs.
using PbTerms = std::vector<std::pair<int, int>>;

// The tables shared by all copies of one run's state. Beside each field, the
// one code that writes it (everything else only reads).
struct Tables {
  // variable id -> its vector; written by BinNumber::cache
  // (logic/binNumber.cpp), which makes a vector on first use.
  Table<int, MinfVecRef> var_table;
  // translation memo of terms; written by the term translation `tac`
  // (logic/miniSat_translate.cpp).
  Table<Formula::Arith, MinfVecRef> arith_cache;
  // translation memo of formulas; written by the formula translation `tpc`
  // (logic/miniSat_translate.cpp).
  Table<Formula::Prop, Formula::Prop> prop_cache;
  // atoms and visited pairs of the Tseitin transformation; written by
  // logic/miniSat_cnf.cpp (see TseitinTables).
  TseitinTables tseitin;
  // evaluation memo of terms; written by `eval_a` (logic/miniSat_eval.cpp).
  Table<Formula::Arith, Number::t> eval_a_cache;
  // evaluation memo of formulas; written by `eval_p` (logic/miniSat_eval.cpp).
  Table<Formula::Prop, bool> eval_p_cache;
  // insertion order, duplicates kept; written by Monad::add_side_constraint
  // (logic/monad.cpp).
  std::vector<Formula::Prop> side_constraints;
  // pseudo-Boolean variable counter and each variable's 0/1 variables;
  // written together by the pseudo-Boolean encoding (logic/miniSatP.cpp).
  int pb_counter = 0;
  Table<Formula::ArithVar, PbTerms> pb_table;
};

struct EncodingState {
  int next_id = 0;
  std::shared_ptr<Tables> tables;
  int dbits = 0;
  int obits = 0;

  Table<int, MinfVecRef>& var_table() const { return tables->var_table; }
  Table<Formula::Arith, MinfVecRef>& arith_cache() const { return tables->arith_cache; }
  Table<Formula::Prop, Formula::Prop>& prop_cache() const { return tables->prop_cache; }
  TseitinTables& tseitin() const { return tables->tseitin; }
  Table<Formula::Arith, Number::t>& eval_a_cache() const { return tables->eval_a_cache; }
  Table<Formula::Prop, bool>& eval_p_cache() const { return tables->eval_p_cache; }
  std::vector<Formula::Prop>& side_constraints() const { return tables->side_constraints; }
  int& pb_counter() const { return tables->pb_counter; }
  Table<Formula::ArithVar, PbTerms>& pb_table() const { return tables->pb_table; }
};

// A shallow copy with next_id increased by 1 (the tables shared).
EncodingState incr_id(const EncodingState& s);
// The state's var_table.
Table<int, MinfVecRef>& get_tbl(const EncodingState& s);
// A new state: next_id 0, new empty tables, the two widths, counter cell 0.
EncodingState init(int dbits, int obits);

}  // namespace State

// The encoders and back ends name the state type without its module.
using EncodingState = State::EncodingState;
