#!/usr/bin/env bash
# Runs every benchmark program of a build, then the comparison with Pure Data (which says so and
# does nothing when Pure Data is not installed). They measure; they never fail the build.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || true
done
echo "== compare-with-puredata"
"$here/bench/compare-with-puredata.sh" "$build" || true
