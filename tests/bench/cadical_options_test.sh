#!/usr/bin/env bash
# The measuring hook KORVEL_CADICAL_OPTIONS: valid lists change nothing but
# the search (the answer stays "sat", the model is checked), and every kind
# of invalid list ends korvel with status 2 and a message on stderr, before
# any output on stdout.
# Usage: cadical_options_test.sh KORVEL PYTHON
set -u
korvel="$1"; python="$2"
here="$(cd "$(dirname "$0")" && pwd)"
problem="$here/../../examples/example.smt2"
evaluator="$here/../../tools/smt_eval.py"
fail=0
errfile="$(mktemp)"; trap 'rm -f "$errfile"' EXIT

# value | expected status | expected stderr (extended regex; empty: none)
cases=(
  "|0|"
  "seed=0|0|"
  "config=sat|0|"
  "config=plain,elim=0,subsume=0|0|"
  "phase=1,stabilizeonly=1|0|"
  "nosuchoption=1|2|korvel: KORVEL_CADICAL_OPTIONS: \"nosuchoption=1\": not a CaDiCaL option"
  "config=fast|2|korvel: KORVEL_CADICAL_OPTIONS: \"config=fast\": not a CaDiCaL configuration"
  "elim|2|korvel: KORVEL_CADICAL_OPTIONS: \"elim\": expected name=value"
  "elim=yes|2|korvel: KORVEL_CADICAL_OPTIONS: \"elim=yes\": the value is not an integer"
  "elim=|2|korvel: KORVEL_CADICAL_OPTIONS: \"elim=\": the value is not an integer"
  "seed=99999999999|2|korvel: KORVEL_CADICAL_OPTIONS: \"seed=99999999999\": the value is not an integer"
  "elim=7|2|korvel: KORVEL_CADICAL_OPTIONS: \"elim=7\": the value is outside the option's range"
  "seed=1,,elim=0|2|korvel: KORVEL_CADICAL_OPTIONS: \"\": expected name=value"
  "seed=1,bad=1|2|korvel: KORVEL_CADICAL_OPTIONS: \"bad=1\": not a CaDiCaL option"
)
for c in "${cases[@]}"; do
  IFS='|' read -r value want_status want_err <<<"$c"
  out="$(KORVEL_CADICAL_OPTIONS="$value" "$korvel" -m "$problem" 2>"$errfile")"
  status=$?
  err="$(cat "$errfile")"
  problem_text=""
  [ "$status" == "$want_status" ] || problem_text="status $status, want $want_status"
  if [ -z "$want_err" ]; then
    [ -z "$err" ] || problem_text="$problem_text; stderr: $err"
    if [ "$(printf '%s\n' "$out" | head -1)" != "sat" ]; then
      problem_text="$problem_text; stdout: $out"
    elif ! check="$(printf '%s\n' "$out" | "$python" "$evaluator" "$problem" - 2>&1)"; then
      problem_text="$problem_text; model: $check"
    fi
  else
    printf '%s' "$err" | grep -Eqz "^$want_err$" || problem_text="$problem_text; stderr: $err"
    [ -z "$out" ] || problem_text="$problem_text; stdout: $out"
  fi
  if [ -n "$problem_text" ]; then
    echo "FAIL KORVEL_CADICAL_OPTIONS='$value': $problem_text"
    fail=1
  fi
done
echo "${#cases[@]} cases"
exit $fail
