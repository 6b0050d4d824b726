// The integers handed to the SAT solver, checked end to end through the
// korvel binary: KORVEL_STATS=1 prints one "korvel-stats cnf N VARS CLAUSES
// HASH" line per solve. The expected lines were recorded with the clause
// stage that built formula nodes for every literal; the integer literal
// codes must hand over exactly the same clauses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The cnf lines of one run of korvel -m on a file.
std::vector<std::string> cnf_lines(const std::string& file) {
  std::string cmd =
      "KORVEL_STATS=1 '" + std::string(KORVEL_BINARY) + "' -m '" + file + "' 2>&1 >/dev/null";
  std::vector<std::string> lines;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return lines;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string line(buf);
    if (line.rfind("korvel-stats cnf ", 0) == 0) lines.push_back(line.substr(0, line.size() - 1));
  }
  pclose(p);
  return lines;
}

struct Case {
  const char* file;
  std::vector<std::string> lines;
};

TEST(CnfHash, SmallProblemsHandOverTheRecordedClauses) {
  const std::string dir = std::string(KORVEL_SOURCE_DIR) + "/tests/logic/cnf_fixtures/";
  const Case cases[] = {
      {"lia.smt2", {"korvel-stats cnf 1 202 411 1915778b5446c230"}},
      {"nia.smt2", {"korvel-stats cnf 1 207 448 23f7619d0960b846"}},
      {"bool.smt2", {"korvel-stats cnf 1 17 17 ef6f22ae235c5ee6"}},
      // Two attempts: the second starts after the first one's nodes are gone.
      {"unsat.smt2",
       {"korvel-stats cnf 1 2 3 92f5b2d7e06023be", "korvel-stats cnf 2 8 10 8ecd56307587fa9d"}},
      // A disjunction shared within one clause: its literals once each (the
      // walk over every path of the DAG gave [p, ~q] eight times, hash
      // a41554c3363f0ed1).
      {"dag.smt2", {"korvel-stats cnf 1 2 2 6ce778c392a78fdd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cnf_lines(dir + c.file), c.lines) << c.file;
}

TEST(CnfHash, BenchmarkFilesHandOverTheRecordedClauses) {
  const fs::path bench = fs::path(KORVEL_BENCH_DIR) / "subset";
  if (!fs::exists(bench))
    GTEST_SKIP() << "no benchmark set at " << bench.string()
                 << "; configure with -DKORVEL_BENCH_DIR=DIR";
  const Case cases[] = {
      {"QF_LIA/RF-13.smt2",
       {"korvel-stats cnf 1 6499 14203 f7b54f368e9c160e",
        "korvel-stats cnf 2 6735 14828 daa3d27d71e82034"}},
      {"QF_LRA/ite-lift.smt2",
       {"korvel-stats cnf 1 75 139 74834fd9b4471ff6", "korvel-stats cnf 2 104 189 0e8ef04bc2365c26"}},
      {"QF_NIA/MS_02.smt2",
       {"korvel-stats cnf 1 1138 2572 5a2034265dd67704",
        "korvel-stats cnf 2 5703 13034 295ecf1937d5ca11"}},
      {"QF_NIA/STC_0011.smt2",
       {"korvel-stats cnf 1 1313 3013 c4a896f2de31327a",
        "korvel-stats cnf 2 9683 22196 8ca3f776e7833ce5"}},
      {"QF_LIA/RC-01.smt2", {"korvel-stats cnf 1 15706 31816 4895033ca2deb2d4"}},
  };
  for (const Case& c : cases) {
    const fs::path f = bench / c.file;
    if (!fs::exists(f)) continue;
    EXPECT_EQ(cnf_lines(f.string()), c.lines) << c.file;
  }
}

}  // namespace
