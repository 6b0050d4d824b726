// Rational bit vectors over constant denominators. See binRat.hpp.
#include "logic/binRat.hpp"

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace BinRat {

using Formula::not_;

// Stores a rational as a signed numerator vector over a constant Integer denominator and does all
// arithmetic on the numerators through BinInt. Comparisons, addition and ite first bring both
// operands to the least common denominator with expand, while multiplication multiplies the
// denominators. add and mul work without a width, shrink the denominator with cancel, and only
// then restrict the numerator. The sign, the bit count and the fresh atoms all come from the
// numerator; a fresh vector's denominator is the variable's spec.rat.
const RatVec& zero() {
  static const RatVec z{BinInt::zero(), 1};
  return z;
}

const RatVec& one() {
  static const RatVec o{BinInt::one(), 1};
  return o;
}

RatVec of_int(int n) { return RatVec{BinInt::of_int(Integer::of_int(n)), 1}; }

// A zero numerator is zero over any denominator, but one also needs den 1, since Top over 2 is a
// half.
bool is_zero(const RatVec& r) { return BinInt::is_zero(r.num); }
bool is_one(const RatVec& r) { return BinInt::is_one(r.num) && r.den == 1; }

void fprintf(platform::Formatter& fmt, const RatVec& r) {
  platform::fprintf(fmt, "(%a,%a)", platform::pr(BinInt::fprintf, r.num),
                    platform::pr(Integer::fprintf, r.den));
}

std::string to_string(const RatVec& r) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(BinRat::fprintf, r));
  return platform::flush_str_formatter();
}

RatVec of_rat(const Rational::t& q) { return RatVec{BinInt::of_int(q.num), q.den}; }
RatVec of_number(const Rational::t& q) { return of_rat(q); }

RatVec get_minf() { throw platform::Failure("get_minf not supported"); }

RatVec restrict(EncodingState& s, int n, const RatVec& r) {
  IntVec x = BinInt::restrict(s, n, r.num);
  return RatVec{std::move(x), r.den};
}

Expanded expand(EncodingState& s, const RatVec& a, const RatVec& b) {
  // With denominators 4 and 6, g is 2: a's numerator is scaled by 3 and b's by 2, both over lcm
  // 12. Both scalings take the state, so their order fixes the numbering of any atoms they create.
  Integer::t g = Integer::gcd(a.den, b.den);
  IntVec x1 = BinInt::scale(s, Integer::div(b.den, g), a.num);
  IntVec x2 = BinInt::scale(s, Integer::div(a.den, g), b.num);
  return Expanded{std::move(x1), std::move(x2), Integer::lcm(a.den, b.den)};
}

RatVec cancel(EncodingState& s, const RatVec& r) {
  IntVec x = r.num;
  Integer::t d = r.den;
  for (;;) {
    // dbits is read from the state on each pass. With d = 8 and dbits = 2, 7 has 3 bits, so the
    // lowest numerator bit is forced false and dropped, and d becomes 4; 3 has 2 bits and the loop
    // stops.
    int dbits = Monad::get_dbits(s);
    if (!(Integer::bits(Integer::sub(d, 1)) > dbits && !x.bits.empty() && Integer::mod(d, 2) == 0))
      break;
    Monad::add_side_constraint(s, not_(x.bits.front()));
    x.bits.erase(x.bits.begin());
    d = Integer::div(d, 2);
  }
  return RatVec{std::move(x), d};
}

Prop ge(EncodingState& s, const RatVec& a, const RatVec& b) {
  Expanded e = expand(s, a, b);
  return BinInt::ge(e.x1, e.x2);
}

Prop gt(EncodingState& s, const RatVec& a, const RatVec& b) {
  Expanded e = expand(s, a, b);
  return BinInt::gt(e.x1, e.x2);
}

Prop eq(EncodingState& s, const RatVec& a, const RatVec& b) {
  Expanded e = expand(s, a, b);
  return BinInt::eq(e.x1, e.x2);
}

RatVec bit_multiply(Prop p, const RatVec& r) { return RatVec{BinInt::bit_multiply(p, r.num), r.den}; }

RatVec add(EncodingState& s, Width w, const RatVec& a, const RatVec& b) {
  int limit = BinNat::limit_of(w);
  Expanded e = expand(s, a, b);
  // The sum has no width, so the cut to limit applies only after cancel has dropped the low bits.
  IntVec x = BinInt::add(s, BinNat::unlimited, e.x1, e.x2);
  RatVec c = cancel(s, RatVec{std::move(x), e.den});
  return restrict(s, limit, c);
}

RatVec mul(EncodingState& s, Width w, const RatVec& a, const RatVec& b) {
  int limit = BinNat::limit_of(w);
  // No expansion is needed: the product stands over a.den * b.den, which cancel then shrinks.
  IntVec x = BinInt::mul(s, BinNat::unlimited, a.num, b.num);
  RatVec c = cancel(s, RatVec{std::move(x), Integer::mul(a.den, b.den)});
  return restrict(s, limit, c);
}

RatVec scale(EncodingState& s, Integer::t c, const RatVec& r) {
  IntVec x = BinInt::scale(s, c, r.num);
  return RatVec{std::move(x), r.den};
}

RatVec two_complement(const RatVec& r) { return RatVec{BinInt::two_complement(r.num), r.den}; }

RatVec sub(EncodingState& s, Width w, const RatVec& a, const RatVec& b) {
  return add(s, BinNat::limit_of(w), a, two_complement(b));
}

RatVec ite(EncodingState& s, Prop c, const RatVec& a, const RatVec& b) {
  Expanded e = expand(s, a, b);
  IntVec x = BinInt::ite(s, c, e.x1, e.x2);
  return RatVec{std::move(x), e.den};
}

int bits_n(const RatVec& r) { return BinInt::bits_n(r.num); }
Prop sign(const RatVec& r) { return r.num.sign; }

RatVec fresh(EncodingState& s, const Formula::VarSpec& spec) {
  IntVec x = BinInt::fresh(s, spec);
  return RatVec{std::move(x), Integer::of_int(spec.rat)};
}

RatVec use_fresh_bits(EncodingState& s, const RatVec& r) {
  IntVec x = BinInt::use_fresh_bits(s, r.num);
  return RatVec{std::move(x), r.den};
}

Rational::t eval(const RatVec& r, const Assignment::t& a) {
  return Rational::of_64_rat(BinInt::eval(r.num, a), r.den);
}

}  // namespace BinRat
