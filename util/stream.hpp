// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Stream: streams as step functions that thread a state.
//
// A stream of Make<X> (X names the types `state` and `value`; nothing else
// of it is used) is a shared function object: applied to a state s it either
// ends (nullopt) or delivers a triple (x, s', k): the value x, the state s'
// the step produced and the stream k that continues. A stream remembers
// nothing: applying it to the same state again repeats the step and calls
// the caller's functions again. Only `eval` remembers, through the lazy list
// (Tovra::LazyList, also reachable here as Stream::LazyList) it returns.
//
// Skipping steps run as loops, not as nested calls: `filter` over rejected
// values, `of_values` over refused elements, `concat` and `of_streams` over
// inner streams that end at once, and `sieve`, which keeps the predicates of
// its delivered values in one list and tests them in delivery order instead
// of stacking one filter stream per value. So a long run of rejections or a
// sieve that has delivered many values needs no deeper call stack; and a
// long chain of streams (a million right-nested appends) is destroyed
// without one nested destructor per stream.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/lazyList.hpp"
#include "util/teardown.hpp"

namespace Tovra::Stream {

namespace LazyList = ::Tovra::LazyList;

template <class X>
struct Make {
  using state = typename X::state;
  using value = typename X::value;

  class t;
  // (value, state produced by the step, continuation)
  using triple = std::tuple<value, state, t>;
  using step = std::optional<triple>;

  class t {
   public:
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, t>) explicit t(F f)
        : f_(std::make_shared<const Body>(std::move(f))) {}
    step operator()(const state& s) const { return f_->f(s); }

   private:
    // The step function; its closure holds the streams that follow (a chain
    // of a million appends holds a million of them), so Teardown destroys it
    // without nesting one destructor per stream.
    struct Body {
      template <class F>
      explicit Body(F g) : f(std::move(g)) {}
      Body(const Body&) = delete;
      Body& operator=(const Body&) = delete;
      ~Body() { ::Tovra::detail::Teardown::release(f); }
      std::function<step(const state&)> f;
    };
    std::shared_ptr<const Body> f_;
  };

  // At s, f(a, s): nothing ends; (x, y) gives (x, y, gen f x).
  template <class F>
  static t gen(F f, const value& a) {
    return t([f, a](const state& s) -> step {
      std::optional<std::pair<value, state>> r = f(a, s);
      if (!r) return std::nullopt;
      return triple(r->first, r->second, gen(f, r->first));
    });
  }

  // The streams f(a) for the elements a of l, one after the other; the state
  // passes from one to the next.
  template <class F, class B>
  static t of_streams(F f, const std::vector<B>& l) {
    return of_streams_from(std::move(f), std::make_shared<const std::vector<B>>(l), 0);
  }

  // At s, the first element h of l for which f(h, s) gives (x, y) delivers
  // (x, y, of_values f (the elements after h)); refused elements are skipped
  // with the same s.
  template <class F, class B>
  static t of_values(F f, const std::vector<B>& l) {
    return of_values_from(std::move(f), std::make_shared<const std::vector<B>>(l), 0);
  }

  // st1's triples, each continued with append k st2; where st1 ends, st2
  // from that state.
  static t append(const t& st1, const t& st2) {
    return t([st1, st2](const state& s) -> step {
      step r = st1(s);
      if (!r) return st2(s);
      auto& [x, s1, k] = *r;
      return triple(std::move(x), std::move(s1), append(k, st2));
    });
  }

  // The description of the streams that deliver streams of this instance:
  // Make<Streams>::t is the argument type of `concat`.
  struct Streams {
    using state = typename X::state;
    using value = t;
  };

  // st delivers streams: each inner stream starts from the state the outer
  // one was given (the outer stream's own states are not used).
  template <class St>
  static t concat(const St& st) {
    return t([st](const state& s) -> step {
      St cur = st;
      for (;;) {
        auto outer = cur(s);
        if (!outer) return std::nullopt;
        const t& inner = std::get<0>(*outer);
        step r = inner(s);
        if (r) {
          auto& [x, s1, k] = *r;
          return triple(std::move(x), std::move(s1), append(k, concat(std::get<2>(*outer))));
        }
        cur = std::get<2>(*outer);
      }
    });
  }

  // concat of the streams f(x) for the values x of st.
  template <class F>
  static t flat_map(F f, const t& st) {
    return concat(
        map_<Streams>([f](const value& x, const state& s) { return std::pair<t, state>(f(x), s); }, st));
  }

  // st1 and st2 take turns, st1 first; when the one whose turn it is ends,
  // the other continues alone from the same state.
  static t merge(const t& st1, const t& st2) {
    return t([st1, st2](const state& s) -> step {
      step r = st1(s);
      if (!r) return st2(s);
      auto& [x, s1, k] = *r;
      return triple(std::move(x), std::move(s1), merge(st2, k));
    });
  }

  // The values for which p holds; a rejected value's step is retried with
  // the state the filter was given, not the one the rejected step produced.
  template <class P>
  static t filter(P p, const t& st) {
    return t([p, st](const state& s) -> step {
      t cur = st;
      for (;;) {
        step r = cur(s);
        if (!r) return std::nullopt;
        auto& [x, s1, k] = *r;
        if (p(x)) return triple(std::move(x), std::move(s1), filter(p, k));
        cur = k;
      }
    });
  }

  // Every delivered value x filters f(x) out of everything after it.
  template <class F>
  static t sieve(F f, const t& st) {
    using pred = std::function<bool(const value&)>;
    return sieve_with(std::move(f), std::make_shared<const std::vector<pred>>(), st);
  }

  // The lazy list of the (value, state) pairs that st delivers from s, each
  // step applied to the state the one before produced.
  static LazyList::t<std::pair<value, state>> eval(const t& st, const state& s) {
    using P = std::pair<value, state>;
    return LazyList::t<P>::suspend([st, s]() -> LazyList::Cell<P> {
      step r = st(s);
      if (!r) return LazyList::Cell<P>::nil();
      auto& [x, s1, k] = *r;
      LazyList::t<P> rest = eval(k, s1);
      return LazyList::Cell<P>::cons(P(std::move(x), std::move(s1)), std::move(rest));
    });
  }

  // At s: (x1, s1) = f(x, s) at once; delivers (x, s, k), where k, at any
  // state, is iterate f x1 applied to s1. Never ends.
  template <class F>
  static t iterate(F f, const value& x) {
    return t([f, x](const state& s) -> step {
      std::pair<value, state> next = f(x, s);
      t k([f, next](const state&) -> step { return iterate(f, next.first)(next.second); });
      return triple(x, s, std::move(k));
    });
  }

 private:
  template <class F, class B>
  static t of_streams_from(F f, std::shared_ptr<const std::vector<B>> l, std::size_t i) {
    return t([f, l, i](const state& s) -> step {
      for (std::size_t j = i; j < l->size(); ++j) {
        t inner = f((*l)[j]);
        step r = inner(s);
        if (!r) continue;
        auto& [x, s1, k] = *r;
        return triple(std::move(x), std::move(s1), append(k, of_streams_from(f, l, j + 1)));
      }
      return std::nullopt;
    });
  }

  template <class F, class B>
  static t of_values_from(F f, std::shared_ptr<const std::vector<B>> l, std::size_t i) {
    return t([f, l, i](const state& s) -> step {
      for (std::size_t j = i; j < l->size(); ++j) {
        std::optional<std::pair<value, state>> r = f((*l)[j], s);
        if (r) return triple(std::move(r->first), std::move(r->second), of_values_from(f, l, j + 1));
      }
      return std::nullopt;
    });
  }

  // At s, when st s gives (x, s', k) and g(x, s') gives (y, t):
  // (y, t, map g k), a stream of the instance Make<Y>.
  template <class Y, class G>
  static typename Make<Y>::t map_(G g, const t& st) {
    using U = typename Make<Y>::t;
    return U([g, st](const state& s) -> typename Make<Y>::step {
      step r = st(s);
      if (!r) return std::nullopt;
      auto& [x, s1, k] = *r;
      auto [y, s2] = g(x, s1);
      return typename Make<Y>::triple(std::move(y), std::move(s2), map_<Y>(g, k));
    });
  }

  // A sieve with the predicates of the values it has delivered so far,
  // tested in delivery order; a rejected value keeps the state s.
  template <class F>
  static t sieve_with(F f, std::shared_ptr<const std::vector<std::function<bool(const value&)>>> preds,
                      const t& st) {
    return t([f, preds, st](const state& s) -> step {
      t cur = st;
      for (;;) {
        step r = cur(s);
        if (!r) return std::nullopt;
        auto& [x, s1, k] = *r;
        bool pass = true;
        for (const auto& p : *preds)
          if (!p(x)) {
            pass = false;
            break;
          }
        if (pass) {
          auto more = std::make_shared<std::vector<std::function<bool(const value&)>>>(*preds);
          more->push_back(f(x));
          return triple(std::move(x), std::move(s1), sieve_with(f, std::move(more), k));
        }
        cur = k;
      }
    });
  }
};

}  // namespace Tovra::Stream
