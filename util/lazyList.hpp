// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::LazyList: lists whose cells are computed on demand and remembered.
//
// A lazy list `t<A>` is a shared memoising suspension of a cell (`Nil`, or
// `Cons` of a head and a tail that is again a lazy list). The first forcing
// runs the suspended computation and keeps its cell; every later forcing
// returns that cell. A computation that raises keeps the exception and raises
// it again at every later forcing. All holders of a list share its cells.
//
// Shape: the walks that go down a list (take_list, to_list_all, find, mem,
// printing, filter, flatten) are loops, and every suspension hands what it
// holds to Teardown when it dies, so dropping a long list, forced or not
// (a chain of 200 000 pending appends, maps or filters), does not grow the
// stack either. `Lazy<B>` is the platform's plain memoising suspension, the
// value type of `foldr`.
//
// Decided here: `make` ends right after the value on which the step raised
// End_of_list; `nth` and `combinations` refuse negative arguments with
// Invalid_argument("nth") / Invalid_argument("combinations").
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/prelude.hpp"
#include "util/teardown.hpp"

namespace Tovra::LazyList {

// Raised by the step function of `make` to end its list.
KORVEL_NAMED_EXCEPTION(End_of_list, "LazyList.End_of_list");
// Forcing a suspension from inside its own computation.
KORVEL_NAMED_EXCEPTION(Undefined, "Lazy.Undefined");

template <class A>
class t;

// A cell: Nil, or Cons (head, tail).
template <class A>
struct Cell {
  bool is_nil = true;
  std::optional<A> head_;       // present for Cons
  std::shared_ptr<void> tail_;  // the tail list's suspension, see t<A>

  static Cell nil() { return Cell{}; }
  static Cell cons(A h, t<A> tl);
  bool is_cons() const { return !is_nil; }
  const A& head() const { return *head_; }
  t<A> tail() const;
};

namespace detail {

template <class V>
class Susp {
 public:
  explicit Susp(std::function<V()> f) : fn_(std::move(f)) {}
  explicit Susp(V v) : state_(State::done), value_(std::move(v)) {}
  Susp(const Susp&) = delete;
  Susp& operator=(const Susp&) = delete;
  // What the suspension holds (the pending computation with its captured
  // lists, or the forced cell with its tail) may be the front of a long
  // chain: Teardown destroys it without nesting one destructor per node.
  ~Susp() { ::Tovra::detail::Teardown::release(fn_, value_, error_); }

  const V& force() {
    switch (state_) {
      case State::done: return *value_;
      case State::failed: std::rethrow_exception(error_);
      case State::running: throw Undefined();
      case State::pending: break;
    }
    state_ = State::running;
    std::function<V()> f = std::move(fn_);
    fn_ = nullptr;
    try {
      value_.emplace(f());
    } catch (...) {
      error_ = std::current_exception();
      state_ = State::failed;
      throw;
    }
    state_ = State::done;
    return *value_;
  }

  bool is_done() const { return state_ == State::done; }
  V* value_if_done() { return state_ == State::done ? &*value_ : nullptr; }

 private:
  enum class State { pending, running, done, failed };
  State state_ = State::pending;
  std::function<V()> fn_;
  std::optional<V> value_;
  std::exception_ptr error_;
};

}  // namespace detail

// The platform's memoising suspension.
template <class B>
class Lazy {
 public:
  static Lazy from_fun(std::function<B()> f) {
    return Lazy(std::make_shared<detail::Susp<B>>(std::move(f)));
  }
  static Lazy from_val(B v) { return Lazy(std::make_shared<detail::Susp<B>>(std::move(v))); }
  const B& force() const { return s_->force(); }

 private:
  explicit Lazy(std::shared_ptr<detail::Susp<B>> s) : s_(std::move(s)) {}
  std::shared_ptr<detail::Susp<B>> s_;
};

// The cell suspension of a list.
template <class A>
struct Node : detail::Susp<Cell<A>> {
  using detail::Susp<Cell<A>>::Susp;
};

template <class A>
class t {
 public:
  using value_type = A;

  // A list whose first cell is computed by f when first forced.
  static t suspend(std::function<Cell<A>()> f) { return t(std::make_shared<Node<A>>(std::move(f))); }
  // An already evaluated list.
  static t evaluated(Cell<A> c) { return t(std::make_shared<Node<A>>(std::move(c))); }

  const Cell<A>& force() const { return node_->force(); }

 private:
  friend struct Cell<A>;
  explicit t(std::shared_ptr<Node<A>> n) : node_(std::move(n)) {}
  std::shared_ptr<Node<A>> node_;
};

template <class A>
Cell<A> Cell<A>::cons(A h, t<A> tl) {
  Cell c;
  c.is_nil = false;
  c.head_.emplace(std::move(h));
  c.tail_ = std::move(tl.node_);
  return c;
}

template <class A>
t<A> Cell<A>::tail() const {
  return t<A>(std::static_pointer_cast<Node<A>>(tail_));
}

// ---------------------------------------------------------------------------
// The entries.

// fc l: forces l and returns its cell.
template <class A>
const Cell<A>& fc(const t<A>& l) {
  return l.force();
}

template <class A>
t<A> empty() {
  return t<A>::evaluated(Cell<A>::nil());
}

template <class A>
bool null(const t<A>& l) {
  return l.force().is_nil;
}

template <class A>
t<A> singleton(A x) {
  return t<A>::evaluated(Cell<A>::cons(std::move(x), empty<A>()));
}

template <class A>
A hd(const t<A>& l) {
  const Cell<A>& c = l.force();
  if (c.is_nil) throw platform::Failure("empty");
  return c.head();
}

template <class A>
t<A> tl(const t<A>& l) {
  const Cell<A>& c = l.force();
  if (c.is_nil) throw platform::Failure("empty");
  return c.tail();
}

template <class A, class P>
A find(P p, const t<A>& l) {
  t<A> cur = l;
  for (;;) {
    const Cell<A>& c = cur.force();
    if (c.is_nil) throw platform::Not_found();
    if (p(c.head())) return c.head();
    cur = c.tail();
  }
}

template <class A>
A nth(int n, const t<A>& l) {
  if (n < 0) throw platform::Invalid_argument("nth");
  t<A> cur = l;
  for (int i = 0;; ++i) {
    const Cell<A>& c = cur.force();
    if (c.is_nil) throw platform::Failure("out of bounds");
    if (i == n) return c.head();
    cur = c.tail();
  }
}

template <class A>
t<A> take(int n, const t<A>& l) {
  if (n < 1) return empty<A>();
  return t<A>::suspend([n, l]() -> Cell<A> {
    const Cell<A>& c = l.force();
    if (c.is_nil) return Cell<A>::nil();
    return Cell<A>::cons(c.head(), take(n - 1, c.tail()));
  });
}

template <class A>
std::vector<A> take_list(int n, const t<A>& l) {
  std::vector<A> out;
  t<A> cur = l;
  for (int i = 0; i < n; ++i) {
    const Cell<A>& c = cur.force();
    if (c.is_nil) break;
    out.push_back(c.head());
    cur = c.tail();
  }
  return out;
}

template <class A>
std::vector<A> to_list_all(const t<A>& l) {
  std::vector<A> out;
  t<A> cur = l;
  for (;;) {
    const Cell<A>& c = cur.force();
    if (c.is_nil) return out;
    out.push_back(c.head());
    cur = c.tail();
  }
}

template <class A>
std::vector<A> to_list(std::optional<int> n, const t<A>& l) {
  if (n) return take_list(*n, l);
  return to_list_all(l);
}

template <class A>
std::vector<A> to_list(const t<A>& l) {
  return to_list_all(l);
}

// make x f: x, f x, f (f x), ...; the cell of a value v computes f v when it
// is forced, and End_of_list from f ends the list right after v.
template <class A, class F>
t<A> make(A x, F f) {
  return t<A>::suspend([x, f]() -> Cell<A> {
    std::optional<A> next;
    try {
      next.emplace(f(x));
    } catch (const End_of_list&) {
      return Cell<A>::cons(x, empty<A>());
    }
    return Cell<A>::cons(x, make(std::move(*next), f));
  });
}

namespace detail {
template <class A, class F>
t<A> of_function_from(F f, int i) {
  return t<A>::suspend([f, i]() -> Cell<A> {
    std::optional<A> x = f(i);
    if (!x) return Cell<A>::nil();
    return Cell<A>::cons(std::move(*x), of_function_from<A>(f, i + 1));
  });
}
}  // namespace detail

// of_function f: f 0, f 1, ... up to the first absent element; f i is called
// when cell i is forced.
template <class F>
auto of_function(F f) {
  using A = typename std::decay_t<decltype(f(0))>::value_type;
  return detail::of_function_from<A>(std::move(f), 0);
}

// The characters of s, from the first to the last.
t<char> of_string(const std::string& s);
// The characters read from ch, one per newly forced cell; the end of the
// input closes ch and ends the list.
t<char> of_channel(std::FILE* ch);
// Opens the file at once (a failure raises Sys_error) and reads it lazily.
t<char> of_file(const std::string& name);

template <class A, class F>
auto map(F f, const t<A>& l) -> t<std::decay_t<std::invoke_result_t<F&, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
  return t<B>::suspend([f, l]() -> Cell<B> {
    const Cell<A>& c = l.force();
    if (c.is_nil) return Cell<B>::nil();
    B y = f(c.head());
    return Cell<B>::cons(std::move(y), map(f, c.tail()));
  });
}

template <class A, class P>
t<A> filter(P p, const t<A>& l) {
  return t<A>::suspend([p, l]() -> Cell<A> {
    t<A> cur = l;
    for (;;) {
      const Cell<A>& c = cur.force();
      if (c.is_nil) return Cell<A>::nil();
      if (p(c.head())) return Cell<A>::cons(c.head(), filter(p, c.tail()));
      cur = c.tail();
    }
  });
}

template <class A>
t<A> append(const t<A>& l1, const t<A>& l2) {
  return t<A>::suspend([l1, l2]() -> Cell<A> {
    const Cell<A>& c = l1.force();
    if (c.is_nil) return l2.force();
    return Cell<A>::cons(c.head(), append(c.tail(), l2));
  });
}

namespace detail {
template <class A>
t<A> of_vector_from(std::shared_ptr<const std::vector<A>> xs, std::size_t i) {
  return t<A>::suspend([xs, i]() -> Cell<A> {
    if (i >= xs->size()) return Cell<A>::nil();
    return Cell<A>::cons((*xs)[i], of_vector_from(xs, i + 1));
  });
}
}  // namespace detail

template <class A>
t<A> of_list(std::vector<A> xs) {
  return detail::of_vector_from(std::make_shared<const std::vector<A>>(std::move(xs)), 0);
}

// The concatenation of the lists that ls holds; empty inner lists are
// skipped by a loop.
template <class A>
t<A> flatten(const t<t<A>>& ls) {
  return t<A>::suspend([ls]() -> Cell<A> {
    t<t<A>> outer = ls;
    for (;;) {
      const Cell<t<A>>& oc = outer.force();
      if (oc.is_nil) return Cell<A>::nil();
      const Cell<A>& ic = oc.head().force();
      if (ic.is_cons()) return Cell<A>::cons(ic.head(), append(ic.tail(), flatten(oc.tail())));
      outer = oc.tail();
    }
  });
}

template <class A>
t<A> concat(const t<t<A>>& ls) {
  return flatten(ls);
}

// Whether x occurs at one of the positions 0 .. n-1 (anywhere without n).
template <class A>
bool mem(std::optional<int> n, const A& x, const t<A>& l) {
  t<A> cur = l;
  for (int i = 0; !n || i < *n; ++i) {
    const Cell<A>& c = cur.force();
    if (c.is_nil) return false;
    if (StructuralEqual{}(c.head(), x)) return true;
    cur = c.tail();
  }
  return false;
}

template <class A>
bool mem(const A& x, const t<A>& l) {
  return mem(std::optional<int>{}, x, l);
}

namespace detail {
template <class A, class F>
t<A> init_from(int n, F f, int i) {
  return t<A>::suspend([n, f, i]() -> Cell<A> {
    if (i >= n) return Cell<A>::nil();
    A x = f(i);
    return Cell<A>::cons(std::move(x), init_from<A>(n, f, i + 1));
  });
}
}  // namespace detail

template <class F>
auto init(int n, F f) {
  using A = std::decay_t<decltype(f(0))>;
  if (n < 0) throw platform::Invalid_argument("init");
  return detail::init_from<A>(n, std::move(f), 0);
}

template <class A, class B, class F>
auto map2(F f, const t<A>& l1, const t<B>& l2)
    -> t<std::decay_t<std::invoke_result_t<F&, const A&, const B&>>> {
  using C = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  return t<C>::suspend([f, l1, l2]() -> Cell<C> {
    const Cell<A>& c1 = l1.force();
    const Cell<B>& c2 = l2.force();
    if (c1.is_nil && c2.is_nil) return Cell<C>::nil();
    if (c1.is_nil || c2.is_nil) throw platform::Invalid_argument("map2");
    C z = f(c1.head(), c2.head());
    return Cell<C>::cons(std::move(z), map2(f, c1.tail(), c2.tail()));
  });
}

namespace detail {
// The prefixes of l from length k on; rest is l without its first k elements.
template <class A>
t<t<A>> prefix_from(const t<A>& l, int k, const t<A>& rest) {
  return t<t<A>>::suspend([l, k, rest]() -> Cell<t<A>> {
    t<t<A>> more = t<t<A>>::suspend([l, k, rest]() -> Cell<t<A>> {
      const Cell<A>& c = rest.force();
      if (c.is_nil) return Cell<t<A>>::nil();
      return prefix_from(l, k + 1, c.tail()).force();
    });
    return Cell<t<A>>::cons(take(k, l), more);
  });
}

// The insertions of x into l at positions k, k+1, ...; rest is l without its
// first k elements.
template <class A>
t<t<A>> interleave_from(const A& x, const t<A>& l, int k, const t<A>& rest) {
  return t<t<A>>::suspend([x, l, k, rest]() -> Cell<t<A>> {
    t<A> here = append(take(k, l), t<A>::evaluated(Cell<A>::cons(x, rest)));
    t<t<A>> more = t<t<A>>::suspend([x, l, k, rest]() -> Cell<t<A>> {
      const Cell<A>& c = rest.force();
      if (c.is_nil) return Cell<t<A>>::nil();
      return interleave_from(x, l, k + 1, c.tail()).force();
    });
    return Cell<t<A>>::cons(here, more);
  });
}
}  // namespace detail

// (), (a), (a b), ... up to l itself.
template <class A>
t<t<A>> prefix(const t<A>& l) {
  return detail::prefix_from(l, 0, l);
}

// l, l without its first element, ..., the empty list.
template <class A>
t<t<A>> suffix(const t<A>& l) {
  return t<t<A>>::suspend([l]() -> Cell<t<A>> {
    t<t<A>> more = t<t<A>>::suspend([l]() -> Cell<t<A>> {
      const Cell<A>& c = l.force();
      if (c.is_nil) return Cell<t<A>>::nil();
      return suffix(c.tail()).force();
    });
    return Cell<t<A>>::cons(l, more);
  });
}

// x inserted into l at position 0, 1, ..., after the last element.
template <class A>
t<t<A>> interleave(const A& x, const t<A>& l) {
  return detail::interleave_from(x, l, 0, l);
}

namespace detail {
template <class A>
t<t<A>> permutations_of(std::shared_ptr<const std::vector<A>> xs, std::size_t i) {
  if (i >= xs->size()) return singleton(empty<A>());
  A h = (*xs)[i];
  t<t<A>> rest = permutations_of(xs, i + 1);
  return flatten(map([h](const t<A>& q) { return interleave(h, q); }, rest));
}
}  // namespace detail

// All orderings: for each permutation q of the tail in order, the
// insertions of the head into q. Forces l completely.
template <class A>
t<t<A>> permutations(const t<A>& l) {
  auto xs = std::make_shared<const std::vector<A>>(to_list_all(l));
  return detail::permutations_of(xs, 0);
}

template <class A, class B>
t<std::pair<A, B>> zip(const t<A>& l1, const t<B>& l2) {
  return t<std::pair<A, B>>::suspend([l1, l2]() -> Cell<std::pair<A, B>> {
    const Cell<A>& c1 = l1.force();
    if (c1.is_nil) return Cell<std::pair<A, B>>::nil();
    const Cell<B>& c2 = l2.force();
    if (c2.is_nil) return Cell<std::pair<A, B>>::nil();
    return Cell<std::pair<A, B>>::cons({c1.head(), c2.head()}, zip(c1.tail(), c2.tail()));
  });
}

// All sequences of length n over the elements of l, repetitions allowed,
// the first position varying slowest.
template <class A>
t<t<A>> combinations(int n, const t<A>& l) {
  if (n < 0) throw platform::Invalid_argument("combinations");
  if (n == 0) return singleton(empty<A>());
  return flatten(map(
      [n, l](const A& x) {
        return map([x](const t<A>& rest) { return t<A>::evaluated(Cell<A>::cons(x, rest)); },
                   combinations(n - 1, l));
      },
      l));
}

// x, f x, f (f x), ...; forcing the cell of a value computes the next one.
template <class A, class F>
t<A> iterate(F f, A x) {
  return t<A>::suspend([f, x]() -> Cell<A> {
    A next = f(x);
    return Cell<A>::cons(x, t<A>::suspend([f, next]() -> Cell<A> { return iterate(f, next).force(); }));
  });
}

// The lazy right fold: f takes an element and the suspended fold of the
// rest, and decides whether the rest is ever looked at.
template <class A, class B, class F>
Lazy<B> foldr(F f, const Lazy<B>& d, const t<A>& l) {
  return Lazy<B>::from_fun([f, d, l]() -> B {
    const Cell<A>& c = l.force();
    if (c.is_nil) return d.force();
    Lazy<B> r = f(c.head(), foldr(f, d, c.tail()));
    return r.force();
  });
}

// Prints the whole list in one box, f i fmt x for the element at position i,
// the format sep between two elements. The tail of an element is forced
// before the element is printed.
template <class A, class F>
void fprintfi(F f, std::string_view sep, platform::Formatter& fmt, const t<A>& l) {
  platform::fprintf(fmt, "@[");
  t<A> cur = l;
  const Cell<A>* c = &cur.force();
  for (int i = 0; c->is_cons(); ++i) {
    t<A> next = c->tail();
    const Cell<A>& nc = next.force();
    f(i, fmt, c->head());
    if (nc.is_cons()) platform::fprintf(fmt, sep);
    cur = next;
    c = &nc;
  }
  platform::fprintf(fmt, "@]");
}

template <class A, class F>
void fprintf(F f, std::string_view sep, platform::Formatter& fmt, const t<A>& l) {
  fprintfi([&f](int, platform::Formatter& out, const A& x) { f(out, x); }, sep, fmt, l);
}

}  // namespace Tovra::LazyList
