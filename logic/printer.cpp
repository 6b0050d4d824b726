// The SMT-LIB 1.2 benchmark writer. Formulas may be very deep, so both the
// collection of variables and atoms and the printing of the formula walk it
// with explicit stacks.
#include "logic/printer.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace Formula {

namespace {

// "p%d", "x%d".
std::string named(char prefix, int id) {
  // One prefix character, at most 11 characters of an int and the terminator fit in 16 bytes, so n
  // is the full length written.
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%c%d", prefix, id);
  return std::string(buf, static_cast<std::size_t>(n));
}

// The SMT-LIB 1.2 numeral of an integer constant: n, or (~ n) when negative.
std::string numeral(const Number::t& n) {
  // A constant prints only when it is not minf, its b part has numerator 0 and its a part has
  // denominator 1. Anything else throws, which is how collect checks constants.
  const Real::t& r = n.value;
  if (n.minf || r.b.num != 0 || r.a.den != 1)
    throw platform::Failure("fprintf_smt: constant " + Number::to_string(n) +
                            " has no SMT-LIB 1.2 form");
  Integer::t v = r.a.num;
  if (v >= 0) return std::to_string(v);
  // The magnitude is taken in unsigned arithmetic so the most negative 64-bit value negates
  // without overflow; v = -5 gives "(~ 5)".
  std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(v);
  return "(~ " + std::to_string(magnitude) + ")";
}

// A piece still to print: a formula, a term or a fixed text.
struct Piece {
  // Text pieces carry only text; prop and arith pieces carry only node, cast back by kind when
  // popped.
  enum class Kind { prop, arith, text } kind;
  const void* node;
  const char* text;
};
Piece of(Prop p) { return {Piece::Kind::prop, p.node(), nullptr}; }
Piece of(Arith x) { return {Piece::Kind::arith, x.node(), nullptr}; }
Piece text(const char* s) { return {Piece::Kind::text, nullptr, s}; }

// The head is printed at once and the rest is pushed in reverse. The pops then give a, " ", b,
// ")", yielding for example "(and a b)".
template <class A, class B>
void binary(platform::Formatter& fmt, std::vector<Piece>& stack, const char* head, A a, B b) {
  fmt.print_string(head);
  stack.push_back(text(")"));
  stack.push_back(of(b));
  stack.push_back(text(" "));
  stack.push_back(of(a));
}

void print_prop(platform::Formatter& fmt, std::vector<Piece>& stack, Prop p) {
  switch (p.kind()) {
    case PropKind::Top: fmt.print_string("true"); break;
    case PropKind::Bot: fmt.print_string("false"); break;
    case PropKind::Atom: fmt.print_string(named('p', p.atom_id())); break;
    case PropKind::Not:
      fmt.print_string("(not ");
      stack.push_back(text(")"));
      stack.push_back(of(p.arg()));
      break;
    case PropKind::And: binary(fmt, stack, "(and ", p.left(), p.right()); break;
    case PropKind::Or: binary(fmt, stack, "(or ", p.left(), p.right()); break;
    case PropKind::Iff: binary(fmt, stack, "(iff ", p.left(), p.right()); break;
    case PropKind::Eq: binary(fmt, stack, "(= ", p.lhs(), p.rhs()); break;
    case PropKind::Gt: binary(fmt, stack, "(> ", p.lhs(), p.rhs()); break;
    case PropKind::Ge: binary(fmt, stack, "(>= ", p.lhs(), p.rhs()); break;
    // Obits prints only its operand; its width does not appear in the benchmark.
    case PropKind::Obits: stack.push_back(of(p.arg())); break;
  }
}

// " a b)" after the condition of "(ite c a b)".
void branches(std::vector<Piece>& stack, Arith a, Arith b) {
  stack.push_back(text(")"));
  stack.push_back(of(b));
  stack.push_back(text(" "));
  stack.push_back(of(a));
  stack.push_back(text(" "));
}

void print_arith(platform::Formatter& fmt, std::vector<Piece>& stack, Arith x) {
  switch (x.kind()) {
    case ArithKind::Var: fmt.print_string(named('x', x.var().id)); break;
    case ArithKind::Const: fmt.print_string(numeral(x.value())); break;
    case ArithKind::Fresh:
      fmt.print_string("(fresh ");
      stack.push_back(text(")"));
      stack.push_back(of(x.arg()));
      break;
    case ArithKind::Add: binary(fmt, stack, "(+ ", x.left(), x.right()); break;
    case ArithKind::Sub: binary(fmt, stack, "(- ", x.left(), x.right()); break;
    case ArithKind::Mul: binary(fmt, stack, "(* ", x.left(), x.right()); break;
    case ArithKind::Ite:
      fmt.print_string("(ite ");
      branches(stack, x.left(), x.right());
      // The condition is pushed last, so it is printed right after "(ite ".
      stack.push_back(of(x.cond()));
      break;
    case ArithKind::Max:
    case ArithKind::Min: {
      // (ite (> a b) a b) for Max, (ite (> b a) a b) for Min.
      const bool is_max = x.kind() == ArithKind::Max;
      fmt.print_string("(ite ");
      branches(stack, x.left(), x.right());
      stack.push_back(text(")"));
      stack.push_back(of(is_max ? x.right() : x.left()));
      stack.push_back(text(" "));
      stack.push_back(of(is_max ? x.left() : x.right()));
      // Pushed last, so the comparison opens directly after "(ite ", ahead of the branches pushed
      // by branches.
      stack.push_back(text("(> "));
      break;
    }
  }
}

// The formula line's formula.
void print_formula(platform::Formatter& fmt, Prop p) {
  // Each piece is popped in printing order, so output is strictly left to right, however deep the
  // formula.
  std::vector<Piece> stack{of(p)};
  while (!stack.empty()) {
    const Piece w = stack.back();
    stack.pop_back();
    switch (w.kind) {
      case Piece::Kind::text: fmt.print_string(w.text); break;
      case Piece::Kind::prop: print_prop(fmt, stack, Prop(static_cast<const PropNode*>(w.node))); break;
      case Piece::Kind::arith:
        print_arith(fmt, stack, Arith(static_cast<const ArithNode*>(w.node)));
        break;
    }
  }
}

// The walk behind `extra`; with check set, every constant must have an
// SMT-LIB 1.2 form.
std::pair<std::vector<VarEntry>, std::vector<Prop>> collect(Prop p, bool check) {
  // vars and atoms keep first-encounter order in a left-first preorder, because left operands are
  // always pushed last. The seen sets keep each entry once.
  std::vector<VarEntry> vars;
  std::vector<Prop> atoms;
  std::unordered_set<Arith> seen_vars;
  std::unordered_set<Prop> seen_atoms;
  // Visited inner nodes: a shared subtree is walked once.
  std::unordered_set<Prop> seen_props;
  std::unordered_set<Arith> seen_ariths;
  std::vector<Piece> stack{of(p)};
  while (!stack.empty()) {
    const Piece w = stack.back();
    stack.pop_back();
    if (w.kind == Piece::Kind::prop) {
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
          // numeral is called only so that it throws; the string is dropped.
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
  // An empty list prints an empty box and no separators.
  fmt.open_box(0);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) platform::fprintf(fmt, sep);
    item(fmt, l[i]);
  }
  fmt.close_box();
}

void print_var(platform::Formatter& fmt, const VarEntry& v) {
  fmt.print_string(named('x', v.second.id));
}

}  // namespace

// Collects without checking constants, so terms with no SMT-LIB 1.2 form do not fail here.
std::pair<std::vector<VarEntry>, std::vector<Prop>> extra(Prop p) { return collect(p, false); }

void pff(platform::Formatter& fmt, const VarEntry& v) {
  platform::fprintf(fmt, "(%a %s)", platform::pr(print_var, v), spec_to_string(v.second));
}

void fprintf_p2(platform::Formatter& fmt, const Prop& p) { platform::fprintf(fmt, "(%a)", platform::pr(fpfp, p)); }

void paa(platform::Formatter& fmt, const VarEntry& v) {
  platform::fprintf(fmt, ":assumption (>= %a 0)", platform::pr(print_var, v));
}

void pf(platform::Formatter& fmt, const std::vector<VarEntry>& vars) {
  // With no variables the whole :extrafuns line is left out.
  if (vars.empty()) return;
  auto list = [](platform::Formatter& f, const std::vector<VarEntry>& l) { print_list(f, pff, "@\n", l); };
  platform::fprintf(fmt, ":extrafuns (%a)@\n", platform::pr(list, vars));
}

void pp(platform::Formatter& fmt, const std::vector<Prop>& atoms) {
  if (atoms.empty()) return;
  auto list = [](platform::Formatter& f, const std::vector<Prop>& l) { print_list(f, fprintf_p2, "@\n", l); };
  platform::fprintf(fmt, ":extrapreds (%a)@\n", platform::pr(list, atoms));
}

void pa(platform::Formatter& fmt, const std::vector<VarEntry>& vars) {
  // Only variables whose spec does not have neg set get the assumption that they are at least 0.
  // Unlike pf and pp, the trailing newline is printed even when the list is empty.
  std::vector<VarEntry> nonneg;
  for (const VarEntry& v : vars)
    if (!v.second.spec.neg) nonneg.push_back(v);
  auto list = [](platform::Formatter& f, const std::vector<VarEntry>& l) { print_list(f, paa, "@\n", l); };
  platform::fprintf(fmt, "%a@\n", platform::pr(list, nonneg));
}

void fprintf_smt(platform::Formatter& fmt, const Prop& p) {
  // The constant check runs before anything is written, so a constant without an SMT-LIB 1.2 form
  // throws while fmt is still untouched.
  auto [vars, atoms] = collect(p, true);
  platform::fprintf(fmt, "@[(benchmark kvast@\n");
  platform::fprintf(fmt, ":logic QF_NIA@\n");
  platform::fprintf(fmt, ":status unknown@\n");
  pf(fmt, vars);
  pp(fmt, atoms);
  pa(fmt, vars);
  auto formula = [](platform::Formatter& f, const Prop& q) { print_formula(f, q); };
  platform::fprintf(fmt, ":formula %a)", platform::pr(formula, p));
}

}  // namespace Formula
