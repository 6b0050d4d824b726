// Translation of a problem into the logic library's formulas, the solve, and
// the model read back by name.
//
// The translation state (`SolveCtx`: widths, sign and denominator settings,
// the variable tables by name and the declarations) sits on top of the
// encoding state; an action of the layered monad is written in direct style
// as a function of both states. The walk over the problem keeps its own
// stack and translates every shared node once; children are translated left
// to right before their parent, so variables are made in the order of their
// first occurrence, which fixes the numbering of atoms and so the model that
// the SAT solver finds.
#include <unordered_map>

#include "logic/logic.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "platform/stats.hpp"
#include "src/debug.hpp"
#include "src/smtFormula.hpp"

namespace SmtFormula {

namespace {

using Logic::Arith;
using Logic::EncodingState;
using Logic::Prop;
using Logic::Solution;
using Logic::VarSpec;
namespace Formula = Logic::Formula;
namespace Number = Logic::Number;

}  // namespace

SolveCtx ctx(bool neg, int ib, int rat, int dbits, bool real,
             const std::vector<std::pair<std::string, std::string>>& decls) {
  SolveCtx c{dbits, ib, neg, rat, real, {}, {}, decls, {}};
  c.sort_of.reserve(decls.size());
  for (const auto& [name, sort] : decls) c.sort_of.emplace(name, sort);  // the first one stays
  return c;
}

// The variable of a name: made at the first call, the same one afterwards.
Arith cache_arith(SolveCtx& c, EncodingState& s, const VarSpec& spec, const std::string& x) {
  return Logic::cache_arith(s, c.arith_memo, spec, x);
}

Prop cache_bool(SolveCtx& c, EncodingState& s, const std::string& x) {
  return Logic::cache_bool(s, c.bool_memo, x);
}

Number::t eval_a(EncodingState& s, Arith x, const Solution& sol) { return Logic::eval_a(s, x, sol); }
bool eval_p(EncodingState& s, Prop p, const Solution& sol) { return Logic::eval_p(s, p, sol); }

namespace {

// The debug line of one occurrence of a variable with bounds b.
void bound_line(const std::string& x, const VarBounds& b) {
  if (Debug::debug_switch)
    Debug::debug(platform::asprintf("%s in [%s,%s], neg:%b", x, std::to_string(b.lo),
                                    std::to_string(b.hi), b.neg));
}

}  // namespace

VarSpec spec_of_bounds(const SolveCtx& c, const VarBounds& b, const std::string& x) {
  const std::int64_t bound = magnitude(b);
  auto it = c.sort_of.find(x);
  if (it == c.sort_of.end()) throw platform::Not_found();
  const std::string& sort = it->second;
  if (sort == "Int") return VarSpec{bound, c.neg, 1, false, false};
  if (sort == "Nat") return VarSpec{bound, false, 1, false, false};
  if (sort == "Rat") return VarSpec{bound, c.neg, c.rat, false, false};
  if (sort == "Real") return VarSpec{bound, c.neg, c.rat, c.real, false};
  throw platform::Match_failure("src/smtFormula", 421);
}

VarSpec spec(SolveCtx& c, const std::vector<SmtProp>* atoms, const std::string& x) {
  static const std::vector<SmtProp> none;
  const std::vector<SmtProp>& as = atoms ? *atoms : none;
  VarBounds b = bounds(c.neg, c.ib, as, x);
  if (!as.empty()) bound_line(x, b);
  return spec_of_bounds(c, b, x);
}

namespace {

template <class T, class Op>
T foldl_aux(const std::vector<T>& l, Op op) {
  if (l.empty()) throw platform::Failure("empty list");
  T acc = l[0];
  for (std::size_t i = 1; i < l.size(); ++i) acc = op(acc, l[i]);
  return acc;
}

// Translation of formulas (s2b) and terms (s2a) of one problem.
//
// Every shared node is translated once, a variable included: its bounds and
// `VarSpec` depend on its name only, and the problem's assumptions are read
// for them once, into a `BoundIndex`. Under "-d" (with assumptions) each
// occurrence of a variable in the formula, read as a tree, gets its bound
// line, in translation order: where the walk meets a node it has already
// translated, it prints the lines of the variables below that node again
// instead of translating it again.
class Translator {
 public:
  Translator(SolveCtx& c, EncodingState& s, const SmtProblem& p)
      : c_(c), s_(s), p_(p), lines_(Debug::debug_switch && !p.assumptions.empty()) {}

  Prop s2b(SmtProp f) {
    walk(true, f.node(), nullptr);
    return props_.at(f.node());
  }
  Arith s2a(SmtArith t) {
    walk(false, nullptr, t.node());
    return ariths_.at(t.node());
  }

 private:
  struct Item {
    bool is_prop;
    const PropNode* p;
    const ArithNode* a;
    bool expanded;
  };

  bool known(bool is_prop, const PropNode* p, const ArithNode* a) const {
    return is_prop ? props_.count(p) != 0 : ariths_.count(a) != 0;
  }

  // Pushes the children of a node so that they pop first to last; the
  // condition of an ite comes before its branches. A child already
  // translated is left out unless its bound lines are to be repeated.
  template <class Node>
  void push_children(std::vector<Item>& stack, const Node* n, bool skip_known) const {
    for (auto i = n->terms.rbegin(); i != n->terms.rend(); ++i)
      if (!skip_known || !known(false, nullptr, i->node()))
        stack.push_back({false, nullptr, i->node(), false});
    for (auto i = n->props.rbegin(); i != n->props.rend(); ++i)
      if (!skip_known || !known(true, i->node(), nullptr))
        stack.push_back({true, i->node(), nullptr, false});
  }

  void walk(bool is_prop, const PropNode* rp, const ArithNode* ra) {
    std::vector<Item> stack{{is_prop, rp, ra, false}};
    while (!stack.empty()) {
      Item it = stack.back();
      stack.pop_back();
      if (known(it.is_prop, it.p, it.a)) {
        if (lines_ && !it.expanded) repeat_lines(it);
        continue;
      }
      const auto& ps = it.is_prop ? it.p->props : it.a->props;
      const auto& as = it.is_prop ? it.p->terms : it.a->terms;
      if (!it.expanded && !(ps.empty() && as.empty())) {
        stack.push_back({it.is_prop, it.p, it.a, true});
        if (it.is_prop)
          push_children(stack, it.p, !lines_);
        else
          push_children(stack, it.a, !lines_);
        continue;
      }
      if (it.is_prop)
        props_[it.p] = finish(SmtProp(it.p));
      else
        ariths_[it.a] = finish(SmtArith(it.a));
    }
  }

  // The bound lines of every variable occurrence below an already
  // translated node, in the order in which the walk would meet them.
  void repeat_lines(const Item& root) const {
    std::vector<Item> stack{root};
    while (!stack.empty()) {
      Item it = stack.back();
      stack.pop_back();
      if ((it.is_prop ? it.p->vars : it.a->vars) == 0) continue;  // no variable below
      if (!it.is_prop && it.a->kind == ArithKind::SmtVar) {
        bound_line(it.a->name(), var_bounds_.at(it.a));
        continue;
      }
      if (it.is_prop)
        push_children(stack, it.p, false);
      else
        push_children(stack, it.a, false);
    }
  }

  // The bounds of a variable from the assumptions, read once per problem.
  VarBounds var_bounds(const std::string& x) {
    if (!index_) index_.emplace(p_.assumptions);
    return index_->bounds(c_.neg, c_.ib, x);
  }

  std::vector<Prop> sub_props(const SmtProp& f) const {
    std::vector<Prop> r;
    r.reserve(f.props().size());
    for (const SmtProp& g : f.props()) r.push_back(props_.at(g.node()));
    return r;
  }
  std::vector<Arith> sub_terms(const Children<SmtArith>& l) const {
    std::vector<Arith> r;
    r.reserve(l.size());
    for (const SmtArith& t : l) r.push_back(ariths_.at(t.node()));
    return r;
  }

  Prop finish(const SmtProp& f) {
    switch (f.kind()) {
      case PropKind::SmtTrue: return Logic::Top;
      case PropKind::SmtFalse: return Logic::Bot;
      case PropKind::SmtBoolVar: return cache_bool(c_, s_, f.name());
      case PropKind::SmtNot: return Logic::not_(props_.at(f.props()[0].node()));
      case PropKind::SmtOr: return foldl_aux(sub_props(f), Formula::or_);
      case PropKind::SmtAnd: return foldl_aux(sub_props(f), Formula::and_);
      case PropKind::SmtIff: return foldl_aux(sub_props(f), Formula::iff);
      case PropKind::SmtImplies: {
        std::vector<Prop> l = sub_props(f);
        return Formula::implies(l[0], l[1]);
      }
      case PropKind::SmtEq:
      case PropKind::SmtGe:
      case PropKind::SmtGt: {
        std::vector<Arith> l = sub_terms(f.terms());
        if (f.kind() == PropKind::SmtEq) return Formula::eq(l[0], l[1]);
        if (f.kind() == PropKind::SmtGe) return Formula::ge(l[0], l[1]);
        return Formula::gt(l[0], l[1]);
      }
    }
    throw platform::Match_failure("src/smtFormula", 0);
  }

  Arith finish(const SmtArith& t) {
    switch (t.kind()) {
      case ArithKind::SmtConst: return Logic::constant(const_tf(t.value()));
      case ArithKind::SmtVar: {
        VarBounds b = var_bounds(t.name());
        if (lines_) {
          var_bounds_.emplace(t.node(), b);
          bound_line(t.name(), b);
        }
        return cache_arith(c_, s_, spec_of_bounds(c_, b, t.name()), t.name());
      }
      case ArithKind::SmtAdd: return foldl_aux(sub_terms(t.terms()), Formula::add);
      case ArithKind::SmtSub: return foldl_aux(sub_terms(t.terms()), Formula::sub);
      case ArithKind::SmtMul: return foldl_aux(sub_terms(t.terms()), Formula::mul);
      case ArithKind::SmtIte: {
        std::vector<Arith> l = sub_terms(t.terms());
        return Logic::ite(props_.at(t.props()[0].node()), l[0], l[1]);
      }
    }
    throw platform::Match_failure("src/smtFormula", 0);
  }

  SolveCtx& c_;
  EncodingState& s_;
  const SmtProblem& p_;
  const bool lines_;  // a bound line per variable occurrence
  std::optional<BoundIndex> index_;
  std::unordered_map<const PropNode*, Prop> props_;
  std::unordered_map<const ArithNode*, Arith> ariths_;
  std::unordered_map<const ArithNode*, VarBounds> var_bounds_;  // filled when lines_
};

}  // namespace

Prop s2b(SolveCtx& c, EncodingState& s, const SmtProblem& p, const SmtProp& f) {
  return Translator(c, s, p).s2b(f);
}

Arith s2a(SolveCtx& c, EncodingState& s, const SmtProblem& p, const SmtArith& t) {
  return Translator(c, s, p).s2a(t);
}

// The formula of the whole problem: the assumptions in order, then the
// formula, folded with conjunction from the left.
Prop tfb(SolveCtx& c, EncodingState& s, const SmtProblem& p) {
  std::vector<SmtProp> all = p.assumptions;
  all.push_back(p.formula);
  return Translator(c, s, p).s2b(SmtAnd(std::move(all)));
}

NamedModel get_assign(SolveCtx& c, EncodingState& s,
                      const std::vector<std::pair<std::string, std::string>>& extrafuns,
                      const std::vector<std::string>& extrapreds, const Solution& sol) {
  NamedModel m;
  m.arith.reserve(extrafuns.size());
  m.bools.reserve(extrapreds.size());
  // Without atoms the bounds come from the width alone, the same for every
  // name; computed at the first variable (an empty list asks for none).
  std::optional<VarBounds> width_bounds;
  for (const auto& d : extrafuns) {
    if (!width_bounds) width_bounds = bounds(c.neg, c.ib, {}, d.first);
    Arith v = cache_arith(c, s, spec_of_bounds(c, *width_bounds, d.first), d.first);
    Number::t value = SmtFormula::eval_a(s, v, sol);
    m.arith.emplace_back(d.first, value);
  }
  for (const std::string& x : extrapreds) {
    Prop v = cache_bool(c, s, x);
    bool value = SmtFormula::eval_p(s, v, sol);
    m.bools.emplace_back(x, value);
  }
  return m;
}

Logic::Number::t const_tf(std::int64_t n) { return Logic::Number::of_64_int(n); }

std::optional<NamedModel> solve(int ib, int ob, int rat, int dbits, bool real, bool neg,
                                const SmtProblem& p) {
  Debug::debug("solve by bitblasting");
  if (Debug::debug_switch)
    Debug::debug(platform::asprintf("%d/%d arith/boolean vars", static_cast<int>(p.extrafuns.size()),
                                    static_cast<int>(p.extrapreds.size())));
  SolveCtx c = ctx(neg, ib, rat, dbits, real, p.extrafuns);
  return Logic::run(dbits, ob, [&](EncodingState& s) -> std::optional<NamedModel> {
    // A failed translation leaves the state as it was before it, as the
    // state monad would: the identifier counter goes back.
    const int id_before = s.next_id;
    Prop f;
    try {
      platform::stats::Scope timing(platform::stats::Stage::Translate);
      f = tfb(c, s, p);
    } catch (const platform::Failure& e) {
      if (e.text() != "int_of_string") throw;
      platform::eprintf("integer conversion failed@\n%!");
      s.next_id = id_before;
      f = Logic::Bot;
    }
    Debug::debug("SMT-LIB format resolved");
    std::optional<Solution> r = Logic::solve(s, f);
    if (!r) return std::nullopt;
    platform::stats::Scope timing(platform::stats::Stage::Readback);
    return get_assign(c, s, p.extrafuns, p.extrapreds, *r);
  });
}

}  // namespace SmtFormula
