// The problem model of the front end: Boolean formulas (`SmtProp`) over
// arithmetic terms (`SmtArith`) with variables by name, and the parsed
// problem (`SmtProblem`) that both readers build through the setters below.
//
// Formulas and terms are immutable and hash-consed: every distinct tree is
// one node, so structural equality is handle equality and memo tables key on
// node ids. Nodes are never freed (one process reads one problem), which also
// means no recursive destructor ever runs over a deep tree. Every walk in
// this module uses an explicit stack, so a sum of 100 000 operands folded
// into a chain 100 000 deep is as safe as a flat one.
//
// Node payloads by kind:
//   SmtBoolVar, SmtVar           name()
//   SmtConst                     value()
//   SmtNot                       props() = [f]
//   SmtOr, SmtAnd, SmtIff        props() = operands
//   SmtImplies                   props() = [f, g]
//   SmtEq, SmtGe, SmtGt          terms() = [a, b]
//   SmtAdd, SmtSub, SmtMul       terms() = operands
//   SmtIte                       props() = [c], terms() = [a, b]
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/logic.hpp"

namespace platform {
class Formatter;
}

namespace SmtFormula {

enum class PropKind : std::uint8_t {
  SmtFalse,
  SmtTrue,
  SmtBoolVar,
  SmtNot,
  SmtOr,
  SmtAnd,
  SmtImplies,
  SmtIff,
  SmtEq,
  SmtGe,
  SmtGt
};
enum class ArithKind : std::uint8_t { SmtConst, SmtVar, SmtAdd, SmtSub, SmtMul, SmtIte };

struct PropNode;
struct ArithNode;
class SmtArith;

// The operands of a node: an array stored with the node, read like a
// constant vector; a copy into a vector is spelled out where a caller
// builds a new list.
template <class T>
class Children {
 public:
  Children() = default;
  Children(const T* data, std::size_t n) : data_(data), size_(static_cast<std::uint32_t>(n)) {}
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
  std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  explicit operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
  friend bool operator==(const Children& a, const Children& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// A Boolean formula of a parsed problem (a handle to a shared node).
class SmtProp {
 public:
  SmtProp();  // SmtFalse
  explicit SmtProp(const PropNode* n) : n_(n) {}
  PropKind kind() const;
  std::size_t id() const;  // dense, unique per distinct tree
  const std::string& name() const;
  const Children<SmtProp>& props() const;
  const Children<SmtArith>& terms() const;
  const PropNode* node() const { return n_; }
  bool operator==(const SmtProp& o) const { return n_ == o.n_; }
  bool operator!=(const SmtProp& o) const { return n_ != o.n_; }

 private:
  const PropNode* n_;
};

// An arithmetic term of a parsed problem (a handle to a shared node).
class SmtArith {
 public:
  SmtArith();  // SmtConst 0
  explicit SmtArith(const ArithNode* n) : n_(n) {}
  ArithKind kind() const;
  std::size_t id() const;
  std::int64_t value() const;
  const std::string& name() const;
  const Children<SmtProp>& props() const;
  const Children<SmtArith>& terms() const;
  const ArithNode* node() const { return n_; }
  bool operator==(const SmtArith& o) const { return n_ == o.n_; }
  bool operator!=(const SmtArith& o) const { return n_ != o.n_; }

 private:
  const ArithNode* n_;
};

// `vars` is a 64-bit summary of the variables below a node (one bit per
// name and kind, shared by colliding names), so that a substitution can pass
// over subtrees that cannot contain what it replaces. `rebuilt` caches the
// node's rebuild without replacement (see `sub_aa`).
// A node's operands and name are stored next to it in the node store; a
// node without a name points at a shared empty string.
struct PropNode {
  PropKind kind;
  std::uint32_t id;
  const std::string* name_;
  Children<SmtProp> props;
  Children<SmtArith> terms;
  std::uint64_t vars = 0;
  mutable const PropNode* rebuilt = nullptr;
  const std::string& name() const { return *name_; }
};

struct ArithNode {
  ArithKind kind;
  std::uint32_t id;
  std::int64_t value;
  const std::string* name_;
  Children<SmtProp> props;
  Children<SmtArith> terms;
  std::uint64_t vars = 0;
  mutable const ArithNode* rebuilt = nullptr;
  const std::string& name() const { return *name_; }
};

inline PropKind SmtProp::kind() const { return n_->kind; }
inline std::size_t SmtProp::id() const { return n_->id; }
inline const std::string& SmtProp::name() const { return n_->name(); }
inline const Children<SmtProp>& SmtProp::props() const { return n_->props; }
inline const Children<SmtArith>& SmtProp::terms() const { return n_->terms; }
inline ArithKind SmtArith::kind() const { return n_->kind; }
inline std::size_t SmtArith::id() const { return n_->id; }
inline std::int64_t SmtArith::value() const { return n_->value; }
inline const std::string& SmtArith::name() const { return n_->name(); }
inline const Children<SmtProp>& SmtArith::props() const { return n_->props; }
inline const Children<SmtArith>& SmtArith::terms() const { return n_->terms; }

// Plain node constructors: each builds exactly the node asked for.
SmtProp SmtFalse();
SmtProp SmtTrue();
SmtProp SmtBoolVar(const std::string& name);
SmtProp SmtNot(SmtProp f);
SmtProp SmtOr(std::vector<SmtProp> l);
SmtProp SmtAnd(std::vector<SmtProp> l);
SmtProp SmtImplies(SmtProp f, SmtProp g);
SmtProp SmtIff(std::vector<SmtProp> l);
SmtProp SmtEq(SmtArith a, SmtArith b);
SmtProp SmtGe(SmtArith a, SmtArith b);
SmtProp SmtGt(SmtArith a, SmtArith b);
SmtArith SmtConst(std::int64_t n);
SmtArith SmtVar(const std::string& name);
SmtArith SmtAdd(std::vector<SmtArith> l);
SmtArith SmtSub(std::vector<SmtArith> l);
SmtArith SmtMul(std::vector<SmtArith> l);
SmtArith SmtIte(SmtProp c, SmtArith a, SmtArith b);

// Rebuilds a node of p's kind (and name) over new children.
SmtProp rebuild(SmtProp p, std::vector<SmtProp> props, std::vector<SmtArith> terms);
SmtArith rebuild(SmtArith a, std::vector<SmtProp> props, std::vector<SmtArith> terms);

// The parsed problem.
struct SmtProblem {
  std::string benchmark = "unknown";
  std::string difficulty = "unknown";
  std::string logic = "unknown";
  std::string status = "unknown";
  std::string source = "unknown";
  std::string category = "unknown";
  std::vector<std::string> info;
  std::vector<std::pair<std::string, std::string>> extrafuns;  // (name, sort)
  std::vector<std::string> extrapreds;
  std::vector<SmtProp> assumptions;
  SmtProp formula;  // SmtFalse
};

SmtProblem empty();

// Setters: the new value first, the problem second; each returns a new problem.
SmtProblem set_benchmark(std::string v, SmtProblem p);
SmtProblem set_difficulty(std::string v, SmtProblem p);
SmtProblem set_logic(std::string v, SmtProblem p);
SmtProblem set_status(std::string v, SmtProblem p);
SmtProblem set_source(std::string v, SmtProblem p);
SmtProblem set_category(std::string v, SmtProblem p);
SmtProblem add_info(std::string v, SmtProblem p);  // appended
SmtProblem add_extrafuns(const std::vector<std::pair<std::string, std::string>>& l,
                         SmtProblem p);                                      // prepended
SmtProblem add_extrapreds(const std::vector<std::string>& l, SmtProblem p);  // prepended
SmtProblem add_assumptions(const std::vector<SmtProp>& l, SmtProblem p);     // prepended
SmtProblem add_formula(SmtProp f, SmtProblem p);

// Simplifying constructors.
SmtArith add(const std::vector<SmtArith>& l);
SmtArith mul(const std::vector<SmtArith>& l);
SmtProp gt(SmtArith a, SmtArith b);
SmtProp ge(SmtArith a, SmtArith b);
SmtProp eq(SmtArith a, SmtArith b);

// Substitution of x by y in t; every node of t is rebuilt (sums and products
// through `add` and `mul`, comparisons through `eq`, `ge`, `gt`).
SmtProp sub_bb(SmtProp x, SmtProp y, SmtProp t);
SmtArith sub_ba(SmtProp x, SmtProp y, SmtArith t);
SmtProp sub_ab(SmtArith x, SmtArith y, SmtProp t);
SmtArith sub_aa(SmtArith x, SmtArith y, SmtArith t);

// Both substitutions at once, in one rebuild of t: Boolean nodes equal to bx
// become by and term nodes equal to ax become ay.
SmtProp sub_both(SmtProp bx, SmtProp by, SmtArith ax, SmtArith ay, SmtProp t);
SmtArith sub_both(SmtProp bx, SmtProp by, SmtArith ax, SmtArith ay, SmtArith t);

// Node-by-node copies. Nodes are hash-consed and immutable, so a copy is the
// same value: unfold_b and unfold_let return their argument, and unfold
// copies only the problem record. The driver still calls unfold, where
// the problem is copied before it is simplified.
SmtProp unfold_b(SmtProp p);
SmtArith unfold_let(SmtArith a);
SmtProblem unfold(const SmtProblem& p);

// Printing as SMT-LIB 1.2. Terms and formulas print in prefix syntax on one
// line; the problem prints as a benchmark.
void a2f(platform::Formatter& ppf, const SmtArith& t);
void b2f(platform::Formatter& ppf, const SmtProp& f);
std::string a_to_string(const SmtArith& t);
std::string b_to_string(const SmtProp& f);
void va2f(platform::Formatter& ppf, const std::string& name);
void vb2f(platform::Formatter& ppf, const std::string& name);
std::string va2s(const std::string& name);
std::string vb2s(const std::string& name);
void fprintf_ef(platform::Formatter& ppf, const std::pair<std::string, std::string>& decl);
void fprintf_ep(platform::Formatter& ppf, const std::string& name);
void fprintf_ass(platform::Formatter& ppf, const SmtProp& f);
void fprintf(platform::Formatter& ppf, const SmtProblem& p);

// ------------------------------------------------- counting and bounds
//
// Syntactic measures read off single nodes and single atoms; all 64-bit
// arithmetic here wraps around.

// Node folds: the value of a node (fa on term nodes, fb on formula nodes)
// plus the counts of all its children, counted as a tree.
std::int64_t count_b(const std::function<std::int64_t(const SmtArith&)>& fa,
                     const std::function<std::int64_t(const SmtProp&)>& fb, const SmtProp& p);
std::int64_t count_a(const std::function<std::int64_t(const SmtArith&)>& fa,
                     const std::function<std::int64_t(const SmtProp&)>& fb, const SmtArith& t);
std::int64_t count_add(const SmtProp& p);
std::int64_t count_sub(const SmtProp& p);
std::int64_t count_mul(const SmtProp& p);
std::int64_t count_var(const SmtProp& p);
std::int64_t count_large_const(const SmtProp& p);  // constants greater than 100
// count_sub of the formula plus count_sub of every assumption.
std::int64_t count_sub(const SmtProblem& p);

// Bounds of one variable: lower bound, upper bound, negatives possible.
struct VarBounds {
  std::int64_t lo;
  std::int64_t hi;
  bool neg;
  friend bool operator==(const VarBounds&, const VarBounds&) = default;
};

bool is_lower(const std::string& x, const SmtProp& a);
bool is_upper(const std::string& x, const SmtProp& a);
// The bound of one lower (upper) atom; Failure "SmtFormula.lower: illegal
// case" ("SmtFormula.upper: illegal case") for any other atom.
std::int64_t lower_of_atom(const std::string& x, const SmtProp& a);
std::int64_t upper_of_atom(const std::string& x, const SmtProp& a);
// The largest of -(m + 1) and the lower atoms' bounds; the smallest of m and
// the upper atoms' bounds.
std::int64_t lower(std::int64_t m, const std::string& x, const std::vector<SmtProp>& atoms);
std::int64_t upper(std::int64_t m, const std::string& x, const std::vector<SmtProp>& atoms);
// With m = 2^bits - 1 (Failure "int_of_string" for bits >= 64):
// (lower m x atoms, upper m x atoms, neg && lo < 0).
VarBounds bounds(bool neg, int bits, const std::vector<SmtProp>& atoms, const std::string& x);
// `bounds` over one list of atoms for every variable at once: the atoms are
// read in a single pass, and each name's bounds are then found in constant
// time (the translation asks for every variable of a problem).
class BoundIndex {
 public:
  explicit BoundIndex(const std::vector<SmtProp>& atoms);
  // Equal to `bounds(neg, bits, atoms, x)`, failures included.
  VarBounds bounds(bool neg, int bits, const std::string& x) const;

 private:
  // The strongest bound that the atoms state on each side, if any.
  struct Stated {
    std::optional<std::int64_t> lo;
    std::optional<std::int64_t> hi;
  };
  std::unordered_map<std::string, Stated> by_name_;
};
std::int64_t abs(std::int64_t v);  // the most negative value maps to itself
// max(|lo + 1|, |hi|): the magnitude a signed encoding needs for [lo, hi]
// (k magnitude bits reach down to -2^k).
std::int64_t magnitude(const VarBounds& b);
// (magnitude, neg) of `bounds`.
std::pair<std::int64_t, bool> max_val(bool neg, int bits, const std::vector<SmtProp>& atoms,
                                      const std::string& x);
// `bounds` at width 2 over the problem's assumptions, negatives possible
// unless x is declared "Nat"; Not_found for an undeclared x.
VarBounds bound2(const SmtProblem& p, const std::string& x);
// (SmtVar x, SmtConst c) for every declared x whose `bound2` is [c, c].
std::vector<std::pair<SmtArith, SmtArith>> tight_bounds(const SmtProblem& p);
// Interval bounds of a term: INT64_MIN (INT64_MAX) where no bound is known.
std::int64_t lower2(const SmtProblem& p, const SmtArith& t);
std::int64_t upper2(const SmtProblem& p, const SmtArith& t);

// ------------------------------------------ translation and model read-back

// The model by name: every declared arithmetic variable with its value, in
// declaration order, then every declared Boolean variable with its truth
// value, in declaration order (a name declared twice appears twice).
struct NamedModel {
  std::vector<std::pair<std::string, Logic::Number::t>> arith;
  std::vector<std::pair<std::string, bool>> bools;
};

// A variable table by name (the translation's tables, created with 512
// buckets), in the shape that Logic::cache_bool and Logic::cache_arith use.
template <class V>
class NameTable {
 public:
  NameTable() { m_.reserve(512); }
  const V* find_opt(const std::string& k) const {
    auto it = m_.find(k);
    return it == m_.end() ? nullptr : &it->second;
  }
  void add(const std::string& k, const V& v) { m_.emplace(k, v); }

 private:
  std::unordered_map<std::string, V> m_;
};

// The state of one translation, layered over the encoding state: an action
// of the translation is a function of (SolveCtx&, EncodingState&).
//
// The tables are filled as the translation and the read-back ask for
// variables, through `cache_arith` and `cache_bool` only; `sort_of` is built
// once by `ctx` and only read afterwards.
struct SolveCtx {
  int dbits;
  int ib;
  bool neg;
  int rat;
  bool real;
  NameTable<Logic::Arith> arith_memo;
  NameTable<Logic::Prop> bool_memo;
  std::vector<std::pair<std::string, std::string>> decls;
  // The sort of each declared name (its first declaration), so that a
  // lookup does not search the declarations.
  std::unordered_map<std::string, std::string> sort_of;
};

SolveCtx ctx(bool neg, int ib, int rat, int dbits, bool real,
             const std::vector<std::pair<std::string, std::string>>& decls);
// The encoding of an arithmetic variable: the magnitude bound of `max_val`
// over atoms (none: from the width alone) and the settings of its declared
// sort; Not_found for an undeclared name, a match failure for another sort.
Logic::VarSpec spec(SolveCtx& c, const std::vector<SmtProp>* atoms, const std::string& x);
// The same from x's bounds b, already computed (no debug line).
Logic::VarSpec spec_of_bounds(const SolveCtx& c, const VarBounds& b, const std::string& x);
// The variable of a name: made at the first call, the same one afterwards.
Logic::Arith cache_arith(SolveCtx& c, Logic::EncodingState& s, const Logic::VarSpec& sp,
                         const std::string& x);
Logic::Prop cache_bool(SolveCtx& c, Logic::EncodingState& s, const std::string& x);
// Translation of a formula or a term of problem p (whose assumptions give
// the bounds of its variables), and of the whole problem. The short names:
//   s2b  SMT formula to a Boolean `Prop`
//   s2a  SMT term to an `Arith`
//   tfb  the whole problem (assumptions and formula) to one `Prop`
Logic::Prop s2b(SolveCtx& c, Logic::EncodingState& s, const SmtProblem& p, const SmtProp& f);
Logic::Arith s2a(SolveCtx& c, Logic::EncodingState& s, const SmtProblem& p, const SmtArith& t);
Logic::Prop tfb(SolveCtx& c, Logic::EncodingState& s, const SmtProblem& p);
Logic::Number::t eval_a(Logic::EncodingState& s, Logic::Arith x, const Logic::Solution& sol);
bool eval_p(Logic::EncodingState& s, Logic::Prop p, const Logic::Solution& sol);
NamedModel get_assign(SolveCtx& c, Logic::EncodingState& s,
                      const std::vector<std::pair<std::string, std::string>>& extrafuns,
                      const std::vector<std::string>& extrapreds, const Logic::Solution& sol);

// Translates the conjunction of the assumptions and the formula into the
// logic library's formulas (a variable's encoding from its declared sort and
// from the constant bounds among the assumptions), solves it at the given
// widths and reads the model back. Prints "integer conversion failed" on
// standard error and solves false instead when a width of 64 bits or more
// cannot be turned into a bound.
std::optional<NamedModel> solve(int ib, int ob, int rat, int dbits, bool real, bool neg,
                                const SmtProblem& p);

// The number of a constant.
Logic::Number::t const_tf(std::int64_t n);

}  // namespace SmtFormula
