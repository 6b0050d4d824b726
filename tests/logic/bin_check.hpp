// Shared helpers of the encoder tests: operands built from short pattern
// strings, and the "world" of one input, in which every operand atom has a
// chosen value and every atom made by an encoder has the value of the bit it
// names.
//
// An encoder names an intermediate bit p by a fresh atom b and records the
// side constraint b <<->> p right away, so in the insertion order of the side
// constraints the first one of the form Iff (Atom b, _) after b was made is
// b's definition, and its right side mentions only older atoms. Evaluating
// the definitions in that order gives every fresh atom its value; then the
// side constraints as a whole either hold or not for that input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <algorithm>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/binMinf.hpp"
#include "logic/formula.hpp"
#include "logic/monad.hpp"
#include "logic/state.hpp"

namespace bin_check {

using Formula::Bot;
using Formula::Prop;
using Formula::PropKind;
using Formula::Top;

// Evaluates formulas under fixed atom values (explicit stack; the memo is
// indexed by node id and shared by all evaluators, one generation each, so
// a new input costs nothing to set up).
class Evaluator {
 public:
  explicit Evaluator(const std::vector<std::int8_t>* atoms) : atoms_(atoms) { gen_ = ++generation(); }

  bool value(Prop root) {
    if (known(root)) return memo(root);
    std::vector<std::pair<Prop, bool>>& stack = stack_;
    stack.assign(1, {root, false});
    while (!stack.empty()) {
      auto [p, expanded] = stack.back();
      if (known(p)) {
        stack.pop_back();
        continue;
      }
      switch (p.kind()) {
        case PropKind::Top:
          store(p, true);
          stack.pop_back();
          break;
        case PropKind::Bot:
          store(p, false);
          stack.pop_back();
          break;
        case PropKind::Atom: {
          int id = p.atom_id();
          bool has = id >= 0 && id < static_cast<int>(atoms_->size()) && (*atoms_)[id] >= 0;
          if (!has) ADD_FAILURE() << "atom p" << id << " has no value";
          store(p, has && (*atoms_)[id] == 1);
          stack.pop_back();
          break;
        }
        case PropKind::Not:
          if (!expanded) {
            stack.back().second = true;
            stack.push_back({p.arg(), false});
          } else {
            store(p, !memo(p.arg()));
            stack.pop_back();
          }
          break;
        case PropKind::And:
        case PropKind::Or:
        case PropKind::Iff:
          if (!expanded) {
            stack.back().second = true;
            stack.push_back({p.left(), false});
            stack.push_back({p.right(), false});
          } else {
            bool l = memo(p.left());
            bool r = memo(p.right());
            store(p, p.kind() == PropKind::And  ? (l && r)
                     : p.kind() == PropKind::Or ? (l || r)
                                                : (l == r));
            stack.pop_back();
          }
          break;
        default:
          ADD_FAILURE() << "not a bit-level formula";
          store(p, false);
          stack.pop_back();
      }
    }
    return memo(root);
  }

 private:
  struct Slot {
    std::uint32_t gen = 0;
    bool value = false;
  };
  static std::uint32_t& generation() {
    static std::uint32_t g = 0;
    return g;
  }
  static std::vector<Slot>& slots() {
    static std::vector<Slot> v;
    return v;
  }
  bool known(Prop p) const {
    const auto& v = slots();
    return p.node_id() < v.size() && v[p.node_id()].gen == gen_;
  }
  bool memo(Prop p) const { return slots()[p.node_id()].value; }
  void store(Prop p, bool b) {
    auto& v = slots();
    if (p.node_id() >= v.size()) v.resize(std::max<std::size_t>(2 * v.size(), p.node_id() + 1024));
    v[p.node_id()] = Slot{gen_, b};
  }

  const std::vector<std::int8_t>* atoms_;
  std::uint32_t gen_;
  std::vector<std::pair<Prop, bool>> stack_;
};

// One input: the operand atoms (ids below `inputs`) take the bits of mask.
class World {
 public:
  World(const EncodingState& s, int inputs, std::uint64_t mask)
      : atoms_(static_cast<std::size_t>(s.next_id), -1), eval_(&atoms_) {
    for (int i = 0; i < inputs; ++i) atoms_[i] = (mask >> i & 1) ? 1 : 0;
    // One pass in insertion order: a definition gives its atom the value of
    // the bit it names (and holds by that); every other side constraint only
    // mentions atoms made before it.
    holds_ = true;
    for (Prop p : s.side_constraints()) {
      if (p.kind() == PropKind::Iff && p.left().kind() == PropKind::Atom) {
        int b = p.left().atom_id();
        if (b >= inputs && atoms_[b] < 0) {
          bool v = eval_.value(p.right());
          atoms_[b] = v ? 1 : 0;
          continue;
        }
      }
      holds_ = eval_.value(p) && holds_;
    }
    for (std::size_t i = 0; i < atoms_.size(); ++i)
      if (atoms_[i] < 0) ADD_FAILURE() << "atom p" << i << " names no bit";
  }

  bool value(Prop p) { return eval_.value(p); }
  // Whether every side constraint holds.
  bool holds() const { return holds_; }

  // An assignment binding every bit of the given vectors (constants and
  // compound formulas included) to its value, for the encoders' decoders.
  Assignment::t assignment(const std::vector<Prop>& bits) {
    Assignment::t a;
    for (Prop p : bits) a.bind_p(p, value(p));
    return a;
  }

 private:
  std::vector<std::int8_t> atoms_;
  Evaluator eval_;
  bool holds_ = true;
};

// All bits of a vector, for World::assignment.
inline void collect(std::vector<Prop>& out, const BinNat::NatVec& v) {
  out.insert(out.end(), v.begin(), v.end());
}
inline void collect(std::vector<Prop>& out, const BinInt::IntVec& x) {
  out.push_back(x.sign);
  collect(out, x.bits);
}
inline void collect(std::vector<Prop>& out, const BinRat::RatVec& r) { collect(out, r.num); }
inline void collect(std::vector<Prop>& out, const BinReal::RealVec& x) {
  collect(out, x.a);
  collect(out, x.b);
}
inline void collect(std::vector<Prop>& out, const BinMinf::MinfVec& v) {
  collect(out, v.value);
  out.push_back(v.minf);
}
inline void collect(std::vector<Prop>& out, Prop p) { out.push_back(p); }

template <class... V>
std::vector<Prop> bits_of(const V&... v) {
  std::vector<Prop> out;
  (collect(out, v), ...);
  return out;
}

// A vector from a pattern, least significant bit first: 'x' a fresh atom,
// '0' Bot, '1' Top.
inline BinNat::NatVec nat(EncodingState& s, const std::string& pattern) {
  BinNat::NatVec v;
  for (char c : pattern) {
    if (c == 'x') {
      Prop a = Monad::fresh_atom(s);
      v.push_back(a);
    } else {
      v.push_back(c == '1' ? Top : Bot);
    }
  }
  return v;
}

inline Prop bit(EncodingState& s, char c) {
  if (c == 'x') return Monad::fresh_atom(s);
  return c == '1' ? Top : Bot;
}

// A signed vector from "S|bits": the sign pattern, then the magnitude.
inline BinInt::IntVec integer(EncodingState& s, const std::string& pattern) {
  std::size_t bar = pattern.find('|');
  BinNat::NatVec b = nat(s, pattern.substr(bar + 1));
  Prop sign = bit(s, pattern[0]);
  return BinInt::IntVec{sign, std::move(b)};
}

// Every input of the operand atoms 0 .. inputs-1.
template <class F>
void for_each_input(const EncodingState& s, int inputs, F&& f) {
  for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << inputs); ++mask) {
    World w(s, inputs, mask);
    f(w, mask);
  }
}

// -2^w <= v < 2^w (a signed number of w magnitude bits); any v for none.
inline bool fits_signed(Integer::t v, std::optional<int> w) {
  if (!w) return true;
  Integer::t lim = Integer::t{1} << *w;
  return -lim <= v && v < lim;
}
inline bool fits_unsigned(Integer::t v, std::optional<int> w) {
  if (!w) return true;
  return v < (Integer::t{1} << *w);
}

inline std::string width_name(std::optional<int> w) { return w ? std::to_string(*w) : "none"; }

}  // namespace bin_check
