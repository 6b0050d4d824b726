// The pseudo-Boolean back end: translation of linear constraints, the
// hand-over to the adapter and the read-back of a model.
//
// Sums may be deep trees (a sum of thousands of terms), so terms are walked
// on an explicit stack carrying the factor that the enclosing differences
// and constant products put on them: t (a - b) = t a ++ invert (t b) and
// t (c * b) = scale c (t b) become one multiplication per leaf term.
// Coefficients are machine integers that wrap like the system's own.
#include "logic/miniSatP.hpp"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "logic/accessMinisatP.hpp"
#include "logic/evaluate.hpp"
#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "util/util.hpp"

namespace MiniSatP {

using Formula::ArithKind;
using Formula::PropKind;

namespace {

int wrap_mul(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
int wrap_neg(int a) { return static_cast<int>(0u - static_cast<std::uint32_t>(a)); }

}  // namespace

const PbConstraint true_{PbConstraint::Kind::PbGe, {{0, 0}}, 0};
const PbConstraint false_{PbConstraint::Kind::PbGe, {{0, 0}}, 1};

PbConstraint eq(PbTerms ts, int rhs) { return {PbConstraint::Kind::PbEq, std::move(ts), rhs}; }
PbConstraint gt(PbTerms ts, int rhs) { return {PbConstraint::Kind::PbGt, std::move(ts), rhs}; }
PbConstraint ge(PbTerms ts, int rhs) { return {PbConstraint::Kind::PbGe, std::move(ts), rhs}; }
PbConstraint mn(PbTerms ts) { return {PbConstraint::Kind::PbMinimize, std::move(ts), 0}; }

const PbTerms& termlist(const PbConstraint& c) { return c.terms; }

int code(const PbConstraint& c) {
  switch (c.kind) {
    case PbConstraint::Kind::PbLt: return -2;
    case PbConstraint::Kind::PbLe: return -1;
    case PbConstraint::Kind::PbEq: return 0;
    case PbConstraint::Kind::PbGe: return 1;
    case PbConstraint::Kind::PbGt: return 2;
    case PbConstraint::Kind::PbMinimize: return 3;
  }
  return 1;
}

PbTerms invert(PbTerms ts) {
  for (PbTerm& t : ts) t.first = wrap_neg(t.first);
  return ts;
}

PbTerms scale(int k, PbTerms ts) {
  for (PbTerm& t : ts) t.first = wrap_mul(k, t.first);
  return ts;
}

PbTerms gen(EncodingState& s, const Formula::ArithVar& v) {
  if (const PbTerms* ts = s.pb_table().find(v)) return *ts;
  int k = Util::Int::bits_int64(v.spec.bound);
  int c = s.pb_counter();
  PbTerms ts;
  ts.reserve(static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) {
    int w = Util::Int::pow(2, i);
    ts.emplace_back(w, c + i);
  }
  s.pb_counter() = c + k;
  s.pb_table().add(v, ts);
  return ts;
}

int to_int(const Number::t& n) {
  std::string text = Number::to_string(n);
  // A decimal machine integer: an optional sign and digits, in range.
  std::size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) throw platform::Failure("int_of_string");
  long long v = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') throw platform::Failure("int_of_string");
    v = v * 10 + (text[j] - '0');
    if (v > (1LL << 31)) throw platform::Failure("int_of_string");
  }
  if (text[0] == '-') v = -v;
  if (v > 2147483647LL || v < -2147483648LL) throw platform::Failure("int_of_string");
  return static_cast<int>(v);
}

void fail(Prop p) {
  throw platform::Failure(
      platform::asprintf("%a operator not suppored", platform::pr(Formula::fpfp, p)));
}

void fail(Arith a) {
  throw platform::Failure(
      platform::asprintf("%a operator not suppored", platform::pr(Formula::fpfa, a)));
}

PbTerms t(EncodingState& s, Arith a) {
  PbTerms out;
  std::vector<std::pair<Arith, int>> stack{{a, 1}};
  while (!stack.empty()) {
    auto [x, factor] = stack.back();
    stack.pop_back();
    switch (x.kind()) {
      case ArithKind::Var: {
        PbTerms ts = gen(s, x.var());
        for (const PbTerm& term : ts) out.emplace_back(wrap_mul(factor, term.first), term.second);
        break;
      }
      case ArithKind::Const:
        if (!(x == Formula::zero_term())) fail(x);
        break;
      case ArithKind::Add:
        stack.emplace_back(x.right(), factor);
        stack.emplace_back(x.left(), factor);
        break;
      case ArithKind::Sub:
        stack.emplace_back(x.right(), wrap_neg(factor));
        stack.emplace_back(x.left(), factor);
        break;
      case ArithKind::Mul:
        if (x.left().kind() != ArithKind::Const) fail(x);
        stack.emplace_back(x.right(), wrap_mul(factor, to_int(x.left().value())));
        break;
      default: fail(x);
    }
  }
  return out;
}

std::vector<PbConstraint> tf(EncodingState& s, Prop p) {
  std::vector<PbConstraint> out;
  std::vector<Prop> stack{p};
  while (!stack.empty()) {
    Prop q = stack.back();
    stack.pop_back();
    switch (q.kind()) {
      case PropKind::Top: out.push_back(true_); break;
      case PropKind::Bot: out.push_back(false_); break;
      case PropKind::And:
        stack.push_back(q.right());
        stack.push_back(q.left());
        break;
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge: {
        if (q.rhs().kind() != ArithKind::Const) fail(q);
        PbTerms ts = t(s, q.lhs());
        int c = to_int(q.rhs().value());
        if (q.kind() == PropKind::Eq) {
          out.push_back(eq(std::move(ts), c));
        } else if (q.kind() == PropKind::Gt) {
          out.push_back(gt(std::move(ts), c));
        } else {
          out.push_back(ge(std::move(ts), c));
        }
        break;
      }
      default: fail(q);
    }
  }
  return out;
}

int variables(const std::vector<PbConstraint>& cs) {
  std::unordered_set<int> seen(200);
  for (const PbConstraint& c : cs)
    for (const PbTerm& term : c.terms) seen.insert(term.second);
  return static_cast<int>(seen.size());
}

PbTerms merged(const PbTerms& ts) {
  PbTerms out;
  std::unordered_map<int, std::size_t> at;  // variable -> its place in out
  at.reserve(ts.size());
  for (const PbTerm& term : ts) {
    auto [it, fresh] = at.try_emplace(term.second, out.size());
    if (fresh) {
      out.push_back(term);
    } else {
      int& c = out[it->second].first;
      c = static_cast<int>(static_cast<std::uint32_t>(c) + static_cast<std::uint32_t>(term.first));
    }
  }
  std::erase_if(out, [](const PbTerm& term) { return term.first == 0; });
  return out;
}

void send(const PbTerms& ts, int rhs, int code) {
  std::vector<std::string> names;
  std::vector<std::int64_t> coefs;
  const PbTerms sent = merged(ts);
  names.reserve(sent.size());
  coefs.reserve(sent.size());
  for (const PbTerm& term : sent) {
    coefs.push_back(term.first);
    names.push_back(std::to_string(term.second));
  }
  accessMinisatP::addConstraint(names, coefs, rhs, code);
}

void send_constraint(const PbConstraint& c) { send(c.terms, c.rhs, code(c)); }

int val_of_pb(const PbTerms& ts, const Assignment::t& truth) {
  int sum = 0;
  for (const PbTerm& term : ts)
    if (Assignment::val_of(Formula::Atom(term.second), truth))
      sum = static_cast<int>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(term.first));
  return sum;
}

Number::t val_of_a(const PbTerms& ts, const Assignment::t& truth) {
  return Number::of_int(val_of_pb(ts, truth));
}

Assignment::t add_a(const Assignment::t& truth, Assignment::t a, const Formula::ArithVar& v,
                    const PbTerms& ts) {
  return Assignment::add_a(Formula::Var(v), val_of_a(ts, truth), std::move(a));
}

Assignment::t build_ass(EncodingState& s, const std::vector<std::string>& names) {
  Assignment::t truth;
  for (const std::string& n : names) {
    int id = 0;
    try {
      id = std::stoi(n);
    } catch (const std::exception&) {
      throw platform::Failure("int_of_string");
    }
    truth = Assignment::add_p(Formula::Atom(id), true, std::move(truth));
  }
  Assignment::t a = Assignment::empty;
  for (const auto& [v, ts] : s.pb_table()) a = add_a(truth, std::move(a), v, ts);
  return a;
}

std::optional<Assignment::t> solve(EncodingState& s, Prop p, const std::optional<Arith>& goal) {
  std::vector<PbConstraint> cs = tf(s, p);
  if (goal) {
    PbTerms g = t(s, *goal);
    cs.insert(cs.begin(), mn(std::move(g)));
  }
  accessMinisatP::initSolving(variables(cs), static_cast<int>(cs.size()), !goal.has_value());
  for (const PbConstraint& c : cs) send_constraint(c);
  std::vector<std::string> names;
  try {
    names = accessMinisatP::solve();
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
  return build_ass(s, names);
}

namespace {

template <class Node, class Printer>
[[noreturn]] void fail_with(const char* format, Node x, Printer print) {
  throw platform::Failure(platform::asprintf(format, platform::pr(print, x)));
}

// This back end evaluates what it translates: conjunctions of comparisons
// with a constant right side, over sums, differences and constant multiples
// of variables; any other node fails with `format` filled with it. With
// zero_only, a constant other than zero may stand only as a constant factor
// or as the right side of a comparison (the evaluator itself sees every
// constant alike, so it is checked where it stands).
Evaluate::Rules linear_rules(const char* format, bool zero_only) {
  auto fail_prop = [format](Prop q) { fail_with(format, q, Formula::fpfp); };
  auto fail_arith = [format](Arith x) { fail_with(format, x, Formula::fpfa); };
  auto admit_value = [zero_only, fail_arith](Arith x) {
    if (zero_only && x.kind() == ArithKind::Const && !(x == Formula::zero_term())) fail_arith(x);
  };
  Evaluate::Rules r;
  r.admit_prop = [fail_prop, admit_value](Prop q) {
    switch (q.kind()) {
      case PropKind::Top:
      case PropKind::Bot:
      case PropKind::And: return;
      case PropKind::Eq:
      case PropKind::Gt:
      case PropKind::Ge:
        if (q.rhs().kind() != ArithKind::Const) fail_prop(q);
        admit_value(q.lhs());
        return;
      default: fail_prop(q);
    }
  };
  r.admit_arith = [fail_arith, admit_value](Arith x) {
    switch (x.kind()) {
      case ArithKind::Var:
      case ArithKind::Const: return;
      case ArithKind::Add:
      case ArithKind::Sub:
        admit_value(x.left());
        admit_value(x.right());
        return;
      case ArithKind::Mul:
        if (x.left().kind() != ArithKind::Const) fail_arith(x);
        admit_value(x.right());
        return;
      default: fail_arith(x);
    }
  };
  return r;
}

// Under a model of this back end every variable has a value, and a
// conjunction stops at a false left operand.
Evaluate::Rules rules(const Assignment::t& ass) {
  Evaluate::Rules r = linear_rules("%a operator not suppored", false);
  r.var = [&ass](Arith x) { return Assignment::find_a(x, ass); };
  r.and_stops_at_false = true;
  return r;
}

// Under the truth values of the 0/1 variables a variable is the sum of its
// terms, and a conjunction takes both values.
const char* const monadic_failure = "operator %a not suppored";
Evaluate::Rules monadic_rules(EncodingState& s, const Assignment::t& truth) {
  Evaluate::Rules r = linear_rules(monadic_failure, true);
  r.var = [&s, &truth](Arith x) { return val_of_a(gen(s, x.var()), truth); };
  return r;
}

}  // namespace

Number::t xt(Arith a, const Assignment::t& ass) { return Evaluate::value(rules(ass), ass, a); }

bool eval_p(Prop p, const Assignment::t& a) { return Evaluate::holds(rules(a), a, p); }

Number::t eval_a(Arith a, const Assignment::t& ass) {
  try {
    return Assignment::find_a(a, ass);
  } catch (const platform::Not_found&) {
    return Number::zero;
  }
}

Number::t val_of2(EncodingState& s, Arith a, const Assignment::t& truth) {
  if (a.kind() == ArithKind::Const && !(a == Formula::zero_term()))
    fail_with(monadic_failure, a, Formula::fpfa);
  return Evaluate::value(monadic_rules(s, truth), truth, a);
}

bool val_of(EncodingState& s, Prop p, const Assignment::t& truth) {
  return Evaluate::holds(monadic_rules(s, truth), truth, p);
}

}  // namespace MiniSatP
