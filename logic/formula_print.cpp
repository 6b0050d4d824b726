// The prefix printers of formulas and terms, and the walk behind them that
// the SMT-LIB 1.2 benchmark writer shares (logic/formula_print.hpp).
//
// The formats ("(and %a %a)", "p%d", ...) contain no boxes or break hints,
// so a node prints as its literal pieces in order. The walk keeps a stack of
// pieces still to print (a node, a fixed text), so a formula of any depth
// prints without recursion.
#include "logic/formula_print.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "logic/formula.hpp"
#include "platform/format.hpp"

namespace Formula {

namespace {

struct Piece {
  enum class Kind { prop, arith, text } kind;
  const void* node;
  const char* text;
};

Piece of(Prop p) { return {Piece::Kind::prop, p.node(), nullptr}; }
Piece of(Arith x) { return {Piece::Kind::arith, x.node(), nullptr}; }
Piece text(const char* s) { return {Piece::Kind::text, nullptr, s}; }

// "p%d", "x%d".
void print_named(platform::Formatter& fmt, char prefix, int id) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%c%d", prefix, id);
  fmt.print_string(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Prints "(head a b)": the pieces go on the stack in reverse order.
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
    case PropKind::Atom: print_named(fmt, 'p', p.atom_id()); break;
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
    case PropKind::Obits: stack.push_back(of(p.arg())); break;
  }
}

// The tail " a b)" of "(ite c a b)"; the condition is pushed after it.
void branches(std::vector<Piece>& stack, Arith a, Arith b) {
  stack.push_back(text(")"));
  stack.push_back(of(b));
  stack.push_back(text(" "));
  stack.push_back(of(a));
  stack.push_back(text(" "));
}

void print_arith(platform::Formatter& fmt, std::vector<Piece>& stack, Arith x, ConstPrinter constant) {
  switch (x.kind()) {
    case ArithKind::Var: print_named(fmt, 'x', x.var().id); break;
    case ArithKind::Const: constant(fmt, x.value()); break;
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
      stack.push_back(of(x.cond()));
      break;
    case ArithKind::Max:
    case ArithKind::Min: {
      const bool is_max = x.kind() == ArithKind::Max;
      fmt.print_string("(ite ");
      branches(stack, x.left(), x.right());
      // Printed as (ite (> a b) a b) for Max, (ite (> b a) a b) for Min,
      // without building the condition node.
      stack.push_back(text(")"));
      stack.push_back(of(is_max ? x.right() : x.left()));
      stack.push_back(text(" "));
      stack.push_back(of(is_max ? x.left() : x.right()));
      stack.push_back(text("(> "));
      break;
    }
  }
}

void run(platform::Formatter& fmt, Piece first, ConstPrinter constant) {
  std::vector<Piece> stack{first};
  while (!stack.empty()) {
    const Piece w = stack.back();
    stack.pop_back();
    switch (w.kind) {
      case Piece::Kind::text: fmt.print_string(w.text); break;
      case Piece::Kind::prop: print_prop(fmt, stack, Prop(static_cast<const PropNode*>(w.node))); break;
      case Piece::Kind::arith:
        print_arith(fmt, stack, Arith(static_cast<const ArithNode*>(w.node)), constant);
        break;
    }
  }
}

}  // namespace

void print_prefix(platform::Formatter& fmt, const Prop& p, ConstPrinter constant) {
  run(fmt, of(p), constant);
}
void print_prefix(platform::Formatter& fmt, const Arith& x, ConstPrinter constant) {
  run(fmt, of(x), constant);
}

void fpfp(platform::Formatter& fmt, const Prop& p) { print_prefix(fmt, p, Number::fprintf); }
void fpfa(platform::Formatter& fmt, const Arith& x) { print_prefix(fmt, x, Number::fprintf); }

std::string to_string_p(const Prop& p) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(fpfp, p));
  return platform::flush_str_formatter();
}

std::string to_string_a(const Arith& x) {
  platform::fprintf(platform::str_formatter(), "%a", platform::pr(fpfa, x));
  return platform::flush_str_formatter();
}

}  // namespace Formula
