#!/usr/bin/env bash
# Builds the WAVE header and sound-file stream fuzzer with clang's libFuzzer and runs it for about
# a minute. Fails on a crash, a hang, a leak or any sanitizer report.
# Usage: scripts/run-wave-fuzzer.sh [seconds] [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$here/build-fuzz-wave}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is needed for the fuzzer (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S "$here/fuzz/wave" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3

corpus="$build/corpus"
mkdir -p "$corpus"
# Seeds: small valid files of each readable kind.
python3 - "$corpus" <<'PY'
import struct, sys, os
out = sys.argv[1]
def wave(channels, rate, bits, frames, extra=b""):
    fb = channels * bits // 8
    data = bytes((i * 7) & 0xff for i in range(frames * fb))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * fb, fb, bits)
    body = b"WAVE" + extra + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body
seeds = {
    "mono8": wave(1, 22050, 8, 300),
    "stereo16": wave(2, 44100, 16, 700),
    "quad16": wave(4, 48000, 16, 100),
    "listed": wave(2, 44100, 16, 50, b"LIST" + struct.pack("<I", 3) + b"abc\0"),
}
for name, blob in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(blob)
PY

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd "$build"
./wave_fuzzer -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
