// The encoding actions of the encoding monad.
#include "logic/monad.hpp"

namespace Monad {

using Formula::Prop;

// Returns the id current before the state is replaced by incr_id of it, so the value handed out is
// never the state's next_id afterwards.
int fresh_id(EncodingState& s) {
  const int id = s.next_id;
  s = State::incr_id(s);
  return id;
}

Prop fresh_atom(EncodingState& s) {
  const int id = fresh_id(s);
  return Formula::Atom(id);
}

Formula::Arith fresh_arith(EncodingState& s, const Formula::VarSpec& spec) {
  const int id = fresh_id(s);
  return Formula::Var(Formula::a_build(id, spec));
}

Formula::Arith fresh_var(EncodingState& s) { return fresh_arith(s, Formula::default_spec); }

void add_side_constraint(EncodingState& s, Prop p) { s.side_constraints().push_back(p); }

Prop get_side_constraint(EncodingState& s) {
  Prop acc = Formula::Top;
  // p goes on the left of the accumulator, so the last stored constraint ends outermost. Stored p1
  // then p2 give and_(p2, and_(p1, Top)).
  for (Prop p : s.side_constraints()) acc = Formula::and_(p, acc);
  return acc;
}

int get_obits(EncodingState& s) { return s.obits; }
int get_dbits(EncodingState& s) { return s.dbits; }

Prop use_fresh_bit(EncodingState& s, Prop p) {
  // A constant needs no fresh bit, so no atom id is used and no constraint is stored.
  if (p.is_top() || p.is_bot()) return p;
  const Prop b = fresh_atom(s);
  add_side_constraint(s, Formula::iff(b, p));
  return b;
}

}  // namespace Monad
