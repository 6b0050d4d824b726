// Tovra::Monad: the order of effects of the combinators (traced through a
// state monad whose state is a log), the state monad's own operations, the
// transformers, the ready-made monads and deep folds.
#include "util/monad.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.hpp"
#include "platform/format.hpp"

namespace {

namespace M = Tovra::Monad;
using M::unit;
using Log = M::State<std::string>;
// A log-state computation that yields an A.
template <class A>
using C = Log::t<A>;
using V = std::vector<int>;

// Appends tag to the log, then yields x.
template <class A>
C<A> tick(const std::string& tag, A x) {
  // The append is deferred: nothing is logged until the computation runs, and each run appends tag
  // again.
  return Log::then(Log::update([tag](std::string s) { return s + tag; }), Log::return_(x));
}

std::string str(int x) { return std::to_string(x); }
std::string str(bool b) { return b ? "true" : "false"; }
std::string str(const std::string& s) { return s; }
std::string str(const unit&) { return "()"; }
// Renders a vector as "[a,b]" with no spaces, matching the expected strings below.
std::string str(const V& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(v[i]);
  }
  return out + "]";
}
std::string str(const std::pair<int, int>& p) { return "(" + str(p.first) + "," + str(p.second) + ")"; }

// Runs from the empty log: "log|value".
template <class A>
std::string trace(const C<A>& m) {
  // eval returns the value paired with the final state, and here the state is the log.
  auto [value, log] = Log::eval("", m);
  return log + "|" + str(value);
}

// f x logs "x" and yields 10 x.
auto f10 = [](int x) { return tick(str(x), 10 * x); };
// p x logs "x" and yields x != 2.
auto not2 = [](int x) { return tick(str(x), x != 2); };

// Each case is run and printed as "final log|value", so the log shows the order in which effects
// ran. For foldl1, "23|123" shows that the first element seeds the fold without a call: 1*10+2=12,
// then 12*10+3=123. The for_all and exists cases log only "12", proving the walk stops at element
// 2.
TEST(Monad, OrderOfEffects) {
  const V l{1, 2, 3};
  const struct {
    const char* what;
    std::function<std::string()> run;
    const char* expected;
  } cases[] = {
      {">>", [] { return trace(Log::then(tick("a", 1), tick("b", 2))); }, "ab|2"},
      {"<<", [] { return trace(Log::after(tick("a", 1), tick("b", 2))); }, "ba|1"},
      {"=<<", [] { return trace(Log::rbind(f10, tick("a", 4))); }, "a4|40"},
      {">=>", [] { return trace(Log::kleisli(f10, f10, 1)); }, "110|100"},
      {"<=<", [] { return trace(Log::kleisli_left([](int x) { return tick("f", x + 1); }, f10, 1)); },
       "1f|11"},
      {"ap",
       [] {
         // mf logs "f" before ap runs its argument, so the function's effect comes first and gives
         // "fx|2".
         auto mf = tick("f", std::function<int(int)>([](int x) { return x + 1; }));
         return trace(Log::ap(mf, tick("x", 1)));
       },
       "fx|2"},
      {"join", [] { return trace(Log::join(tick("outer", tick("inner", 5)))); }, "outerinner|5"},
      {"lift", [] { return trace(Log::lift([](int x) { return x * 3; }, tick("m", 2))); }, "m|6"},
      {"lift2",
       [] { return trace(Log::lift2([](int a, int b) { return a - b; }, tick("1", 5), tick("2", 3))); },
       "12|2"},
      {"lift3",
       [] {
         // The arguments run left to right, and the value is 1*100 + 2*10 + 3 = 123.
         return trace(Log::lift3([](int a, int b, int c) { return a * 100 + b * 10 + c; }, tick("1", 1),
                                 tick("2", 2), tick("3", 3)));
       },
       "123|123"},
      {"for_all stops at the first false", [l] { return trace(Log::for_all(not2, l)); }, "12|false"},
      {"for_all of nothing", [] { return trace(Log::for_all(not2, V{})); }, "|true"},
      {"exists stops at the first true",
       [l] { return trace(Log::exists([](int x) { return tick(str(x), x == 2); }, l)); }, "12|true"},
      {"exists of nothing", [] { return trace(Log::exists(not2, V{})); }, "|false"},
      {"filter tests every element", [l] { return trace(Log::filter(not2, l)); }, "123|[1,3]"},
      {"foldli from the first",
       [l] {
         // Indices run from 0: 0*10+1=1, 1*10+2=12, 12*10+3=123, logged as "012".
         return trace(Log::foldli([](int i, int a, int x) { return tick(str(i), a * 10 + x); }, 0, l));
       },
       "012|123"},
      {"foldri from the last",
       [l] {
         // The fold starts at the last index: 0*10+3=3, 3*10+2=32, 32*10+1=321, logged as "210".
         return trace(Log::foldri([](int i, int x, int a) { return tick(str(i), a * 10 + x); }, 0, l));
       },
       "210|321"},
      {"foldl",
       [l] { return trace(Log::foldl([](int a, int x) { return tick(str(x), a - x); }, 0, l)); },
       "123|-6"},
      {"foldr",
       [l] { return trace(Log::foldr([](int x, int a) { return tick(str(x), a - x); }, 0, l)); },
       "321|-6"},
      {"foldl1",
       [l] { return trace(Log::foldl1([](int a, int x) { return tick(str(x), a * 10 + x); }, l)); },
       "23|123"},
      // The first element seeds a right fold over the rest: f x1 (f x2 x0).
      {"foldr1",
       [l] { return trace(Log::foldr1([](int x, int a) { return tick(str(x), a * 10 + x); }, l)); },
       "32|132"},
      {"foldl2",
       [] {
         // Pairs are taken first to last: 0+1*3=3, then 3+2*4=11.
         return trace(Log::foldl2([](int a, int x, int y) { return tick(str(x), a + x * y); }, 0,
                                  V{1, 2}, V{3, 4}));
       },
       "12|11"},
      {"foldr2",
       [] {
         // Pairs are taken last to first: 0+2*4=8, then 8+1*3=11, logged as "21".
         return trace(Log::foldr2([](int x, int y, int a) { return tick(str(x), a + x * y); }, 0,
                                  V{1, 2}, V{3, 4}));
       },
       "21|11"},
      {"iteri", [l] { return trace(Log::iteri([](int i, int) { return tick(str(i), unit{}); }, l)); },
       "012|()"},
      {"iter of nothing",
       [] { return trace(Log::iter([](int x) { return tick(str(x), unit{}); }, V{})); }, "|()"},
      {"map", [l] { return trace(Log::map(f10, l)); }, "123|[10,20,30]"},
      {"mapi", [l] { return trace(Log::mapi([](int i, int x) { return tick(str(i), i + x); }, l)); },
       "012|[1,3,5]"},
      {"rev_map runs in order, yields reversed",
       [] {
         // The effects follow list order ("12"), while the yielded list is reversed.
         return trace(Log::rev_map(f10, V{1, 2}));
       },
       "12|[20,10]"},
      {"rev_mapi",
       [] {
         // The log holds the elements 5 and 6 in order, and the yielded indices 0 and 1 come out
         // reversed as [1,0].
         return trace(Log::rev_mapi([](int i, int x) { return tick(str(x), i); }, V{5, 6}));
       },
       "56|[1,0]"},
      {"flat_map",
       [] {
         return trace(Log::flat_map([](int x) { return tick(str(x), V{x, -x}); }, V{1, 2}));
       },
       "12|[1,-1,2,-2]"},
      {"flat_mapi",
       [] {
         // V(x, i) is x copies of i: one 0, two 1s and three 2s, concatenated in index order.
         return trace(Log::flat_mapi([](int i, int x) { return tick(str(i), V(x, i)); }, V{1, 2, 3}));
       },
       "012|[0,1,1,2,2,2]"},
      {"replicate", [] { return trace(Log::replicate(3, tick("m", 7))); }, "mmm|[7,7,7]"},
      {"replicatei", [] { return trace(Log::replicatei(3, [](int i) { return tick(str(i), i * i); })); },
       "012|[0,1,4]"},
      {"replicatei 0", [] { return trace(Log::replicatei(0, [](int i) { return tick("!", i); })); },
       "|[]"},
      {"replicatei -3", [] { return trace(Log::replicatei(-3, [](int i) { return tick("!", i); })); },
       "|[]"},
      {"sequence",
       [] {
         // The computations run in vector order, and their values are collected in that order.
         return trace(Log::sequence(std::vector<C<int>>{tick("a", 1), tick("b", 2)}));
       },
       "ab|[1,2]"},
      {"sequence of nothing", [] { return trace(Log::sequence(std::vector<C<int>>{})); }, "|[]"},
      {"cross", [] { return trace(Log::cross(std::make_pair(f10, f10), std::make_pair(1, 2))); },
       "12|(10,20)"},
      {"apply", [] { return trace(Log::apply(f10, f10, std::make_pair(2, 1))); }, "21|(20,10)"},
      {"pair",
       [] { return trace(Log::pair(std::make_pair(f10, [](int x) { return tick("g", x); }), 3)); },
       "3g|(30,3)"},
      {"project", [] { return trace(Log::project(f10, std::make_pair(4, 5))); }, "45|(40,50)"},
      {"fold",
       [] {
         // f combines the seed 1 with the first component 2 to give 3, then g combines 3 with the
         // second component 3 to give 9; the log "fg" shows that order.
         return trace(Log::fold([](int a, int d) { return tick("f", a + d); },
                                [](int b, int y) { return tick("g", b * y); }, 1, std::make_pair(2, 3)));
       },
       "fg|9"},
      {"uncurry",
       [] {
         return trace(Log::uncurry([](int a, int b) { return tick("u", a - b); }, std::make_pair(5, 1)));
       },
       "u|4"},
      {"ite true",
       [] {
         // The condition runs first, and only the chosen branch runs on x.
         return trace(Log::ite(
             tick("c", true), [](int x) { return tick("t", x); }, [](int x) { return tick("e", x); },
             1));
       },
       "ct|1"},
      {"ite false",
       [] {
         return trace(Log::ite(
             tick("c", false), [](int x) { return tick("t", x); }, [](int x) { return tick("e", x); },
             2));
       },
       "ce|2"},
      {"to_string",
       [l] {
         // In the separator ",@ " the "@ " is a break hint that prints as a space, giving ", ". f
         // still runs on every element in order.
         return trace(Log::to_string([](int x) { return tick(str(x), "<" + str(x) + ">"); }, ",@ ", l));
       },
       "123|<1>, <2>, <3>"},
      {"to_stringi of nothing",
       [] { return trace(Log::to_stringi([](int i, int) { return tick("!", str(i)); }, ",", V{})); },
       "|"},
  };
  // The streamed name identifies which case failed.
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(Monad, ApplicationOrderOfCross) {
  // g b is built before f a; f a runs first.
  std::string built;
  auto f = [&built](int x) {
    built += "f";
    return tick("F", x);
  };
  auto g = [&built](int x) {
    built += "g";
    return tick("G", x);
  };
  auto m = Log::cross(std::make_pair(f, g), std::make_pair(1, 2));
  // built records the order in which cross applies the functions to build the computation, outside
  // the monad, and that order is g then f.
  EXPECT_EQ(built, "gf");
  // The log records run order, which is f's effect then g's.
  EXPECT_EQ(trace(m), "FG|(1,2)");
}

TEST(Monad, PrintingWritesAsTheComputationRuns) {
  platform::Formatter out;
  auto p = [](platform::Formatter& fmt, int x) {
    platform::fprintf(fmt, "%d", x);
    return tick(str(x), unit{});
  };
  // Only a computation is built here, and the writes into out happen when trace runs it.
  auto m = Log::fprintf(p, ";@ ", out, V{1, 2, 3});
  EXPECT_EQ(trace(m), "123|()");
  // out is checked only after trace has run the computation, and the separator's "@ " prints as a
  // space.
  EXPECT_EQ(out.take(), "1; 2; 3");
  // With the identity monad the printing happens at once.
  platform::Formatter now;
  M::Identity::fprintfi(
      [](int i, platform::Formatter& fmt, int x) {
        platform::fprintf(fmt, "%d:%d", i, x);
        return unit{};
      },
      ",", now, V{7, 8});
  EXPECT_EQ(now.take(), "0:7,1:8");
}

TEST(Monad, FoldFailures) {
  const struct {
    const char* what;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"foldl1 of nothing", [] { Log::foldl1([](int a, int) { return Log::return_(a); }, V{}); },
       "empty list"},
      {"foldr1 of nothing", [] { Log::foldr1([](int, int a) { return Log::return_(a); }, V{}); },
       "empty list"},
      // With the identity monad the fold runs while it is built, so f's
      // generic failure is renamed too.
      {"foldl1 renames f's failure",
       [] {
         // f throws Failure "mine", but the caught text is "empty list".
         M::Identity::foldl1([](int, int) -> int { throw platform::Failure("mine"); }, V{1, 2});
       },
       "empty list"},
  };
  // Each call must throw at build time, since none of them is run; reaching ADD_FAILURE means
  // nothing was thrown.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what;
    } catch (const platform::Failure& e) {
      EXPECT_EQ(e.text(), c.text) << c.what;
    }
  }
  auto add3 = [](int a, int x, int y) { return Log::return_(a + x + y); };
  auto add3r = [](int x, int y, int a) { return Log::return_(a + x + y); };
  try {
    // The lists differ in length, so Invalid_argument is thrown while the computation is built,
    // with no eval needed.
    Log::foldl2(add3, 0, V{1, 2}, V{1});
    ADD_FAILURE() << "foldl2";
  } catch (const platform::Invalid_argument& e) {
    EXPECT_EQ(e.text(), "List.fold_left2");
  }
  try {
    // The length mismatch is the other way round here, and the error names the right fold.
    Log::foldr2(add3r, 0, V{1}, V{1, 2});
    ADD_FAILURE() << "foldr2";
  } catch (const platform::Invalid_argument& e) {
    EXPECT_EQ(e.text(), "List.fold_right2");
  }
  // Other exceptions pass unchanged.
  EXPECT_THROW(M::Identity::foldl1([](int, int) -> int { throw platform::Not_found(); }, V{1, 2}),
               platform::Not_found);
}

// Each case runs from state 4, except where it sets its own, and checks the printed value and the
// final state.
TEST(Monad, StateOperations) {
  using S = M::State<int>;
  const struct {
    const char* what;
    std::function<std::pair<std::string, int>()> run;
    std::string value;
    int state;
  } cases[] = {
      {"get",
       [] {
         auto r = S::eval(4, S::get());
         return std::make_pair(str(r.first), r.second);
       },
       "4", 4},
      {"set yields unit",
       [] {
         auto r = S::eval(4, S::set(9));
         return std::make_pair(str(r.first), r.second);
       },
       "()", 9},
      {"modify yields the new state",
       [] {
         auto r = S::eval(4, S::modify([](int s) { return s * 3; }));
         return std::make_pair(str(r.first), r.second);
       },
       "12", 12},
      {"update yields unit",
       [] {
         auto r = S::eval(4, S::update([](int s) { return s + 1; }));
         return std::make_pair(str(r.first), r.second);
       },
       "()", 5},
      {"adopt",
       [] {
         auto r = S::eval(4, S::adopt([](int s) { return std::make_pair(s * 2, s - 1); }));
         return std::make_pair(str(r.first), r.second);
       },
       "8", 3},
      {"with_state on the final state",
       [] {
         auto r =
             S::eval(1, S::with_state([](int s) { return s * 10; }, S::then(S::set(4), S::return_(7))));
         return std::make_pair(str(r.first), r.second);
       },
       "7", 40},
      {"map_state runs m on g s",
       [] {
         // get runs from the mapped state 1+5=6, so the value and the state are both 6.
         auto r = S::eval(1, S::map_state(S::get(), [](int s) { return s + 5; }));
         return std::make_pair(str(r.first), r.second);
       },
       "6", 6},
      {"ap_state on g of the final state",
       [] {
         // a leaves state 2 and yields the computation get; ap_state runs it from 2*100=200, so
         // the value and the state are 200.
         auto a = S::then(S::set(2), S::return_(S::get()));
         auto r = S::eval(0, S::ap_state(a, [](int s) { return s * 100; }));
         return std::make_pair(str(r.first), r.second);
       },
       "200", 200},
  };
  for (const auto& c : cases) {
    auto [value, state] = c.run();
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(state, c.state) << c.what;
  }
  // run keeps only the value, execute only the final state, and eval the (value, state) pair.
  EXPECT_EQ(S::run(0, S::then(S::set(8), S::get())), 8);
  EXPECT_EQ(S::execute(3, S::return_(5)), 3);
  EXPECT_EQ(S::eval(3, S::return_(5)), std::make_pair(5, 3));
  // A computation is a value: run twice, or from another state, it gives
  // the same answers.
  auto counter = S::foldl(
      [](int a, int x) { return S::then(S::update([x](int s) { return s + x; }), S::return_(a + 1)); },
      0, V{1, 2, 3});
  // counter yields the element count 3 and adds the sum 6 to whatever state it starts from.
  EXPECT_EQ(S::eval(0, counter), std::make_pair(3, 6));
  EXPECT_EQ(S::eval(100, counter), std::make_pair(3, 106));
  // Running it again from 0 gives the same pair, so the first run left no hidden state behind.
  EXPECT_EQ(S::eval(0, counter), std::make_pair(3, 6));
}

TEST(Monad, StateTransformer) {
  // The shape of the front end's monad: a context over the log state monad.
  using T = M::Transformer::State<int, Log>;
  // step reads the context, logs "inner" plus the context in the inner log monad through liftm,
  // and then sets the context to one more.
  auto step = T::bind(T::get(), [](int ctx) {
    return T::then(T::liftm(tick("inner" + str(ctx), unit{})), T::set(ctx + 1));
  });
  // Two steps from 5 log inner5 and inner6, and leave the context at 7, which get then yields.
  auto m = T::then(step, T::then(step, T::get()));
  // T::eval yields a log computation; Log::eval then runs it to give ((value, context), log).
  auto [pair, log] = Log::eval("", T::eval(5, m));
  EXPECT_EQ(pair, std::make_pair(7, 7));
  EXPECT_EQ(log, "inner5inner6");
  // liftm leaves the context unchanged.
  EXPECT_EQ(Log::run("", T::execute(3, T::liftm(tick("x", 1)))), 3);
  // get yields the context 3, and lift2 multiplies it by 4 to give 12.
  EXPECT_EQ(
      Log::run("", T::run(3, T::lift2([](int a, int b) { return a * b; }, T::get(), T::return_(4)))),
      12);
  // with_state changes only the final context: run still yields 1, while execute below yields
  // 3*2=6.
  EXPECT_EQ(Log::run("", T::run(3, T::with_state([](int s) { return s * 2; }, T::return_(1)))), 1);
  EXPECT_EQ(Log::run("", T::execute(3, T::with_state([](int s) { return s * 2; }, T::return_(1)))), 6);
  // get runs from the context 3-1=2.
  EXPECT_EQ(Log::run("", T::run(3, T::map_state(T::get(), [](int s) { return s - 1; }))), 2);
  // modify yields the new context 1, then get yields that same 1.
  auto seq = T::sequence(std::vector<T::t<int>>{T::modify([](int s) { return s + 1; }), T::get()});
  EXPECT_EQ(str(Log::run("", T::run(0, seq))), "[1,1]");
}

TEST(Monad, ErrorTransformer) {
  using E = M::ErrorMonad;
  bool called = false;
  // Binding a failure passes the error on without calling the continuation.
  auto failed = E::bind(E::fail<int>("bad"), [&called](int x) {
    called = true;
    return E::return_(x);
  });
  ASSERT_TRUE(failed.is_left());
  EXPECT_EQ(failed.left_value(), "bad");
  EXPECT_FALSE(called);
  // The handler receives the error "bad" and recovers with its length, 3.
  auto handled =
      E::catch_([](const std::string& e) { return E::return_(static_cast<int>(e.size())); }, failed);
  EXPECT_EQ(handled.right_value(), 3);
  // catch_ on a success returns the success and never calls the handler.
  auto untouched = E::catch_(
      [&called](const std::string&) {
        called = true;
        return E::return_(0);
      },
      E::return_(5));
  EXPECT_EQ(untouched.right_value(), 5);
  EXPECT_FALSE(called);
  // failif fails only when its condition is true, and it carries the given message.
  EXPECT_TRUE(E::failif(false, "no").is_right());
  EXPECT_EQ(E::failif(true, "yes").left_value(), "yes");
  EXPECT_EQ(E::map_error([](int x) { return E::return_(x + 1); }, 4).right_value(), 5);
  EXPECT_EQ(E::run_error(E::return_(2)).right_value(), 2);
  // Over the log state monad an error stops the effects that follow it.
  using EL = M::Transformer::Error<std::string, Log>;
  auto m = EL::then(EL::liftm(tick("a", 1)), EL::then(EL::fail<int>("stop"), EL::liftm(tick("b", 2))));
  // run_error exposes the Either as the value of the log computation, and the log stops at "a".
  auto [value, log] = Log::eval("", EL::run_error(m));
  EXPECT_TRUE(value.is_left());
  EXPECT_EQ(log, "a");
}

TEST(Monad, ListAndOptionTransformers) {
  using L = M::ListMonad;
  bool called = false;
  // bind over an empty list yields an empty list without calling f.
  auto none = L::bind(V{}, [&called](int x) {
    called = true;
    return V{x};
  });
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(called);
  // The results of f are concatenated in input order.
  EXPECT_EQ(str(L::bind(V{1, 2}, [](int x) { return V{x, 10 * x}; })), "[1,10,2,20]");
  EXPECT_EQ(str(L::map_list([](int x) { return V{x, x}; }, 3)), "[3,3]");
  // Over the log monad: m first, then f x for each value in order.
  using LL = M::Transformer::List<Log>;
  // m's effect "m" runs first, then f on each value in order, and the lists f yields are
  // concatenated.
  auto many = LL::bind(tick("m", V{1, 2}), [](int x) { return tick(str(x), V{x, -x}); });
  EXPECT_EQ(trace(LL::run_list(many)), "m12|[1,-1,2,-2]");
  // liftm wraps the lifted value in a one-element list.
  EXPECT_EQ(trace(LL::liftm(tick("n", 4))), "n|[4]");

  using O = M::OptionMonad;
  // bind on an empty optional skips f and stays empty.
  auto skipped = O::bind(std::optional<int>{}, [&called](int x) {
    called = true;
    return O::return_(x);
  });
  EXPECT_FALSE(skipped.has_value());
  EXPECT_FALSE(called);
  EXPECT_EQ(*O::lift2([](int a, int b) { return a + b; }, O::return_(1), O::return_(2)), 3);
  // lift2 yields nothing if either argument is empty.
  EXPECT_FALSE(
      O::lift2([](int a, int b) { return a + b; }, O::return_(1), std::optional<int>{}).has_value());
}

TEST(Monad, LazyListMonadRunsNothingBeforeForcing) {
  using LM = M::LazyListMonad;
  namespace LZ = Tovra::LazyList;
  int calls = 0;
  // bind only builds the lazy list here, and f has not been called yet.
  auto m = LM::bind(LZ::of_list(V{1, 2}), [&calls](int x) {
    ++calls;
    return LZ::of_list(V{x, -x});
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(LZ::to_list_all(m), (V{1, -1, 2, -2}));
  // Forcing the whole list calls f once for each input element.
  EXPECT_EQ(calls, 2);
  // sequence yields every combination, taking one element from each list with the first list
  // varying slowest.
  EXPECT_EQ(
      LZ::to_list_all(LM::sequence(std::vector<LZ::t<int>>{LZ::of_list(V{1, 2}), LZ::singleton(3)})),
      (std::vector<V>{{1, 3}, {2, 3}}));
}

// The lengths are large enough that a fold or chain which nested one call per element would risk
// exhausting the stack; the checks themselves are only on the results.
TEST(Monad, DeepFoldsStayFlat) {
  const V ones(100000, 1);
  using S = M::State<long>;
  auto sum = S::foldl(
      [](long a, int x) { return S::then(S::update([x](long s) { return s + x; }), S::return_(a + x)); },
      0L, ones);
  // The value and the state both accumulate the 100000 ones.
  EXPECT_EQ(S::eval(0, sum), std::make_pair(100000L, 100000L));
  EXPECT_EQ(S::run(0, S::map([](int x) { return S::return_(x); }, ones)).size(), ones.size());
  using T = M::Transformer::State<int, S>;
  auto count = T::foldl(
      [](int a, int) {
        return T::then(T::liftm(S::update([](long s) { return s + 1; })), T::return_(a + 1));
      },
      0, ones);
  // T::run yields a computation of S, so S::eval gives the folded count paired with the inner
  // state's count.
  EXPECT_EQ(S::eval(0, T::run(0, count)), std::make_pair(100000, 100000L));
  // A chain nested to the right, through the continuations.
  {
    auto chain = S::return_(0);
    // Each then puts a new update in front of the chain built so far, so the nesting is 200000
    // deep on the right.
    for (int i = 0; i < 200000; ++i) chain = S::then(S::update([](long s) { return s + 1; }), chain);
    EXPECT_EQ(S::execute(0, chain), 200000L);
    auto tchain = T::return_(0);
    for (int i = 0; i < 200000; ++i) tchain = T::then(T::update([](int s) { return s + 1; }), tchain);
    // T::execute yields the final context, and S::run extracts it from the inner monad.
    EXPECT_EQ(S::run(0, T::execute(0, tchain)), 200000);
  }  // both are destroyed here
}

}  // namespace

namespace {

TEST(Monad, StrictMonadsLoopOverLongLists) {
  using E = M::ErrorMonad;
  const V ones(300000, 1);
  int tested = 0;
  auto all = E::for_all(
      [&tested](int x) {
        ++tested;
        return E::return_(x == 1);
      },
      ones);
  EXPECT_TRUE(all.right_value());
  EXPECT_EQ(tested, 300000);
  // An error stops the walk: later elements are not tested.
  tested = 0;
  V mixed = ones;
  // Only index 10 fails, so elements 0 through 10, eleven in all, are tested before the walk
  // stops.
  mixed[10] = 2;
  auto stopped = E::for_all(
      [&tested](int x) -> E::t<bool> {
        ++tested;
        if (x == 2) return E::fail<bool>("two");
        return E::return_(true);
      },
      mixed);
  EXPECT_EQ(stopped.left_value(), "two");
  EXPECT_EQ(tested, 11);
  EXPECT_EQ(E::replicatei(300000, [](int i) { return E::return_(i); }).right_value().size(), 300000u);
  // The walk stops at i=3, and the whole result is that error.
  auto failed = E::replicatei(5, [](int i) -> E::t<int> {
    if (i == 3) return E::fail<int>("three");
    return E::return_(i);
  });
  EXPECT_EQ(failed.left_value(), "three");
  platform::Formatter out;
  auto printed = E::fprintf(
      [](platform::Formatter& f, int x) {
        platform::fprintf(f, "%d", x);
        return E::return_(unit{});
      },
      ",", out, V{1, 2, 3});
  EXPECT_TRUE(printed.is_right());
  EXPECT_EQ(out.take(), "1,2,3");
  using O = M::OptionMonad;
  // No element equals 5, so exists yields a present false; value() requires the optional to be
  // present.
  EXPECT_FALSE(O::exists([](int x) { return O::return_(x == 5); }, ones).value());
}

}  // namespace
