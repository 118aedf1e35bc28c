#!/usr/bin/env bash
# Lists the names that a library defines for the programs that link it, and
# fails, printing them, on any outside the C API (quolvert_*) and the
# one-instruction interface, or if one of those is missing. Everything else
# of the core must stay inside the library, as quolvert::detail does, and so
# must what the standard library's headers instantiate there.
# Usage: check.sh static|shared LIBRARY [NM]
set -euo pipefail
kind=$1 library=$2 nm=${3:-nm}

case $kind in
  # Every global name of the archive's members, weak and unique ones too.
  static) options=(-g --defined-only) ;;
  # The dynamic symbol table: what the loader resolves against.
  shared) options=(-D --defined-only) ;;
  *) echo "check.sh: static or shared, not '$kind'" >&2 && exit 2 ;;
esac
names=$("$nm" "${options[@]}" --format=just-symbols "$library" |
  grep -v -e '^$' -e ':$' | c++filt | LC_ALL=C sort -u)

interface=(codebuf codelen OpInizialized 'InitDasm8039()'
  'Dasm8039(char*, int)' quolvert_disassemble quolvert_list
  quolvert_strerror quolvert_version)
allowed='^(quolvert_[a-z0-9_]+|codebuf|codelen|OpInizialized|InitDasm8039\(\)|Dasm8039\(char\*, int\))$'

status=0
offending=$(grep -vE "$allowed" <<<"$names" || true)
if [ -n "$offending" ]; then
  echo "$library defines names outside the API:"
  sed 's/^/  /' <<<"$offending"
  status=1
fi
for name in "${interface[@]}"; do
  grep -qxF "$name" <<<"$names" || {
    echo "$library does not define $name"
    status=1
  }
done
exit $status
