// BinReal: numbers a + b*sqrt(2) with rational bit vectors a and b.
//
// The order test decides a1 + b1*sqrt(2) > a2 + b2*sqrt(2) exactly, with
// integer arithmetic on squares: with p = a1 - a2 and q = b1 - b2,
// p + q*sqrt(2) > 0 holds exactly when p > 0 and q >= 0, or p >= 0 and q > 0,
// or p >= 0, q <= 0 and p^2 > 2q^2, or p <= 0, q >= 0 and 2q^2 > p^2. The
// squares are compared as R = a1^2 + a2^2 + 2*(2*b1)*b2 against
// L = 2*b1^2 + 2*b2^2 + (2*a1)*a2, since R - L = p^2 - 2q^2. Numbers whose
// sqrt(2) parts are both literally zero compare as rationals.
//
// `gt`, `ge`, `add`, `mul` and `sub` take a width; `eq`, `ite` and `max`
// take none.
#pragma once

#include <string>

#include "logic/binRat.hpp"
#include "logic/real.hpp"

namespace BinReal {

using BinNat::EncodingState;
using BinNat::Width;
using BinRat::RatVec;
using Formula::Prop;

struct RealVec {
  RatVec a;  // the rational part
  RatVec b;  // the coefficient of sqrt(2)
};

// (RatVec zero, RatVec zero) and (RatVec one, RatVec zero).
const RealVec& zero();
const RealVec& one();

// "(%a,%a*sqrt(2))".
void fprintf(platform::Formatter& fmt, const RealVec& x);

// The constant vector of a real whose radicand is 2.
RealVec of_real(const Real::t& r);
// A rational vector with a zero sqrt(2) part.
RealVec of_binRat(const RatVec& r);

Prop gt(EncodingState& s, Width w, const RealVec& x, const RealVec& y);
Prop eq(EncodingState& s, const RealVec& x, const RealVec& y);
Prop ge(EncodingState& s, Width w, const RealVec& x, const RealVec& y);

RealVec bit_multiply(Prop p, const RealVec& x);
RealVec add(EncodingState& s, Width w, const RealVec& x, const RealVec& y);
RealVec mul(EncodingState& s, Width w, const RealVec& x, const RealVec& y);
RealVec two_complement(const RealVec& x);
RealVec sub(EncodingState& s, Width w, const RealVec& x, const RealVec& y);
RealVec ite(EncodingState& s, Prop c, const RealVec& x, const RealVec& y);
RealVec max(EncodingState& s, const RealVec& x, const RealVec& y);

// The larger magnitude length of the two parts.
int bits_n(const RealVec& x);

// The rational part's atoms, then (when the variable may be real) those of
// the sqrt(2) part; otherwise the sqrt(2) part is the constant zero.
RealVec fresh(EncodingState& s, const Formula::VarSpec& spec);
RealVec use_fresh_bits(EncodingState& s, const RealVec& x);

Real::t eval(const RealVec& x, const Assignment::t& a);

}  // namespace BinReal
