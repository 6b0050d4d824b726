// Unsigned bit-vector circuits. See binNat.hpp for the representation; the
// order of the effectful steps below is part of the behaviour (atom
// numbering), so each one is a statement of its own.
#include "logic/binNat.hpp"

#include <algorithm>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/util.hpp"

namespace BinNat {

using Formula::and_;
using Formula::Bot;
using Formula::iff;
using Formula::not_;
using Formula::or_;
using Formula::Top;

namespace {

// Assertion failures keep the source positions the system reports.
[[noreturn]] void assert_failure(int line) { throw platform::Assert_failure("build/binNat", line); }

}  // namespace

const NatVec& zero() {
  static const NatVec z{Bot};
  return z;
}

const NatVec& one() {
  static const NatVec o{Top};
  return o;
}

bool is_zero(const NatVec& v) { return v.size() == 1 && v[0] == Bot; }
bool is_one(const NatVec& v) { return v.size() == 1 && v[0] == Top; }

void fprintf(platform::Formatter& fmt, const NatVec& v) {
  platform::fprintf(fmt, "@[[%a]@]", platform::pr(Util::Listx::fprintf(Formula::fpfp, ","), v));
}

std::string to_string(const NatVec& v) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(BinNat::fprintf, v));
  return platform::flush_str_formatter();
}

NatVec of_nat(Integer::t c) {
  // Bits are least significant first and stop at the first quotient of 0 or 1. So 0 is [Bot], 1 is
  // [Top], and 4 gives Bot, then 2 gives Bot, then 1 gives Top: [Bot,Bot,Top].
  if (c < 0) assert_failure(80);
  NatVec digits;
  for (;;) {
    if (c == 0) {
      digits.push_back(Bot);
      break;
    }
    if (c == 1) {
      digits.push_back(Top);
      break;
    }
    digits.push_back(c % 2 == 0 ? Bot : Top);
    c /= 2;
  }
  if (digits.empty()) assert_failure(82);
  return digits;
}

NatVec of_number(Integer::t c) { return of_nat(c); }

NatVec sub(EncodingState&, Width, const NatVec&, const NatVec&) {
  throw platform::Failure("not implemented");
}

// Returns the pair (carry, sum): carry is a AND b, sum is a XOR b.
std::pair<Prop, Prop> ha(Prop a, Prop b) { return {and_(a, b), not_(iff(a, b))}; }

std::pair<Prop, Prop> fa(Prop a, Prop b, Prop c) {
  auto [c1, s1] = ha(a, b);
  auto [c2, s2] = ha(s1, c);
  // The two half-adder carries cannot both be true, so their OR is the carry out.
  return {or_(c1, c2), s2};
}

std::pair<NatVec, NatVec> same_length(const NatVec& a, const NatVec& b) {
  std::size_t n = std::max(a.size(), b.size());
  NatVec a2 = a, b2 = b;
  // Padding goes on the end, the most significant side, so the values are unchanged.
  a2.resize(n, Bot);
  b2.resize(n, Bot);
  return {std::move(a2), std::move(b2)};
}

std::vector<std::pair<Prop, Prop>> slz(const NatVec& a, const NatVec& b) {
  std::size_t n = std::max(a.size(), b.size());
  std::vector<std::pair<Prop, Prop>> pairs;
  pairs.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    pairs.emplace_back(i < a.size() ? a[i] : Bot, i < b.size() ? b[i] : Bot);
  return pairs;
}

std::pair<Prop, Prop> gt_acc(std::pair<Prop, Prop> ge, std::pair<Prop, Prop> xy) {
  auto [g, e] = ge;
  auto [x, y] = xy;
  // The fold runs from the most significant bit. While g is false, e means every higher pair so
  // far was equal: the first pair with x true and y false sets g, and one with y true and x false
  // clears e for good. For a = [Top,Bot] and b = [Bot,Top], the top pair clears e, so 1 > 2 comes
  // out false.
  Prop g2 = or_(g, and_(e, and_(x, not_(y))));
  Prop e2 = and_(e, or_(not_(y), x));
  return {g2, e2};
}

Prop gt(const NatVec& a, const NatVec& b) {
  auto pairs = slz(a, b);
  std::pair<Prop, Prop> ge{Bot, Top};
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) ge = gt_acc(ge, *it);
  return ge.first;
}

Prop eq(const NatVec& a, const NatVec& b) {
  std::vector<Prop> same;
  for (auto [x, y] : slz(a, b)) same.push_back(iff(x, y));
  return Formula::conj_list(same);
}

Prop ge(const NatVec& a, const NatVec& b) {
  Prop g = gt(a, b);
  Prop e = eq(a, b);
  return or_(g, e);
}

NatVec bit_multiply(Prop p, const NatVec& v) {
  NatVec r;
  r.reserve(v.size());
  for (Prop x : v) r.push_back(and_(p, x));
  return r;
}

void add_acc(EncodingState& s, AddAcc& acc, std::pair<Prop, Prop> xy) {
  auto [carry, sum] = fa(xy.first, xy.second, acc.carry);
  // Carry and sum each pass through use_fresh_bit, carry first, and the next bit position builds
  // on the returned carry rather than on the full-adder formula.
  Prop c2 = Monad::use_fresh_bit(s, carry);
  Prop s2 = Monad::use_fresh_bit(s, sum);
  acc.carry = c2;
  acc.sums.push_back(s2);
}

NatVec add_aux(EncodingState& s, int limit, const NatVec& a, const NatVec& b) {
  AddAcc acc{Bot, {}};
  auto pairs = slz(a, b);
  acc.sums.reserve(pairs.size() + 1);
  for (auto xy : pairs) add_acc(s, acc, xy);
  NatVec bits = std::move(acc.sums);
  // The final carry makes the result one bit longer than the longer operand.
  bits.push_back(acc.carry);
  std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(std::max(limit, 0)), bits.size());
  std::vector<Prop> dropped;
  // Every bit past the limit must be false, so a sum needing more bits makes the side constraint
  // unsatisfiable. For example, 3 + 1 = [Bot,Bot,Top] with limit 2 requires not Top. A negative
  // limit keeps no bits.
  for (std::size_t i = keep; i < bits.size(); ++i) dropped.push_back(not_(bits[i]));
  Monad::add_side_constraint(s, Formula::conj_list(dropped));
  bits.resize(keep);
  return bits;
}

NatVec add(EncodingState& s, Width w, const NatVec& a, const NatVec& b) {
  int limit = limit_of(w);
  // A literal zero returns the other operand unchanged: no atoms, no side constraint and no cut to
  // the width.
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  return add_aux(s, limit, a, b);
}

NatVec mul_aux(EncodingState& s, int limit, const NatVec& a, const NatVec& b) {
  NatVec sum = zero();
  for (std::size_t k = 0; k < b.size(); ++k) {
    // Partial product k is a masked by b[k] and shifted up k places with Bot fill. Each partial
    // sum is added under the limit, so every intermediate sum is held to it too.
    NatVec p(k, Bot);
    NatVec masked = bit_multiply(b[k], a);
    p.insert(p.end(), masked.begin(), masked.end());
    sum = add(s, limit, p, sum);
  }
  return sum;
}

NatVec mul(EncodingState& s, Width w, const NatVec& a, const NatVec& b) {
  int limit = limit_of(w);
  // These checks are literal: is_zero and is_one match only one-bit vectors, so a longer all-Bot
  // vector still goes through mul_aux.
  if (is_zero(a) || is_zero(b)) return zero();
  if (is_one(a)) return b;
  if (is_one(b)) return a;
  return mul_aux(s, limit, a, b);
}

NatVec scale(EncodingState& s, Integer::t c, const NatVec& v) {
  if (c < 0) assert_failure(161);
  if (c == 0) return zero();
  if (c == 1) return v;
  return mul(s, std::nullopt, of_nat(c), v);
}

NatVec one_complement(const NatVec& v) {
  NatVec r;
  r.reserve(v.size());
  for (Prop x : v) r.push_back(not_(x));
  return r;
}

NatVec inc(const NatVec& v) {
  NatVec r;
  r.reserve(v.size());
  Prop c = Top;
  for (Prop x : v) {
    r.push_back(not_(iff(x, c)));
    // Ripple increment: the carry starts at Top and the final carry is dropped, so the length
    // stays the same and the result wraps; [Top,Top] becomes [Bot,Bot].
    c = and_(c, x);
  }
  return r;
}

// Negation modulo 2^length: complement, then increment.
NatVec two_complement(const NatVec& v) { return inc(one_complement(v)); }

NatVec ite(EncodingState& s, Prop c, const NatVec& a, const NatVec& b) {
  NatVec x = bit_multiply(c, a);
  NatVec y = bit_multiply(not_(c), b);
  return add(s, std::nullopt, x, y);
}

NatVec get_n(EncodingState& s, NatVec acc, int n) {
  for (int i = 0; i < n; ++i) {
    Prop atom = Monad::fresh_atom(s);
    // Each new atom goes in front, so the first atom made ends up the most significant bit and the
    // last one the least significant.
    acc.insert(acc.begin(), atom);
  }
  return acc;
}

NatVec fresh(EncodingState& s, const Formula::VarSpec& spec) {
  // Makes as many atoms as Util::Int::bits_int64 gives for the bound.
  int n = Util::Int::bits_int64(spec.bound);
  return get_n(s, {}, n);
}

NatVec ufb(EncodingState& s, const NatVec& v) {
  NatVec r;
  r.reserve(v.size());
  for (Prop x : v) {
    Prop y = Monad::use_fresh_bit(s, x);
    r.push_back(y);
  }
  return r;
}

NatVec use_fresh_bits(EncodingState& s, const NatVec& v) { return ufb(s, v); }

int eval(const NatVec& v, const Assignment::t& a) {
  // Least significant first: bits read as true, false, true give 5. An unbound bit reads as false
  // through val_of.
  unsigned int sum = 0, weight = 1;
  for (Prop x : v) {
    if (Assignment::val_of(x, a)) sum += weight;
    weight *= 2;
  }
  return static_cast<int>(sum);
}

}  // namespace BinNat
