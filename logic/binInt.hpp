// BinInt: integers as two's-complement bit vectors with a separate sign bit,
// built on the unsigned circuits of BinNat.
//
// An `IntVec` (sign, bits) with n bits has the value
// (sum of 2^i over the true bits) - sign * 2^n: the sign is the top bit of an
// (n + 1)-bit two's-complement number. Operands of different lengths are
// brought to one length by sign extension. A sign that is literally Bot
// marks a vector known to be non-negative; addition, multiplication and
// scaling then use the unsigned circuits directly.
//
// A width keeps that many magnitude bits and adds the side constraint that
// every cut bit equals the sign. Only `add` and `mul` take one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/binNat.hpp"

namespace BinInt {

using BinNat::EncodingState;
using BinNat::NatVec;
using BinNat::Width;
using Formula::Prop;

struct IntVec {
  Prop sign;
  NatVec bits;
};

inline IntVec make(Prop s, NatVec b) { return IntVec{s, std::move(b)}; }
inline Prop sign(const IntVec& x) { return x.sign; }
inline const NatVec& bits(const IntVec& x) { return x.bits; }

// (Bot, [Bot]) and (Bot, [Top]).
const IntVec& zero();
const IntVec& one();
// Sign literally Bot and every bit literally Bot (any length, none too).
bool is_zero(const IntVec& x);
// Sign literally Bot and bits literally [Top].
bool is_one(const IntVec& x);

// "@[(%a,%a)@]": the sign, then the bits.
void fprintf(platform::Formatter& fmt, const IntVec& x);
std::string to_string(const IntVec& x);

// Negation, one magnitude bit longer (so the most negative value negates
// exactly).
IntVec two_complement(const IntVec& x);

// The constant vector of c: 5 is (Bot, [Top, Bot, Top]), -1 is (Top, [Top, Top]).
IntVec of_int(Integer::t c);
IntVec of_number(Integer::t c);

// The first n magnitude bits; every cut bit must equal the sign (the side
// constraint is added also when nothing is cut).
IntVec restrict(EncodingState& s, int n, const IntVec& x);

// k copies of the sign appended to the bits.
IntVec sign_extend2(int k, const IntVec& x);
// Both operands extended to the longer length plus extra.
std::pair<IntVec, IntVec> sign_extend(std::optional<int> extra, const IntVec& a, const IntVec& b);

// Comparisons; they create nothing and take no width.
Prop ge(const IntVec& a, const IntVec& b);
Prop gt(const IntVec& a, const IntVec& b);
Prop eq(const IntVec& a, const IntVec& b);

// p ANDed into the sign and every bit.
IntVec bit_multiply(Prop p, const IntVec& x);

IntVec add(EncodingState& s, Width w, const IntVec& a, const IntVec& b);
IntVec mul(EncodingState& s, Width w, const IntVec& a, const IntVec& b);
// The product with a constant (the constant is the first operand).
IntVec scale(EncodingState& s, Integer::t c, const IntVec& x);
// a plus the negation of b, without a width.
IntVec sub(EncodingState& s, const IntVec& a, const IntVec& b);
IntVec ite(EncodingState& s, Prop c, const IntVec& a, const IntVec& b);

// The number of magnitude bits.
int bits_n(const IntVec& x);

// The vector of a variable: its magnitude atoms, then a sign atom when
// negatives are allowed (else the sign is Bot).
IntVec fresh(EncodingState& s, const Formula::VarSpec& spec);
// The sign first, then every bit: each non-constant one replaced by a fresh
// atom tied to it.
IntVec use_fresh_bits(EncodingState& s, const IntVec& x);

// Evaluation under an assignment.
std::vector<bool> eval_list(const Assignment::t& a, const NatVec& bits);
Integer::t b2i(bool b);
// The value of truth values, least significant first, in 64-bit arithmetic.
Integer::t count(const std::vector<bool>& bools);
bool bflip(bool b);
Integer::t eval(const IntVec& x, const Assignment::t& a);

}  // namespace BinInt
