#!/usr/bin/env bash
# Checks the man page's list of the byte values that begin no instruction
# against the program: each listed value prints as a .db line, every other
# value as an instruction, and the count the page gives is the list's.
# Usage: db_values.sh QUOLVERT MAN_PAGE WORK_DIR
set -u
quolvert=$1 page=$2 work=$3

rm -rf "$work" && mkdir -p "$work" || exit 2
sentence=$(tr '\n' ' ' <"$page" | grep -o 'These are the [0-9]* values [^.]*\.')
if [ -z "$sentence" ]; then
  echo "$page lists no .db values"
  exit 1
fi
count=$(sed 's/^These are the \([0-9]*\) values.*/\1/' <<<"$sentence")
listed=$(grep -o '\b[0-9a-f][0-9a-f]\b' <<<"${sentence#*values}" | tr '\n' ' ')

printed=
for value in $(seq 0 255); do
  hex=$(printf '%02x' "$value")
  printf "\\$(printf '%03o' "$value")" >"$work/byte.bin"
  line=$("$quolvert" "$work/byte.bin" 0 1) || exit 2
  [ "$line" != ".db   0x$hex" ] || printed+="$hex "
done

fail=0
if [ "$listed" != "$printed" ]; then
  echo "the page lists:   $listed"
  echo "quolvert prints:  $printed"
  fail=1
fi
if [ "$(wc -w <<<"$listed")" != "$count" ]; then
  echo "the page says $count values and lists $(wc -w <<<"$listed")"
  fail=1
fi
exit $fail
