#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# their own build folder and runs each for a while from its seed corpus. Fails on any crash, hang,
# leak, out-of-memory or sanitizer report; the failing input is kept in <build>/artifacts/.
# Usage: scripts/run-fuzzers.sh [build-dir]   (FUZZ_SECONDS, default 60, per target; the WAVE
# reader's fuzzer is run too, by scripts/run-wave-fuzzer.sh)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
seconds=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null; then
  echo "The fuzz targets need clang++ and libFuzzer (Debian: clang libclang-rt-14-dev)." >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DTESSIVOX_FUZZ=ON \
  -DTESSIVOX_BUILD_TESTS=OFF -DTESSIVOX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target document_reader_fuzzer

run() {
  local target=$1 seeds=$2
  local corpus
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' RETURN
  mkdir -p "$build/artifacts"
  echo "== $target for ${seconds}s"
  # New inputs go to the scratch corpus; the seeds in the tree stay as they are.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" "$seeds"
}

run document_reader_fuzzer "$here/fuzz/corpus/document_reader"
"$here/scripts/run-wave-fuzzer.sh" "$seconds" "$build-wave"
echo "Fuzzing found nothing."
