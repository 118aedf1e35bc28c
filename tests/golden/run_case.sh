#!/usr/bin/env bash
# Runs one golden case and compares its exit status, standard output and
# standard error byte for byte with the expected ones.
# Usage: run_case.sh QUOLVERT GOLDEN_DIR WORK_DIR NAME STATUS COMMAND
# COMMAND runs in GOLDEN_DIR/fixtures with $Q set to the program and $WORK to
# a scratch folder of its own; expected/NAME.out and NAME.err, where missing,
# are empty. QUOLVERT_WRAPPER, when set, is a command that $Q runs under
# (a memory checker); it must stay silent and keep the status unless it
# finds a fault.
set -u
q=$1 golden=$2 work=$3/$4 name=$4 want=$5 command=$6

rm -rf "$work" && mkdir -p "$work" || exit 2
(cd "$golden/fixtures" && Q=${QUOLVERT_WRAPPER:+$QUOLVERT_WRAPPER }$q WORK=$work && set -o pipefail &&
  eval "$command") >"$work/stdout" 2>"$work/stderr"
got=$?

fail=0
if [ "$got" != "$want" ]; then
  echo "exit status: expected $want, got $got"
  fail=1
fi
for stream in out err; do
  expected=$golden/expected/$name.$stream
  [ -f "$expected" ] || expected=/dev/null
  actual=$work/std$stream
  if ! cmp -s "$expected" "$actual"; then
    echo "std$stream differs (expected $expected, got $actual):"
    diff <(od -An -c "$expected") <(od -An -c "$actual") | head -n 20
    fail=1
  fi
done
exit $fail
