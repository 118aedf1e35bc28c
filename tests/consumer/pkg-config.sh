#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, moves the prefix elsewhere,
# and builds the consumer against it with pkg-config alone, as a Makefile
# would: no CMake in the consumer's build. Its output must be consumer.out.
# Usage: pkg-config.sh BUILD_DIR WORK_DIR INCLUDEDIR LIBDIR VERSION CXX [FLAG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 work=$2 includedir=$3 libdir=$4 version=$5
shift 5

fail() {
  printf 'pkg-config.sh: %s\n' "$@" >&2
  exit 1
}

rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$work/installed" >/dev/null
# Moved, so that a file naming the prefix it was installed to fails.
mv "$work/installed" "$work/prefix"
prefix=$work/prefix
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig

# The scratch copy, not one installed on the system.
found=$(pkg-config --path quolvert)
[ "$found" = "$PKG_CONFIG_PATH/quolvert.pc" ] || fail "found $found"
got=$(pkg-config --modversion quolvert)
[ "$got" = "$version" ] || fail "version $got, not $version"
read -r -a cflags <<<"$(pkg-config --cflags quolvert)"
[ ${#cflags[@]} -eq 1 ] && [[ ${cflags[0]} == -I* ]] &&
  [ "$(realpath "${cflags[0]#-I}")" = "$(realpath "$prefix/$includedir")" ] ||
  fail "Cflags are '${cflags[*]}', not -I$prefix/$includedir"
read -r -a libs <<<"$(pkg-config --libs quolvert)"
[ ${#libs[@]} -eq 2 ] && [[ ${libs[0]} == -L* ]] &&
  [ "$(realpath "${libs[0]#-L}")" = "$(realpath "$prefix/$libdir")" ] &&
  [ "${libs[1]}" = -lquolvert ] ||
  fail "Libs are '${libs[*]}', not -L$prefix/$libdir -lquolvert"

# The compiler and flags of the build tree, which a sanitizer build needs
# at the link too.
"$@" -std=c++20 -Wall -Wextra -Wpedantic -Werror "$here/consumer.cpp" \
  $(pkg-config --cflags --libs quolvert) -o "$work/consumer"
"$work/consumer" >"$work/out"
cmp "$work/out" "$here/consumer.out" || fail "consumer printed another listing"
