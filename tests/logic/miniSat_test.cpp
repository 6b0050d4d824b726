/*
 * Exercises the path from formulas to a SAT solver: tp and ta translate comparisons into bit-level
 * formulas, transform_cnf turns those into clauses with fresh naming atoms, and solve_aux and
 * solve send the clauses through an adapter. One EncodingState is passed by reference through
 * every call, and its id counter and caches stay in effect across calls. Translation and clause
 * building are checked against exact expected nodes, clause lists and counter values. The solver
 * side is checked with a recording adapter that logs creation, reservation, each clause, the
 * search, each read-back and deletion, so the required order of these calls can be asserted.
 */
#include "logic/miniSat.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "logic/binMinf.hpp"
#include "platform/failure.hpp"

namespace {

using namespace Formula;
using MiniSat::Cnf;
using Clauses = std::vector<std::vector<Prop>>;

// Short names for atoms and negations, so the clause tables below stay readable.
Prop A(int n) { return Atom(n); }
Prop N(Prop p) { return Not(p); }

// A state whose next identifier is `next`.
EncodingState state_at(int next) {
  // Both width limits get the same large value, so widths never restrict these tests. incr_id is
  // then stepped until next_id reaches next, and the loop does nothing if next is not above the
  // starting id.
  EncodingState s = State::init(1073741823, 1073741823);
  while (s.next_id < next) s = State::incr_id(s);
  return s;
}

// Renders clauses as "[l1 l2][l3]". Comparing these strings checks both the order of the clauses
// and the order of literals inside each clause, and a failure prints readable text.
std::string show(const Clauses& cs) {
  std::string out;
  for (const auto& c : cs) {
    out += "[";
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (i > 0) out += ' ';
      out += to_string_p(c[i]);
    }
    out += "]";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Translation into bit-level formulas.

const VarSpec nat7{7, false, 1, false, false};

// Formulas that are already bit-level come back unchanged and use no fresh ids. A comparison of
// constants is decided to Top, but the And around it is kept.
TEST(Translate, BitLevelNodesAreRawAndLeavesUntouched) {
  EncodingState s = state_at(3);
  EXPECT_EQ(MiniSat::tp(s, A(5)), A(5));
  EXPECT_EQ(MiniSat::tp(s, N(N(A(1)))), N(N(A(1))));
  // The counter still being 3 shows that no fresh atom was made.
  EXPECT_EQ(s.next_id, 3);
  EXPECT_TRUE(s.side_constraints().empty());
  // The encoder decides 2 > 1; the conjunction is not folded.
  Prop p = And(A(1), Gt(Const(Number::of_int(2)), Const(Number::of_int(1))));
  EXPECT_EQ(MiniSat::tp(s, p), And(A(1), Top));
  // The top formula itself is not stored, its subformulas are.
  EXPECT_EQ(s.prop_cache().find(p), nullptr);
  EXPECT_NE(s.prop_cache().find(A(1)), nullptr);
}

// Returns the ids and side constraints used from state_at(2). If a repeated c took more of either,
// the two pairs would differ.
TEST(Translate, SharedComparisonsAreTranslatedOnce) {
  auto atoms_made = [](Prop p) {
    EncodingState s = state_at(2);
    MiniSat::tp(s, p);
    return std::make_pair(s.next_id, s.side_constraints().size());
  };
  Arith x = arith(nat7, 0), y = arith(nat7, 1);
  Prop c = Gt(Add(x, y), Mul(x, y));
  EXPECT_EQ(atoms_made(c), atoms_made(And(c, Or(A(100), c))));
  EncodingState s = state_at(2);
  Prop q = MiniSat::tp(s, And(c, Or(A(100), c)));
  // q has the shape And(c', Or(A(100), c')), and both occurrences of c' must be the same
  // translated node.
  EXPECT_EQ(q.left(), q.right().right());
}

// A width annotation applies only to the formula below it. It must give what a state with that
// limit gives, and it leaves the state's own limit untouched.
TEST(Translate, WidthAnnotationChangesTheWidthBelowIt) {
  Arith x = arith(nat7, 0), y = arith(nat7, 1);
  Prop p = Eq(Add(x, y), Mul(x, y));
  // Translating Obits (4, p) under unlimited widths makes the same formula
  // (the same atoms, so the same nodes) as translating p with obits 4.
  EncodingState wide = State::init(1073741823, 1073741823);
  wide = State::incr_id(State::incr_id(wide));
  EncodingState narrow = State::init(1073741823, 4);
  narrow = State::incr_id(State::incr_id(narrow));
  Prop a = MiniSat::tp(wide, Obits(4, p));
  Prop b = MiniSat::tp(narrow, p);
  EXPECT_EQ(a, b);
  EXPECT_EQ(wide.next_id, narrow.next_id);
  // After translation, wide still has its unlimited obits, so Obits changed the width only for its
  // own subformula.
  EXPECT_EQ(wide.obits, 1073741823);
  EncodingState plain = State::init(1073741823, 1073741823);
  plain = State::incr_id(State::incr_id(plain));
  EXPECT_NE(a, MiniSat::tp(plain, p));
}

TEST(Translate, FreshCopiesGetNewAtomsUnlessMemoised) {
  EncodingState s = state_at(2);
  Arith x = arith(nat7, 0);
  Arith f = Fresh(x);
  // At the top a term is translated anew each time.
  State::MinfVecRef v1 = MiniSat::ta(s, f);
  int after_first = s.next_id;
  State::MinfVecRef v2 = MiniSat::ta(s, f);
  EXPECT_GT(after_first, 2);
  EXPECT_GT(s.next_id, after_first);
  EXPECT_NE(BinMinf::to_string(*v1), BinMinf::to_string(*v2));
  // Below the top, the second occurrence of the node is found in the memo.
  EncodingState t = state_at(2);
  // Inside a single tp call, the second Eq(f, x) is found in the memo, so both conjuncts become
  // the same node.
  Prop p = MiniSat::tp(t, And(Eq(f, x), Eq(f, x)));
  EXPECT_EQ(p.left(), p.right());
}

// ---------------------------------------------------------------------------
// Clause assembly.

TEST(TransformCnf, ClauseListsAndAtomNumbering) {
  const int n = 10;  // the next identifier of every case
  // z, y and w are the fresh atoms numbered n, n+1 and n+2, in the order the encoder hands them
  // out.
  Prop z = A(n), y = A(n + 1), w = A(n + 2);
  Prop s23 = And(A(2), A(3));
  // For "an Or over an And", y (n+1) names A(2)&A(3) with only the positive half, y→A(2) and
  // y→A(3). z (n) names the Or as z→A(1)∨y, and the unit [z] asserts it, which leaves next_id at
  // n+2.
  struct Case {
    const char* name;
    Prop f;
    Clauses expected;
    int next_after;
  } cases[] = {
      {"a literal conjunct is its own clause", A(3), {{A(3)}}, n},
      {"a disjunction of literals is one clause", Or(A(1), N(A(2))), {{A(1), N(A(2))}}, n},
      {"nested disjunctions flatten left to right",
       Or(Or(A(1), N(A(2))), Or(Top, A(4))),
       {{A(1), N(A(2)), Top, A(4)}},
       n},
      {"conjunctions split from the left, last conjunct first",
       And(And(A(1), A(2)), Or(A(3), Bot)),
       {{A(3), Bot}, {A(2)}, {A(1)}},
       n},
      {"an Or over an And gets atoms, positive polarity only",
       Or(A(1), s23),
       {{z}, {A(2), N(y)}, {A(3), N(y)}, {A(1), y, N(z)}},
       n + 2},
      {"a negated And is encoded with negative polarity",
       N(And(A(1), A(2))),
       {{z}, {N(A(1)), N(A(2)), y}, {N(y), N(z)}},
       n + 2},
      {"double negation is no literal, its operand is", N(N(A(1))), {{z}, {N(N(A(1))), N(z)}}, n + 1},
      {"equal conjuncts give their clauses once",
       And(Or(A(1), s23), Or(A(1), s23)),
       {{z}, {A(2), N(y)}, {A(3), N(y)}, {A(1), y, N(z)}},
       n + 2},
      {"a subformula shared with an Iff keeps its atom and gains its other half",
       And(Or(A(4), s23), Iff(A(1), s23)),
       {{w},
        {A(2), N(y)},
        {A(3), N(y)},
        {N(A(2)), N(A(3)), y},
        {N(A(1)), y, N(w)},
        {A(1), N(y), N(w)},
        {z},
        {A(4), y, N(z)}},
       n + 3},
      {"an Iff of literals: its positive half, negations raw",
       Iff(A(1), N(A(2))),
       {{z}, {N(A(1)), N(A(2)), N(z)}, {A(1), N(N(A(2))), N(z)}},
       n + 1},
      {"constants stay in the clauses",
       Or(A(1), And(Top, A(2))),
       {{z}, {Top, N(y)}, {A(2), N(y)}, {A(1), y, N(z)}},
       n + 2},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh state, so the atom numbering always begins at n.
    EncodingState s = state_at(n);
    Cnf cnf = MiniSat::transform_cnf(s, c.f);
    EXPECT_EQ(show(cnf.to_lists()), show(c.expected)) << c.name;
    EXPECT_EQ(s.next_id, c.next_after) << c.name;
  }
}

// From state_at(5), the first call names the Or as 5 and the And as 6. The second call finds both
// names in the run's tables, so it emits only the unit [A(5)] and takes no ids, leaving next_id at
// 7.
TEST(TransformCnf, TablesLastForTheRun) {
  // A second transformation in the same run reuses the atom of a subformula
  // and emits no clauses for a (subformula, polarity) pair already encoded.
  EncodingState s = state_at(5);
  Prop f = Or(A(1), And(A(2), A(3)));
  MiniSat::transform_cnf(s, f);
  Cnf again = MiniSat::transform_cnf(s, f);
  EXPECT_EQ(show(again.to_lists()), show({{A(5)}}));
  EXPECT_EQ(s.next_id, 7);
}

TEST(TransformCnf, Failures) {
  Arith x = arith(1), y = arith(2);
  EncodingState s = state_at(3);
  try {
    // A comparison that is not bit-level reaches the clause builder as it is, and the failure text
    // names that comparison.
    MiniSat::transform_cnf(s, Or(A(1), Gt(x, y)));
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "illegal case: (> x1 x2)");
  }
  Cnf out;
  try {
    // simp_p on an atom node has no clause pattern, so it fails. simp_n on Top fails the same way.
    MiniSat::simp_p(out, A(1), A(2));
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "unknown operand occured");
  }
  EXPECT_THROW(MiniSat::simp_n(out, A(1), Top), platform::Failure);
}

TEST(TransformCnf, ClauseTests) {
  // A negated constant counts as a literal, but a double negation and an And under an Or do not.
  // to_clause flattens left to right and rejects non-Or shapes with the text "to_clause".
  EXPECT_TRUE(MiniSat::is_clause(Or(Or(A(1), N(Top)), A(2))));
  EXPECT_FALSE(MiniSat::is_clause(Or(A(1), And(A(2), A(3)))));
  EXPECT_FALSE(MiniSat::is_clause(N(N(A(1)))));
  EXPECT_EQ(MiniSat::to_clause(Or(A(3), Or(A(1), N(A(2))))), (std::vector<Prop>{A(3), A(1), N(A(2))}));
  try {
    MiniSat::to_clause(Iff(A(1), A(2)));
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.text(), "to_clause");
  }
}

// z names node. Pos emits z→node, Neg emits node→z, and Both emits both halves. For example, Neg
// over Or(x, y) gives [¬x z][¬y z].
TEST(TransformCnf, PolaritySimpTables) {
  Prop z = A(9), x = A(1), y = A(2);
  struct Case {
    MiniSat::Polarity pol;
    Prop node;
    Clauses expected;
  } cases[] = {
      {MiniSat::Polarity::Pos, Or(x, y), {{x, y, N(z)}}},
      {MiniSat::Polarity::Neg, Or(x, y), {{N(x), z}, {N(y), z}}},
      {MiniSat::Polarity::Both, Not(x), {{N(x), N(z)}, {x, z}}},
      {MiniSat::Polarity::Both,
       Iff(x, y),
       {{N(x), y, N(z)}, {x, N(y), N(z)}, {x, y, z}, {N(x), N(y), z}}},
  };
  for (const Case& c : cases) {
    Cnf out;
    MiniSat::simp(c.pol, out, z, c.node);
    EXPECT_EQ(show(out.to_lists()), show(c.expected)) << to_string_p(c.node);
  }
  // alt swaps Pos and Neg, and leaves Both as it is.
  EXPECT_EQ(MiniSat::alt(MiniSat::Polarity::Pos), MiniSat::Polarity::Neg);
  EXPECT_EQ(MiniSat::alt(MiniSat::Polarity::Neg), MiniSat::Polarity::Pos);
  EXPECT_EQ(MiniSat::alt(MiniSat::Polarity::Both), MiniSat::Polarity::Both);
}

TEST(TransformCnf, SharedDisjunctionIsWalkedOncePerClause) {
  // a_{i+1} = a_i | a_i over 30 levels has 2^30 paths; its clause holds the
  // literals of a_0 once (a test that finishes at once).
  Prop a = Or(A(1), N(A(2)));
  // Thirty doublings share one node per level. Walking every path would take 2^30 steps, so
  // finishing at once shows that each Or node is visited once.
  for (int i = 0; i < 30; ++i) a = Or(a, a);
  EncodingState s = state_at(10);
  Cnf cnf = MiniSat::transform_cnf(s, And(a, A(3)));
  EXPECT_EQ(show(cnf.to_lists()), show({{A(3)}, {A(1), N(A(2))}}));
  EXPECT_EQ(MiniSat::to_clause(a), (std::vector<Prop>{A(1), N(A(2))}));
  EXPECT_TRUE(MiniSat::is_clause(a));
  // Only a repeated Or node is skipped: a literal reached through two
  // different disjunctions stays twice, and each clause is collected anew.
  Prop b = Or(Or(A(1), A(2)), Or(A(1), A(3)));
  // The two inner Ors are different nodes, so A(1) is reached twice and is kept twice.
  EXPECT_EQ(MiniSat::to_clause(b), (std::vector<Prop>{A(1), A(2), A(1), A(3)}));
  // Here s is reused. The shared a is still flattened into each of the two clauses, with the last
  // conjunct's clause first.
  Cnf two = MiniSat::transform_cnf(s, And(Or(a, A(4)), Or(A(5), a)));
  EXPECT_EQ(show(two.to_lists()), show({{A(5), A(1), N(A(2))}, {A(1), N(A(2)), A(4)}}));
  // Under a Tseitin-encoded conjunct the shared Or gets one atom.
  EncodingState t = state_at(10);
  Cnf named = MiniSat::transform_cnf(t, And(A(6), Or(a, And(A(7), A(8)))));
  // A count this small is possible only if encoding work follows distinct nodes rather than paths
  // through the shared a.
  EXPECT_LT(named.size(), 80u);
}

TEST(TransformCnf, DeepInputsNeedNoDeepStack) {
  // 100 000 conjuncts, and a chain of 100 000 alternating Or/And nodes.
  std::vector<Prop> clauses;
  for (int i = 0; i < 100000; ++i) clauses.push_back(Or(A(2 * i), N(A(2 * i + 1))));
  EncodingState s = state_at(200000);
  // Starting fresh ids at 200000 keeps them clear of the input atoms 0 to 199999.
  Cnf cnf = MiniSat::transform_cnf(s, conj_list(clauses));
  EXPECT_EQ(cnf.size(), clauses.size());
  // The first clause listed comes from the last conjunct, A(199998) ∨ ¬A(199999).
  EXPECT_EQ(show({cnf.to_lists()[0]}), show({{A(199998), N(A(199999))}}));

  Prop chain = A(0);
  // Odd i wraps the chain in an Or on the right, and even i wraps it in an And on the left. The
  // negation on top makes every level need polarity-driven naming.
  for (int i = 1; i < 100000; ++i) chain = i % 2 ? Or(A(i), chain) : And(chain, A(i));
  EncodingState t = state_at(100000);
  EXPECT_NO_THROW(MiniSat::transform_cnf(t, N(chain)));
}

// ---------------------------------------------------------------------------
// Atom numbering and the adapter boundary, through a recording fake.

class Recorder : public interface::Adapter {
 public:
  // Returned by is_sat, so a test can make the fake report no model.
  bool answer = true;
  // Read by val_of by variable index. An index past the end reads false.
  std::vector<bool> values;  // by variable
  std::vector<std::vector<int>> sent;
  std::vector<int> asked;
  int created = 0, deleted = 0, searched = 0;

  interface::Handle get_solver() override {
    ++created;
    return this;
  }
  // The reserve calls, each with the number of clauses sent before it.
  std::vector<std::pair<int, std::size_t>> reserved;
  // Records each reserve together with how many clauses were already added, so tests can check
  // that sizing comes before the first add.
  void reserve(interface::Handle, int vars) override { reserved.emplace_back(vars, sent.size()); }
  void add(interface::Handle, const int* lits, int n) override { sent.emplace_back(lits, lits + n); }
  bool is_sat(interface::Handle) override {
    ++searched;
    return answer;
  }
  bool val_of(interface::Handle, int i) override {
    asked.push_back(i);
    return i < static_cast<int>(values.size()) && values[i];
  }
  void delete_solver(interface::Handle h) override {
    // The solver being deleted must be the handle that get_solver returned.
    EXPECT_EQ(h, this);
    ++deleted;
  }
};

// Builds a Cnf straight from clause lists, pushing them in order and bypassing transform_cnf.
Cnf cnf_of(const Clauses& cs) {
  Cnf cnf;
  for (const auto& c : cs) cnf.push(std::span<const Prop>(c));
  return cnf;
}

TEST(SolveAux, SendsDimacsClausesInListOrder) {
  struct Case {
    const char* name;
    Clauses clauses;
    std::vector<std::vector<int>> sent;
  } cases[] = {
      {"first clause numbers its atoms in order, sent reversed",
       {{A(9), N(A(4))}, {A(4), A(7)}},
       {{-2, 1}, {3, 2}}},
      {"a false literal is left out", {{Bot, A(4)}}, {{1}}},
      {"negated truth is false, negated falsity true", {{N(Top), A(4)}, {A(5), N(Bot)}}, {{1}}},
      {"double negation is the literal", {{N(N(A(2))), N(N(N(A(3))))}}, {{-2, 1}}},
      {"a true literal drops the clause, earlier atoms stay numbered",
       {{A(4), Top, A(6)}, {A(6), A(4)}},
       {{1, 2}}},
  };
  for (const Case& c : cases) {
    Recorder fake;
    // In the first case, A(9)→1 and A(4)→2, and the clause is sent reversed as [-2, 1]. The second
    // clause adds A(7)→3 and is sent as [3, 2].
    auto a = MiniSat::solve_aux(cnf_of(c.clauses), fake);
    EXPECT_EQ(fake.sent, c.sent) << c.name;
    // Sized once, before the first clause, for the largest variable sent.
    int vars = 0;
    for (const auto& cl : c.sent)
      for (int l : cl) vars = std::max(vars, std::abs(l));
    EXPECT_EQ(fake.reserved, (std::vector<std::pair<int, std::size_t>>{{vars, 0}})) << c.name;
    EXPECT_TRUE(a.has_value()) << c.name;
    EXPECT_EQ(fake.created, 1) << c.name;
    EXPECT_EQ(fake.deleted, 1) << c.name;
  }
}

TEST(SolveAux, ReadsBackEveryNumberedAtom) {
  Recorder fake;
  fake.values = {true, false, true};
  // Atom 8 is numbered (key 3) but only in a dropped clause: never asked.
  auto a = MiniSat::solve_aux(cnf_of({{A(5), N(A(6))}, {A(7)}, {A(8), Top}}), fake);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(fake.asked, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a->bool_count(), 4u);
  EXPECT_TRUE(Assignment::find_p(A(5), *a));
  EXPECT_FALSE(Assignment::find_p(A(6), *a));
  EXPECT_TRUE(Assignment::find_p(A(7), *a));
  EXPECT_FALSE(Assignment::find_p(A(8), *a));
}

TEST(SolveAux, NoModelAndEmptyClauses) {
  {
    Recorder fake;
    fake.answer = false;
    EXPECT_FALSE(MiniSat::solve_aux(cnf_of({{A(1)}}), fake).has_value());
    // With no model there is no read-back, but the solver is still deleted.
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_EQ(fake.deleted, 1);
  }
  // Each list has a clause that is empty after false literals are dropped. This throws
  // Unsatisfiable before any search, yet the solver is still deleted.
  for (const Clauses& cs : {Clauses{{A(1)}, {N(Top)}}, Clauses{{A(1)}, {}}, Clauses{{Bot, Bot}}}) {
    Recorder fake;
    EXPECT_THROW(MiniSat::solve_aux(cnf_of(cs), fake), MiniSat::Unsatisfiable) << show(cs);
    EXPECT_EQ(fake.searched, 0);
    EXPECT_EQ(fake.deleted, 1);
  }
  {
    Recorder fake;
    try {
      // An And inside a clause is not a literal, so numbering it raises a match failure. The
      // solver is still deleted.
      MiniSat::solve_aux(cnf_of({{A(1), And(A(2), A(3))}}), fake);
      FAIL();
    } catch (const platform::Match_failure& m) {
      EXPECT_EQ(m.file(), "PLog.lit2int");
    }
    EXPECT_EQ(fake.deleted, 1);
  }
}

TEST(SolveAux, ASolverAnExceptionCameOutOfIsLeftAlone) {
  // Out of memory inside the library may leave the solver half changed:
  // destroying it could fail in turn. Korvel's own failures still retire it.
  struct Failing : Recorder {
    // Chooses the adapter call that throws bad_alloc. For every stage the solver is created, and
    // it must never be deleted.
    int fail_at;  // 0: add, 1: search, 2: read-back
    explicit Failing(int at) : fail_at(at) {}
    void add(interface::Handle h, const int* lits, int n) override {
      if (fail_at == 0) throw std::bad_alloc();
      Recorder::add(h, lits, n);
    }
    bool is_sat(interface::Handle h) override {
      if (fail_at == 1) throw std::bad_alloc();
      return Recorder::is_sat(h);
    }
    bool val_of(interface::Handle h, int i) override {
      if (fail_at == 2) throw std::bad_alloc();
      return Recorder::val_of(h, i);
    }
  };
  for (int at : {0, 1, 2}) {
    Failing fake(at);
    EXPECT_THROW(MiniSat::solve_aux(cnf_of({{A(1), A(2)}}), fake), std::bad_alloc) << at;
    EXPECT_EQ(fake.created, 1) << at;
    EXPECT_EQ(fake.deleted, 0) << at;
  }
}

TEST(Solve, ConstantFormulas) {
  {
    Recorder fake;
    EncodingState s = state_at(0);
    // Top sends no clauses but still runs one search, and the model it gives is empty.
    auto a = MiniSat::solve(s, Top, fake);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->bool_count(), 0u);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(fake.searched, 1);
  }
  {
    Recorder fake;
    EncodingState s = state_at(0);
    EXPECT_FALSE(MiniSat::solve(s, Bot, fake).has_value());
    EXPECT_EQ(fake.deleted, 1);
  }
}

}  // namespace
