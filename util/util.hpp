// Util: the one table through which the logic library and the front end
// reach the utility library. It includes every part's header and offers the
// table's entries: the general combinators below as function objects (so
// they can be passed on as values), and one sub-table per part as a
// namespace alias (Util::Listx, Util::Int, ...). Generic components
// (Mapx::Make, Hashtblx::Make, Index::Standard, ...) are reached through
// their sub-table and are the same components as in their part.
//
// Symbolic entries: |> pipe, <.> compose, <?> rename_failure,
// catch catch_, throw throw_, const const_.
#pragma once

#include <utility>

#include "util/prelude.hpp"
#include "util/bool.hpp"
#include "util/int.hpp"
#include "util/charx.hpp"
#include "util/pair.hpp"
#include "util/triple.hpp"
#include "util/quadruple.hpp"
#include "util/either.hpp"
#include "util/option.hpp"
#include "util/listx.hpp"
#include "util/mapx.hpp"
#include "util/hashtblx.hpp"
#include "util/isomorphism.hpp"
#include "util/index.hpp"
#include "util/stringx.hpp"
#include "util/filenamex.hpp"
#include "util/prelude_print.hpp"
#include "util/tuple_print.hpp"
#include "util/listx_print.hpp"
#include "util/process.hpp"
#include "util/argx.hpp"
#include "util/lazyList.hpp"
#include "util/monad.hpp"
#include "util/graph.hpp"
#include "util/replacement.hpp"
#include "util/stream.hpp"
#include "util/process2.hpp"
#include "util/xsltproc.hpp"

// Forwards every call to the named operation (all its overloads).
#define KORVEL_UTIL_ENTRY(NAME, TARGET)                                      \
  inline constexpr auto NAME = [](auto&&... args) -> decltype(auto) {        \
    return TARGET(std::forward<decltype(args)>(args)...);                    \
  }

namespace Util {

KORVEL_UTIL_ENTRY(pipe, Tovra::Prelude::pipe);
KORVEL_UTIL_ENTRY(compose, Tovra::Prelude::compose);
KORVEL_UTIL_ENTRY(rename_failure, Tovra::Prelude::rename_failure);
KORVEL_UTIL_ENTRY(catch_, Tovra::Prelude::catch_);
KORVEL_UTIL_ENTRY(cons, Tovra::Listx::cons);
KORVEL_UTIL_ENTRY(either, Tovra::Either::either);
KORVEL_UTIL_ENTRY(even, Tovra::Int::even);
KORVEL_UTIL_ENTRY(fix, Tovra::Prelude::fix);
KORVEL_UTIL_ENTRY(id, Tovra::Prelude::id);
KORVEL_UTIL_ENTRY(odd, Tovra::Int::odd);
KORVEL_UTIL_ENTRY(option, Tovra::Option::option);
KORVEL_UTIL_ENTRY(pair, Tovra::Pair::make);
KORVEL_UTIL_ENTRY(throw_, Tovra::Prelude::throw_);
KORVEL_UTIL_ENTRY(const_, Tovra::Prelude::const_);
KORVEL_UTIL_ENTRY(curry, Tovra::Prelude::curry);
KORVEL_UTIL_ENTRY(curry3, Tovra::Prelude::curry3);
KORVEL_UTIL_ENTRY(drop, Tovra::Prelude::drop);
KORVEL_UTIL_ENTRY(flip, Tovra::Prelude::flip);
KORVEL_UTIL_ENTRY(nop, Tovra::Prelude::nop);
KORVEL_UTIL_ENTRY(swap, Tovra::Prelude::swap);
KORVEL_UTIL_ENTRY(uncurry, Tovra::Pair::uncurry);
KORVEL_UTIL_ENTRY(uncurry3, Tovra::Triple::uncurry);
KORVEL_UTIL_ENTRY(read_channel, Tovra::Prelude::read_channel);
KORVEL_UTIL_ENTRY(read_file, Tovra::Prelude::read_file);

namespace Argx = Tovra::Argx;
namespace Bool = Tovra::Bool;
namespace Charx = Tovra::Charx;
namespace Either = Tovra::Either;
namespace Filenamex = Tovra::Filenamex;
namespace Graph = Tovra::Graph;
namespace Hashtblx = Tovra::Hashtblx;
namespace Index = Tovra::Index;
namespace Int = Tovra::Int;
namespace Isomorphism = Tovra::Isomorphism;
namespace Listx = Tovra::Listx;
namespace Mapx = Tovra::Mapx;
namespace Option = Tovra::Option;
namespace Pair = Tovra::Pair;
namespace Process = Tovra::Process;
namespace Process2 {
using Tovra::Process2::parallel;
}  // namespace Process2
namespace Quadruple = Tovra::Quadruple;
namespace Replacement {
using Tovra::Replacement::Make;
}  // namespace Replacement
namespace Stream {
using Tovra::Stream::Make;
}  // namespace Stream
namespace Stringx = Tovra::Stringx;
namespace Triple = Tovra::Triple;
namespace Xsltproc {
using Tovra::Xsltproc::translate;
}  // namespace Xsltproc

KORVEL_UTIL_ENTRY(some, Tovra::Option::some);

}  // namespace Util

#undef KORVEL_UTIL_ENTRY
