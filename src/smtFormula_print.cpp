// SMT-LIB 1.2 text of terms, formulas and problems.
//
// A term prints as "(op a b ...)" with its operands in a box of their own,
// separated by plain blanks, so a term never breaks across lines. The walk
// keeps its own stack of pending pieces (text, box opening and closing,
// subterms), so printing a term nested 100 000 deep needs no native stack.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/format.hpp"
#include "src/smtFormula.hpp"

namespace SmtFormula {

namespace {

struct Piece {
  enum Kind { Text, Open, Close, Prop, Arith } kind;
  const char* text = nullptr;  // Text: a fixed piece ...
  std::string owned;           // ... or a piece of its own
  const PropNode* p = nullptr;
  const ArithNode* a = nullptr;
};

class Printer {
 public:
  explicit Printer(platform::Formatter& ppf) : ppf_(ppf) {}

  // Pops the most recently pushed piece each turn. A Prop or Arith piece pushes its own parts in
  // reverse, so they come off the stack in reading order, before anything scheduled earlier.
  void run(Piece first) {
    todo_.push_back(std::move(first));
    while (!todo_.empty()) {
      Piece x = std::move(todo_.back());
      todo_.pop_back();
      switch (x.kind) {
        case Piece::Text:
          // A null `text` means the piece carries its string in `owned`.
          if (x.text)
            ppf_.print_string(x.text);
          else
            ppf_.print_string(x.owned);
          break;
        case Piece::Open: ppf_.open_box(0); break;
        case Piece::Close: ppf_.close_box(); break;
        // The handle is rebuilt from the stored node; expanding it pushes further pieces instead
        // of recursing.
        case Piece::Prop: prop(SmtProp(x.p)); break;
        case Piece::Arith: arith(SmtArith(x.a)); break;
      }
    }
  }

 private:
  // Pieces are pushed in reverse, so each helper below schedules the last
  // piece first.
  void text(const char* s) { todo_.push_back(Piece{Piece::Text, s, {}, nullptr, nullptr}); }
  // Moves the string into the piece so it outlives the caller's buffer until printed.
  void owned(std::string s) {
    todo_.push_back(Piece{Piece::Text, nullptr, std::move(s), nullptr, nullptr});
  }
  void sub(SmtProp f) { todo_.push_back(Piece{Piece::Prop, nullptr, {}, f.node(), nullptr}); }
  void sub(SmtArith t) { todo_.push_back(Piece{Piece::Arith, nullptr, {}, nullptr, t.node()}); }
  void box(bool open) {
    todo_.push_back(Piece{open ? Piece::Open : Piece::Close, nullptr, {}, nullptr, nullptr});
  }

  // "(op %a)" over a list printed in a box with blanks between the elements.
  template <class T>
  void list(const char* op, const Children<T>& l) {
    // For "(or a b)" this pushes ")", Close, b, " ", a, Open, "(or ", which pops as "(or ", box,
    // a, " ", b, end of box, ")". So the opener and closing parenthesis sit outside the box.
    text(")");
    box(false);
    // Counts down from size-1 to 0 without unsigned wrap. An empty list pushes no elements and
    // prints "(op )".
    for (std::size_t i = l.size(); i-- > 0;) {
      sub(l[i]);
      if (i > 0) text(" ");
    }
    box(true);
    text(op);
  }
  // "(op %a %a)"
  template <class A, class B>
  void two(const char* op, A a, B b) {
    // Two operands need no box of their own. They print as op, a, blank, b, ")".
    text(")");
    sub(b);
    text(" ");
    sub(a);
    text(op);
  }

  void prop(SmtProp f) {
    switch (f.kind()) {
      // Leaves print at once; nothing else of theirs is pending.
      case PropKind::SmtTrue: return ppf_.print_string("true");
      case PropKind::SmtFalse: return ppf_.print_string("false");
      case PropKind::SmtBoolVar: return vb2f(ppf_, f.name());
      // Only the first operand is printed.
      case PropKind::SmtNot:
        text(")");
        sub(f.props()[0]);
        return text("(not ");
      case PropKind::SmtOr: return list("(or ", f.props());
      case PropKind::SmtAnd: return list("(and ", f.props());
      case PropKind::SmtIff: return list("(iff ", f.props());
      case PropKind::SmtImplies: return two("(implies ", f.props()[0], f.props()[1]);
      case PropKind::SmtEq: return two("(= ", f.terms()[0], f.terms()[1]);
      case PropKind::SmtGe: return two("(>= ", f.terms()[0], f.terms()[1]);
      case PropKind::SmtGt: return two("(> ", f.terms()[0], f.terms()[1]);
    }
  }

  void arith(SmtArith t) {
    switch (t.kind()) {
      // `std::to_string` gives a negative value its leading minus, e.g. -5 prints as "-5".
      case ArithKind::SmtConst: return ppf_.print_string(std::to_string(t.value()));
      case ArithKind::SmtVar: return va2f(ppf_, t.name());
      case ArithKind::SmtAdd: return list("(+ ", t.terms());
      case ArithKind::SmtSub: return list("(- ", t.terms());
      case ArithKind::SmtMul: return list("(* ", t.terms());
      // Prints "(ite cond then else)": the condition is props()[0], then terms()[0], then
      // terms()[1].
      case ArithKind::SmtIte:
        text(")");
        sub(t.terms()[1]);
        text(" ");
        sub(t.terms()[0]);
        text(" ");
        sub(t.props()[0]);
        return text("(ite ");
    }
  }

  // Held by reference, so a Printer must not outlive the formatter. a2f and b2f build one per
  // call.
  platform::Formatter& ppf_;
  std::vector<Piece> todo_;
};

// "@[" elements separated by "@\n" "@]"
template <class T, class F>
void lines(platform::Formatter& ppf, const std::vector<T>& l, F print) {
  // Splits elements with a forced newline, with none after the last. An empty vector leaves an
  // empty box.
  ppf.open_box(0);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) ppf.force_newline();
    print(ppf, l[i]);
  }
  ppf.close_box();
}

}  // namespace

// A fresh Printer per call starts with an empty stack.
void a2f(platform::Formatter& ppf, const SmtArith& t) {
  Printer(ppf).run(Piece{Piece::Arith, nullptr, {}, nullptr, t.node()});
}
void b2f(platform::Formatter& ppf, const SmtProp& f) {
  Printer(ppf).run(Piece{Piece::Prop, nullptr, {}, f.node(), nullptr});
}
std::string a_to_string(const SmtArith& t) { return platform::to_string(a2f, t); }
std::string b_to_string(const SmtProp& f) { return platform::to_string(b2f, f); }

// Names are written as given, with no quoting or escaping.
void va2f(platform::Formatter& ppf, const std::string& name) { platform::fprintf(ppf, "%s", name); }
void vb2f(platform::Formatter& ppf, const std::string& name) { platform::fprintf(ppf, "%s", name); }
std::string va2s(const std::string& name) { return platform::to_string(va2f, name); }
std::string vb2s(const std::string& name) { return platform::to_string(vb2f, name); }

// One declaration "(name sort)" from a (name, sort) pair.
void fprintf_ef(platform::Formatter& ppf, const std::pair<std::string, std::string>& decl) {
  platform::fprintf(ppf, "(%s %s)", decl.first, decl.second);
}
void fprintf_ep(platform::Formatter& ppf, const std::string& name) {
  platform::fprintf(ppf, "(%s)", name);
}
void fprintf_ass(platform::Formatter& ppf, const SmtProp& f) {
  platform::fprintf(ppf, ":assumption %a", platform::pr(b2f, f));
}

void fprintf(platform::Formatter& ppf, const SmtProblem& p) {
  using Funs = std::vector<std::pair<std::string, std::string>>;
  auto funs = [](platform::Formatter& f, const Funs& l) { lines(f, l, fprintf_ef); };
  auto preds = [](platform::Formatter& f, const std::vector<std::string>& l) {
    lines(f, l, fprintf_ep);
  };
  auto asss = [](platform::Formatter& f, const std::vector<SmtProp>& l) { lines(f, l, fprintf_ass); };
  // The outer box opened here is closed by the ")@]" at the end, so every header line breaks
  // inside it.
  platform::fprintf(ppf, "@[(");
  platform::fprintf(ppf, "benchmark %s@\n", p.benchmark);
  platform::fprintf(ppf, ":logic %s@\n", p.logic);
  platform::fprintf(ppf, ":status %s@\n", p.status);
  // The extrafuns and extrapreds lines are left out entirely when their lists are empty. The
  // assumption block and formula are always printed.
  if (!p.extrafuns.empty())
    platform::fprintf(ppf, ":extrafuns (%a)@\n", platform::pr(funs, p.extrafuns));
  if (!p.extrapreds.empty())
    platform::fprintf(ppf, ":extrapreds (%a)@\n", platform::pr(preds, p.extrapreds));
  platform::fprintf(ppf, "%a@\n", platform::pr(asss, p.assumptions));
  platform::fprintf(ppf, ":formula %a", platform::pr(b2f, p.formula));
  platform::fprintf(ppf, ")@]");
}

}  // namespace SmtFormula
