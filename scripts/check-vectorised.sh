#!/usr/bin/env bash
# Fails when a block loop that must be vectorised is not: every function named in the list must
# exist in a baseline (SSE2) and an AVX2 copy, each holding packed floating-point or integer vector
# instructions, the AVX2 copy on 256-bit registers. Run by the build after the library is linked.
# Usage: check-vectorised.sh <objdump> <library or object file> <list of functions, one a line>
set -euo pipefail
objdump=$1
library=$2
list=$3

dump=$("$objdump" -d -C --no-show-raw-insn "$library")
# Packed arithmetic, or (for copies and fills) a packed store from a vector register to memory.
packed='[[:space:]]v?(mov[au]p[sd][[:space:]]+%[xy]mm[0-9]+,[-0-9a-fx]*\(|((add|sub|mul|div|min|max|and|andn|or|xor|blendv)p[sd]|cmp[a-z]*p[sd]|cvt(t?ps2dq|dq2ps|ps2pd|pd2ps|dq2pd|t?pd2dq)|pmul(ld|udq)|padd[dq]|psub[dq]|psrl[dq])[[:space:]])'
status=0
while IFS= read -r name || [ -n "$name" ]; do
  case "$name" in '' | '#'*) continue ;; esac
  for copy in default avx2; do
    body=$(awk -v header="<$name [clone .$copy]>:" '
      index($0, header) { inside = 1; next }
      inside && /^[0-9a-f]+ </ { inside = 0 }
      inside' <<<"$dump")
    if [ -z "$body" ]; then
      echo "check-vectorised: $library: no $copy copy of $name" >&2
      status=1
    elif ! grep -Eq "$packed" <<<"$body"; then
      echo "check-vectorised: $library: the $copy copy of $name holds no packed instructions" >&2
      status=1
    elif [ "$copy" = avx2 ] && ! grep -q '%ymm' <<<"$body"; then
      echo "check-vectorised: $library: the AVX2 copy of $name does not use 256-bit registers" >&2
      status=1
    fi
  done
done <"$list"
exit $status
