#!/usr/bin/env bash
# Runs the example commands of documents and compares what they print with
# what each document shows, byte for byte.
# Usage: run_examples.sh QUOLVERT SOURCE_DIR WORK_DIR DOCUMENT... [NAME=FILE...]
#
# What runs, by the kind of document:
# - Markdown (*.md): the ```console blocks. A line "$ COMMAND" is a command,
#   and the lines after it, up to the next command or the block's end, are
#   all it prints on standard output and standard error. The ```python
#   blocks, in order, are one script, run with python3 after the commands,
#   which must exit with status 0 and print nothing on standard error.
#   ```sh blocks hold what builds, installs or serves, for the reader's
#   machine, and do not run.
# - A man page: the .EX blocks. A line "$ COMMAND" is compared the same way;
#   a line without the prompt is a command whose output the page does not
#   show, which must exit with status 0 and print nothing on standard error.
#
# Each document's commands run one after the other with bash, in a scratch
# folder of its own that holds a copy of examples/ and each FILE given as
# NAME, with quolvert first on PATH. rom.bin, old.bin and new.bin stand for
# a reader's ROM images: 4 KiB from examples/blinker.bin, with the bytes
# 04 23 96 40 at offset 256. A document may show no example, as long as one
# of them does.
set -u
quolvert=$1 source=$2 work=$3
shift 3
documents=() files=()
for argument in "$@"; do
  if [[ $argument == *=* && ${argument%%=*} != */* ]]; then
    files+=("$argument")
  else
    documents+=("$argument")
  fi
done

rm -rf "$work" && mkdir -p "$work/bin" || exit 2
ln -s "$quolvert" "$work/bin/quolvert"

# A fresh scratch folder for the next document.
Scratch() {
  rm -rf "$work/run" && mkdir "$work/run" || exit 2
  cp -R "$source/examples" "$work/run/examples"
  for pair in "${files[@]}"; do cp "${pair#*=}" "$work/run/${pair%%=*}" || exit 2; done
  (cd "$work/run" && cp examples/blinker.bin rom.bin && truncate -s 256 rom.bin &&
    printf '\004\043\226\100' >>rom.bin && truncate -s 4096 rom.bin &&
    cp rom.bin old.bin && cp rom.bin new.bin) || exit 2
}

# Writes each example of DOCUMENT as three records: its line in the
# document, the command, and the expected output with each line ending in a
# newline, or "-" where the document shows none. Records end with a NUL.
Examples() {
  local document=$1
  case $document in
    *.md)
      awk -v script="$work/examples.py" '
        function flush() {
          if (command != "") printf "%d%c%s%c%s%c", at, 0, command, 0, output, 0
          command = ""
        }
        /^```console$/ { inside = 1; next }
        inside && /^```/ { flush(); inside = 0; next }
        inside && /^\$ / { flush(); at = NR; command = substr($0, 3); output = ""; next }
        inside { output = output $0 "\n" }
        /^```python$/ { if (first == 0) first = NR; python = 1; next }
        python && /^```/ { python = 0; next }
        python { program = program $0 "\n" }
        END {
          if (first == 0) exit
          # Written before its record, which runs it.
          printf "%s", program >script
          close(script)
          printf "%d%c%s%c%s%c", first, 0, "python3 -B " script, 0, "-", 0
        }
      ' "$document"
      ;;
    *)
      # The page source, with the few escapes that its examples use undone.
      sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\&//g' \
        -e 's/\\e/\\/g' "$document" | awk '
        function flush() {
          if (command != "") printf "%d%c%s%c%s%c", at, 0, command, 0, output, 0
          command = ""
        }
        /^\.EX$/ { inside = 1; next }
        /^\.EE$/ { flush(); inside = 0; next }
        inside && /^\$ / { flush(); at = NR; command = substr($0, 3); output = ""; next }
        inside && command != "" && output != "-" { output = output $0 "\n"; next }
        inside { flush(); at = NR; command = $0; output = "-" }
      '
      ;;
  esac
}

total=0
failed=0
for document in "${documents[@]}"; do
  Scratch
  count=0 stale=0
  while IFS= read -r -d '' at && IFS= read -r -d '' command &&
    IFS= read -r -d '' expected; do
    count=$((count + 1))
    (cd "$work/run" && PATH=$work/bin:$PATH && set -o pipefail &&
      eval "$command") </dev/null >"$work/stdout" 2>"$work/stderr"
    status=$?
    if [ "$expected" = - ]; then
      if [ "$status" -ne 0 ] || [ -s "$work/stderr" ]; then
        echo "$document:$at: $command"
        echo "  exit status $status; standard error:"
        sed 's/^/    /' "$work/stderr" | head -n 10
        stale=$((stale + 1))
      fi
      continue
    fi
    cat "$work/stdout" "$work/stderr" >"$work/actual"
    printf '%s' "$expected" >"$work/expected"
    if ! cmp -s "$work/expected" "$work/actual"; then
      echo "$document:$at: $command"
      echo "  prints other text than the document shows (< shown, > printed):"
      diff "$work/expected" "$work/actual" | sed 's/^/    /' | head -n 20
      stale=$((stale + 1))
    fi
  done < <(Examples "$document")
  echo "$count examples of $document run, $stale of them stale"
  total=$((total + count)) failed=$((failed + stale))
done

if [ "$total" -eq 0 ]; then
  echo "${documents[*]} show no example to run"
  exit 1
fi
[ "$failed" -eq 0 ]
