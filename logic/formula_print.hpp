// Not called by a korvel run: library code, built and tested with the rest.
// The one prefix walk over formulas and terms, shared by the formula
// printers (`fpfp`, `fpfa`, logic/formula_print.cpp) and the SMT-LIB 1.2
// benchmark writer (`fprintf_smt`, logic/formula_smt.cpp).
//
// Both print the same text for every node but a constant: the formula
// printers write a constant in the number text ("-3/4", "-&"), while the
// benchmark writer must write what this system's SMT-LIB 1.2 reader takes
// back (a negative integer as (~ n)) and refuses the rest. So the constant
// printer is the walk's one parameter.
#pragma once

#include "logic/formula.hpp"
#include "logic/number.hpp"

namespace platform {
class Formatter;
}

namespace Formula {

// Prints one constant of a term.
using ConstPrinter = void (*)(platform::Formatter& fmt, const Number::t& n);

// The prefix text of p or x ("(and %a %a)", "p%d", "x%d", ...), with every
// constant printed by `constant`. The walk keeps its own stack, so a tree of
// any depth prints without recursion.
void print_prefix(platform::Formatter& fmt, const Prop& p, ConstPrinter constant);
void print_prefix(platform::Formatter& fmt, const Arith& x, ConstPrinter constant);

}  // namespace Formula
