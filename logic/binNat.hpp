// BinNat: natural numbers as vectors of propositional bits, and the circuits
// of unsigned arithmetic and comparison over them.
//
// A `NatVec` is a list of `Prop`, least significant bit first; its value is
// the sum of 2^i over the true positions (the empty vector is 0). Every bit
// is built with the smart constructors of `Formula`, so constant bits fold
// as the circuit is built and a vector of constants stays constant.
//
// Operations that create atoms or side constraints are actions of the
// encoding monad: plain functions over `EncodingState&`. Inside them every
// effectful step is its own statement, because the order in which atoms are
// numbered decides the order of the clauses and so the model the SAT solver
// finds. The comparisons create nothing and are plain functions.
//
// Shortcuts (adding the zero vector, multiplying by one) apply only to a
// vector that is literally [Bot] or [Top], never to one that merely has the
// value 0 or 1, so that the shape of an encoding depends on the structure of
// its operands and not on their values.
//
// A width cuts a sum to that many bits and adds the side constraint that
// every cut bit is false; none means unlimited (1073741823).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/assignment.hpp"
#include "logic/formula.hpp"
#include "logic/integer.hpp"
#include "logic/monad.hpp"
#include "logic/state.hpp"

namespace platform {
class Formatter;
}

namespace BinNat {

using Formula::Prop;
using NatVec = std::vector<Prop>;
using EncodingState = State::EncodingState;

// An optional width; none means unlimited.
using Width = std::optional<int>;
inline constexpr int unlimited = 1073741823;
inline int limit_of(Width w) { return w ? *w : unlimited; }

// The identity conversions between a plain list of bits and a vector.
inline NatVec of_list(const std::vector<Prop>& l) { return l; }
inline std::vector<Prop> to_list(const NatVec& v) { return v; }

// [Bot] and [Top].
const NatVec& zero();
const NatVec& one();
// Structural equality with [Bot] and [Top] (never [Bot, Bot]).
bool is_zero(const NatVec& v);
bool is_one(const NatVec& v);

// "@[[%a]@]" around the bits separated by ",", least significant first.
void fprintf(platform::Formatter& fmt, const NatVec& v);
std::string to_string(const NatVec& v);

// The constant vector of minimal length of c >= 0: 0 is [Bot], 1 is [Top],
// 6 is [Bot, Top, Top].
NatVec of_nat(Integer::t c);
NatVec of_number(Integer::t c);

// Unsigned subtraction does not exist: fails with "not implemented".
[[noreturn]] NatVec sub(EncodingState& s, Width w, const NatVec& a, const NatVec& b);

// Half adder and full adder: (carry, sum).
std::pair<Prop, Prop> ha(Prop a, Prop b);
std::pair<Prop, Prop> fa(Prop a, Prop b, Prop c);

// Both vectors padded with Bot to the longer length.
std::pair<NatVec, NatVec> same_length(const NatVec& a, const NatVec& b);
// The bit pairs of the padded vectors, least significant first.
std::vector<std::pair<Prop, Prop>> slz(const NatVec& a, const NatVec& b);

// Comparisons; they create nothing.
// One step of the comparison, most significant pair first: (greater so far,
// equal so far) and the pair (x, y).
std::pair<Prop, Prop> gt_acc(std::pair<Prop, Prop> ge, std::pair<Prop, Prop> xy);
Prop gt(const NatVec& a, const NatVec& b);
Prop eq(const NatVec& a, const NatVec& b);
Prop ge(const NatVec& a, const NatVec& b);

// p ANDed into every bit of v (p on the left).
NatVec bit_multiply(Prop p, const NatVec& v);

// The running state of the ripple-carry adder: the carry and the sums so far.
struct AddAcc {
  Prop carry;
  NatVec sums;
};
// One position of the adder: the full adder, then the carry named by a
// fresh bit, then the sum.
void add_acc(EncodingState& s, AddAcc& acc, std::pair<Prop, Prop> xy);
// The adder without the literal-zero shortcuts: n + 1 bits for n pairs, cut
// to limit bits with the side constraint that the cut bits are false (added
// also when nothing is cut).
NatVec add_aux(EncodingState& s, int limit, const NatVec& a, const NatVec& b);
NatVec add(EncodingState& s, Width w, const NatVec& a, const NatVec& b);

// Shift-and-add multiplication: partial products added into the running sum.
NatVec mul_aux(EncodingState& s, int limit, const NatVec& a, const NatVec& b);
NatVec mul(EncodingState& s, Width w, const NatVec& a, const NatVec& b);
// The product with a constant c >= 0 (the constant is the first operand).
NatVec scale(EncodingState& s, Integer::t c, const NatVec& v);

NatVec one_complement(const NatVec& v);
// One added to v, the final carry dropped (same length).
NatVec inc(const NatVec& v);
// Negation modulo 2^length.
NatVec two_complement(const NatVec& v);

// if c then a else b, through an adder of the two masked operands.
NatVec ite(EncodingState& s, Prop c, const NatVec& a, const NatVec& b);

// n fresh atoms put in front of acc, one after the other.
NatVec get_n(EncodingState& s, NatVec acc, int n);
// The vector of a variable: as many atoms as the bit count of its bound, the
// first created being the most significant.
NatVec fresh(EncodingState& s, const Formula::VarSpec& spec);
// Every non-constant bit replaced by a fresh atom tied to it.
NatVec ufb(EncodingState& s, const NatVec& v);
NatVec use_fresh_bits(EncodingState& s, const NatVec& v);

// The value under an assignment, in (wrapping) native integers.
int eval(const NatVec& v, const Assignment::t& a);

}  // namespace BinNat
