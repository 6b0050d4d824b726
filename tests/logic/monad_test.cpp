#include "logic/monad.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace Formula;

TEST(MonadActions, FreshIdentifiersFromOneCounter) {
  EncodingState s = State::init(3, 5);
  EXPECT_EQ(Monad::fresh_id(s), 0);
  EXPECT_EQ(Monad::fresh_id(s), 1);
  EXPECT_EQ(s.next_id, 2);
  EXPECT_EQ(Monad::fresh_atom(s), Atom(2));
  const VarSpec spec{100, true, 2, false, false};
  EXPECT_EQ(Monad::fresh_arith(s, spec), arith(spec, 3));
  EXPECT_EQ(Monad::fresh_var(s), arith(default_spec, 4));
  EXPECT_EQ(s.next_id, 5);
  EXPECT_EQ(Monad::get_dbits(s), 3);
  EXPECT_EQ(Monad::get_obits(s), 5);
}

TEST(MonadActions, UseFreshBit) {
  EncodingState s = State::init(1, 1);
  // Constants pass through and nothing else happens.
  for (Prop c : {Top, Bot}) {
    EXPECT_EQ(Monad::use_fresh_bit(s, c), c);
    EXPECT_EQ(s.next_id, 0);
    EXPECT_TRUE(s.side_constraints().empty());
  }
  Monad::fresh_id(s);
  Monad::fresh_id(s);
  Monad::fresh_id(s);
  // Any other formula, an atom too, is named by a fresh atom.
  const Prop b = Monad::use_fresh_bit(s, Atom(7));
  EXPECT_EQ(b, Atom(3));
  EXPECT_EQ(Monad::get_side_constraint(s), Iff(Atom(3), Atom(7)));
  const Prop g = Or(Atom(1), Atom(2));
  EXPECT_EQ(Monad::use_fresh_bit(s, g), Atom(4));
  EXPECT_EQ(s.side_constraints().back(), Iff(Atom(4), g));
  EXPECT_EQ(s.next_id, 5);
}

TEST(MonadActions, SideConstraintsInOrderWithDuplicates) {
  EncodingState s = State::init(1, 1);
  EXPECT_EQ(Monad::get_side_constraint(s), Top);
  const Prop p = Atom(1), q = Atom(2);
  Monad::add_side_constraint(s, p);
  EXPECT_EQ(Monad::get_side_constraint(s), p);
  Monad::add_side_constraint(s, p);
  EXPECT_EQ(Monad::get_side_constraint(s), And(p, p));
  Monad::add_side_constraint(s, q);
  Monad::add_side_constraint(s, Top);
  // Each stored p is combined as p <&> accumulated, in order of storing.
  EXPECT_EQ(Monad::get_side_constraint(s), And(q, And(p, p)));
  EXPECT_EQ(s.side_constraints(), (std::vector<Prop>{p, p, q, Top}));
  // A stored Bot makes the conjunction Bot.
  Monad::add_side_constraint(s, Bot);
  EXPECT_EQ(Monad::get_side_constraint(s), Bot);
}

TEST(MonadActions, ManySideConstraintsConjoinWithoutRecursion) {
  EncodingState s = State::init(1, 1);
  for (int i = 0; i < 200000; ++i) Monad::add_side_constraint(s, Atom(i));
  Prop c = Monad::get_side_constraint(s);
  EXPECT_EQ(c.left(), Atom(199999));
  int depth = 0;
  while (c.kind() == PropKind::And) {
    c = c.right();
    ++depth;
  }
  EXPECT_EQ(c, Atom(0));
  EXPECT_EQ(depth, 199999);
}

TEST(MonadState, RunEvalExecute) {
  const EncodingState s = State::init(1, 1);
  auto two_ids = [](EncodingState& st) {
    const int a = Monad::fresh_id(st);
    const int b = Monad::fresh_id(st);
    return a * 10 + b;
  };
  EXPECT_EQ(Monad::run(s, two_ids), 1);
  const auto [v, after] = Monad::eval(s, two_ids);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(after.next_id, 2);
  EXPECT_EQ(Monad::execute(s, two_ids).next_id, 2);
  // Running from a state leaves that state's counter as it was.
  EXPECT_EQ(s.next_id, 0);

  EncodingState t = State::init(1, 1);
  const EncodingState x = State::incr_id(State::incr_id(t));
  Monad::set(t, x);
  EXPECT_EQ(Monad::get(t).next_id, 2);
  Monad::update(t, State::incr_id);
  EXPECT_EQ(t.next_id, 3);
  Monad::modify(t, State::incr_id);
  EXPECT_EQ(t.next_id, 4);
}

TEST(MonadState, StateOperationsByReference) {
  EncodingState s = State::init(1, 1);
  // modify yields the new state.
  EXPECT_EQ(Monad::modify(s, State::incr_id).next_id, 1);
  EXPECT_EQ(s.next_id, 1);
  // adopt: the function gives (value, new state).
  const int v = Monad::adopt(
      s, [](const EncodingState& t) { return std::make_pair(t.next_id * 7, State::incr_id(t)); });
  EXPECT_EQ(v, 7);
  EXPECT_EQ(s.next_id, 2);
  // map_state: the computation sees the transformed state.
  EXPECT_EQ(Monad::map_state(s, Monad::fresh_id, State::incr_id), 3);
  EXPECT_EQ(s.next_id, 4);
  // with_state: the function applies to the computation's final state.
  EXPECT_EQ(Monad::with_state(s, State::incr_id, Monad::fresh_id), 4);
  EXPECT_EQ(s.next_id, 6);
}

TEST(MonadState, GenericCombinatorsOverTheEncodingState) {
  using M = Monad::M;
  // fresh atoms for every bit that is not constant, through a monadic map:
  // the atoms are numbered in list order.
  const std::vector<Prop> bits = {Top, Or(Atom(50), Atom(51)), Bot, Atom(52)};
  const auto named = M::map(
      [](Prop p) {
        return Monad::action([p](EncodingState& st) { return Monad::use_fresh_bit(st, p); });
      },
      bits);
  EncodingState s = State::init(1, 1);
  Monad::fresh_id(s);
  const std::vector<Prop> out = Monad::perform(s, named);
  EXPECT_EQ(out, (std::vector<Prop>{Top, Atom(1), Bot, Atom(2)}));
  EXPECT_EQ(s.next_id, 3);
  EXPECT_EQ(s.side_constraints(),
            (std::vector<Prop>{Iff(Atom(1), Or(Atom(50), Atom(51))), Iff(Atom(2), Atom(52))}));
  // A computation is a value: running it again from another state repeats
  // its effects there.
  EncodingState t = State::init(1, 1);
  EXPECT_EQ(Monad::perform(t, named), (std::vector<Prop>{Top, Atom(0), Bot, Atom(1)}));
  // Actions without a value yield unit; bind sequences them.
  const auto both =
      M::then(Monad::action([](EncodingState& st) { Monad::add_side_constraint(st, Atom(9)); }),
              Monad::action(Monad::get_side_constraint));
  EncodingState u = State::init(1, 1);
  EXPECT_EQ(Monad::perform(u, both), Atom(9));
}
