// Not called by a korvel run: library code, built and tested with the rest.
//
// Printers of Tovra::Pair, Triple and Quadruple: "@[(%a,%a)@]" and its
// longer forms, the components printed left to right with their printers.
// Given only the component printers, `fprintf` returns the printer.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/format.hpp"

namespace Tovra::Pair {

template <class PA, class PB, class A, class B>
void fprintf(const PA& pa, const PB& pb, platform::Formatter& ppf, const std::pair<A, B>& p) {
  // Each %a directive gets a component bundled with its printer by platform::pr, and the @[ and @]
  // marks put the whole pair in one box of the formatter.
  platform::fprintf(ppf, "@[(%a,%a)@]", platform::pr(pa, p.first), platform::pr(pb, p.second));
}

// Printers given by name are kept as pointers: clang 14 deduces no `const P&`
// from a captured reference to a function.
template <class PA, class PB>
auto fprintf(const PA& pa, const PB& pb) {
  // The returned printer holds its own copies of pa and pb, so it can outlive them, and its
  // generic parameter accepts any pair whose components those printers can print.
  return [pa = std::decay_t<PA>(pa), pb = std::decay_t<PB>(pb)](
             platform::Formatter& ppf, const auto& p) { ::Tovra::Pair::fprintf(pa, pb, ppf, p); };
}

template <class SA, class SB, class A, class B>
std::string to_string(const SA& sa, const SB& sb, const std::pair<A, B>& p) {
  // Each string function becomes a printer that writes its result through %s; the captures are
  // references, which is enough because the printers are used only during this call.
  auto pa = [&](platform::Formatter& f, const A& a) { platform::fprintf(f, "%s", sa(a)); };
  auto pb = [&](platform::Formatter& f, const B& b) { platform::fprintf(f, "%s", sb(b)); };
  ::Tovra::Pair::fprintf(pa, pb, platform::str_formatter(), p);
  // Gives the text printed into the string formatter above, so the printing must come before this
  // flush.
  return platform::flush_str_formatter();
}

}  // namespace Tovra::Pair

namespace Tovra::Triple {

template <class PA, class PB, class PC, class A, class B, class C>
void fprintf(const PA& pa, const PB& pb, const PC& pc, platform::Formatter& ppf,
             const std::tuple<A, B, C>& t) {
  // Same scheme as the pair printer with three %a directives, one per component in order.
  platform::fprintf(ppf, "@[(%a,%a,%a)@]", platform::pr(pa, std::get<0>(t)),
                    platform::pr(pb, std::get<1>(t)), platform::pr(pc, std::get<2>(t)));
}

template <class PA, class PB, class PC>
auto fprintf(const PA& pa, const PB& pb, const PC& pc) {
  // Like the pair version, the printer owns decayed copies of the three component printers.
  return [pa = std::decay_t<PA>(pa), pb = std::decay_t<PB>(pb), pc = std::decay_t<PC>(pc)](
             platform::Formatter& ppf, const auto& t) { ::Tovra::Triple::fprintf(pa, pb, pc, ppf, t); };
}

template <class SA, class SB, class SC, class A, class B, class C>
std::string to_string(const SA& sa, const SB& sb, const SC& sc, const std::tuple<A, B, C>& t) {
  // The three string functions are wrapped as printers the same way as for pairs before printing
  // into the string formatter.
  auto pa = [&](platform::Formatter& f, const A& a) { platform::fprintf(f, "%s", sa(a)); };
  auto pb = [&](platform::Formatter& f, const B& b) { platform::fprintf(f, "%s", sb(b)); };
  auto pc = [&](platform::Formatter& f, const C& c) { platform::fprintf(f, "%s", sc(c)); };
  ::Tovra::Triple::fprintf(pa, pb, pc, platform::str_formatter(), t);
  return platform::flush_str_formatter();
}

}  // namespace Tovra::Triple

namespace Tovra::Quadruple {

template <class PA, class PB, class PC, class PD, class A, class B, class C, class D>
void fprintf(const PA& pa, const PB& pb, const PC& pc, const PD& pd, platform::Formatter& ppf,
             const std::tuple<A, B, C, D>& t) {
  // Four %a directives, one per component from first to fourth, inside a single box.
  platform::fprintf(ppf, "@[(%a,%a,%a,%a)@]", platform::pr(pa, std::get<0>(t)),
                    platform::pr(pb, std::get<1>(t)), platform::pr(pc, std::get<2>(t)),
                    platform::pr(pd, std::get<3>(t)));
}

template <class PA, class PB, class PC, class PD>
auto fprintf(const PA& pa, const PB& pb, const PC& pc, const PD& pd) {
  // The returned printer owns copies of all four component printers and accepts any four-tuple
  // they can print.
  return [pa = std::decay_t<PA>(pa), pb = std::decay_t<PB>(pb), pc = std::decay_t<PC>(pc),
          pd = std::decay_t<PD>(pd)](platform::Formatter& ppf, const auto& t) {
    ::Tovra::Quadruple::fprintf(pa, pb, pc, pd, ppf, t);
  };
}

template <class SA, class SB, class SC, class SD, class A, class B, class C, class D>
std::string to_string(const SA& sa, const SB& sb, const SC& sc, const SD& sd,
                      const std::tuple<A, B, C, D>& t) {
  // Wraps each of the four string functions as a %s printer, prints into the string formatter and
  // returns the flushed text below.
  auto pa = [&](platform::Formatter& f, const A& a) { platform::fprintf(f, "%s", sa(a)); };
  auto pb = [&](platform::Formatter& f, const B& b) { platform::fprintf(f, "%s", sb(b)); };
  auto pc = [&](platform::Formatter& f, const C& c) { platform::fprintf(f, "%s", sc(c)); };
  auto pd = [&](platform::Formatter& f, const D& d) { platform::fprintf(f, "%s", sd(d)); };
  ::Tovra::Quadruple::fprintf(pa, pb, pc, pd, platform::str_formatter(), t);
  return platform::flush_str_formatter();
}

}  // namespace Tovra::Quadruple
