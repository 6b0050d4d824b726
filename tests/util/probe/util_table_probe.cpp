// Compiled by check-util-table: with PROBE 0 it names listed entries of the
// utility table and must compile; every other PROBE names something the
// table does not offer and must be refused by the compiler.
#include "util/util.hpp"

#ifndef PROBE
#define PROBE 0
#endif

int main() {
#if PROBE == 0
  (void)Util::Filenamex::current_dir_name;
  (void)Util::Listx::union_<int>;
  (void)Util::Process::Deadline::Right(1.0);
  (void)Util::Int::zero;
#elif PROBE == 1
  (void)Util::Filenamex::dir_sep;
#elif PROBE == 2
  (void)&Util::Process::parallel;
#endif
  return 0;
}
