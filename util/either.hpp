// Tovra::Either: the two-sided sum with explicit tags. Both sides may have
// the same type (a deadline is Left absolute time or Right seconds, both
// doubles), so the side is a tag, never deduced from the type.
#pragma once

#include <functional>
#include <utility>
#include <variant>

#include "platform/failure.hpp"

namespace Tovra::Either {

template <class A, class B>
class Either {
 public:
  static Either Left(A a) { return Either(std::in_place_index<0>, std::move(a)); }
  static Either Right(B b) { return Either(std::in_place_index<1>, std::move(b)); }

  bool is_left() const { return v_.index() == 0; }
  bool is_right() const { return v_.index() == 1; }
  const A& left_value() const { return std::get<0>(v_); }
  const B& right_value() const { return std::get<1>(v_); }

  bool operator==(const Either&) const = default;

 private:
  template <std::size_t I, class X>
  Either(std::in_place_index_t<I> i, X&& x) : v_(i, std::forward<X>(x)) {}
  std::variant<A, B> v_;
};

template <class B, class A>
Either<A, B> make_left(A a) {
  return Either<A, B>::Left(std::move(a));
}

template <class A, class B>
Either<A, B> make_right(B b) {
  return Either<A, B>::Right(std::move(b));
}

template <class A, class B, class F, class G>
auto map(F&& f, G&& g, const Either<A, B>& e)
    -> Either<std::decay_t<std::invoke_result_t<F, const A&>>,
              std::decay_t<std::invoke_result_t<G, const B&>>> {
  using R = Either<std::decay_t<std::invoke_result_t<F, const A&>>,
                   std::decay_t<std::invoke_result_t<G, const B&>>>;
  if (e.is_left()) return R::Left(std::invoke(std::forward<F>(f), e.left_value()));
  return R::Right(std::invoke(std::forward<G>(g), e.right_value()));
}

template <class A, class B>
A left(const Either<A, B>& e) {
  if (!e.is_left()) throw platform::Failure("left no content");
  return e.left_value();
}

template <class A, class B>
B right(const Either<A, B>& e) {
  if (!e.is_right()) throw platform::Failure("right no content");
  return e.right_value();
}

// The carried value of either side (both sides of one type).
template <class A>
A strip(const Either<A, A>& e) {
  return e.is_left() ? e.left_value() : e.right_value();
}

// f a for Left a, g b for Right b: exactly one of the functions runs.
template <class A, class B, class F, class G>
auto either(F&& f, G&& g, const Either<A, B>& e) {
  if (e.is_left()) return std::invoke(std::forward<F>(f), e.left_value());
  return std::invoke(std::forward<G>(g), e.right_value());
}

template <class A, class B>
bool is_left(const Either<A, B>& e) {
  return e.is_left();
}

template <class A, class B>
bool is_right(const Either<A, B>& e) {
  return e.is_right();
}

}  // namespace Tovra::Either
