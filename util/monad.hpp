// Tovra::Monad: the monad library.
//
// A monad is given by a description: a struct with the computation type
// `t<A>`, the value type of a computation `value_t<M>`, `bind(m, f)` and
// `return_(x)`. `Make<D>` derives the 45 combinators from the description's
// bind and return alone; they never look inside a computation, so the order
// of effects of every combinator is fixed by how it nests its binds. A table
// made by `Make` is itself a description, so transformers take tables.
//
// The combinators by their place in the table, with the C++ name of each
// symbolic operator:
//   0 >>= bind     1 return return_   2 =<< rbind       3 >> then
//   4 << after     5 >=> kleisli      6 <=< kleisli_left 7 ap  8 join
//   9 lift 10 lift2 11 lift3 12 exists 13 filter 14 flat_map 15 flat_mapi
//   16 foldl 17 foldl1 18 foldl2 19 foldli 20 foldr 21 foldr1 22 foldr2
//   23 foldri 24 for_all 25 iter 26 iteri 27 map 28 mapi 29 replicate
//   30 replicatei 31 rev_map 32 rev_mapi 33 sequence 34 apply 35 cross
//   36 fold 37 pair 38 project 39 uncurry 40 ite 41 fprintf 42 fprintfi
//   43 to_string 44 to_stringi
// Functions of several arguments are called with all of them at once
// (f(acc, x), f(i, acc, x), lift2's f(x1, x2)); pairs of functions and of
// values are std::pair. Positions are ints from 0; lists are std::vector.
//
// Shape of the state monad: `Tovra::Monad::State<S>` keeps a computation as
// an immutable tree of nodes (a value, a primitive state step, or a bind of a
// computation and a continuation) and runs it with a loop and an explicit
// stack of pending continuations, so a fold that nests 100 000 binds to the
// left does not overflow the stack when it runs; nodes are destroyed by a loop
// too (`destroy_flat`), whatever chain of binds and continuations holds them.
// The accumulations of map, filter and replicate prepend to a shared
// immutable list and reverse once at the end, so they stay linear. The state
// transformer delays every step into the inner monad's bind, so over a state
// monad it is just as flat.
//
// The encoding monad of the logic library is this state monad's semantics;
// its hot actions are plain functions over the state by reference.
#pragma once

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/either.hpp"
#include "util/lazyList.hpp"

namespace Tovra::Monad {

// The value of a computation run for its effects alone.
using unit = std::monostate;

namespace detail {

// An immutable list shared between accumulators: prepending is O(1) and the
// destructor unlinks a long chain with a loop.
template <class T>
struct Cons {
  T head;
  std::shared_ptr<const Cons> tail;
  Cons(T h, std::shared_ptr<const Cons> t) : head(std::move(h)), tail(std::move(t)) {}
  ~Cons() {
    std::shared_ptr<const Cons> next = std::move(tail);
    while (next && next.use_count() == 1) {
      std::shared_ptr<const Cons> after = std::move(const_cast<Cons&>(*next).tail);
      next = std::move(after);
    }
  }
};

template <class T>
using List = std::shared_ptr<const Cons<T>>;

template <class T>
List<T> prepend(T x, List<T> l) {
  return std::make_shared<const Cons<T>>(std::move(x), std::move(l));
}

// The elements from the head on.
template <class T>
std::vector<T> in_order(const List<T>& l) {
  std::vector<T> out;
  for (const Cons<T>* c = l.get(); c; c = c->tail.get()) out.push_back(c->head);
  return out;
}

// The elements from the last on (the list reversed).
template <class T>
std::vector<T> reversed(const List<T>& l) {
  std::vector<T> out = in_order(l);
  std::reverse(out.begin(), out.end());
  return out;
}

template <class T>
struct is_either : std::false_type {};
template <class E, class A>
struct is_either<Either::Either<E, A>> : std::true_type {
  using left = E;
  using right = A;
};

template <class T>
struct element_of;
template <class T, class Al>
struct element_of<std::vector<T, Al>> {
  using type = T;
};
template <class T>
struct element_of<std::optional<T>> {
  using type = T;
};

// Destruction without recursion. Computations are trees of shared nodes whose
// continuations may hold further computations, so a long chain would be
// destroyed by a chain of nested destructors. A node that dies while another
// node's destruction is running hands its parts to the outermost destruction
// instead, which destroys them one after the other in a loop.
struct Doomed {
  virtual ~Doomed() = default;
};
template <class T>
struct DoomedParts final : Doomed {
  explicit DoomedParts(T&& p) : parts(std::move(p)) {}
  T parts;
};
inline thread_local std::vector<std::unique_ptr<Doomed>>* doomed = nullptr;

template <class T>
void destroy_flat(T&& parts) {
  if (doomed) {
    doomed->push_back(std::make_unique<DoomedParts<T>>(std::move(parts)));
    return;
  }
  std::vector<std::unique_ptr<Doomed>> queue;
  doomed = &queue;
  { T local(std::move(parts)); }
  while (!queue.empty()) {
    std::unique_ptr<Doomed> d = std::move(queue.back());
    queue.pop_back();
    d.reset();
  }
  doomed = nullptr;
}

}  // namespace detail

struct IdentityDescription;
namespace Transformer {
template <class E, class M>
struct ErrorDescription;
template <class M>
struct OptionDescription;
}  // namespace Transformer

namespace detail {
// Monads whose bind runs at once and gives one result (the identity monad,
// and errors and options over it): their recursive combinators are written
// as loops of binds, which is the same computation by the monad laws.
template <class D>
struct strict_single : std::false_type {};
template <>
struct strict_single<IdentityDescription> : std::true_type {};
template <class E, class M>
struct strict_single<Transformer::ErrorDescription<E, M>> : strict_single<typename M::description> {};
template <class M>
struct strict_single<Transformer::OptionDescription<M>> : strict_single<typename M::description> {};
}  // namespace detail

// ---------------------------------------------------------------------------
// The 45 combinators over a description D.
template <class D>
struct Make {
  using description = D;
  template <class A>
  using t = typename D::template t<A>;
  template <class M>
  using value_t = typename D::template value_t<M>;

 private:
  static constexpr bool immediate = std::is_same_v<D, IdentityDescription>;
  static constexpr bool strict = detail::strict_single<D>::value;
  template <class F, class... X>
  using result = std::decay_t<std::invoke_result_t<F&, X...>>;
  template <class A>
  using comp = decltype(D::return_(std::declval<A>()));

 public:
  // 0, 1
  template <class M, class F>
  static auto bind(const M& m, F f) {
    return D::bind(m, std::move(f));
  }
  template <class A>
  static auto return_(A x) {
    return D::return_(std::move(x));
  }
  // 2: =<<
  template <class F, class M>
  static auto rbind(F f, const M& m) {
    return bind(m, std::move(f));
  }
  // 3: >> , m runs, then n; the value is n's.
  template <class M, class N>
  static N then(const M& m, const N& n) {
    return bind(m, [n](const auto&) { return n; });
  }
  // 4: << , n runs first, then m; the value is m's.
  template <class M, class N>
  static M after(const M& m, const N& n) {
    return then(n, m);
  }
  // 5: >=> , f x >>= g
  template <class F, class G, class X>
  static auto kleisli(F f, G g, const X& x) {
    return bind(f(x), std::move(g));
  }
  // 6: <=< , g x >>= f
  template <class F, class G, class X>
  static auto kleisli_left(F f, G g, const X& x) {
    return bind(g(x), std::move(f));
  }
  // 7: mf runs, then mx; the value h x.
  template <class MF, class MX>
  static auto ap(const MF& mf, const MX& mx) {
    return bind(mf,
                [mx](const auto& h) { return bind(mx, [h](const auto& x) { return return_(h(x)); }); });
  }
  // 8
  template <class MM>
  static auto join(const MM& mm) {
    return bind(mm, [](const auto& m) { return m; });
  }
  // 9
  template <class F, class M>
  static auto lift(F f, const M& m) {
    return ap(return_(std::move(f)), m);
  }
  // 10: m1, then m2; the value f(x1, x2).
  template <class F, class M1, class M2>
  static auto lift2(F f, const M1& m1, const M2& m2) {
    auto curried = [f](const auto& x1) { return [f, x1](const auto& x2) { return f(x1, x2); }; };
    return ap(ap(return_(curried), m1), m2);
  }
  // 11: m1, m2, m3 in this order.
  template <class F, class M1, class M2, class M3>
  static auto lift3(F f, const M1& m1, const M2& m2, const M3& m3) {
    auto partial = [f](const auto& x1, const auto& x2) {
      return [f, x1, x2](const auto& x3) { return f(x1, x2, x3); };
    };
    return ap(lift2(partial, m1, m2), m3);
  }
  // 12: stops at the first element whose test yields true.
  template <class P, class X>
  static comp<bool> exists(P p, const std::vector<X>& l) {
    auto negated = [p](const X& x) { return lift([](bool b) { return !b; }, p(x)); };
    return lift([](bool b) { return !b; }, for_all(negated, l));
  }
  // 13: p runs on every element; the passing elements in list order.
  template <class P, class X>
  static comp<std::vector<X>> filter(P p, const std::vector<X>& l) {
    auto step = [p](const detail::List<X>& acc, const X& x) {
      return bind(p(x), [acc, x](bool b) { return return_(b ? detail::prepend(x, acc) : acc); });
    };
    return bind(foldl(step, detail::List<X>{}, l),
                [](const detail::List<X>& acc) { return return_(detail::reversed(acc)); });
  }
  // 14, 15: f i x runs in list order, the lists concatenated.
  template <class F, class X>
  static auto flat_map(F f, const std::vector<X>& l) {
    return flat_mapi([f](int, const X& x) { return f(x); }, l);
  }
  template <class F, class X>
  static auto flat_mapi(F f, const std::vector<X>& l) {
    using B = typename detail::element_of<value_t<result<F, int, const X&>>>::type;
    auto combine = [](const std::vector<B>& ys, detail::List<B> acc) {
      for (const B& y : ys) acc = detail::prepend(y, std::move(acc));
      return acc;
    };
    return bind(employ<B>(combine, f, l),
                [](const detail::List<B>& acc) { return return_(detail::reversed(acc)); });
  }
  // 16..19: left folds.
  template <class F, class Acc, class X>
  static comp<Acc> foldl(F f, Acc d, const std::vector<X>& l) {
    return foldli([f](int, const Acc& a, const X& x) { return f(a, x); }, std::move(d), l);
  }
  template <class F, class X>
  static comp<X> foldl1(F f, const std::vector<X>& l) {
    try {
      if (l.empty()) throw platform::Failure("hd");
      return foldl(f, l.front(), std::vector<X>(l.begin() + 1, l.end()));
    } catch (const platform::Failure&) {
      throw platform::Failure("empty list");
    }
  }
  template <class F, class Acc, class X, class Y>
  static comp<Acc> foldl2(F f, Acc d, const std::vector<X>& l1, const std::vector<Y>& l2) {
    comp<Acc> acc = return_(std::move(d));
    for (std::size_t i = 0;; ++i) {
      bool end1 = i >= l1.size(), end2 = i >= l2.size();
      if (end1 && end2) return acc;
      if (end1 || end2) throw platform::Invalid_argument("List.fold_left2");
      acc = bind(acc, [f, x = l1[i], y = l2[i]](const Acc& a) { return f(a, x, y); });
    }
  }
  template <class F, class Acc, class X>
  static comp<Acc> foldli(F f, Acc d, const std::vector<X>& l) {
    comp<Acc> acc = return_(std::move(d));
    for (std::size_t i = 0; i < l.size(); ++i) {
      int pos = static_cast<int>(i);
      acc = bind(acc, [f, pos, x = l[i]](const Acc& a) { return f(pos, a, x); });
    }
    return acc;
  }
  // 20..23: right folds; the last element's step runs first.
  template <class F, class Acc, class X>
  static comp<Acc> foldr(F f, Acc d, const std::vector<X>& l) {
    return foldri([f](int, const X& x, const Acc& a) { return f(x, a); }, std::move(d), l);
  }
  // The first element seeds a right fold over the rest.
  template <class F, class X>
  static comp<X> foldr1(F f, const std::vector<X>& l) {
    try {
      if (l.empty()) throw platform::Failure("hd");
      return foldr(f, l.front(), std::vector<X>(l.begin() + 1, l.end()));
    } catch (const platform::Failure&) {
      throw platform::Failure("empty list");
    }
  }
  template <class F, class Acc, class X, class Y>
  static comp<Acc> foldr2(F f, Acc d, const std::vector<X>& l1, const std::vector<Y>& l2) {
    if (l1.size() != l2.size()) throw platform::Invalid_argument("List.fold_right2");
    comp<Acc> acc = return_(std::move(d));
    for (std::size_t i = l1.size(); i-- > 0;)
      acc = bind(acc, [f, x = l1[i], y = l2[i]](const Acc& a) { return f(x, y, a); });
    return acc;
  }
  template <class F, class Acc, class X>
  static comp<Acc> foldri(F f, Acc d, const std::vector<X>& l) {
    comp<Acc> acc = return_(std::move(d));
    for (std::size_t i = l.size(); i-- > 0;) {
      int pos = static_cast<int>(i);
      acc = bind(acc, [f, pos, x = l[i]](const Acc& a) { return f(pos, x, a); });
    }
    return acc;
  }
  // 24: stops at the first false.
  template <class P, class X>
  static comp<bool> for_all(P p, const std::vector<X>& l) {
    if constexpr (immediate) {
      for (const X& x : l)
        if (!p(x)) return false;
      return true;
    } else if constexpr (strict) {
      comp<bool> acc = return_(true);
      for (const X& x : l)
        acc = bind(acc, [&p, &x](bool b) -> comp<bool> { return b ? p(x) : return_(false); });
      return acc;
    } else {
      return for_all_from(std::move(p), std::make_shared<const std::vector<X>>(l), 0);
    }
  }
  // 25, 26: in list order; f must yield unit.
  template <class F, class X>
  static comp<unit> iter(F f, const std::vector<X>& l) {
    return iteri([f](int, const X& x) { return f(x); }, l);
  }
  template <class F, class X>
  static comp<unit> iteri(F f, const std::vector<X>& l) {
    return foldli([f](int i, const unit&, const X& x) { return f(i, x); }, unit{}, l);
  }
  // 27, 28: f i x in list order; the values in list order.
  template <class F, class X>
  static auto map(F f, const std::vector<X>& l) {
    return mapi([f](int, const X& x) { return f(x); }, l);
  }
  template <class F, class X>
  static auto mapi(F f, const std::vector<X>& l) {
    using B = value_t<result<F, int, const X&>>;
    auto combine = [](const B& y, const detail::List<B>& acc) { return detail::prepend(y, acc); };
    return bind(employ<B>(combine, f, l),
                [](const detail::List<B>& acc) { return return_(detail::reversed(acc)); });
  }
  // 29, 30: f 0 .. f (n-1) in order; n <= 0 gives the empty list.
  template <class M>
  static auto replicate(int n, const M& m) {
    return replicatei(n, [m](int) { return m; });
  }
  template <class F>
  static auto replicatei(int n, F f) {
    using B = value_t<result<F, int>>;
    if constexpr (immediate) {
      std::vector<B> out;
      for (int i = 0; i < n; ++i) out.push_back(f(i));
      return out;
    } else if constexpr (strict) {
      comp<detail::List<B>> acc = return_(detail::List<B>{});
      for (int i = 0; i < n; ++i)
        acc = bind(acc, [&f, i](const detail::List<B>& ys) {
          return bind(f(i), [ys](const B& y) { return return_(detail::prepend(y, ys)); });
        });
      return bind(acc, [](const detail::List<B>& ys) { return return_(detail::reversed(ys)); });
    } else {
      return replicate_step<B>(n, std::move(f), 0, return_(detail::List<B>{}));
    }
  }
  // 31, 32: f i x in list order; the values in reverse order.
  template <class F, class X>
  static auto rev_map(F f, const std::vector<X>& l) {
    return rev_mapi([f](int, const X& x) { return f(x); }, l);
  }
  template <class F, class X>
  static auto rev_mapi(F f, const std::vector<X>& l) {
    using B = value_t<result<F, int, const X&>>;
    auto combine = [](const B& y, const detail::List<B>& acc) { return detail::prepend(y, acc); };
    return bind(employ<B>(combine, f, l),
                [](const detail::List<B>& acc) { return return_(detail::in_order(acc)); });
  }
  // 33
  template <class M>
  static auto sequence(const std::vector<M>& l) {
    return map([](const M& m) { return m; }, l);
  }
  // 34..39: pairs.
  template <class F, class G, class A, class B>
  static auto apply(F f, G g, const std::pair<A, B>& ab) {
    return cross(std::make_pair(std::move(f), std::move(g)), ab);
  }
  // g b is built first, f a runs first.
  template <class F, class G, class A, class B>
  static auto cross(const std::pair<F, G>& fg, const std::pair<A, B>& ab) {
    auto gb = fg.second(ab.second);
    auto fa = fg.first(ab.first);
    return bind(fa, [gb](const auto& y) {
      return lift([y](const auto& z) { return std::make_pair(y, z); }, gb);
    });
  }
  // f a d runs, then g b on its value: f(a, d), g(b, y).
  template <class F, class G, class Acc, class A, class B>
  static auto fold(F f, G g, const Acc& d, const std::pair<A, B>& ab) {
    auto fa = f(ab.first, d);
    return bind(fa, [g, b = ab.second](const auto& y) { return g(b, y); });
  }
  template <class F, class G, class X>
  static auto pair(const std::pair<F, G>& fg, const X& x) {
    return cross(fg, std::make_pair(x, x));
  }
  template <class F, class A, class B>
  static auto project(F f, const std::pair<A, B>& ab) {
    return cross(std::make_pair(f, f), ab);
  }
  template <class F, class A, class B>
  static auto uncurry(F f, const std::pair<A, B>& ab) {
    return f(ab.first, ab.second);
  }
  // 40: c runs, then one branch.
  template <class C, class T, class E, class X>
  static auto ite(const C& c, T then_branch, E else_branch, const X& x) {
    return bind(c,
                [then_branch, else_branch, x](bool b) { return b ? then_branch(x) : else_branch(x); });
  }
  // 41, 42: "@[" is written when the printer is applied; the elements are
  // printed as the computation runs, sep between two of them, then "@]".
  template <class P, class X>
  static comp<unit> fprintf(P p, std::string_view sep, platform::Formatter& fmt,
                            const std::vector<X>& l) {
    return fprintfi([p](int, platform::Formatter& out, const X& x) { return p(out, x); }, sep, fmt, l);
  }
  template <class P, class X>
  static comp<unit> fprintfi(P p, std::string_view sep, platform::Formatter& fmt,
                             const std::vector<X>& l) {
    platform::fprintf(fmt, "@[");
    if constexpr (immediate) {
      for (std::size_t i = 0; i < l.size(); ++i) {
        p(static_cast<int>(i), fmt, l[i]);
        if (i + 1 < l.size()) platform::fprintf(fmt, sep);
      }
      platform::fprintf(fmt, "@]");
      return unit{};
    } else {
      if (l.empty()) {
        platform::fprintf(fmt, "@]");
        return return_(unit{});
      }
      if constexpr (strict) {
        comp<unit> acc = return_(unit{});
        for (std::size_t i = 0; i < l.size(); ++i)
          acc = bind(acc, [&](const unit&) -> comp<unit> {
            return bind(p(static_cast<int>(i), fmt, l[i]), [&](const auto&) -> comp<unit> {
              if (i + 1 < l.size()) {
                platform::fprintf(fmt, sep);
              } else {
                platform::fprintf(fmt, "@]");
              }
              return return_(unit{});
            });
          });
        return acc;
      }
      return print_step(std::move(p), std::string(sep), &fmt, std::make_shared<const std::vector<X>>(l),
                        0);
    }
  }
  // 43, 44: the text fprintfi makes with the items f i x, printed into the
  // shared string formatter and taken from it.
  template <class F, class X>
  static comp<std::string> to_string(F f, std::string_view sep, const std::vector<X>& l) {
    return to_stringi([f](int, const X& x) { return f(x); }, sep, l);
  }
  template <class F, class X>
  static comp<std::string> to_stringi(F f, std::string_view sep, const std::vector<X>& l) {
    auto item = [f](int i, platform::Formatter& fmt, const X& x) {
      platform::Formatter* out = &fmt;
      return bind(f(i, x), [out](const std::string& s) {
        platform::fprintf(*out, "%s", s);
        return return_(unit{});
      });
    };
    return bind(fprintfi(item, sep, platform::str_formatter(), l),
                [](const unit&) { return return_(platform::flush_str_formatter()); });
  }

 private:
  // foldli from the empty list, f i x >>= (y -> return (combine y acc)); the
  // accumulator is a shared list of Elem.
  template <class Elem, class C, class F, class X>
  static auto employ(C combine, F f, const std::vector<X>& l) {
    using B = value_t<result<F, int, const X&>>;
    using Acc = detail::List<Elem>;
    auto step = [combine, f](int i, const Acc& acc, const X& x) {
      return bind(f(i, x), [combine, acc](const B& y) { return return_(Acc(combine(y, acc))); });
    };
    return foldli(step, Acc{}, l);
  }

  template <class P, class X>
  static comp<bool> for_all_from(P p, std::shared_ptr<const std::vector<X>> xs, std::size_t i) {
    if (i >= xs->size()) return return_(true);
    return bind(p((*xs)[i]), [p, xs, i](bool b) -> comp<bool> {
      if (!b) return return_(false);
      return for_all_from(p, xs, i + 1);
    });
  }

  template <class B, class F>
  static comp<std::vector<B>> replicate_step(int n, F f, int i, comp<detail::List<B>> acc) {
    if (i >= n)
      return bind(acc, [](const detail::List<B>& ys) { return return_(detail::reversed(ys)); });
    auto fi = f(i);
    return bind(fi, [n, f, i, acc](const B& y) {
      return bind(acc, [n, f, i, y](const detail::List<B>& ys) {
        return replicate_step<B>(n, f, i + 1, return_(detail::prepend(y, ys)));
      });
    });
  }

  template <class P, class X>
  static comp<unit> print_step(P p, std::string sep, platform::Formatter* fmt,
                               std::shared_ptr<const std::vector<X>> xs, std::size_t i) {
    auto item = p(static_cast<int>(i), *fmt, (*xs)[i]);
    return bind(item, [p, sep, fmt, xs, i](const auto&) -> comp<unit> {
      if (i + 1 < xs->size()) {
        platform::fprintf(*fmt, sep);
        return print_step(p, sep, fmt, xs, i + 1);
      }
      platform::fprintf(*fmt, "@]");
      return return_(unit{});
    });
  }
};

// ---------------------------------------------------------------------------
// The identity monad: a computation is its value, bind is application.
struct IdentityDescription {
  template <class A>
  using t = A;
  template <class M>
  using value_t = M;
  template <class M, class F>
  static auto bind(const M& m, F f) {
    return f(m);
  }
  template <class A>
  static A return_(A x) {
    return x;
  }
};

using Identity = Make<IdentityDescription>;

// ---------------------------------------------------------------------------
// The state monad over a state type S.
namespace detail {

template <class S>
struct StateNode;
template <class S>
using StatePtr = std::shared_ptr<const StateNode<S>>;

template <class S>
struct StateNode {
  enum class Kind { pure, step, bind };
  Kind kind;
  std::any value;                                    // pure
  std::function<std::pair<std::any, S>(S)> step_fn;  // step
  StatePtr<S> m;                                     // bind
  std::function<StatePtr<S>(const std::any&)> k;     // bind

  explicit StateNode(Kind k_) : kind(k_) {}
  ~StateNode() {
    destroy_flat(std::make_tuple(std::move(value), std::move(step_fn), std::move(m), std::move(k)));
  }
};

// Runs a computation from s: a loop over the tree with a stack of pending
// continuations.
template <class S>
std::pair<std::any, S> run_state(const StatePtr<S>& root, S s) {
  std::vector<StatePtr<S>> pending;
  StatePtr<S> cur = root;
  std::any value;
  for (;;) {
    switch (cur->kind) {
      case StateNode<S>::Kind::bind: {
        StatePtr<S> inner = cur->m;
        pending.push_back(std::move(cur));
        cur = std::move(inner);
        continue;
      }
      case StateNode<S>::Kind::pure: value = cur->value; break;
      case StateNode<S>::Kind::step: {
        std::pair<std::any, S> r = cur->step_fn(std::move(s));
        value = std::move(r.first);
        s = std::move(r.second);
        break;
      }
    }
    if (pending.empty()) return {std::move(value), std::move(s)};
    StatePtr<S> b = std::move(pending.back());
    pending.pop_back();
    cur = b->k(value);
  }
}

}  // namespace detail

// A computation of the state monad over S yielding A.
template <class S, class A>
class StateM {
 public:
  using value_type = A;
  explicit StateM(detail::StatePtr<S> node) : node_(std::move(node)) {}
  const detail::StatePtr<S>& node() const { return node_; }

  // A primitive step: f takes the state and gives (value, new state).
  template <class F>
  static StateM step(F f) {
    auto n = std::make_shared<detail::StateNode<S>>(detail::StateNode<S>::Kind::step);
    n->step_fn = [f = std::move(f)](S s) -> std::pair<std::any, S> {
      std::pair<A, S> r = f(std::move(s));
      return {std::any(std::move(r.first)), std::move(r.second)};
    };
    return StateM(std::move(n));
  }
  // Runs from s: (value, final state).
  std::pair<A, S> operator()(S s) const {
    std::pair<std::any, S> r = detail::run_state<S>(node_, std::move(s));
    return {std::any_cast<A>(std::move(r.first)), std::move(r.second)};
  }

 private:
  detail::StatePtr<S> node_;
};

template <class S>
struct StateDescription {
  template <class A>
  using t = StateM<S, A>;
  template <class M>
  using value_t = typename M::value_type;

  template <class A, class F>
  static auto bind(const StateM<S, A>& m, F f) {
    using MB = std::decay_t<std::invoke_result_t<F&, const A&>>;
    auto n = std::make_shared<detail::StateNode<S>>(detail::StateNode<S>::Kind::bind);
    n->m = m.node();
    n->k = [f = std::move(f)](const std::any& v) -> detail::StatePtr<S> {
      return MB(f(*std::any_cast<A>(&v))).node();
    };
    return MB(std::move(n));
  }
  template <class A>
  static StateM<S, A> return_(A x) {
    auto n = std::make_shared<detail::StateNode<S>>(detail::StateNode<S>::Kind::pure);
    n->value = std::move(x);
    return StateM<S, A>(std::move(n));
  }
};

// Tovra::Monad::State over S: entries 0-44, then ap_state, map_state, adopt,
// get, modify, set, update, with_state, eval, execute, run.
template <class S>
struct State : Make<StateDescription<S>> {
  using Base = Make<StateDescription<S>>;
  template <class A>
  using t = StateM<S, A>;

  // 45: a runs; its value, a computation, runs on g of a's final state.
  template <class B, class G>
  static StateM<S, B> ap_state(const StateM<S, StateM<S, B>>& a, G g) {
    return Base::bind(a, [g](const StateM<S, B>& x) {
      return StateM<S, B>::step([x, g](S s) { return x(g(std::move(s))); });
    });
  }
  // 46: m runs on g s.
  template <class B, class G>
  static StateM<S, B> map_state(const StateM<S, B>& m, G g) {
    return ap_state(Base::return_(m), std::move(g));
  }
  // 47: g : state -> (value, state).
  template <class G>
  static auto adopt(G g) {
    using A = typename std::decay_t<std::invoke_result_t<G&, S>>::first_type;
    return StateM<S, A>::step([g](S s) { return g(std::move(s)); });
  }
  // 48
  static StateM<S, S> get() {
    return StateM<S, S>::step([](S s) { return std::pair<S, S>(s, s); });
  }
  // 49: the state becomes g s, which is also the value.
  template <class G>
  static StateM<S, S> modify(G g) {
    return StateM<S, S>::step([g](S s) {
      S n = g(std::move(s));
      return std::pair<S, S>(n, n);
    });
  }
  // 50
  static StateM<S, unit> set(S x) {
    return StateM<S, unit>::step([x](S) { return std::pair<unit, S>(unit{}, x); });
  }
  // 51
  template <class G>
  static StateM<S, unit> update(G g) {
    return StateM<S, unit>::step([g](S s) { return std::pair<unit, S>(unit{}, g(std::move(s))); });
  }
  // 52: m's value, g applied to m's final state.
  template <class G, class A>
  static StateM<S, A> with_state(G g, const StateM<S, A>& m) {
    return StateM<S, A>::step([g, m](S s) {
      std::pair<A, S> r = m(std::move(s));
      return std::pair<A, S>(std::move(r.first), g(std::move(r.second)));
    });
  }
  // 53..55
  template <class A>
  static std::pair<A, S> eval(S s, const StateM<S, A>& m) {
    return m(std::move(s));
  }
  template <class A>
  static S execute(S s, const StateM<S, A>& m) {
    return m(std::move(s)).second;
  }
  template <class A>
  static A run(S s, const StateM<S, A>& m) {
    return m(std::move(s)).first;
  }
};

// ---------------------------------------------------------------------------
// The transformers. Each takes the inner monad as a table (anything with
// t, value_t, bind and return_).
namespace Transformer {

template <class S, class M, class A>
class StateT;

namespace statet_detail {

// The nodes of state-transformer computations: a step (a function of the
// state) or a bind, which keeps the computation it runs first in `m`. Their
// parts are destroyed flat, as those of the state monad's nodes.
struct StateTBase {
  std::shared_ptr<const StateTBase> m;
  virtual ~StateTBase() { detail::destroy_flat(std::make_tuple(std::move(m))); }
};

template <class S, class M, class A>
struct StateTNode : StateTBase {
  using Inner = typename M::template t<std::pair<A, S>>;
  virtual Inner run(S s) const = 0;
};

template <class S, class M, class A>
struct StateTStep final : StateTNode<S, M, A> {
  using Inner = typename StateTNode<S, M, A>::Inner;
  explicit StateTStep(std::function<Inner(S)> f_) : f(std::move(f_)) {}
  ~StateTStep() override { detail::destroy_flat(std::make_tuple(std::move(f))); }
  Inner run(S s) const override { return f(std::move(s)); }
  std::function<Inner(S)> f;
};

// m runs on s, then k's computation on m's final state. The call of m is
// itself delayed into M's bind, so a flat inner monad runs deep nests flat.
template <class S, class M, class A, class B>
struct StateTBind final : StateTNode<S, M, B> {
  using Inner = typename StateTNode<S, M, B>::Inner;
  std::function<StateT<S, M, B>(const A&)> k;
  ~StateTBind() override { detail::destroy_flat(std::make_tuple(std::move(k))); }
  Inner run(S s) const override {
    std::shared_ptr<const StateTNode<S, M, A>> first =
        std::static_pointer_cast<const StateTNode<S, M, A>>(this->m);
    auto started = M::bind(M::return_(unit{}), [first, s](const unit&) { return first->run(s); });
    auto cont = k;
    return M::bind(started, [cont](const std::pair<A, S>& p) { return cont(p.first)(p.second); });
  }
};

}  // namespace statet_detail

// A computation of the state transformer: state -> M (value, state).
template <class S, class M, class A>
class StateT {
 public:
  using value_type = A;
  using Inner = typename M::template t<std::pair<A, S>>;
  explicit StateT(std::function<Inner(S)> f)
      : node_(std::make_shared<const statet_detail::StateTStep<S, M, A>>(std::move(f))) {}
  explicit StateT(std::shared_ptr<const statet_detail::StateTNode<S, M, A>> node)
      : node_(std::move(node)) {}
  Inner operator()(S s) const { return node_->run(std::move(s)); }
  const std::shared_ptr<const statet_detail::StateTNode<S, M, A>>& node() const { return node_; }

 private:
  std::shared_ptr<const statet_detail::StateTNode<S, M, A>> node_;
};

template <class S, class M>
struct StateTDescription {
  template <class A>
  using t = StateT<S, M, A>;
  template <class C>
  using value_t = typename C::value_type;

  template <class A, class F>
  static auto bind(const StateT<S, M, A>& m, F f) {
    using MB = std::decay_t<std::invoke_result_t<F&, const A&>>;
    using B = typename MB::value_type;
    auto n = std::make_shared<statet_detail::StateTBind<S, M, A, B>>();
    n->m = m.node();
    n->k = [f = std::move(f)](const A& x) { return MB(f(x)); };
    return StateT<S, M, B>(std::shared_ptr<const statet_detail::StateTNode<S, M, B>>(std::move(n)));
  }
  template <class A>
  static StateT<S, M, A> return_(A x) {
    return StateT<S, M, A>([x](S s) { return M::return_(std::pair<A, S>(x, std::move(s))); });
  }
};

// Entries 0-44, then liftm, ap_state, map_state, adopt, get, modify, set,
// update, with_state, eval, execute, run.
template <class S, class M>
struct State : Make<StateTDescription<S, M>> {
  using Base = Make<StateTDescription<S, M>>;
  template <class A>
  using t = StateT<S, M, A>;

  // 45: n's effects, the state unchanged.
  template <class N>
  static auto liftm(const N& n) {
    using A = typename M::template value_t<N>;
    return StateT<S, M, A>(
        [n](S s) { return M::bind(n, [s](const A& x) { return M::return_(std::pair<A, S>(x, s)); }); });
  }
  // 46
  template <class B, class G>
  static StateT<S, M, B> ap_state(const StateT<S, M, StateT<S, M, B>>& a, G g) {
    return Base::bind(a, [g](const StateT<S, M, B>& x) {
      return StateT<S, M, B>([x, g](S s) { return x(g(std::move(s))); });
    });
  }
  // 47
  template <class B, class G>
  static StateT<S, M, B> map_state(const StateT<S, M, B>& m, G g) {
    return ap_state(Base::return_(m), std::move(g));
  }
  // 48
  template <class G>
  static auto adopt(G g) {
    using A = typename std::decay_t<std::invoke_result_t<G&, S>>::first_type;
    return StateT<S, M, A>([g](S s) { return M::return_(g(std::move(s))); });
  }
  // 49
  static StateT<S, M, S> get() {
    return StateT<S, M, S>([](S s) { return M::return_(std::pair<S, S>(s, s)); });
  }
  // 50
  template <class G>
  static StateT<S, M, S> modify(G g) {
    return StateT<S, M, S>([g](S s) {
      S n = g(std::move(s));
      return M::return_(std::pair<S, S>(n, n));
    });
  }
  // 51
  static StateT<S, M, unit> set(S x) {
    return StateT<S, M, unit>([x](S) { return M::return_(std::pair<unit, S>(unit{}, x)); });
  }
  // 52
  template <class G>
  static StateT<S, M, unit> update(G g) {
    return StateT<S, M, unit>(
        [g](S s) { return M::return_(std::pair<unit, S>(unit{}, g(std::move(s)))); });
  }
  // 53
  template <class G, class A>
  static StateT<S, M, A> with_state(G g, const StateT<S, M, A>& m) {
    return StateT<S, M, A>([g, m](S s) {
      return M::bind(m(std::move(s)), [g](const std::pair<A, S>& p) {
        return M::return_(std::pair<A, S>(p.first, g(p.second)));
      });
    });
  }
  // 54..56: inner computations of the pair, the final state, the value.
  template <class A>
  static auto eval(S s, const StateT<S, M, A>& m) {
    return m(std::move(s));
  }
  template <class A>
  static auto execute(S s, const StateT<S, M, A>& m) {
    return M::bind(m(std::move(s)), [](const std::pair<A, S>& p) { return M::return_(p.second); });
  }
  template <class A>
  static auto run(S s, const StateT<S, M, A>& m) {
    return M::bind(m(std::move(s)), [](const std::pair<A, S>& p) { return M::return_(p.first); });
  }
};

// Error transformer: M-computations of Either<E, A> (Left error, Right result).
template <class E, class M>
struct ErrorDescription {
  template <class A>
  using t = typename M::template t<Either::Either<E, A>>;
  template <class C>
  using value_t = typename detail::is_either<typename M::template value_t<C>>::right;

  // An error skips f.
  template <class C, class F>
  static auto bind(const C& m, F f) {
    using A = value_t<C>;
    using MB = std::decay_t<std::invoke_result_t<F&, const A&>>;
    using B = value_t<MB>;
    return M::bind(m, [f](const Either::Either<E, A>& e) -> MB {
      if (e.is_left()) return M::return_(Either::Either<E, B>::Left(e.left_value()));
      return f(e.right_value());
    });
  }
  template <class A>
  static t<A> return_(A x) {
    return M::return_(Either::Either<E, A>::Right(std::move(x)));
  }
};

// Entries 0-44, then liftm, ap_error, map_error, catch_, fail, failif,
// run_error.
template <class E, class M>
struct Error : Make<ErrorDescription<E, M>> {
  using Base = Make<ErrorDescription<E, M>>;
  template <class A>
  using t = typename ErrorDescription<E, M>::template t<A>;

  // 45
  template <class N>
  static auto liftm(const N& n) {
    using A = typename M::template value_t<N>;
    return M::bind(n, [](const A& x) { return Base::return_(x); });
  }
  // 46: a's value g applied to b.
  template <class C, class X>
  static auto ap_error(const C& a, const X& b) {
    return Base::bind(a, [b](const auto& g) { return g(b); });
  }
  // 47
  template <class G, class X>
  static auto map_error(G g, const X& b) {
    return ap_error(Base::return_(std::move(g)), b);
  }
  // 48: catch h m, the handler first.
  template <class H, class C>
  static C catch_(H h, const C& m) {
    using A = typename ErrorDescription<E, M>::template value_t<C>;
    return M::bind(m, [h](const Either::Either<E, A>& e) -> C {
      if (e.is_left()) return h(e.left_value());
      return Base::return_(e.right_value());
    });
  }
  // 49
  template <class A = unit>
  static t<A> fail(E e) {
    return M::return_(Either::Either<E, A>::Left(std::move(e)));
  }
  // 50
  static t<unit> failif(bool c, E e) {
    if (c) return fail<unit>(std::move(e));
    return Base::return_(unit{});
  }
  // 51
  template <class C>
  static C run_error(const C& m) {
    return m;
  }
};

// List transformer: M-computations of lists of values.
template <class M>
struct ListDescription {
  template <class A>
  using t = typename M::template t<std::vector<A>>;
  template <class C>
  using value_t = typename detail::element_of<typename M::template value_t<C>>::type;

  // m runs, then f x for each of its values in order; the lists concatenated.
  template <class C, class F>
  static auto bind(const C& m, F f) {
    using A = value_t<C>;
    using MB = std::decay_t<std::invoke_result_t<F&, const A&>>;
    using B = value_t<MB>;
    return M::bind(m, [f](const std::vector<A>& xs) {
      auto acc = M::return_(detail::List<B>{});
      for (const A& x : xs) {
        acc = M::bind(acc, [f, x](const detail::List<B>& ys) {
          return M::bind(f(x), [ys](const std::vector<B>& zs) {
            detail::List<B> out = ys;
            for (const B& z : zs) out = detail::prepend(z, std::move(out));
            return M::return_(out);
          });
        });
      }
      return M::bind(acc, [](const detail::List<B>& ys) { return M::return_(detail::reversed(ys)); });
    });
  }
  template <class A>
  static t<A> return_(A x) {
    return M::return_(std::vector<A>{std::move(x)});
  }
};

// Entries 0-44, then liftm, ap_list, map_list, run_list.
template <class M>
struct List : Make<ListDescription<M>> {
  using Base = Make<ListDescription<M>>;
  template <class N>
  static auto liftm(const N& n) {
    using A = typename M::template value_t<N>;
    return M::bind(n, [](const A& x) { return M::return_(std::vector<A>{x}); });
  }
  template <class C, class X>
  static auto ap_list(const C& a, const X& b) {
    return Base::bind(a, [b](const auto& g) { return g(b); });
  }
  template <class G, class X>
  static auto map_list(G g, const X& b) {
    return ap_list(Base::return_(std::move(g)), b);
  }
  template <class C>
  static C run_list(const C& m) {
    return m;
  }
};

// Option transformer: M-computations of optional values.
template <class M>
struct OptionDescription {
  template <class A>
  using t = typename M::template t<std::optional<A>>;
  template <class C>
  using value_t = typename detail::element_of<typename M::template value_t<C>>::type;

  // None skips f.
  template <class C, class F>
  static auto bind(const C& m, F f) {
    using A = value_t<C>;
    using MB = std::decay_t<std::invoke_result_t<F&, const A&>>;
    using B = value_t<MB>;
    return M::bind(m, [f](const std::optional<A>& o) -> MB {
      if (!o) return M::return_(std::optional<B>{});
      return f(*o);
    });
  }
  template <class A>
  static t<A> return_(A x) {
    return M::return_(std::optional<A>{std::move(x)});
  }
};

// Entries 0-44, then liftm, ap_option, map_option, run_option.
template <class M>
struct Option : Make<OptionDescription<M>> {
  using Base = Make<OptionDescription<M>>;
  template <class N>
  static auto liftm(const N& n) {
    using A = typename M::template value_t<N>;
    return M::bind(n, [](const A& x) { return M::return_(std::optional<A>{x}); });
  }
  template <class C, class X>
  static auto ap_option(const C& a, const X& b) {
    return Base::bind(a, [b](const auto& g) { return g(b); });
  }
  template <class G, class X>
  static auto map_option(G g, const X& b) {
    return ap_option(Base::return_(std::move(g)), b);
  }
  template <class C>
  static C run_option(const C& m) {
    return m;
  }
};

}  // namespace Transformer

// ---------------------------------------------------------------------------
// The lazy-list monad: return is the one-element list, built when first
// forced; bind is the lazy concatenation of the lazy map, so nothing of f
// runs before the result is forced.
struct LazyListDescription {
  template <class A>
  using t = ::Tovra::LazyList::t<A>;
  template <class M>
  using value_t = typename M::value_type;

  template <class A, class F>
  static auto bind(const ::Tovra::LazyList::t<A>& m, F f) {
    return ::Tovra::LazyList::flatten(::Tovra::LazyList::map(std::move(f), m));
  }
  template <class A>
  static ::Tovra::LazyList::t<A> return_(A x) {
    return ::Tovra::LazyList::t<A>::suspend(
        [x]() { return ::Tovra::LazyList::Cell<A>::cons(x, ::Tovra::LazyList::empty<A>()); });
  }
};

// The ready-made monads: errors are texts.
using ErrorMonad = Transformer::Error<std::string, Identity>;
using ListMonad = Transformer::List<Identity>;
using OptionMonad = Transformer::Option<Identity>;
using LazyListMonad = Make<LazyListDescription>;

}  // namespace Tovra::Monad
