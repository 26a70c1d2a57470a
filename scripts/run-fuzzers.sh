#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# their own build folders and runs each for a while from its corpus in the repository
# (fuzz/corpus/<target>) and every input that ever failed (fuzz/regressions/<target>). Fails on
# any crash, hang, leak, out-of-memory or sanitizer report; the failing input is kept in
# <build>/artifacts/ (add it to fuzz/regressions/<target>/ with the fix, so that every test run
# replays it).
# With FUZZ_MERGE=1 the new inputs that reach new code are merged, minimised, into the
# repository's corpus afterwards (`make fuzz` does this; commit what it adds).
# Usage: scripts/run-fuzzers.sh [build-dir]   (FUZZ_SECONDS, default 60, per target)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
seconds=${FUZZ_SECONDS:-60}
merge=${FUZZ_MERGE:-0}

if ! command -v clang++ >/dev/null; then
  echo "The fuzz targets need clang++ and libFuzzer (Debian: clang libclang-rt-14-dev)." >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DTESSIVOX_FUZZ=ON \
  -DTESSIVOX_BUILD_TESTS=OFF -DTESSIVOX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target document_reader_fuzzer
cmake -S "$here/fuzz/wave" -B "$build-wave" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build-wave" -j3

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# run <program> <corpus name> <max input length>
run() {
  local program=$1 name=$2 maxlen=$3
  local corpus="$here/fuzz/corpus/$name" regressions="$here/fuzz/regressions/$name"
  local scratch
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  mkdir -p "$build/artifacts"
  echo "== $name for ${seconds}s"
  # New inputs go to the scratch corpus; the repository's folders are only read.
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$scratch" "$corpus" "$regressions"
  if [ "$merge" = 1 ]; then
    echo "== merging what $name found into fuzz/corpus/$name"
    "$program" -merge=1 -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" "$corpus" "$scratch"
  fi
}

run "$build/fuzz/document_reader_fuzzer" document_reader 65536
run "$build-wave/wave_fuzzer" wave 70000
echo "Fuzzing found nothing."
