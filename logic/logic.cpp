// The facade's own small functions; everything else is the modules' own.
#include "logic/logic.hpp"

namespace Logic {

Arith minus_one_term() { return Formula::constant(Number::of_int(-1)); }

Arith scale(const Number::t& k, Arith a) { return Formula::mul(Formula::constant(k), a); }

VarSpec nat(int n) { return VarSpec{n, false, 1, false, false}; }

VarSpec int_(int n) { return VarSpec{n, true, 1, false, false}; }

}  // namespace Logic
