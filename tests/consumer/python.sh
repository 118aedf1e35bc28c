#!/usr/bin/env bash
# Runs examples/disassemble.py, which takes the tree's Python package, with
# the library LIBRARY: on the example ROM,
# whose listing it must print byte for byte, as must `python3 -m quolvert`
# run in the examples' folder, and on random files of sizes
# around the 64 KiB wrap and the script's buffer, whose text must be the
# program's. At the edges of its output (a reader that stops early, standard
# output closed or full) its exit status, standard output and standard error
# must be the program's, and where it cannot load the library it must say
# so and name QUOLVERT_LIBRARY. A file that differs stays in WORK_DIR.
# Usage: python.sh PYTHON LIBRARY QUOLVERT EXAMPLES_DIR WORK_DIR
set -euo pipefail
python=$1 library=$2 quolvert=$3 examples=$4 work=$5
script=$examples/disassemble.py

fail() {
  printf 'python.sh: %s\n' "$@" >&2
  exit 1
}

rm -rf "$work" && mkdir -p "$work"
export QUOLVERT_LIBRARY=$library
"$python" "$script" "$examples/blinker.bin" >"$work/blinker.out" ||
  fail "disassemble.py exited with $? on blinker.bin"
cmp "$work/blinker.out" "$examples/blinker.lst" ||
  fail "disassemble.py printed another listing of blinker.bin"

# In the examples' folder, which comes first on the path, `-m quolvert` is
# still the package: no script there has its name.
(cd "$examples" && PYTHONPATH=$examples/../python "$python" -B -m quolvert blinker.bin) \
  >"$work/module.out" || fail "python3 -m quolvert in the examples' folder exited with $?"
cmp "$work/module.out" "$examples/blinker.lst" ||
  fail "python3 -m quolvert in the examples' folder printed another listing"

for size in 0 1 2 65535 65536 65537 1500000; do
  file=$work/random-$size.bin
  head -c "$size" /dev/urandom >"$file"
  "$quolvert" "$file" 0 "$size" >"$file.want"
  "$python" "$script" "$file" >"$file.got" ||
    fail "disassemble.py exited with $? on $file"
  cmp "$file.want" "$file.got" || fail "disassemble.py differs from quolvert on $file"
  rm "$file" "$file.want" "$file.got"
done

# Runs COMMAND in WORK_DIR with $RUN FILE listing FILE whole, once as the
# program and once as the script, and compares their exit status, standard
# output and standard error. SIGPIPE is at its default for both, as a shell
# leaves it; Python ignores it at start whatever it inherits, so the script
# must restore it itself.
head -c 1000000 /dev/zero >"$work/nops.bin"  # megabytes of text, more than a pipe holds
: >"$work/empty.bin"
same_as_program() {
  local name=$1 command=$2 side
  for side in program script; do
    (cd "$work" &&
      if [ "$side" = program ]; then
        RUN() { env --default-signal=PIPE "$quolvert" "$1" 0 "$(wc -c <"$1")"; }
      else
        RUN() { env --default-signal=PIPE "$python" "$script" "$1"; }
      fi &&
      set -o pipefail && eval "$command") >"$work/$name.$side.out" 2>"$work/$name.$side.err" &&
      echo 0 >"$work/$name.$side.status" || echo $? >"$work/$name.$side.status"
  done
  for stream in status out err; do
    cmp -s "$work/$name.program.$stream" "$work/$name.script.$stream" ||
      fail "$name: the script's $stream differs from the program's:" \
        "$(diff "$work/$name.program.$stream" "$work/$name.script.$stream")"
  done
  rm "$work/$name".*
}
same_as_program reader-stops         'RUN nops.bin | head -n 1'
same_as_program stdout-closed        'RUN nops.bin >&-'
same_as_program stdout-full          'RUN nops.bin >/dev/full'
same_as_program stdout-closed-no-text 'RUN empty.bin >&-'

# Where the library will not load, the one line on standard error names the
# variable that points the script at one. WANT is a pattern.
cannot_load() {
  local name=$1 want=$2 got status=0
  got=$(QUOLVERT_LIBRARY=$name "$python" "$script" "$examples/blinker.bin" 2>&1 >/dev/null) ||
    status=$?
  [ "$status" = 1 ] || fail "with QUOLVERT_LIBRARY=$name the script exited with $status"
  [[ $got == $want ]] || fail "with QUOLVERT_LIBRARY=$name the script says:" "$got" \
    "instead of:" "$want"
}
cannot_load "$work/missing.so" \
  "Couldn't load QUOLVERT_LIBRARY=$work/missing.so: $work/missing.so: cannot open shared object file: No such file or directory (unset it to load libquolvert.so.4 through the loader)"
# A library that loads but is not quolvert's.
cannot_load libc.so.6 \
  "libc.so.6 has no quolvert_list_chip: it is older than this package needs (install a newer libquolvert4)"
