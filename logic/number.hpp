// Number: the arctic numbers under the name by which formulas, models, the
// back ends and the driver use them. It is the `Minf` module itself, entry
// for entry: Number::t, Number::add, Number::gt, Number::fprintf, ...
#pragma once

#include "logic/minf.hpp"

namespace Number = Minf;
