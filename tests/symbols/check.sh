#!/usr/bin/env bash
# Lists the names that a library defines for the programs that link it, and
# fails, printing them, on any name that the library may not define, or if
# one of its interface is missing.
#   shared:   the dynamic symbol table holds the C API's names and no other.
#   static:   the archive's strong global names are the C API's and names
#             inside namespace quolvert, which no C program can spell; its
#             weak ones (inline functions of the standard library) are C++
#             names, which merge with a program's own copies.
#   dasm8039: the same, with the one-instruction interface as its API.
# Usage: check.sh shared|static|dasm8039 LIBRARY NM NAME...
set -euo pipefail
kind=$1 library=$2 nm=$3
shift 3
interface=("$@")

case $kind in
  shared) options=(-D --defined-only) ;;
  static | dasm8039) options=(-g --defined-only) ;;
  *) echo "check.sh: shared, static or dasm8039, not '$kind'" >&2 && exit 2 ;;
esac
# "TYPE NAME" a line, names demangled.
symbols=$("$nm" "${options[@]}" --format=posix "$library" |
  awk 'NF >= 2 && $1 !~ /:$/ { print $2, $1 }' | LC_ALL=C sort -u)
demangle() { c++filt; }

allowed=$(printf '%s\n' "${interface[@]}")
status=0
offending=$(
  while read -r type name; do
    plain=$(demangle <<<"$name")
    grep -qxF -- "$plain" <<<"$allowed" && continue
    # AddressSanitizer's marker beside each global of an instrumented build.
    [[ $name == __odr_asan.* ]] && continue
    case $kind in
      shared) ;;
      *)
        [[ $plain == quolvert::* ]] && continue
        # A weak C++ name: a C program cannot clash with it.
        [[ $type == [WVwv] && $name == _Z* ]] && continue
        ;;
    esac
    echo "$type $plain"
  done <<<"$symbols"
)
if [ -n "$offending" ]; then
  echo "$library defines names it may not:"
  sed 's/^/  /' <<<"$offending"
  status=1
fi
names=$(awk '{ print $2 }' <<<"$symbols" | demangle)
for name in "${interface[@]}"; do
  grep -qxF -- "$name" <<<"$names" || {
    echo "$library does not define $name"
    status=1
  }
done
exit $status
