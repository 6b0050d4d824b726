// Arctic bit vectors. See binMinf.hpp.
#include "logic/binMinf.hpp"

#include <algorithm>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace BinMinf {

using Formula::and_;
using Formula::Bot;
using Formula::not_;
using Formula::or_;
using Formula::Top;

namespace {

// Assertion failures keep the source positions the system reports.
[[noreturn]] void assert_failure(int line) { throw platform::Assert_failure("build/binMinf", line); }

}  // namespace

const MinfVec& zero() {
  static const MinfVec z{BinReal::zero(), Bot};
  return z;
}

const MinfVec& one() {
  static const MinfVec o{BinReal::one(), Bot};
  return o;
}

const MinfVec& minus_infinity() {
  static const MinfVec m{BinReal::zero(), Top};
  return m;
}

void fprintf(platform::Formatter& fmt, const MinfVec& v) {
  platform::fprintf(fmt, "(%a,%a)", platform::pr(BinReal::fprintf, v.value),
                    platform::pr(Formula::fpfp, v.minf));
}

std::string to_string(const MinfVec& v) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(BinMinf::fprintf, v));
  return platform::flush_str_formatter();
}

// The number's minf field becomes a literal Top or Bot flag, so a constant minus infinity has the
// literal Top that the shortcut in add tests for.
MinfVec of_number(const Number::t& n) { return MinfVec{BinReal::of_real(n.value), n.minf ? Top : Bot}; }

MinfVec fresh(EncodingState& s, const Formula::VarSpec& spec) {
  RealVec v = BinReal::fresh(s, spec);
  Prop f = Bot;
  // The flag atom is made after the value's atoms, which fixes the atom numbering.
  if (spec.minf_allowed) f = Monad::fresh_atom(s);
  return MinfVec{std::move(v), f};
}

MinfVec use_fresh_bits(EncodingState& s, const MinfVec& v) {
  RealVec value = BinReal::use_fresh_bits(s, v.value);
  Prop f = Monad::use_fresh_bit(s, v.minf);
  return MinfVec{std::move(value), f};
}

Prop ge(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y) {
  Prop g = BinReal::ge(s, BinNat::limit_of(w), x.value, y.value);
  // If y is minus infinity, x >= y holds whatever x is. Otherwise x must be finite and its value
  // must not be below y's.
  return or_(y.minf, Formula::conj_list({g, not_(x.minf)}));
}

Prop gt(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y) {
  Prop g = BinReal::gt(s, BinNat::limit_of(w), x.value, y.value);
  // The y.minf disjunct makes x > y true even when both are minus infinity. The value comparison
  // counts only when neither flag is set.
  return or_(y.minf, Formula::conj_list({g, not_(x.minf), not_(y.minf)}));
}

Prop eq(EncodingState& s, const MinfVec& x, const MinfVec& y) {
  Prop e = BinReal::eq(s, x.value, y.value);
  // Value parts are compared only when both flags are clear, since a flagged value is meaningless.
  return or_(and_(x.minf, y.minf), Formula::conj_list({e, not_(x.minf), not_(y.minf)}));
}

MinfVec bit_multiply(Prop p, const MinfVec& v) {
  return MinfVec{BinReal::bit_multiply(p, v.value), and_(v.minf, p)};
}

MinfVec add(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y) {
  // Only literal Top flags take this shortcut. A symbolic flag falls through: the values are added
  // anyway and the flags are ored, so the result is minus infinity whenever either operand is.
  if (x.minf == Top || y.minf == Top) return minus_infinity();
  RealVec v = BinReal::add(s, BinNat::limit_of(w), x.value, y.value);
  return MinfVec{std::move(v), or_(x.minf, y.minf)};
}

MinfVec mul(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y) {
  // Products and differences have no case for minus infinity, so any flag other than literal Bot
  // fails the assertion.
  if (!(x.minf == Bot && y.minf == Bot)) assert_failure(82);
  RealVec v = BinReal::mul(s, BinNat::limit_of(w), x.value, y.value);
  return MinfVec{std::move(v), Bot};
}

MinfVec sub(EncodingState& s, Width, const MinfVec& x, const MinfVec& y) {
  if (!(x.minf == Bot && y.minf == Bot)) assert_failure(86);
  RealVec v = BinReal::sub(s, std::nullopt, x.value, y.value);
  return MinfVec{std::move(v), Bot};
}

int bits_n(const MinfVec& v) { return BinReal::bits_n(v.value); }

MinfVec ite(EncodingState& s, Prop c, const MinfVec& x, const MinfVec& y) {
  // Masking sets the unchosen operand's value bits and flag to false under c, so add yields the
  // chosen operand. Passing the longer length as the width cuts the result to that length.
  int n = std::max(bits_n(x), bits_n(y));
  MinfVec mx = bit_multiply(c, x);
  MinfVec my = bit_multiply(not_(c), y);
  return add(s, n, mx, my);
}

MinfVec max(EncodingState& s, const MinfVec& x, const MinfVec& y) {
  // gt holds when y is minus infinity, so max picks x then, and picks y whenever x does not exceed
  // it. min uses the same test with the branches swapped.
  Prop c = gt(s, std::nullopt, x, y);
  return ite(s, c, x, y);
}

MinfVec min(EncodingState& s, const MinfVec& x, const MinfVec& y) {
  Prop c = gt(s, std::nullopt, x, y);
  return ite(s, c, y, x);
}

Number::t eval(const MinfVec& v, const Assignment::t& a) {
  // The value part is evaluated whatever the flag is and is returned alongside it.
  bool f = Assignment::val_of(v.minf, a);
  Real::t value = BinReal::eval(v.value, a);
  return Number::t{value, f};
}

}  // namespace BinMinf
