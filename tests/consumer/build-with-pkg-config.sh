#!/usr/bin/env bash
# Builds the C99 and the C++ consumer against the core under ROOT with
# pkg-config alone, as a Makefile would, once on the shared library
# (quolvert) and once on the static one (quolvert-static), and the
# one-instruction consumer on quolvert-dasm8039, runs all five and
# compares what each prints with consumer.out; and the C99 records consumer
# on both libraries, compared with records.out.
# Usage: build-with-pkg-config.sh ROOT LIBDIR WORK_DIR CC CXX [FLAG...]
# FLAGs go to both compilers, at the compile and at the link, as a sanitizer
# build needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1 libdir=$2 work=$3 cc=$4 cxx=$5
shift 5

fail() {
  printf 'build-with-pkg-config.sh: %s\n' "$@" >&2
  exit 1
}

export PKG_CONFIG_PATH=$root/$libdir/pkgconfig
mkdir -p "$work"
for package in quolvert quolvert-static; do
  read -r -a flags <<<"$(pkg-config --cflags --libs "$package")"
  for language in c c++; do
    program=$work/consumer-$language-$package
    if [ "$language" = c ]; then
      "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$@" \
        "$here/consumer.c" "${flags[@]}" -o "$program"
    else
      "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror "$@" \
        "$here/consumer.cpp" "${flags[@]}" -o "$program"
    fi || fail "the $language consumer does not build against $root's $package"
    # Which library the program loads says which one it linked.
    needed=$(readelf -d "$program" | grep -c 'NEEDED.*\[libquolvert\.so\.' || true)
    [ "$needed" -eq "$([ $package = quolvert ] && echo 1 || echo 0)" ] ||
      fail "$program, linked with $package, loads libquolvert $needed times"
    LD_LIBRARY_PATH=$root/$libdir "$program" >"$program.out" ||
      fail "$program exited with $?"
    cmp "$program.out" "$here/consumer.out" ||
      fail "$program printed another listing"
  done
done
# The records consumer, C99 on either library.
for package in quolvert quolvert-static; do
  read -r -a flags <<<"$(pkg-config --cflags --libs "$package")"
  program=$work/records-$package
  "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$@" \
    "$here/records.c" "${flags[@]}" -o "$program" ||
    fail "the records consumer does not build against $root's $package"
  LD_LIBRARY_PATH=$root/$libdir "$program" >"$program.out" ||
    fail "$program exited with $?"
  cmp "$program.out" "$here/records.out" || fail "$program printed other records"
done
# The one-instruction interface, from C++ only, on the static core.
read -r -a flags <<<"$(pkg-config --cflags --libs quolvert-dasm8039)"
program=$work/consumer-dasm8039
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror "$@" \
  "$here/consumer_dasm8039.cpp" "${flags[@]}" -o "$program" ||
  fail "the one-instruction consumer does not build against $root's quolvert-dasm8039"
"$program" >"$program.out" || fail "$program exited with $?"
cmp "$program.out" "$here/consumer.out" || fail "$program printed another listing"
