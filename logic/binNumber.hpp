// BinNumber: the encoder interface of the SAT back end.
//
// The operations of BinMinf under one name, plus the per-variable table:
// every arithmetic variable gets exactly one vector per encoding state, made
// from its VarSpec when the variable is first met and kept in the state's
// var_table under the variable's identifier. The identifier alone is the
// key, so a second variable with the same identifier shares the first one's
// vector whatever its spec; the order in which variables are first met
// decides the numbering of their atoms.
#pragma once

#include "logic/binMinf.hpp"

namespace BinNumber {

using BinMinf::MinfVec;
using BinNat::EncodingState;
using BinNat::Width;

using BinMinf::zero;
using BinMinf::one;
using BinMinf::minus_infinity;
using BinMinf::fprintf;
using BinMinf::to_string;
using BinMinf::of_number;
using BinMinf::fresh;
using BinMinf::use_fresh_bits;
using BinMinf::ge;
using BinMinf::gt;
using BinMinf::eq;
using BinMinf::bit_multiply;
using BinMinf::add;
using BinMinf::mul;
using BinMinf::sub;
using BinMinf::bits_n;
using BinMinf::ite;
using BinMinf::max;
using BinMinf::min;
using BinMinf::eval;

// The vector of an arithmetic variable: the stored one, or a fresh one that
// is stored under the variable's identifier.
MinfVec cache(EncodingState& s, const Formula::ArithVar& var);
// The same as cache.
MinfVec of_arith(EncodingState& s, const Formula::ArithVar& var);

}  // namespace BinNumber
