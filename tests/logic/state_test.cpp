/*
 * Checks the encoding state. State::init gives a fresh state with its widths and empty tables, and
 * copies made by State::incr_id carry their own next_id but share the tables, so an entry added
 * through any copy is seen by all. State::Table is checked as a map that keeps insertion order and
 * compares keys by structure, and TseitinTables as a record of visits per polarity.
 */
#include "logic/state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Formula;

TEST(EncodingStateInit, FreshState) {
  // The two arguments become dbits and obits.
  const EncodingState s = State::init(7, 9);
  EXPECT_EQ(s.next_id, 0);
  EXPECT_EQ(s.dbits, 7);
  EXPECT_EQ(s.obits, 9);
  EXPECT_EQ(s.pb_counter(), 0);
  EXPECT_TRUE(s.var_table().empty());
  EXPECT_TRUE(s.prop_cache().empty());
  EXPECT_TRUE(s.side_constraints().empty());
  // Two runs never share tables.
  const EncodingState t = State::init(7, 9);
  // The tables can be added to through a const state; s's entry must not show up in t.
  s.prop_cache().add(Atom(1), Top);
  EXPECT_TRUE(t.prop_cache().empty());
}

TEST(EncodingStateInit, CopiesShareTheTables) {
  const EncodingState s0 = State::init(1, 1);
  // incr_id returns a copy with next_id one higher and leaves s0 as it was.
  const EncodingState s1 = State::incr_id(s0);
  EXPECT_EQ(s0.next_id, 0);
  EXPECT_EQ(s1.next_id, 1);
  s0.prop_cache().add(Atom(1), Atom(2));
  s0.side_constraints().push_back(Atom(3));
  // pb_counter returns a reference, so this sets the shared counter.
  s0.pb_counter() = 4;
  s0.eval_p_cache().add(Atom(5), true);
  const EncodingState s2 = State::incr_id(s1);
  EXPECT_EQ(s2.next_id, 2);
  ASSERT_NE(s2.prop_cache().find(Atom(1)), nullptr);
  EXPECT_EQ(*s2.prop_cache().find(Atom(1)), Atom(2));
  EXPECT_EQ(s2.side_constraints().size(), 1u);
  EXPECT_EQ(s2.pb_counter(), 4);
  EXPECT_TRUE(*s1.eval_p_cache().find(Atom(5)));
  // Even the variable table is the same object across copies.
  EXPECT_EQ(&State::get_tbl(s2), &s0.var_table());
  // Entries made through a later copy are seen by an earlier one too.
  s2.eval_a_cache().add(arith(1), Number::one);
  EXPECT_TRUE(s0.eval_a_cache().mem(arith(1)));
}

TEST(StateTable, FindAddAndInsertionOrder) {
  State::Table<Prop, int> t(4);
  EXPECT_EQ(t.find(Atom(1)), nullptr);
  // Enough keys to grow the index several times.
  std::vector<Prop> keys;
  // Keys alternate between atoms and negated atoms.
  for (int i = 0; i < 5000; ++i) keys.push_back(i % 2 ? Atom(i) : Not(Atom(i)));
  for (std::size_t i = 0; i < keys.size(); ++i) t.add(keys[i], static_cast<int>(i));
  EXPECT_EQ(t.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_NE(t.find(keys[i]), nullptr);
    EXPECT_EQ(*t.find(keys[i]), static_cast<int>(i));
  }
  // Replacing keeps the place of the first binding.
  t.add(keys[0], -1);
  EXPECT_EQ(t.size(), keys.size());
  // The replaced binding is still first and now holds -1.
  EXPECT_EQ(t.entries().front().first, keys[0]);
  EXPECT_EQ(t.entries().front().second, -1);
  std::size_t i = 0;
  // Iteration follows insertion order.
  for (const auto& [k, v] : t) EXPECT_EQ(k, keys[i++]);
  EXPECT_FALSE(t.mem(Atom(100000)));
}

TEST(StateTable, KeysByIdentifierTermAndVariable) {
  State::Table<int, std::string> ids;
  ids.add(-3, "neg");
  ids.add(0, "zero");
  EXPECT_EQ(*ids.find(-3), "neg");
  EXPECT_EQ(ids.find(3), nullptr);

  State::Table<Arith, int> terms;
  terms.add(Add(arith(1), arith(2)), 1);
  EXPECT_EQ(*terms.find(Add(arith(1), arith(2))), 1);
  // Keys are matched by structure with no reordering, so Add(x2, x1) does not find Add(x1, x2).
  EXPECT_EQ(terms.find(Add(arith(2), arith(1))), nullptr);

  // Pseudo-Boolean variables are keyed by the whole ArithVar.
  State::Table<ArithVar, State::PbTerms> pb;
  pb.add(a_build(1, default_spec), {{1, 0}, {2, 1}});
  EXPECT_NE(pb.find(a_build(1, default_spec)), nullptr);
  // The same id with another VarSpec is a different key.
  EXPECT_EQ(pb.find(a_build(1, VarSpec{3, false, 1, false, false})), nullptr);
}

TEST(StateTable, TseitinVisitsByPolarity) {
  State::TseitinTables t;
  const Prop f = And(Atom(1), Atom(2));
  EXPECT_FALSE(t.was_visited(f, 0));
  // Visits are recorded per polarity index: 0 and 2 are marked, 1 is not.
  t.visit(f, 0);
  t.visit(f, 2);
  EXPECT_TRUE(t.was_visited(f, 0));
  EXPECT_FALSE(t.was_visited(f, 1));
  EXPECT_TRUE(t.was_visited(f, 2));
  // Visiting f does not mark its subformulas.
  EXPECT_FALSE(t.was_visited(Atom(1), 0));
}
