// The size heuristic and the solving strategies of the driver.
//
// The encoding needs fixed bit widths before it starts. When the command
// line gave none, `heuristic` picks them from the number of multiplications,
// the number of declared arithmetic variables and whether a constant above
// 100 occurs: few products over large constants get wide variables, many
// products narrow ones, since every product multiplies the size of the
// encoding. The strategies then call the solver once or twice (`two_step`)
// or race fixed width settings in child processes (`comp`).
#include <optional>
#include <vector>

#include "platform/format.hpp"
#include "src/debug.hpp"
#include "src/main.hpp"
#include "util/util.hpp"

namespace Main {

int h_ib(int m, int v, bool c) {
  if (m < 34 && v < 51 && c) return 33;
  if (m < 200) return 4;
  if (m < 2000) return 3;
  if (m < 5000) return 2;
  return 1;
}

int h_ob(int m, int v, bool c) {
  if (m < 34 && v < 51 && c) return 50;
  if (m < 200) return 5;
  if (m < 2000) return 4;
  if (m < 5000) return 3;
  return 2;
}

// Reached only from the tests (see main.hpp).
int h_ib(int m) { return (m + 100) * (m + 100) / ((m + 10) * (m + 10)) + 1; }
int h_ob(int m) { return (m + 200) * (m + 200) / ((m + 20) * (m + 20)) + 1; }

bool h_real(int m, int v) { return m < 10 && v < 10; }

bool nra(const SmtProblem& p) { return p.logic == "QF_NRA"; }

void heuristic(const SmtProblem& p) {
  Options& o = options();
  std::vector<SmtFormula::SmtProp> all = p.assumptions;
  all.push_back(p.formula);
  SmtFormula::SmtProp f = SmtFormula::SmtAnd(all);
  int m = SmtFormula::count_mul(f);
  int v = static_cast<int>(p.extrafuns.size());
  bool c = SmtFormula::count_large_const(f) > 0;
  Debug::debug(platform::asprintf("#mul = %d, #var = %d", m, v));
  if (o.ib < 0) {
    o.ib = h_ib(m, v, c);
    Debug::debug(platform::asprintf("heuristic: ib = %d", o.ib));
  }
  if (o.ob < 0) {
    o.ob = h_ob(m, v, c);
    Debug::debug(platform::asprintf("heuristic: ob = %d", o.ob));
  }
  o.real = (o.real || h_real(m, v)) && nra(p);
  Debug::debug(platform::asprintf("heuristic: real = %b", o.real));
  if (!nra(p)) {
    o.rat = 1;
    Debug::debug(platform::asprintf("heuristic: rat = %d", o.rat));
  }
}

Solve solve(const SolveFull& full, int ib, int ob) {
  const Options& o = options();
  int rat = o.rat;
  int db = o.db;
  bool real = o.real;
  return [full, ib, ob, rat, db, real](bool neg, const SmtProblem& p) {
    return full(ib, ob, rat, db, real, neg, p);
  };
}

std::optional<NamedModel> two_step(const SolveFull& full, const SmtProblem& p) {
  const Options& o = options();
  Solve g = solve(full, o.ib, o.ob);
  bool first_neg = o.bv ? o.neg : false;
  std::optional<NamedModel> r = g(first_neg, p);
  if (o.neg && !o.bv && !o.flag && !r) return g(true, p);
  return r;
}

namespace {

using Entry = std::function<std::optional<NamedModel>(const SmtProblem&)>;

struct Setting {
  int ib;
  int ob;
  bool neg;
};

Entry entry(const SolveFull& full, const Setting& s) {
  Solve g = solve(full, s.ib, s.ob);
  bool neg = s.neg;
  return [g, neg](const SmtProblem& p) { return g(neg, p); };
}

// The first model that a child of the race returns.
std::optional<NamedModel> race(const std::vector<Entry>& entries, const SmtProblem& p) {
  auto is_model = [](const std::optional<NamedModel>& r) { return r.has_value(); };
  std::optional<std::optional<NamedModel>> r = Util::Process::run_parallel_until(is_model, entries, p);
  if (!r) return std::nullopt;
  return *r;
}

}  // namespace

std::optional<NamedModel> comp_nra(const SolveFull& full, const SmtProblem& p) {
  std::vector<Entry> entries;
  for (const Setting& s : {Setting{2, 2, false}, Setting{2, 6, false}, Setting{3, 2, false},
                           Setting{3, 6, false}, Setting{4, 6, false}})
    entries.push_back(entry(full, s));
  return race(entries, p);
}

std::optional<NamedModel> comp(const SolveFull& full, const SmtProblem& p) {
  if (nra(p)) return comp_nra(full, p);
  std::vector<Entry> entries;
  if (options().bv) {
    Entry discarded = entry(full, Setting{3, 4, false});
    entries.push_back([discarded](const SmtProblem& q) { return wrap(discarded, q); });
    entries.push_back(entry(full, Setting{3, 4, true}));
    entries.push_back(entry(full, Setting{33, 50, true}));
  } else {
    for (const Setting& s :
         {Setting{3, 4, false}, Setting{3, 4, true}, Setting{33, 50, false}, Setting{33, 50, true}})
      entries.push_back(entry(full, s));
  }
  return race(entries, p);
}

}  // namespace Main
