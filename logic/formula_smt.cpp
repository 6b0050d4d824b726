// The SMT-LIB 1.2 benchmark writer. Formulas may be very deep, so both the
// collection of variables and atoms and the printing of the formula walk it
// with explicit stacks; the formula is printed by the formula printers' own
// walk (logic/formula_print.hpp) with this reader's numerals as constants.
#include "logic/formula_smt.hpp"

#include <cstdint>
#include <string>
#include <unordered_set>

#include "logic/formula_print.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Formula {

namespace {

// The SMT-LIB 1.2 numeral of an integer constant: n, or (~ n) when negative.
std::string numeral(const Number::t& n) {
  const Real::t& r = n.value;
  if (n.minf || r.b.num != 0 || r.a.den != 1)
    throw platform::Failure("fprintf_smt: constant " + Number::to_string(n) +
                            " has no SMT-LIB 1.2 form");
  Integer::t v = r.a.num;
  if (v >= 0) return std::to_string(v);
  std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(v);
  return "(~ " + std::to_string(magnitude) + ")";
}

// A constant in the formula line: the numeral, or the failure above.
void print_numeral(platform::Formatter& fmt, const Number::t& n) { fmt.print_string(numeral(n)); }

// A node still to visit in the walk of `collect`.
struct Pending {
  bool is_prop;
  const void* node;
};
Pending of(Prop p) { return {true, p.node()}; }
Pending of(Arith x) { return {false, x.node()}; }

// The walk behind `extra`; with check set, every constant must have an
// SMT-LIB 1.2 form.
std::pair<std::vector<VarEntry>, std::vector<Prop>> collect(Prop p, bool check) {
  std::vector<VarEntry> vars;
  std::vector<Prop> atoms;
  std::unordered_set<Arith> seen_vars;
  std::unordered_set<Prop> seen_atoms;
  // Visited inner nodes: a shared subtree is walked once.
  std::unordered_set<Prop> seen_props;
  std::unordered_set<Arith> seen_ariths;
  std::vector<Pending> stack{of(p)};
  while (!stack.empty()) {
    const Pending w = stack.back();
    stack.pop_back();
    if (w.is_prop) {
      Prop q(static_cast<const PropNode*>(w.node));
      if (!seen_props.insert(q).second) continue;
      switch (q.kind()) {
        case PropKind::Top:
        case PropKind::Bot: break;
        case PropKind::Atom:
          if (seen_atoms.insert(q).second) atoms.push_back(q);
          break;
        case PropKind::Not:
        case PropKind::Obits: stack.push_back(of(q.arg())); break;
        case PropKind::And:
        case PropKind::Or:
        case PropKind::Iff:
          stack.push_back(of(q.right()));
          stack.push_back(of(q.left()));
          break;
        case PropKind::Eq:
        case PropKind::Gt:
        case PropKind::Ge:
          stack.push_back(of(q.rhs()));
          stack.push_back(of(q.lhs()));
          break;
      }
    } else {
      Arith x(static_cast<const ArithNode*>(w.node));
      if (!seen_ariths.insert(x).second) continue;
      switch (x.kind()) {
        case ArithKind::Var:
          if (seen_vars.insert(x).second) vars.emplace_back(x, x.var());
          break;
        case ArithKind::Const:
          if (check) numeral(x.value());
          break;
        case ArithKind::Fresh: stack.push_back(of(x.arg())); break;
        case ArithKind::Add:
        case ArithKind::Sub:
        case ArithKind::Mul:
        case ArithKind::Max:
        case ArithKind::Min:
          stack.push_back(of(x.right()));
          stack.push_back(of(x.left()));
          break;
        case ArithKind::Ite:
          stack.push_back(of(x.right()));
          stack.push_back(of(x.left()));
          stack.push_back(of(x.cond()));
          break;
      }
    }
  }
  return {std::move(vars), std::move(atoms)};
}

// The list printer: "@[%a@]" around the items separated by sep.
template <class T, class F>
void print_list(platform::Formatter& fmt, F item, const char* sep, const std::vector<T>& l) {
  fmt.open_box(0);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) platform::fprintf(fmt, sep);
    item(fmt, l[i]);
  }
  fmt.close_box();
}

void print_var(platform::Formatter& fmt, const VarEntry& v) { fpfa(fmt, v.first); }

}  // namespace

std::pair<std::vector<VarEntry>, std::vector<Prop>> extra(Prop p) { return collect(p, false); }

void pff(platform::Formatter& fmt, const VarEntry& v) {
  platform::fprintf(fmt, "(%a %s)", platform::pr(print_var, v), spec_to_string(v.second));
}

void fprintf_p2(platform::Formatter& fmt, const Prop& p) {
  platform::fprintf(fmt, "(%a)", platform::pr(fpfp, p));
}

void paa(platform::Formatter& fmt, const VarEntry& v) {
  platform::fprintf(fmt, ":assumption (>= %a 0)", platform::pr(print_var, v));
}

void pf(platform::Formatter& fmt, const std::vector<VarEntry>& vars) {
  if (vars.empty()) return;
  auto list = [](platform::Formatter& f, const std::vector<VarEntry>& l) {
    print_list(f, pff, "@\n", l);
  };
  platform::fprintf(fmt, ":extrafuns (%a)@\n", platform::pr(list, vars));
}

void pp(platform::Formatter& fmt, const std::vector<Prop>& atoms) {
  if (atoms.empty()) return;
  auto list = [](platform::Formatter& f, const std::vector<Prop>& l) {
    print_list(f, fprintf_p2, "@\n", l);
  };
  platform::fprintf(fmt, ":extrapreds (%a)@\n", platform::pr(list, atoms));
}

void pa(platform::Formatter& fmt, const std::vector<VarEntry>& vars) {
  std::vector<VarEntry> nonneg;
  for (const VarEntry& v : vars)
    if (!v.second.spec.neg) nonneg.push_back(v);
  auto list = [](platform::Formatter& f, const std::vector<VarEntry>& l) {
    print_list(f, paa, "@\n", l);
  };
  platform::fprintf(fmt, "%a@\n", platform::pr(list, nonneg));
}

void fprintf_smt(platform::Formatter& fmt, const Prop& p) {
  auto [vars, atoms] = collect(p, true);
  platform::fprintf(fmt, "@[(benchmark kvast@\n");
  platform::fprintf(fmt, ":logic QF_NIA@\n");
  platform::fprintf(fmt, ":status unknown@\n");
  pf(fmt, vars);
  pp(fmt, atoms);
  pa(fmt, vars);
  auto formula = [](platform::Formatter& f, const Prop& q) { print_prefix(f, q, print_numeral); };
  platform::fprintf(fmt, ":formula %a)", platform::pr(formula, p));
}

}  // namespace Formula
