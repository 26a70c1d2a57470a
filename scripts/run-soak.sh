#!/usr/bin/env bash
# Plays the engine in real time on the JACK dummy device through ALSA (the set-up of the ALSA
# tests: a clocked device that needs no sound card) and reports load, underruns a minute, ALSA
# xruns, memory at start and end, and the JACK server's xrun reports. Arguments after the build
# folder go to engine_soak, e.g.
#   scripts/run-soak.sh build --seconds 300 --testgens 40 --buffers 3
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
shift || true
case "$build" in /*) ;; *) build="$here/$build" ;; esac
[ -x "$build/bench/engine_soak" ] || cmake --build "$build" -j4 --target engine_soak

name="tvxsoak$$"
state=$(mktemp -d)
cleanup() {
  "$here/tests/alsa/jackd-fixture.sh" stop "$name" "$state" || true
  rm -rf "$state"
}
trap cleanup EXIT
"$here/tests/alsa/jackd-fixture.sh" start "$name" "$state"

status=0
ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$here/tests/alsa/asound-test.conf" \
JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1 \
  "$build/bench/engine_soak" "$@" || status=$?
echo "JACK server log lines that name an xrun: $(grep -ci xrun "$state/jackd.log" || true)"
grep -i xrun "$state/jackd.log" | sed 's/[0-9]\{2,\}/N/g' | sort | uniq -c | sort -rn | head -4 || true
exit $status
