#!/usr/bin/env bash
# Runs every benchmark program of a build. They measure; they never fail the build.
set -uo pipefail
build=${1:-build}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || true
done
