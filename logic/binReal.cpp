// Real bit vectors a + b*sqrt(2) and their exact order. See binReal.hpp.
#include "logic/binReal.hpp"

#include <algorithm>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace BinReal {

using Formula::and_;
using Formula::not_;
using Formula::or_;

// Represents a + b*sqrt(2) as two rational vectors and builds each operation from BinRat circuits
// on the parts: addition part by part, multiplication by the product rule, and the order through
// four sign cases of the differences, two of which compare squares. When both sqrt(2) parts are
// literally zero the comparisons fall back to BinRat, so pure rationals get no square circuits.
// Every step is its own statement in a fixed order, because the state numbers atoms as they are
// created.
const RealVec& zero() {
  static const RealVec z{BinRat::zero(), BinRat::zero()};
  return z;
}

const RealVec& one() {
  static const RealVec o{BinRat::one(), BinRat::zero()};
  return o;
}

void fprintf(platform::Formatter& fmt, const RealVec& x) {
  platform::fprintf(fmt, "(%a,%a*sqrt(2))", platform::pr(BinRat::fprintf, x.a),
                    platform::pr(BinRat::fprintf, x.b));
}

RealVec of_real(const Real::t& r) {
  // Assertion failures keep the source positions the system reports.
  if (r.d != 2) throw platform::Assert_failure("build/binReal", 42);
  return RealVec{BinRat::of_rat(r.a), BinRat::of_rat(r.b)};
}

RealVec of_binRat(const RatVec& r) { return RealVec{r, BinRat::zero()}; }

namespace {

// R = (a1*a1 + a2*a2) + ((2*b1)*b2)*2, each step in this order.
RatVec circuit_r(EncodingState& s, int limit, const RealVec& x, const RealVec& y) {
  // With x = (a1, b1) and y = (a2, b2) this is a1^2 + a2^2 + 4*b1*b2; taking away circuit_l's
  // 2*b1^2 + 2*b2^2 + 2*a1*a2 leaves (a1 - a2)^2 - 2*(b1 - b2)^2. For x = 3 and y = 2*sqrt(2), R =
  // 9 and L = 8, so R > L, as 3 > 2*sqrt(2).
  const RatVec two = BinRat::of_int(2);
  RatVec p = BinRat::mul(s, limit, x.a, x.a);
  RatVec q = BinRat::mul(s, limit, y.a, y.a);
  RatVec pq = BinRat::add(s, limit, p, q);
  RatVec t = BinRat::mul(s, limit, two, x.b);
  RatVec u = BinRat::mul(s, limit, t, y.b);
  RatVec v = BinRat::mul(s, limit, u, two);
  return BinRat::add(s, limit, pq, v);
}

// L = ((b1*b1)*2 + (b2*b2)*2) + (2*a1)*a2, each step in this order.
RatVec circuit_l(EncodingState& s, int limit, const RealVec& x, const RealVec& y) {
  const RatVec two = BinRat::of_int(2);
  RatVec p = BinRat::mul(s, limit, x.b, x.b);
  RatVec p2 = BinRat::mul(s, limit, p, two);
  RatVec q = BinRat::mul(s, limit, y.b, y.b);
  RatVec q2 = BinRat::mul(s, limit, q, two);
  RatVec pq = BinRat::add(s, limit, p2, q2);
  RatVec t = BinRat::mul(s, limit, two, x.a);
  RatVec u = BinRat::mul(s, limit, t, y.a);
  return BinRat::add(s, limit, pq, u);
}

// R > L: R built first, then L.
Prop r_gt_l(EncodingState& s, int limit, const RealVec& x, const RealVec& y) {
  RatVec r = circuit_r(s, limit, x, y);
  RatVec l = circuit_l(s, limit, x, y);
  return BinRat::gt(s, r, l);
}

// L > R: L built first, then R.
Prop l_gt_r(EncodingState& s, int limit, const RealVec& x, const RealVec& y) {
  // Both circuits are built anew here, in the reverse order of r_gt_l, so gt builds each square
  // circuit twice.
  RatVec l = circuit_l(s, limit, x, y);
  RatVec r = circuit_r(s, limit, x, y);
  return BinRat::gt(s, l, r);
}

}  // namespace

Prop gt(EncodingState& s, Width w, const RealVec& x, const RealVec& y) {
  // Both sqrt(2) parts literally zero: a plain rational comparison, and the width is not used.
  if (BinRat::is_zero(x.b) && BinRat::is_zero(y.b)) return BinRat::gt(s, x.a, y.a);
  int limit = BinNat::limit_of(w);
  // p > 0 and q >= 0
  Prop a_gt = BinRat::gt(s, x.a, y.a);
  Prop b_ge = BinRat::ge(s, x.b, y.b);
  Prop w4 = and_(a_gt, b_ge);
  // p >= 0 and q > 0
  Prop a_ge = BinRat::ge(s, x.a, y.a);
  Prop b_gt = BinRat::gt(s, x.b, y.b);
  Prop w3 = and_(a_ge, b_gt);
  // p >= 0, q <= 0 and p^2 > 2q^2
  Prop a_ge2 = BinRat::ge(s, x.a, y.a);
  // q <= 0 is written as b2 >= b1, and p <= 0 below as a2 >= a1.
  Prop b_le = BinRat::ge(s, y.b, x.b);
  Prop rl = r_gt_l(s, limit, x, y);
  Prop w2 = and_(and_(a_ge2, b_le), rl);
  // p <= 0, q >= 0 and 2q^2 > p^2
  Prop a_le = BinRat::ge(s, y.a, x.a);
  Prop b_ge2 = BinRat::ge(s, x.b, y.b);
  Prop lr = l_gt_r(s, limit, x, y);
  Prop w1 = and_(and_(a_le, b_ge2), lr);
  // With p = q = 0 no case holds (R and L are then equal), so equal numbers are not greater.
  return or_(or_(or_(w4, w3), w2), w1);
}

Prop eq(EncodingState& s, const RealVec& x, const RealVec& y) {
  // Comparing part by part is exact: with rational parts, a + b*sqrt(2) is zero only when a and b
  // both are, as sqrt(2) is irrational.
  Prop ea = BinRat::eq(s, x.a, y.a);
  Prop eb = BinRat::eq(s, x.b, y.b);
  return and_(ea, eb);
}

Prop ge(EncodingState& s, Width w, const RealVec& x, const RealVec& y) {
  if (BinRat::is_zero(x.b) && BinRat::is_zero(y.b)) return BinRat::ge(s, x.a, y.a);
  Prop g = gt(s, BinNat::limit_of(w), x, y);
  Prop e = eq(s, x, y);
  return or_(g, e);
}

RealVec bit_multiply(Prop p, const RealVec& x) {
  return RealVec{BinRat::bit_multiply(p, x.a), BinRat::bit_multiply(p, x.b)};
}

RealVec add(EncodingState& s, Width w, const RealVec& x, const RealVec& y) {
  int limit = BinNat::limit_of(w);
  RatVec a = BinRat::add(s, limit, x.a, y.a);
  RatVec b = BinRat::add(s, limit, x.b, y.b);
  return RealVec{std::move(a), std::move(b)};
}

RealVec mul(EncodingState& s, Width w, const RealVec& x, const RealVec& y) {
  int limit = BinNat::limit_of(w);
  RatVec p1 = BinRat::mul(s, limit, x.a, y.a);
  RatVec p2 = BinRat::mul(s, limit, x.b, y.b);
  RatVec p3 = BinRat::mul(s, limit, x.a, y.b);
  RatVec p4 = BinRat::mul(s, limit, x.b, y.a);
  // (a1 + b1*sqrt(2))(a2 + b2*sqrt(2)) = (a1*a2 + 2*b1*b2) + (a1*b2 + b1*a2)*sqrt(2); the factor 2
  // is a constant scale, not a multiplication circuit.
  RatVec twice = BinRat::scale(s, 2, p2);
  RatVec a = BinRat::add(s, limit, twice, p1);
  RatVec b = BinRat::add(s, limit, p3, p4);
  return RealVec{std::move(a), std::move(b)};
}

RealVec two_complement(const RealVec& x) {
  return RealVec{BinRat::two_complement(x.a), BinRat::two_complement(x.b)};
}

RealVec sub(EncodingState& s, Width w, const RealVec& x, const RealVec& y) {
  return add(s, BinNat::limit_of(w), x, two_complement(y));
}

RealVec ite(EncodingState& s, Prop c, const RealVec& x, const RealVec& y) {
  // c masks x and not c masks y, so one of them is all zero and the unlimited sum equals the
  // chosen operand.
  RealVec mx = bit_multiply(c, x);
  RealVec my = bit_multiply(not_(c), y);
  return add(s, std::nullopt, mx, my);
}

RealVec max(EncodingState& s, const RealVec& x, const RealVec& y) {
  Prop c = gt(s, std::nullopt, x, y);
  return ite(s, c, x, y);
}

int bits_n(const RealVec& x) { return std::max(BinRat::bits_n(x.a), BinRat::bits_n(x.b)); }

RealVec fresh(EncodingState& s, const Formula::VarSpec& spec) {
  RatVec a = BinRat::fresh(s, spec);
  RatVec b = BinRat::zero();
  // A variable that is not real keeps the literal zero part, which lets gt and ge take the
  // rational shortcut when both operands are such.
  if (spec.real) b = BinRat::fresh(s, spec);
  return RealVec{std::move(a), std::move(b)};
}

RealVec use_fresh_bits(EncodingState& s, const RealVec& x) {
  RatVec a = BinRat::use_fresh_bits(s, x.a);
  RatVec b = BinRat::use_fresh_bits(s, x.b);
  return RealVec{std::move(a), std::move(b)};
}

Real::t eval(const RealVec& x, const Assignment::t& asg) {
  Rational::t vb = BinRat::eval(x.b, asg);
  Rational::t va = BinRat::eval(x.a, asg);
  return Real::of_64_real({va.num, va.den}, {vb.num, vb.den}, 2);
}

}  // namespace BinReal
