// Not called by a korvel run: library code, built and tested with the rest.
//
// Operators: the facade's names for the formula operators, in this order:
// <&> <|> <<->> <->> <<-> ~! <+> <-> <*> <=> <>> <>=> <<> <<=> ite_op <:>.
// Each is the smart constructor of the same name in logic/formula.hpp (see
// the mapping of symbols to names there). The front end does not build
// through them: its translation (src/smtFormula_solve.cpp) makes nodes
// directly, and only the tests use these names.
#pragma once

#include "logic/formula.hpp"

namespace Operators {

using Formula::and_;     // <&>
using Formula::or_;      // <|>
using Formula::iff;      // <<->>
using Formula::implies;  // <->>
using Formula::implied;  // <<->
using Formula::not_;     // ~!
using Formula::add;      // <+>
using Formula::sub;      // <->
using Formula::mul;      // <*>
using Formula::eq;       // <=>
using Formula::gt;       // <>>
using Formula::ge;       // <>=>
using Formula::lt;       // <<>
using Formula::le;       // <<=>
using Formula::ite_op;   // ite_op
using Formula::app;      // <:>

}  // namespace Operators
