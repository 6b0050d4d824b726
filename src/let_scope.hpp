// The let bindings of both readers, applied in one pass.
//
// A let is defined as substitution: its bindings are applied to the body one
// after another (the last binding of a list first), each application
// rebuilding every node of the tree it walks through the simplifying
// constructors, and an enclosing let applies its own bindings to the result
// again. Done literally, a chain of n lets each naming the one before walks
// and keeps n intermediate bodies: quadratic time and memory.
//
// Here the reader resolves every variable it reads against the bindings in
// scope at that point (the innermost binding of the name and kind, which is
// the first substitution that would reach it), and reads a let whose scope is
// still inside another one as a placeholder. When the outermost let of a
// phrase ends, one walk computes the result of all its substitutions at once:
// a node under k substitutions becomes what k rebuilds make of it, which
// depends only on k's parity, on its operands' final values and, for sums and
// products, on the substitution at which an operand first became the
// constant 0 or 1 (see `Evaluate` in let_scope.cpp). The result is the same
// tree as substituting binding after binding; no intermediate body is built.
//
// Placeholders and references are variables whose names start with '(',
// which neither reader's identifiers can; none of them survives the end of
// the outermost let.
#pragma once

#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "src/smtFormula.hpp"

namespace LetScope {

using SmtFormula::SmtArith;
using SmtFormula::SmtProp;

class Scope {
 public:
  // The leaf of a variable read here: the variable itself when no binding of
  // its name and kind is in scope, else a reference to that binding.
  SmtArith var(const std::string& name);
  SmtProp bool_var(const std::string& name);

  // The scope to return to when the let being read ends.
  int mark() const { return top_; }

  // Brings one binding into scope. A term value that is a plain identifier
  // binds the name as a term and as a formula (to the Boolean variable of
  // the same name), as its substitution renames both kinds of occurrence;
  // `bind_term_only` binds the arithmetic variable alone.
  void bind_term(const std::string& name, SmtArith value);
  void bind_term_only(const std::string& name, SmtArith value);
  void bind_formula(const std::string& name, SmtProp value);

  // Ends the let whose bindings were opened after `mark`: its value is the
  // body under all of them, a placeholder while another let is still open.
  SmtProp close(int mark, SmtProp body);
  SmtArith close(int mark, SmtArith body);

 private:
  friend class Evaluate;

  // The innermost binding in scope by name (-1: none). A name bound once
  // keeps its entry until the outermost let ends, so that ending a binding
  // is one store through the entry it kept: a chain of n lets hashes n
  // names, not 2n. Entries are numbered in order and never move; the hash
  // index over them is open addressing with linear probing.
  class Names {
   public:
    int find(const std::string& name) const {
      if (index_.empty()) return -1;
      const std::size_t h = std::hash<std::string>()(name);
      for (std::size_t i = h & mask_; index_[i] >= 0; i = (i + 1) & mask_) {
        const Entry& e = entries_[static_cast<std::size_t>(index_[i])];
        if (e.hash == h && e.name == name) return e.binding;
      }
      return -1;
    }
    // Binds `name` to `binding`; returns the name's entry and sets
    // `shadowed` to the binding it hides.
    int bind(const std::string& name, int binding, int& shadowed);
    const std::string& name(int entry) const { return entries_[static_cast<std::size_t>(entry)].name; }
    void restore(int entry, int binding) { entries_[static_cast<std::size_t>(entry)].binding = binding; }
    // Forgets every name.
    void clear();

   private:
    struct Entry {
      std::size_t hash;
      std::string name;
      int binding;
    };
    void grow();
    std::vector<Entry> entries_;
    std::vector<int> index_;          // entry numbers, -1 for a free slot
    std::vector<std::size_t> taken_;  // the slots of index_ in use
    std::size_t mask_ = 0;
  };

  struct Pass {
    int parent;
    int depth;  // 1 for a binding of the outermost let
    bool binds_term;
    bool binds_formula;
    SmtArith term;
    SmtProp formula;
    int shadowed_term = -1;  // the binding of the name this one hides
    int shadowed_formula = -1;
    int term_entry = 0;  // the name's entry in term_scope_ (formula_scope_)
    int formula_entry = 0;
  };
  struct Let {
    int env;  // the let's innermost binding
    bool is_formula;
    SmtArith term;
    SmtProp formula;
  };
  // What a placeholder or reference leaf stands for.
  struct Special {
    bool is_let;
    int index;  // into lets_ or passes_
  };

  void push(const std::string& name, Pass p);
  // The name a binding binds, kept by the scope's name tables.
  const std::string& name_of(const Pass& p) const {
    return p.binds_term ? term_scope_.name(p.term_entry) : formula_scope_.name(p.formula_entry);
  }
  // What a leaf stands for, read from its name: "(ref N)" for binding N,
  // "(let N)" for let N; false for every other node. The names are reused by
  // later lets, which hash-consing turns into the same nodes.
  template <class Node>
  static bool special_of(const Node* n, Special& out) {
    const std::string& name = n->name();
    if (name.size() < 7 || name[0] != '(') return false;
    out.is_let = name[1] == 'l';
    out.index = 0;
    for (std::size_t i = 5; i + 1 < name.size(); ++i) out.index = out.index * 10 + (name[i] - '0');
    return true;
  }
  static std::string special_name(bool is_let, int index);
  int let_record(int mark, Let l);
  template <class T>
  T leaf(const std::string& name, const Names& scope, T (*make)(const std::string&));
  template <class T>
  T close_as(int mark, T body, Let let, T (*leaf)(const std::string&));
  std::string term_name_of(SmtArith value);
  void reset();

  std::vector<Pass> passes_;
  std::vector<Let> lets_;
  int top_ = -1;
  Names term_scope_;
  Names formula_scope_;
  std::uint64_t special_vars_ = 0;
};

}  // namespace LetScope
