#!/usr/bin/env bash
# Which packages each make target installs: the targets are run with `make -n`
# (nothing is built or installed), their one call of scripts/install-deps is
# taken from the printed recipe, and its groups are listed with --list. The
# program's own targets must bring no test library, no clang and no plot
# library; the test targets must bring what the tests link and run.
# Then what the configure of those targets says, in a folder of its own: the
# program's targets one line when GoogleTest is missing and nothing otherwise,
# the test targets a configure error when Google Benchmark is missing; and no
# make below a target prints "Entering directory" lines.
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

# The configure line of a target as make prints it, for a build folder $2.
configure_line() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n "$1" BUILD="$2" 2>&1 | grep -m1 '^cmake -S '
}
folder="$(mktemp -d)" || exit 1
trap 'rm -rf "$folder"' EXIT
notice="GoogleTest not found: no tests are built (make test installs it)"
# A library is taken as missing through CMAKE_DISABLE_FIND_PACKAGE_<name>,
# which is kept in the folder's cache: each run sets both.
line="$(configure_line korvel "$folder")"
if [ -z "$line" ]; then
  echo "FAIL korvel: no configure line in make -n korvel"
  fail=1
else
  # The line's own redirections apply: what it prints is what a user sees.
  out="$(sh -c "$line -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF" 2>&1)"
  [ -z "$out" ] || { echo "FAIL korvel: the configure prints, with every library there:"; echo "$out"; fail=1; }
  out="$(sh -c "$line -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF" 2>&1)"
  [ "$out" = "$notice" ] || { echo "FAIL korvel: without GoogleTest the configure prints, want the one notice line:"; echo "$out"; fail=1; }

  # Every make that a target starts inherits the Makefile's flags: cmake
  # --build's make, one level down, says nothing about directories either.
  out="$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --eval "recursion-probe: ; @cmake --build '$folder' --target help" recursion-probe 2>&1)"
  if grep -q 'Entering directory' <<<"$out" || ! grep -q 'valid targets' <<<"$out"; then
    echo "FAIL cmake --build under make:"
    echo "$out" | head -5
    fail=1
  fi
fi

line="$(configure_line test "$folder")"
if [ -z "$line" ]; then
  echo "FAIL test: no configure line in make -n test"
  fail=1
elif out="$(sh -c "$line -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" 2>&1)"; then
  echo "FAIL test: the configure succeeds without Google Benchmark"
  fail=1
elif ! grep -q benchmark <<<"$out"; then
  echo "FAIL test: the configure fails without Google Benchmark, but names it nowhere:"
  echo "$out"
  fail=1
fi
exit $fail
