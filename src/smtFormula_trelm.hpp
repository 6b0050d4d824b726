// The reduced problem for an outside non-linear solver ("-trelm").
//
// Every assumption and the formula are rewritten into a small language:
// conjunctions, disjunctions, >=, > and false over constants, variables and
// two-operand sums and products. Products are distributed over sums until
// no product has a sum as a direct factor, and every disjunction is replaced
// by 0/1 indicator variables "aux_N", one per atom: a sum of products of
// indicators that must be at least 1, and per atom a constraint that holds
// trivially when its indicator is 0 and means the atom when it is 1.
//
// Indicators are numbered once over the whole printed problem (one
// `AuxTable` for all assumptions and the formula): tables restarted per
// assumption would let disjunctions of different assumptions share
// indicators and make the output claim more than the problem says.
//
// Terms and formulas are hash-consed, so structural equality (the test of
// the distribution's fixpoint) is pointer equality; every walk keeps its
// own stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/smtFormula.hpp"

namespace platform {
class Formatter;
}

namespace SmtFormula {

enum class TrelmArithKind : std::uint8_t { TrelmConst, TrelmVar, TrelmAdd, TrelmMul };
enum class TrelmPropKind : std::uint8_t { TrelmFalse, TrelmOr, TrelmAnd, TrelmEq, TrelmGe, TrelmGt };

struct TrelmArithNode {
  TrelmArithKind kind;
  std::size_t id;
  int value;         // TrelmConst
  std::string name;  // TrelmVar
  const TrelmArithNode* a;
  const TrelmArithNode* b;
};
struct TrelmPropNode;
using TrelmArith = const TrelmArithNode*;
using TrelmProp = const TrelmPropNode*;
struct TrelmPropNode {
  TrelmPropKind kind;
  std::size_t id;
  std::vector<TrelmProp> ps;  // TrelmOr: the disjuncts; TrelmAnd: the two operands
  TrelmArith l;               // the comparisons
  TrelmArith r;
};

TrelmArith TrelmConst(int n);
TrelmArith TrelmVar(const std::string& x);
TrelmArith TrelmAdd(TrelmArith a, TrelmArith b);
TrelmArith TrelmMul(TrelmArith a, TrelmArith b);
TrelmProp TrelmFalse();
TrelmProp TrelmOr(std::vector<TrelmProp> l);
TrelmProp TrelmAnd(TrelmProp a, TrelmProp b);
TrelmProp TrelmEq(TrelmArith a, TrelmArith b);
TrelmProp TrelmGe(TrelmArith a, TrelmArith b);
TrelmProp TrelmGt(TrelmArith a, TrelmArith b);

// A constant narrowed to the native 31-bit integer (its low 31 bits).
TrelmArith const2(std::int64_t c);

// Translation: tfb turns a formula, tfa a term, into the reduced language.
// An unsupported formula kind prints "%a unsupported@\n%!" on
// standard error and raises Failure "effi"; unsupported term shapes are a
// match failure.
TrelmProp tfb(const SmtProp& f);
TrelmArith tfa(const SmtArith& t);

// Non-empty lists folded from the left ("empty list" failure otherwise).
TrelmProp big_and2(const std::vector<TrelmProp>& l);
TrelmArith big_sum2(const std::vector<TrelmArith>& l);
TrelmArith big_mul2(const std::vector<TrelmArith>& l);

// One distribution step over a term and over a formula, and the fixpoint.
TrelmArith sa(TrelmArith t);
TrelmProp simpl(TrelmProp f);
TrelmProp simp(TrelmProp f);

std::vector<TrelmProp> max_or(TrelmProp f);
std::vector<TrelmProp> max_and(TrelmProp f);
TrelmProp one_or_zero(TrelmArith v);

// Numbers of atoms: the first request of an atom gets the next number.
struct AuxTable {
  std::unordered_map<TrelmProp, int> numbers;
  int counter = 0;
};
TrelmArith cache(AuxTable& t, TrelmProp atom);  // the indicator "aux_N"
TrelmProp resolve(AuxTable& t, TrelmProp d);
TrelmArith alternative_mul(AuxTable& t, TrelmProp d);
TrelmProp alternative_add(AuxTable& t, const std::vector<TrelmProp>& ds);
// The resolution of every disjunction of f.
TrelmProp trelm(AuxTable& t, TrelmProp f);
// The whole rewriting of one formula: translation, distribution, resolution.
TrelmProp trelm(AuxTable& t, const SmtProp& f);
TrelmProp trelm(const SmtProp& f);  // with a table of its own

// Prefix printers.
void a2f(platform::Formatter& ppf, TrelmArith t);
void b2f(platform::Formatter& ppf, TrelmProp f);
// Prefix printing of the rewritten formula.
void fprintf_b2(platform::Formatter& ppf, AuxTable& t, const SmtProp& f);
// The reduced benchmark.
void fprintf_trelm2(platform::Formatter& ppf, const SmtProblem& p);

// Infix printers and the infix form of a whole problem (one formula of all
// assumptions and the formula).
namespace Infix {
void a2f(platform::Formatter& ppf, TrelmArith t);
void b2f(platform::Formatter& ppf, TrelmProp f);
}  // namespace Infix
void fprintf_trelm(platform::Formatter& ppf, const SmtProblem& q);

}  // namespace SmtFormula
