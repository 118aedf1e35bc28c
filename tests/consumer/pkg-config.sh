#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, moves the prefix elsewhere,
# checks what its three pkg-config files say, and builds the consumers against
# it with pkg-config alone (build-with-pkg-config.sh).
# Usage: pkg-config.sh BUILD_DIR WORK_DIR INCLUDEDIR LIBDIR VERSION CC CXX [FLAG...]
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

for package in quolvert quolvert-static quolvert-dasm8039; do
  # The scratch copy, not one installed on the system.
  found=$(pkg-config --path $package)
  [ "$found" = "$PKG_CONFIG_PATH/$package.pc" ] || fail "found $found"
  got=$(pkg-config --modversion $package)
  [ "$got" = "$version" ] || fail "$package's version is $got, not $version"
  read -r -a cflags <<<"$(pkg-config --cflags $package)"
  [ ${#cflags[@]} -eq 1 ] && [[ ${cflags[0]} == -I* ]] &&
    [ "$(realpath "${cflags[0]#-I}")" = "$(realpath "$prefix/$includedir")" ] ||
    fail "$package's Cflags are '${cflags[*]}', not -I$prefix/$includedir"
done
# -lquolvert takes the shared library; the static one is named by its path.
read -r -a libs <<<"$(pkg-config --libs quolvert)"
[ ${#libs[@]} -eq 2 ] && [[ ${libs[0]} == -L* ]] &&
  [ "$(realpath "${libs[0]#-L}")" = "$(realpath "$prefix/$libdir")" ] &&
  [ "${libs[1]}" = -lquolvert ] ||
  fail "quolvert's Libs are '${libs[*]}', not -L$prefix/$libdir -lquolvert"
read -r -a libs <<<"$(pkg-config --libs quolvert-static)"
[ ${#libs[@]} -eq 1 ] &&
  [ "$(realpath "${libs[0]}")" = "$(realpath "$prefix/$libdir/libquolvert.a")" ] ||
  fail "quolvert-static's Libs are '${libs[*]}', not $prefix/$libdir/libquolvert.a"

bash "$here/build-with-pkg-config.sh" "$prefix" "$libdir" "$work" "$@"
