// BinRat: rational numbers with a constant denominator, as a signed bit
// vector for the numerator and a positive `Integer` for the denominator.
//
// The denominator is known when the formula is encoded, so addition and
// comparison bring both operands to the least common denominator by scaling
// the numerators with constants. After addition and multiplication the
// denominator is halved while its bit count exceeds the state's dbits
// setting, each halving requiring the numerator's lowest bit to be 0, which
// keeps the numerators of long products short.
//
// `add`, `sub` and `mul` take a width (magnitude bits of the numerator, cut
// bits tied to its sign); the comparisons, `ite` and `scale` take none.
#pragma once

#include <string>
#include <tuple>

#include "logic/binInt.hpp"
#include "logic/rational.hpp"

namespace BinRat {

using BinInt::IntVec;
using BinNat::EncodingState;
using BinNat::Width;
using Formula::Prop;

struct RatVec {
  IntVec num;
  Integer::t den = 1;
};

// (IntVec zero, 1) and (IntVec one, 1).
const RatVec& zero();
const RatVec& one();
RatVec of_int(int n);
// The numerator is literally zero; the denominator is not looked at.
bool is_zero(const RatVec& r);
// The numerator is literally one and the denominator 1.
bool is_one(const RatVec& r);

// "(%a,%a)": the numerator, then the denominator.
void fprintf(platform::Formatter& fmt, const RatVec& r);
std::string to_string(const RatVec& r);

RatVec of_rat(const Rational::t& q);
RatVec of_number(const Rational::t& q);
// Fails with "get_minf not supported".
[[noreturn]] RatVec get_minf();

// BinInt::restrict n of the numerator.
RatVec restrict(EncodingState& s, int n, const RatVec& r);

struct Expanded {
  IntVec x1;
  IntVec x2;
  Integer::t den;
};
// Both numerators over the least common denominator (the first scaled first).
Expanded expand(EncodingState& s, const RatVec& a, const RatVec& b);
// The denominator halved while it has more bits than dbits allows, is even,
// and the numerator has a magnitude bit left; each halving requires the
// dropped lowest bit to be 0.
RatVec cancel(EncodingState& s, const RatVec& r);

Prop ge(EncodingState& s, const RatVec& a, const RatVec& b);
Prop gt(EncodingState& s, const RatVec& a, const RatVec& b);
Prop eq(EncodingState& s, const RatVec& a, const RatVec& b);

RatVec bit_multiply(Prop p, const RatVec& r);
RatVec add(EncodingState& s, Width w, const RatVec& a, const RatVec& b);
RatVec mul(EncodingState& s, Width w, const RatVec& a, const RatVec& b);
RatVec scale(EncodingState& s, Integer::t c, const RatVec& r);
RatVec two_complement(const RatVec& r);
RatVec sub(EncodingState& s, Width w, const RatVec& a, const RatVec& b);
RatVec ite(EncodingState& s, Prop c, const RatVec& a, const RatVec& b);

// Magnitude bits and sign of the numerator.
int bits_n(const RatVec& r);
Prop sign(const RatVec& r);

// The numerator of a variable (magnitude atoms, then the sign) over the
// variable's denominator.
RatVec fresh(EncodingState& s, const Formula::VarSpec& spec);
RatVec use_fresh_bits(EncodingState& s, const RatVec& r);

// The value in normal form.
Rational::t eval(const RatVec& r, const Assignment::t& a);

}  // namespace BinRat
