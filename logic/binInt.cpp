// Signed bit-vector circuits over the unsigned ones. See binInt.hpp.
#include "logic/binInt.hpp"

#include <algorithm>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace BinInt {

using Formula::and_;
using Formula::Bot;
using Formula::iff;
using Formula::not_;
using Formula::or_;
using Formula::Top;

namespace {

// Assertion failures keep the source positions the system reports.
[[noreturn]] void assert_failure(int line) { throw platform::Assert_failure("build/binInt", line); }

bool all_bot(const NatVec& v) {
  return std::all_of(v.begin(), v.end(), [](Prop p) { return p == Bot; });
}

}  // namespace

const IntVec& zero() {
  static const IntVec z{Bot, {Bot}};
  return z;
}

const IntVec& one() {
  static const IntVec o{Bot, {Top}};
  return o;
}

bool is_zero(const IntVec& x) { return x.sign == Bot && all_bot(x.bits); }
bool is_one(const IntVec& x) { return x.sign == Bot && BinNat::is_one(x.bits); }

void fprintf(platform::Formatter& fmt, const IntVec& x) {
  platform::fprintf(fmt, "@[(%a,%a)@]", platform::pr(Formula::fpfp, x.sign),
                    platform::pr(BinNat::fprintf, x.bits));
}

std::string to_string(const IntVec& x) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(BinInt::fprintf, x));
  return platform::flush_str_formatter();
}

// The sign is appended twice so that the BinNat negation, which works modulo 2^length, has room.
// With n bits the result has n + 2: the top one becomes the sign and n + 1 stay as magnitude. For
// 1 = (Bot,[Top]), [Top,Bot,Bot] complements to [Bot,Top,Top] and increments to [Top,Top,Top],
// giving (Top,[Top,Top]) = 3 - 4 = -1.
IntVec two_complement(const IntVec& x) {
  NatVec l = x.bits;
  l.push_back(x.sign);
  l.push_back(x.sign);
  NatVec t = BinNat::two_complement(l);
  Prop s = t.back();
  t.pop_back();
  return IntVec{s, std::move(t)};
}

IntVec of_int(Integer::t c) {
  if (c >= 0) return IntVec{Bot, BinNat::of_nat(c)};
  // A negative constant is built as the negation of its magnitude, so -1 gets two magnitude bits,
  // as traced in two_complement.
  return two_complement(IntVec{Bot, BinNat::of_nat(Integer::minus(c))});
}

IntVec of_number(Integer::t c) { return of_int(c); }

IntVec restrict(EncodingState& s, int n, const IntVec& x) {
  // A negative n keeps no bits, and an n beyond the length keeps them all. The conjunction of the
  // possibly empty list is still passed on as a side constraint.
  std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), x.bits.size());
  std::vector<Prop> tied;
  // A cut bit equal to the sign is what sign extension would have produced, so the shortened
  // vector keeps its value exactly when every tie holds.
  for (std::size_t i = keep; i < x.bits.size(); ++i) tied.push_back(iff(x.sign, x.bits[i]));
  Monad::add_side_constraint(s, Formula::conj_list(tied));
  return IntVec{x.sign, NatVec(x.bits.begin(), x.bits.begin() + static_cast<std::ptrdiff_t>(keep))};
}

IntVec sign_extend2(int k, const IntVec& x) {
  NatVec b = x.bits;
  b.insert(b.end(), static_cast<std::size_t>(std::max(k, 0)), x.sign);
  return IntVec{x.sign, std::move(b)};
}

std::pair<IntVec, IntVec> sign_extend(std::optional<int> extra, const IntVec& a, const IntVec& b) {
  int e = extra ? *extra : 0;
  int n = static_cast<int>(std::max(a.bits.size(), b.bits.size())) + e;
  IntVec a2 = sign_extend2(n - static_cast<int>(a.bits.size()), a);
  IntVec b2 = sign_extend2(n - static_cast<int>(b.bits.size()), b);
  if (a2.bits.size() != b2.bits.size()) assert_failure(72);
  return {std::move(a2), std::move(b2)};
}

namespace {

// Equal signs: the magnitudes decide; a non-negative a beats a negative b.
Prop order(const IntVec& a, const IntVec& b, Prop r) {
  // With equal signs, both values subtract the same sign * 2^n, so they order like their unsigned
  // bit patterns. With different signs only a non-negative a over a negative b can hold, and r
  // does not matter.
  return or_(and_(iff(a.sign, b.sign), r), and_(not_(a.sign), b.sign));
}

}  // namespace

Prop ge(const IntVec& a, const IntVec& b) {
  // The operands are extended to a common length for the unsigned comparison. The signs passed on
  // are the original ones, which sign extension leaves unchanged.
  auto [a2, b2] = sign_extend(std::nullopt, a, b);
  return order(a, b, BinNat::ge(a2.bits, b2.bits));
}

Prop gt(const IntVec& a, const IntVec& b) {
  auto [a2, b2] = sign_extend(std::nullopt, a, b);
  return order(a, b, BinNat::gt(a2.bits, b2.bits));
}

Prop eq(const IntVec& a, const IntVec& b) {
  auto [a2, b2] = sign_extend(std::nullopt, a, b);
  return and_(iff(a.sign, b.sign), BinNat::eq(a2.bits, b2.bits));
}

IntVec bit_multiply(Prop p, const IntVec& x) {
  return IntVec{and_(p, x.sign), BinNat::bit_multiply(p, x.bits)};
}

IntVec add(EncodingState& s, Width w, const IntVec& a, const IntVec& b) {
  int limit = BinNat::limit_of(w);
  // Two literal-Bot signs mean both operands are non-negative, so the unsigned adder with the
  // width is enough.
  if (a.sign == Bot && b.sign == Bot) {
    NatVec r = BinNat::add(s, limit, a.bits, b.bits);
    return IntVec{Bot, std::move(r)};
  }
  auto [a2, b2] = sign_extend(1, a, b);
  // The extended operands are sign-extended by one bit, so the unsigned sum
  // always has its carry on top. The adder runs without its literal-zero
  // shortcut: when both operands have no magnitude bits, one extended
  // operand is the single bit [Bot], and returning the other operand
  // unchanged would lose the carry (the sum of 0 and -1 would come out 0).
  NatVec r = BinNat::add_aux(s, BinNat::unlimited, a2.bits, b2.bits);
  if (r.size() != a2.bits.size() + 1) assert_failure(101);
  Prop c = r.back();
  r.pop_back();
  // The sign is a.sign xor b.sign xor c. With extended length m, a + b = r + (c - sa - sb) * 2^m,
  // and the extra bit keeps c - sa - sb in {0, -1}; it is -1 exactly when that xor holds. For
  // example, 1 + -1 in 3 bits: [Top,Bot,Bot] + [Top,Top,Top] gives [Bot,Bot,Bot] with carry Top
  // and sign Bot, so the result is 0.
  Prop sgn = not_(iff(not_(iff(a.sign, b.sign)), c));
  return restrict(s, limit, IntVec{sgn, std::move(r)});
}

IntVec mul(EncodingState& s, Width w, const IntVec& a, const IntVec& b) {
  int limit = BinNat::limit_of(w);
  if (a.sign == Bot && b.sign == Bot) {
    NatVec r = BinNat::mul(s, limit, a.bits, b.bits);
    return IntVec{Bot, std::move(r)};
  }
  // Both operands first become length n, then each is extended by n + 2 more to 2n + 2 bits. That
  // is room for the full signed product of two (n+1)-bit numbers, so the unsigned product modulo
  // 2^(2n+2) equals the signed product.
  auto [a1, b1] = sign_extend(0, a, b);
  int n = static_cast<int>(a1.bits.size());
  auto [a2, b2] = sign_extend(n + 2, a1, b1);
  NatVec r = BinNat::mul(s, std::nullopt, a2.bits, b2.bits);
  // Only the low 2n + 2 bits count, and the top one of them is the sign. For -1 * -1 with n = 2,
  // both become six Top bits (63); 63 * 63 mod 64 = 1, so the sign is Bot and the magnitude is 1.
  std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(2 * n + 2), r.size());
  NatVec t(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(m));
  Prop sgn = t.back();
  t.pop_back();
  return restrict(s, limit, IntVec{sgn, std::move(t)});
}

IntVec scale(EncodingState& s, Integer::t c, const IntVec& x) {
  // Both shortcuts create no atoms; c == 0 gives the shared one-bit zero whatever x's length.
  if (c == 0) return zero();
  if (c == 1) return x;
  // Only a literal-Bot sign with a positive c may use the unsigned scaler. Every other case goes
  // through the signed multiplier with the constant as the first operand.
  if (x.sign == Bot && c > 0) {
    NatVec r = BinNat::scale(s, c, x.bits);
    return IntVec{x.sign, std::move(r)};
  }
  return mul(s, std::nullopt, of_int(c), x);
}

IntVec sub(EncodingState& s, const IntVec& a, const IntVec& b) {
  return add(s, std::nullopt, a, two_complement(b));
}

IntVec ite(EncodingState& s, Prop c, const IntVec& a, const IntVec& b) {
  // c masks one operand, sign included, to all-false bits, which is zero, so the sum is the chosen
  // operand.
  IntVec x = bit_multiply(c, a);
  IntVec y = bit_multiply(not_(c), b);
  return add(s, std::nullopt, x, y);
}

int bits_n(const IntVec& x) { return static_cast<int>(x.bits.size()); }

// The magnitude atoms are made before the sign atom; this order fixes the atom numbering.
IntVec fresh(EncodingState& s, const Formula::VarSpec& spec) {
  NatVec b = BinNat::fresh(s, spec);
  Prop sgn = Bot;
  if (spec.neg) sgn = Monad::fresh_atom(s);
  return IntVec{sgn, std::move(b)};
}

IntVec use_fresh_bits(EncodingState& s, const IntVec& x) {
  // The sign is replaced before the bits, the reverse of the order fresh uses.
  Prop sgn = Monad::use_fresh_bit(s, x.sign);
  NatVec b = BinNat::use_fresh_bits(s, x.bits);
  return IntVec{sgn, std::move(b)};
}

std::vector<bool> eval_list(const Assignment::t& a, const NatVec& bits) {
  std::vector<bool> r;
  r.reserve(bits.size());
  for (Prop p : bits) r.push_back(Assignment::val_of(p, a));
  return r;
}

Integer::t b2i(bool b) { return b ? Integer::one : Integer::zero; }

Integer::t count(const std::vector<bool>& bools) {
  Integer::t sum = 0, weight = 1;
  for (bool b : bools) {
    // Least significant first: [true, false, true] gives 1 + 4 = 5.
    sum = Integer::add(sum, Integer::mul(b2i(b), weight));
    weight = Integer::mul(weight, 2);
  }
  return sum;
}

bool bflip(bool b) { return !b; }

Integer::t eval(const IntVec& x, const Assignment::t& a) {
  std::vector<bool> vals = eval_list(a, x.bits);
  bool sgn = Assignment::val_of(x.sign, a);
  // With the sign set, the value is bits - 2^n. That equals -(complement + 1), because the
  // complement of the bits counts 2^n - 1 - bits. For (Top,[Top,Top]) the complement counts 0,
  // giving -1.
  if (!sgn) return count(vals);
  std::vector<bool> flipped;
  flipped.reserve(vals.size());
  for (bool v : vals) flipped.push_back(bflip(v));
  return Integer::minus(Integer::add(count(flipped), 1));
}

}  // namespace BinInt
