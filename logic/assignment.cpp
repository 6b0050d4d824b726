// The operations and printers of assignments.
#include "logic/assignment.hpp"

#include <algorithm>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/util.hpp"

namespace Assignment {

using Formula::Arith;
using Formula::Prop;

namespace {

// Sets slot i of a binding vector, growing it; true when i was unbound.
bool set(std::vector<std::int8_t>& v, std::uint32_t i, bool b) {
  // Growth doubles the size, starting from at least 64, until i fits, and fills new slots with -1
  // (unbound). Setting slot 100 in an empty vector therefore gives 128 slots with only slot 100
  // bound.
  if (i >= v.size()) {
    std::size_t n = std::max<std::size_t>(v.size() * 2, 64);
    while (n <= i) n *= 2;
    v.resize(n, -1);
  }
  // The old value is read before the write, so rebinding a slot returns false and the caller's
  // count grows once per distinct binding.
  const bool fresh = v[i] < 0;
  v[i] = b ? 1 : 0;
  return fresh;
}

}  // namespace

void t::bind_p(Prop p, bool b) {
  // Atoms with a non-negative id are stored in atoms_ by id. Every other formula, including an
  // atom with a negative id, goes to bools_ by node id, the same split lookup_p reads.
  if (p.kind() == Formula::PropKind::Atom && p.atom_id() >= 0) {
    bind_atom(p.atom_id(), b);
    return;
  }
  if (set(bools_, p.node_id(), b)) ++bool_count_;
}

void t::bind_atom(int id, bool b) {
  if (id < 0) {
    // A negative id has no slot in atoms_, so the atom node is built and bound through bind_p,
    // which files it under its node id.
    bind_p(Formula::Atom(id), b);
    return;
  }
  if (set(atoms_, static_cast<std::uint32_t>(id), b)) ++bool_count_;
}

std::vector<std::pair<Prop, bool>> t::bool_map() const {
  std::vector<std::pair<Prop, bool>> r;
  // bool_count_ equals the number of bound slots across both vectors, so this reserve is exact.
  r.reserve(bool_count_);
  for (std::uint32_t i = 0; i < atoms_.size(); ++i)
    if (atoms_[i] >= 0) r.emplace_back(Formula::Atom(static_cast<int>(i)), atoms_[i] == 1);
  for (std::uint32_t i = 0; i < bools_.size(); ++i)
    if (bools_[i] >= 0) r.emplace_back(Formula::prop_of_id(i), bools_[i] == 1);
  // The two vectors are scanned by index, which groups atoms before other formulas; sorting by
  // P::compare gives the one order the header promises.
  std::sort(r.begin(), r.end(),
            [](const auto& x, const auto& y) { return P::compare(x.first, y.first) < 0; });
  return r;
}

t add_a(Arith x, const Number::t& n, t a) {
  const Formula::ArithVar v = Formula::unwrap_a(x);
  a.bind_a(v.id, n);
  return a;
}

t add_p(Prop p, bool b, t a) {
  a.bind_p(p, b);
  return a;
}

Number::t find_a(Arith x, const t& a) {
  const Formula::ArithVar v = Formula::unwrap_a(x);
  const auto it = a.arith_map().find(v.id);
  if (it == a.arith_map().end()) throw platform::Not_found();
  return it->second;
}

bool find_p(Prop p, const t& a) {
  // lookup_p gives -1 only for an unbound formula, and that is the only case that throws.
  const int v = a.lookup_p(p);
  if (v < 0) throw platform::Not_found();
  return v == 1;
}

bool val_of(Prop p, const t& a) { return a.lookup_p(p) == 1; }

void fpfa(platform::Formatter& fmt, const std::pair<Arith, Number::t>& b) {
  platform::fprintf(fmt, "%a: %a", platform::pr(Formula::fpfa, b.first),
                    platform::pr(Number::fprintf, b.second));
}

void fpfp(platform::Formatter& fmt, const std::pair<Prop, bool>& b) {
  platform::fprintf(fmt, "%a: %b", platform::pr(Formula::fpfp, b.first), b.second);
}

void fprintf(platform::Formatter& fmt, const t& a) {
  std::vector<std::pair<Arith, Number::t>> arith;
  arith.reserve(a.arith_map().size());
  // Identifiers are turned back into terms so that the pair printer fpfa can be used; the map's
  // ascending order carries over to the printout.
  for (const auto& [id, n] : a.arith_map()) arith.emplace_back(Formula::arith(id), n);
  const std::vector<std::pair<Prop, bool>> bools = a.bool_map();
  const auto arith_list = Util::Listx::fprintf(fpfa, "@\n");
  const auto bool_list = Util::Listx::fprintf(fpfp, "@\n");
  platform::fprintf(fmt, "@[%a@]", platform::pr(arith_list, arith));
  platform::fprintf(fmt, "@[%a@]", platform::pr(bool_list, bools));
}

}  // namespace Assignment
