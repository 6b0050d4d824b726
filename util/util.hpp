// Util: the one table through which the logic library and the front end
// reach the utility library; they name no part of Tovra directly. It
// includes every part's header and offers the table's entries: the general
// combinators below as function objects (so they can be passed on as
// values), and one sub-table per offered part (Util::Listx, Util::Int, ...;
// Tovra::Debug is not offered).
//
// A sub-table is a namespace that re-exports exactly its part's listed
// operations with using-declarations (all overloads of a name, the same
// functions, the same mutable cells), in the table's order, plus the types
// those operations take and give. Whatever a part offers beyond its list
// (Tovra::Filenamex::dir_sep, Tovra::Process::parallel, the parts' helpers)
// is reachable only inside the utility library: naming it through Util
// does not compile. Generic components (Mapx::Make, Hashtblx::Make,
// Index::Standard, ...) are the same components as in their part.
//
// C++ names: `union` is Listx::union_; the platform parts keep the C++
// names of their operations.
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
#include "util/jobPool.hpp"
#include "util/xsltproc.hpp"

// Forwards every call to the named operation (all its overloads).
#define KORVEL_UTIL_ENTRY(NAME, TARGET)                               \
  inline constexpr auto NAME = [](auto&&... args) -> decltype(auto) { \
    return TARGET(std::forward<decltype(args)>(args)...);             \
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

namespace Argx {
// Types the entries take and give.
using Tovra::Argx::OptionKind;
using Tovra::Argx::OptionSpec;
using Tovra::Argx::Unit;
using Tovra::Argx::Bool;
using Tovra::Argx::Set;
using Tovra::Argx::Clear;
using Tovra::Argx::String;
using Tovra::Argx::SetString;
using Tovra::Argx::Int;
using Tovra::Argx::SetInt;
using Tovra::Argx::Float;
using Tovra::Argx::SetFloat;
using Tovra::Argx::Tuple;
using Tovra::Argx::Symbol;
using Tovra::Argx::Rest;
using Tovra::Argx::Table;
// Entries.
using Tovra::Argx::Bad;
using Tovra::Argx::Help;
using Tovra::Argx::align;
using Tovra::Argx::current;
using Tovra::Argx::parse;
using Tovra::Argx::parse_argv;
using Tovra::Argx::usage;
using Tovra::Argx::alignx;
using Tovra::Argx::parsex;
using Tovra::Argx::usagex;
}  // namespace Argx

namespace Bool {
// Types the entries take and give.
using Tovra::Bool::Module;
// Entries.
using Tovra::Bool::of_int;
using Tovra::Bool::to_int;
using Tovra::Bool::compare;
using Tovra::Bool::equal;
using Tovra::Bool::copy;
using Tovra::Bool::hash;
using Tovra::Bool::fprintf;
using Tovra::Bool::to_string;
}  // namespace Bool

namespace Charx {
using Tovra::Charx::chr;
using Tovra::Charx::code;
using Tovra::Charx::compare;
using Tovra::Charx::escaped;
using Tovra::Charx::lowercase;
using Tovra::Charx::uppercase;
using Tovra::Charx::is_alnum;
using Tovra::Charx::is_alpha;
using Tovra::Charx::is_digit;
using Tovra::Charx::is_lower;
using Tovra::Charx::is_space;
using Tovra::Charx::is_upper;
using Tovra::Charx::equal;
using Tovra::Charx::fprintf;
using Tovra::Charx::to_string;
}  // namespace Charx

namespace Either {
// Types the entries take and give.
using Tovra::Either::Either;
// Entries.
using Tovra::Either::either;
using Tovra::Either::left;
using Tovra::Either::make_left;
using Tovra::Either::make_right;
using Tovra::Either::right;
using Tovra::Either::strip;
using Tovra::Either::map;
using Tovra::Either::is_left;
using Tovra::Either::is_right;
using Tovra::Either::fprintf;
using Tovra::Either::to_string;
}  // namespace Either

namespace Filenamex {
// Types the entries take and give.
using Tovra::Filenamex::TempFile;
// Entries.
using Tovra::Filenamex::current_dir_name;
using Tovra::Filenamex::parent_dir_name;
using Tovra::Filenamex::concat;
using Tovra::Filenamex::is_relative;
using Tovra::Filenamex::is_implicit;
using Tovra::Filenamex::check_suffix;
using Tovra::Filenamex::chop_suffix;
using Tovra::Filenamex::chop_extension;
using Tovra::Filenamex::basename;
using Tovra::Filenamex::dirname;
using Tovra::Filenamex::temp_file;
using Tovra::Filenamex::open_temp_file;
using Tovra::Filenamex::temp_dir_name;
using Tovra::Filenamex::quote;
using Tovra::Filenamex::clean;
using Tovra::Filenamex::expand;
using Tovra::Filenamex::extension;
}  // namespace Filenamex

namespace Graph {
using Tovra::Graph::Labeled;
using Tovra::Graph::Make;
}  // namespace Graph

namespace Hashtblx {
// Types the entries take and give.
using Tovra::Hashtblx::Table;
// Entries.
using Tovra::Hashtblx::add;
using Tovra::Hashtblx::clear;
using Tovra::Hashtblx::copy;
using Tovra::Hashtblx::create;
using Tovra::Hashtblx::remove;
using Tovra::Hashtblx::replace;
using Tovra::Hashtblx::find;
using Tovra::Hashtblx::find_all;
using Tovra::Hashtblx::fold;
using Tovra::Hashtblx::iter;
using Tovra::Hashtblx::mem;
using Tovra::Hashtblx::length;
using Tovra::Hashtblx::hash;
using Tovra::Hashtblx::hash_param;
using Tovra::Hashtblx::Make;
using Tovra::Hashtblx::Partial;
}  // namespace Hashtblx

namespace Index {
using Tovra::Index::Default;
using Tovra::Index::Isomorphic;
using Tovra::Index::Make;
using Tovra::Index::Standard;
}  // namespace Index

namespace Int {
// Types the entries take and give.
using Tovra::Int::Module;
// Entries.
using Tovra::Int::next;
using Tovra::Int::zero;
using Tovra::Int::one;
using Tovra::Int::bits;
using Tovra::Int::bits_int64;
using Tovra::Int::bits_big_int;
using Tovra::Int::bit_max;
using Tovra::Int::bit_max_big_int;
using Tovra::Int::bit_max_int64;
using Tovra::Int::gcd;
using Tovra::Int::lcm;
using Tovra::Int::one_complement;
using Tovra::Int::pow;
using Tovra::Int::square;
using Tovra::Int::even;
using Tovra::Int::is_zero;
using Tovra::Int::odd;
using Tovra::Int::binary;
using Tovra::Int::copy;
using Tovra::Int::hash;
using Tovra::Int::compare;
using Tovra::Int::equal;
using Tovra::Int::eq;
using Tovra::Int::ge;
using Tovra::Int::gt;
using Tovra::Int::fprintf;
using Tovra::Int::to_string;
}  // namespace Int

namespace Isomorphism {
using Tovra::Isomorphism::Make;
}  // namespace Isomorphism

namespace Listx {
// Types the entries take and give.
using Tovra::Listx::List;
// Entries.
using Tovra::Listx::append;
using Tovra::Listx::assq;
using Tovra::Listx::combine;
using Tovra::Listx::concat;
using Tovra::Listx::exists;
using Tovra::Listx::exists2;
using Tovra::Listx::fast_sort;
using Tovra::Listx::filter;
using Tovra::Listx::find;
using Tovra::Listx::find_all;
using Tovra::Listx::flatten;
using Tovra::Listx::fold_left;
using Tovra::Listx::fold_left2;
using Tovra::Listx::fold_right;
using Tovra::Listx::fold_right2;
using Tovra::Listx::for_all;
using Tovra::Listx::for_all2;
using Tovra::Listx::hd;
using Tovra::Listx::iter;
using Tovra::Listx::iter2;
using Tovra::Listx::length;
using Tovra::Listx::map;
using Tovra::Listx::map2;
using Tovra::Listx::mem_assq;
using Tovra::Listx::memq;
using Tovra::Listx::merge;
using Tovra::Listx::nth;
using Tovra::Listx::partition;
using Tovra::Listx::remove_assq;
using Tovra::Listx::rev;
using Tovra::Listx::rev_append;
using Tovra::Listx::rev_map;
using Tovra::Listx::rev_map2;
using Tovra::Listx::sort;
using Tovra::Listx::split;
using Tovra::Listx::stable_sort;
using Tovra::Listx::tl;
using Tovra::Listx::cons;
using Tovra::Listx::init;
using Tovra::Listx::insert;
using Tovra::Listx::last;
using Tovra::Listx::remove;
using Tovra::Listx::remove_all;
using Tovra::Listx::remove_equal;
using Tovra::Listx::replace;
using Tovra::Listx::rev_concat;
using Tovra::Listx::singleton;
using Tovra::Listx::flat_map;
using Tovra::Listx::flat_mapi;
using Tovra::Listx::foldl;
using Tovra::Listx::foldl1;
using Tovra::Listx::foldl2;
using Tovra::Listx::foldli;
using Tovra::Listx::foldr;
using Tovra::Listx::foldr1;
using Tovra::Listx::foldr2;
using Tovra::Listx::foldri;
using Tovra::Listx::fold_left1;
using Tovra::Listx::fold_lefti;
using Tovra::Listx::fold_right1;
using Tovra::Listx::fold_righti;
using Tovra::Listx::gen;
using Tovra::Listx::iteri;
using Tovra::Listx::mapi;
using Tovra::Listx::map_option;
using Tovra::Listx::map_range;
using Tovra::Listx::map_tl;
using Tovra::Listx::rev_mapi;
using Tovra::Listx::count;
using Tovra::Listx::existsi;
using Tovra::Listx::for_alli;
using Tovra::Listx::mem;
using Tovra::Listx::filteri;
using Tovra::Listx::findi;
using Tovra::Listx::position;
using Tovra::Listx::drop;
using Tovra::Listx::drop_while;
using Tovra::Listx::group;
using Tovra::Listx::rev_span;
using Tovra::Listx::rev_spani;
using Tovra::Listx::rev_split_at;
using Tovra::Listx::rev_split_last;
using Tovra::Listx::span;
using Tovra::Listx::spani;
using Tovra::Listx::split_at;
using Tovra::Listx::split_last;
using Tovra::Listx::take;
using Tovra::Listx::take_while;
using Tovra::Listx::rev_unzip;
using Tovra::Listx::rev_unzip_with;
using Tovra::Listx::rev_zip;
using Tovra::Listx::rev_zip_with;
using Tovra::Listx::unzip;
using Tovra::Listx::unzip_with;
using Tovra::Listx::zip;
using Tovra::Listx::zip_with;
using Tovra::Listx::is_empty;
using Tovra::Listx::is_prefix;
using Tovra::Listx::is_proper_prefix;
using Tovra::Listx::is_proper_suffix;
using Tovra::Listx::is_singleton;
using Tovra::Listx::is_suffix;
using Tovra::Listx::assoc;
using Tovra::Listx::mem_assoc;
using Tovra::Listx::remove_assoc;
using Tovra::Listx::diff;
using Tovra::Listx::equal;
using Tovra::Listx::flat_product;
using Tovra::Listx::flat_times;
using Tovra::Listx::intersect;
using Tovra::Listx::is_proper_subset;
using Tovra::Listx::is_subset;
using Tovra::Listx::is_supset;
using Tovra::Listx::powerset;
using Tovra::Listx::product;
using Tovra::Listx::rev_times;
using Tovra::Listx::square;
using Tovra::Listx::times;
using Tovra::Listx::union_;
using Tovra::Listx::unique;
using Tovra::Listx::unique_hash;
using Tovra::Listx::combinations;
using Tovra::Listx::copy;
using Tovra::Listx::extend;
using Tovra::Listx::range;
using Tovra::Listx::replicate;
using Tovra::Listx::transpose;
using Tovra::Listx::collapse;
using Tovra::Listx::fprintf;
using Tovra::Listx::fprintfi;
using Tovra::Listx::join;
using Tovra::Listx::joini;
using Tovra::Listx::to_string;
using Tovra::Listx::to_stringi;
}  // namespace Listx

namespace LazyList {
// Types the entries take and give.
using Tovra::LazyList::t;
using Tovra::LazyList::Cell;
using Tovra::LazyList::Lazy;
// Entries.
using Tovra::LazyList::append;
using Tovra::LazyList::combinations;
using Tovra::LazyList::concat;
using Tovra::LazyList::empty;
using Tovra::LazyList::flatten;
using Tovra::LazyList::filter;
using Tovra::LazyList::hd;
using Tovra::LazyList::init;
using Tovra::LazyList::iterate;
using Tovra::LazyList::map;
using Tovra::LazyList::make;
using Tovra::LazyList::nth;
using Tovra::LazyList::of_channel;
using Tovra::LazyList::of_file;
using Tovra::LazyList::of_function;
using Tovra::LazyList::of_list;
using Tovra::LazyList::of_string;
using Tovra::LazyList::tl;
using Tovra::LazyList::to_list;
using Tovra::LazyList::permutations;
using Tovra::LazyList::take;
using Tovra::LazyList::zip;
using Tovra::LazyList::foldr;
using Tovra::LazyList::find;
using Tovra::LazyList::mem;
using Tovra::LazyList::null;
using Tovra::LazyList::fprintf;
using Tovra::LazyList::fprintfi;
}  // namespace LazyList

namespace Stream {
using Tovra::Stream::Make;
}  // namespace Stream

namespace Mapx {
using Tovra::Mapx::Make;
using Tovra::Mapx::Partial;
}  // namespace Mapx

namespace Monad {
// Types the entries take and give.
using Tovra::Monad::unit;
using Tovra::Monad::StateM;
// Entries.
using Tovra::Monad::ErrorMonad;
using Tovra::Monad::LazyListMonad;
using Tovra::Monad::ListMonad;
using Tovra::Monad::OptionMonad;
using Tovra::Monad::Make;
using Tovra::Monad::State;
// The four transformers.
namespace Transformer {
using Tovra::Monad::Transformer::Error;
using Tovra::Monad::Transformer::List;
using Tovra::Monad::Transformer::Option;
using Tovra::Monad::Transformer::State;
}  // namespace Transformer
}  // namespace Monad

namespace Option {
using Tovra::Option::some;
using Tovra::Option::the;
using Tovra::Option::fold;
using Tovra::Option::map;
using Tovra::Option::option;
using Tovra::Option::is_none;
using Tovra::Option::is_some;
using Tovra::Option::compare;
using Tovra::Option::equal;
using Tovra::Option::fprintf;
using Tovra::Option::to_string;
}  // namespace Option

namespace Pair {
using Tovra::Pair::fst;
using Tovra::Pair::snd;
using Tovra::Pair::assocr;
using Tovra::Pair::assocl;
using Tovra::Pair::create;
using Tovra::Pair::flip;
using Tovra::Pair::make;
using Tovra::Pair::pair;
using Tovra::Pair::uncurry;
using Tovra::Pair::apply;
using Tovra::Pair::cross;
using Tovra::Pair::fold;
using Tovra::Pair::map;
using Tovra::Pair::for_all;
using Tovra::Pair::exists;
using Tovra::Pair::fprintf;
using Tovra::Pair::to_string;
}  // namespace Pair

namespace Process {
// Types the entries take and give.
using Tovra::Process::Deadline;
// The scope under which the entries leave the children they stop to be
// reaped after the answer (the driver holds it).
using Tovra::Process::Stopped_children;
// Entries.
using Tovra::Process::run_parallel;
using Tovra::Process::run_parallel_until;
using Tovra::Process::run_timed;
}  // namespace Process

namespace Process2 {
using Tovra::Process2::parallel;
}  // namespace Process2

namespace Quadruple {
using Tovra::Quadruple::create;
using Tovra::Quadruple::drop_fst;
using Tovra::Quadruple::drop_fth;
using Tovra::Quadruple::drop_snd;
using Tovra::Quadruple::drop_thd;
using Tovra::Quadruple::flip;
using Tovra::Quadruple::fst;
using Tovra::Quadruple::fth;
using Tovra::Quadruple::insert_fst;
using Tovra::Quadruple::insert_fth;
using Tovra::Quadruple::insert_snd;
using Tovra::Quadruple::insert_thd;
using Tovra::Quadruple::make;
using Tovra::Quadruple::replace_fst;
using Tovra::Quadruple::replace_fth;
using Tovra::Quadruple::replace_snd;
using Tovra::Quadruple::replace_thd;
using Tovra::Quadruple::snd;
using Tovra::Quadruple::thd;
using Tovra::Quadruple::quadruple;
using Tovra::Quadruple::uncurry;
using Tovra::Quadruple::apply;
using Tovra::Quadruple::cross;
using Tovra::Quadruple::fold;
using Tovra::Quadruple::map;
using Tovra::Quadruple::for_all;
using Tovra::Quadruple::exists;
using Tovra::Quadruple::fprintf;
using Tovra::Quadruple::to_string;
}  // namespace Quadruple

namespace Replacement {
using Tovra::Replacement::Make;
}  // namespace Replacement

namespace Stringx {
// Types the entries take and give.
using Tovra::Stringx::Pattern;
// Entries.
using Tovra::Stringx::blit;
using Tovra::Stringx::capitalize;
using Tovra::Stringx::compare;
using Tovra::Stringx::concat;
using Tovra::Stringx::contains;
using Tovra::Stringx::contains_from;
using Tovra::Stringx::copy;
using Tovra::Stringx::create;
using Tovra::Stringx::escaped;
using Tovra::Stringx::fill;
using Tovra::Stringx::get;
using Tovra::Stringx::index;
using Tovra::Stringx::index_from;
using Tovra::Stringx::iter;
using Tovra::Stringx::length;
using Tovra::Stringx::lowercase;
using Tovra::Stringx::make;
using Tovra::Stringx::rcontains_from;
using Tovra::Stringx::rindex;
using Tovra::Stringx::rindex_from;
using Tovra::Stringx::set;
using Tovra::Stringx::sub;
using Tovra::Stringx::uppercase;
using Tovra::Stringx::uncapitalize;
using Tovra::Stringx::align;
using Tovra::Stringx::alignx;
using Tovra::Stringx::chop;
using Tovra::Stringx::itemize;
using Tovra::Stringx::itemizex;
using Tovra::Stringx::shift_left;
using Tovra::Stringx::shift_right;
using Tovra::Stringx::is_prefix;
using Tovra::Stringx::of_char_list;
using Tovra::Stringx::to_char_list;
using Tovra::Stringx::to_rev_char_list;
using Tovra::Stringx::char_pos;
using Tovra::Stringx::last;
using Tovra::Stringx::hash;
using Tovra::Stringx::split;
using Tovra::Stringx::equal;
using Tovra::Stringx::fprintf;
using Tovra::Stringx::to_string;
using Tovra::Stringx::xml_entities_encode;
using Tovra::Stringx::xml_entities_decode;
using Tovra::Stringx::url_escape;
}  // namespace Stringx

namespace Triple {
using Tovra::Triple::create;
using Tovra::Triple::drop_fst;
using Tovra::Triple::drop_snd;
using Tovra::Triple::drop_thd;
using Tovra::Triple::flip;
using Tovra::Triple::fst;
using Tovra::Triple::insert_fst;
using Tovra::Triple::insert_snd;
using Tovra::Triple::insert_thd;
using Tovra::Triple::make;
using Tovra::Triple::replace_fst;
using Tovra::Triple::replace_snd;
using Tovra::Triple::replace_thd;
using Tovra::Triple::snd;
using Tovra::Triple::thd;
using Tovra::Triple::triple;
using Tovra::Triple::uncurry;
using Tovra::Triple::apply;
using Tovra::Triple::cross;
using Tovra::Triple::fold;
using Tovra::Triple::map;
using Tovra::Triple::for_all;
using Tovra::Triple::exists;
using Tovra::Triple::fprintf;
using Tovra::Triple::to_string;
}  // namespace Triple

namespace Xsltproc {
using Tovra::Xsltproc::translate;
}  // namespace Xsltproc

// The platform's system error, raised by read_file and by the file readers
// of the parts.
using Tovra::Sys_error;

KORVEL_UTIL_ENTRY(some, Tovra::Option::some);

}  // namespace Util

#undef KORVEL_UTIL_ENTRY
