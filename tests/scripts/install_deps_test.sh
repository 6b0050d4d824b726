#!/usr/bin/env bash
# Which packages each make target installs: the targets are run with `make -n`
# (nothing is built or installed), their one call of scripts/install-deps is
# taken from the printed recipe, and its groups are listed with --list. The
# program's own targets must bring no test library, no clang and no plot
# library; the test targets must bring what the tests link and run.
# Usage: install_deps_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1
fail=0

# target | packages it must install | packages it must not install
cases=(
  "run|g++ make cmake libcadical-dev libgmp-dev|clang clang-format libgtest-dev libgmock-dev libbenchmark-dev python3-matplotlib"
  "korvel|g++ make cmake libcadical-dev libgmp-dev|clang clang-format libgtest-dev libgmock-dev libbenchmark-dev python3-matplotlib"
  "build|g++ make cmake libcadical-dev libgmp-dev|clang clang-format libgtest-dev libgmock-dev libbenchmark-dev python3-matplotlib"
  "test|g++ libgtest-dev libgmock-dev python3 python3-matplotlib minisat+ xsltproc|clang clang-format"
  "test-sanitize|g++ libgtest-dev libgmock-dev python3 python3-matplotlib minisat+ xsltproc|clang clang-format"
  "build-clang|clang libgtest-dev libgmock-dev libcadical-dev|clang-format"
  "check-format|clang-format git|clang libgtest-dev"
  "bench|g++ libcadical-dev python3 python3-matplotlib|clang clang-format libgtest-dev"
  "bench-scaling|g++ libcadical-dev python3|clang clang-format libgtest-dev"
)
for c in "${cases[@]}"; do
  IFS='|' read -r target want unwanted <<<"$c"
  # Without the flags of a make that runs this test (make test: its variables, its jobserver).
  calls="$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n "$target" BUILD=unused-build-folder 2>&1 | awk '$1 == "bash" && $2 == "scripts/install-deps"')"
  # One call, so that one `apt-get update` at most runs per command.
  if [ "$(printf '%s\n' "$calls" | grep -c .)" -ne 1 ]; then
    echo "FAIL $target: $(printf '%s\n' "$calls" | grep -c .) calls of scripts/install-deps, want 1"
    fail=1
    continue
  fi
  read -r -a groups <<<"$(printf '%s\n' "$calls" | cut -d' ' -f3-)"
  if ! listed="$(bash scripts/install-deps --list "${groups[@]}")"; then
    echo "FAIL $target: scripts/install-deps --list ${groups[*]} failed"
    fail=1
    continue
  fi
  for p in $want; do
    grep -qxF -- "$p" <<<"$listed" || { echo "FAIL $target: does not install $p"; fail=1; }
  done
  for p in $unwanted; do
    grep -qxF -- "$p" <<<"$listed" && { echo "FAIL $target: installs $p"; fail=1; }
  done
done
exit $fail
