#!/usr/bin/env bash
# Plays a document in the real program for a while, as a user does, on the JACK dummy device
# through ALSA (the set-up of scripts/run-soak.sh) on a private Xvfb display, with fresh settings
# for SoundOut on that device, and reports what the audio thread's timing log says (worst buffers,
# lock waits, slowest pipes), the late buffers and device run-outs, the JACK server's xruns, the
# program's memory and the load average at both ends. The engine alone on the same document:
#   scripts/run-soak.sh build --document FILE --seconds N --pipes 1
# Usage: scripts/run-program-soak.sh <build folder> <document.pxh> [seconds (60)] [buffers (3)]
# TESSIVOX_PROGRAM names another executable to run instead of the build's (an earlier build, to
# compare two in the same minutes).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
document=$2
seconds=${3:-60}
buffers=${4:-3}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
executable=${TESSIVOX_PROGRAM:-$build/bin/tessivox}
[ -x "$executable" ] || cmake --build "$build" -j3 --target tessivox
[ -x "$build/bench/engine_soak" ] || cmake --build "$build" -j3 --target engine_soak

name="tvxprog$$"
state=$(mktemp -d)
program=""
xvfb=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  "$here/tests/alsa/jackd-fixture.sh" stop "$name" "$state/jack" || true
  rm -rf "$state"
}
trap cleanup EXIT
"$here/tests/alsa/jackd-fixture.sh" start "$name" "$state/jack"

mkfifo "$state/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$state/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r number <"$state/display"

export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$here/tests/alsa/asound-test.conf"
export JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1
export XDG_CONFIG_HOME="$state/config" XDG_DATA_HOME="$state/data"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
"$build/bench/engine_soak" --program-settings 1 --buffers "$buffers"
cp "$document" "$state/patch.pxh"

load_start=$(cat /proc/loadavg)
xruns_start=$(grep -ci xrun "$state/jack/jackd.log" || true)
TESSIVOX_TIMING_LOG="$state/timing.txt" "$executable" "$state/patch.pxh" /STARTDACS /STARTCLOCK \
  >"$state/program.log" 2>&1 &
program=$!
sleep "$seconds"
xruns_end=$(grep -ci xrun "$state/jack/jackd.log" || true)
echo "program, $(basename "$document"), $buffers x 256 frames, $seconds s"
echo "load average at the start: $load_start"
echo "load average at the end:   $(cat /proc/loadavg)"
echo "JACK server log lines that name an xrun: $((xruns_end - xruns_start))"
grep -i xrun "$state/jack/jackd.log" | sed "s/[0-9]\\{2,\\}/N/g" | sort | uniq -c | sort -rn | head -4 || true
echo "resident memory: $(grep VmRSS /proc/$program/status 2>/dev/null)"
cat "$state/timing.txt" 2>/dev/null || echo "no timing log (did the program start the audio?)"
