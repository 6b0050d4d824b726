// Not called by a korvel run: library code, built and tested with the rest.
// The SMT-LIB 1.2 benchmark of a formula: a fixed header, the declarations
// of the arithmetic variables and atoms that occur in it, a non-negativity
// assumption for every variable that may not be negative, and the formula.
//
// The external-solver back end writes its input file with `fprintf_smt`;
// the file is read back by this system's own SMT-LIB 1.2 reader. That
// reader has no negative numerals, so a negative integer constant is
// written as (~ n); fractions, roots and minus infinity have no form it
// reads, and the printer fails on them ("fprintf_smt: constant %s has no
// SMT-LIB 1.2 form") before it prints anything.
#pragma once

#include <utility>
#include <vector>

#include "logic/formula.hpp"

namespace platform {
class Formatter;
}

namespace Formula {

using VarEntry = std::pair<Arith, ArithVar>;

// Every variable entry and every atom of p, each once, in the order of
// first occurrence in a left-to-right walk.
std::pair<std::vector<VarEntry>, std::vector<Prop>> extra(Prop p);

// "(%a %s)": the variable and its sort.
void pff(platform::Formatter& fmt, const VarEntry& v);
// "(%a)": the atom.
void fprintf_p2(platform::Formatter& fmt, const Prop& p);
// ":assumption (>= %a 0)".
void paa(platform::Formatter& fmt, const VarEntry& v);
// ":extrafuns (%a)@\n" over the entries, separated by "@\n"; nothing for
// none.
void pf(platform::Formatter& fmt, const std::vector<VarEntry>& vars);
// ":extrapreds (%a)@\n" over the atoms; nothing for none.
void pp(platform::Formatter& fmt, const std::vector<Prop>& atoms);
// "%a@\n": the assumptions of the variables that may not be negative
// (printed also when there are none).
void pa(platform::Formatter& fmt, const std::vector<VarEntry>& vars);

// The benchmark of p. The box opened by its first line is left open; it
// ends when the formatter is flushed.
void fprintf_smt(platform::Formatter& fmt, const Prop& p);

}  // namespace Formula
