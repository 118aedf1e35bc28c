#!/usr/bin/env bash
# Runs examples/quolvert.py, which takes the tree's Python package, with
# the library LIBRARY: on the example ROM,
# whose listing it must print byte for byte, and on random files of sizes
# around the 64 KiB wrap and the script's buffer, whose text must be the
# program's. A file that differs stays in WORK_DIR.
# Usage: python.sh PYTHON LIBRARY QUOLVERT EXAMPLES_DIR WORK_DIR
set -euo pipefail
python=$1 library=$2 quolvert=$3 examples=$4 work=$5

fail() {
  printf 'python.sh: %s\n' "$@" >&2
  exit 1
}

rm -rf "$work" && mkdir -p "$work"
export QUOLVERT_LIBRARY=$library
"$python" "$examples/quolvert.py" "$examples/blinker.bin" >"$work/blinker.out" ||
  fail "quolvert.py exited with $? on blinker.bin"
cmp "$work/blinker.out" "$examples/blinker.lst" ||
  fail "quolvert.py printed another listing of blinker.bin"

for size in 0 1 2 65535 65536 65537 1500000; do
  file=$work/random-$size.bin
  head -c "$size" /dev/urandom >"$file"
  "$quolvert" "$file" 0 "$size" >"$file.want"
  "$python" "$examples/quolvert.py" "$file" >"$file.got" ||
    fail "quolvert.py exited with $? on $file"
  cmp "$file.want" "$file.got" || fail "quolvert.py differs from quolvert on $file"
  rm "$file" "$file.want" "$file.got"
done
