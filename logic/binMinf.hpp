// BinMinf: arctic numbers as a real bit vector and a minus-infinity flag.
//
// A `MinfVec` (value, minf) is minus infinity when minf is true (its value
// part is then meaningless) and the value otherwise. Minus infinity is
// smaller than everything, and x > y holds whenever y is minus infinity,
// also when x is minus infinity too; any two minus infinities are equal.
// Variables never get a flag atom unless their VarSpec allows minus
// infinity, so the flag is mostly the constant Bot and minus infinity comes
// in only through constants.
//
// `gt`, `ge`, `add`, `mul` and `sub` take a width (`sub` takes it and does
// not use it); `eq`, `ite`, `max` and `min` take none.
#pragma once

#include <string>

#include "logic/binReal.hpp"
#include "logic/number.hpp"

namespace BinMinf {

using BinNat::EncodingState;
using BinNat::Width;
using BinReal::RealVec;
using Formula::Prop;

struct MinfVec {
  RealVec value;
  Prop minf;
};

// (RealVec zero, Bot), (RealVec one, Bot), (RealVec zero, Top).
const MinfVec& zero();
const MinfVec& one();
const MinfVec& minus_infinity();

// "(%a,%a)": the value, then the flag.
void fprintf(platform::Formatter& fmt, const MinfVec& v);
std::string to_string(const MinfVec& v);

// The constant vector of an arctic number.
MinfVec of_number(const Number::t& n);
// The vector of a variable: the value's atoms, then a flag atom when minus
// infinity is allowed (else the flag is Bot).
MinfVec fresh(EncodingState& s, const Formula::VarSpec& spec);
// The value first, then the flag.
MinfVec use_fresh_bits(EncodingState& s, const MinfVec& v);

Prop ge(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y);
Prop gt(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y);
Prop eq(EncodingState& s, const MinfVec& x, const MinfVec& y);

MinfVec bit_multiply(Prop p, const MinfVec& v);
// A flag that is literally Top gives the constant minus infinity.
MinfVec add(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y);
// Products and differences of operands whose flags are literally Bot.
MinfVec mul(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y);
MinfVec sub(EncodingState& s, Width w, const MinfVec& x, const MinfVec& y);

int bits_n(const MinfVec& v);

// if c then x else y, cut to the longer magnitude length of the two.
MinfVec ite(EncodingState& s, Prop c, const MinfVec& x, const MinfVec& y);
MinfVec max(EncodingState& s, const MinfVec& x, const MinfVec& y);
MinfVec min(EncodingState& s, const MinfVec& x, const MinfVec& y);

Number::t eval(const MinfVec& v, const Assignment::t& a);

}  // namespace BinMinf
