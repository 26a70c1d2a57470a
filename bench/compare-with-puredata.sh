#!/usr/bin/env bash
# Compares the signal graph with Pure Data on the same work: a chain of 1000 gain stages
# ([*~ 1] in Pd) and a chain of 200 one-pole low-pass stages ([lop~ 1000] in Pd), each fed a 440 Hz
# sine and rendered offline for SECONDS seconds of audio at 44.1 kHz (Pd with `pd -batch`). Each
# program runs with N stages and with none, interleaved, REPS times; the CPU time (user + system) of
# the run without stages (start-up, source and sink) is subtracted, and the rest is divided by
# N x samples. Prints the minimum and median ns per sample per stage of each and their ratio.
# The one-pole chain is also rendered in the ways bench/README.md discusses (the chain in one pipe
# in 64-sample slices, 2 or 4 stages fused in one loop); they compute the same samples.
# Then every contraption type against its Pure Data recipe (bench/compare-types-with-puredata.sh;
# TYPES="Drums TestGen" limits it to those types).
#
# Pure Data is needed only for this comparison: Debian's `puredata-core` package
# (apt-get install puredata-core). Without `pd` the script says so and exits successfully.
# Usage: bench/compare-with-puredata.sh [build-dir]   (environment: REPS=5 SECONDS_OF_AUDIO=60)
set -uo pipefail
build=${1:-build}
reps=${REPS:-5}
seconds=${SECONDS_OF_AUDIO:-60}
render="$build/bench/graph_render"

if ! command -v pd >/dev/null 2>&1; then
  echo "compare-with-puredata: skipped: pd is not installed (Debian package puredata-core)"
  exit 0
fi
if [ ! -x "$render" ]; then
  echo "compare-with-puredata: $render is missing; build the benchmarks first" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Pd patch: [osc~ 440] -> N x <stage> -> [dac~]; DSP on at load, quit after the given seconds of
# logical time (in batch mode Pd computes as fast as it can).
write_patch() {  # <file> <stages> <stage object>
  local file=$1 n=$2 stage=$3 k
  {
    echo "#N canvas 0 0 450 300 12;"
    echo "#X obj 10 10 osc~ 440;"
    for ((k = 0; k < n; k++)); do echo "#X obj 10 40 $stage;"; done
    echo "#X obj 10 70 dac~;"
    echo "#X obj 200 10 loadbang;"
    echo "#X msg 200 40 \\; pd dsp 1;"
    echo "#X obj 200 70 delay $((seconds * 1000));"
    echo "#X msg 200 100 \\; pd quit;"
    for ((k = 0; k <= n; k++)); do echo "#X connect $k 0 $((k + 1)) 0;"; done
    local b=$((n + 2))
    echo "#X connect $b 0 $((b + 1)) 0;"
    echo "#X connect $b 0 $((b + 2)) 0;"
    echo "#X connect $((b + 2)) 0 $((b + 3)) 0;"
  } >"$file"
}

# CPU seconds (user + system) of one run of the command.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -n 1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.4f\n", a[1] + a[2] }'
}

pd_run() { cpu_seconds pd -batch -noaudio -noprefs -nrt -stderr -open "$1"; }
tx_run() { cpu_seconds "$render" "$1" "$2" "$seconds"; }

# min and median of the numbers on standard input
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.4f %.4f\n", v[1], m }'; }

compare() {  # <title> <stages> <pd stage> <tessivox stage>
  local title=$1 n=$2 pdstage=$3 txstage=$4 r
  write_patch "$work/none.pd" 0 "$pdstage"
  write_patch "$work/chain.pd" "$n" "$pdstage"
  local samples
  samples=$(awk -v s="$seconds" 'BEGIN { printf "%d", int(s * 44100 / 64) * 64 }')
  : >"$work/pd.txt"
  : >"$work/tx.txt"
  for ((r = 0; r < reps; r++)); do
    # Interleaved, the order alternating, so that a change in machine load hits both alike.
    local p0 pn t0 tn
    if ((r % 2 == 0)); then
      pn=$(pd_run "$work/chain.pd"); p0=$(pd_run "$work/none.pd")
      tn=$(tx_run "$txstage" "$n"); t0=$(tx_run "$txstage" 0)
    else
      t0=$(tx_run "$txstage" 0); tn=$(tx_run "$txstage" "$n")
      p0=$(pd_run "$work/none.pd"); pn=$(pd_run "$work/chain.pd")
    fi
    awk -v a="$pn" -v b="$p0" -v n="$n" -v s="$samples" 'BEGIN { printf "%.5f\n", (a - b) * 1e9 / (n * s) }' >>"$work/pd.txt"
    awk -v a="$tn" -v b="$t0" -v n="$n" -v s="$samples" 'BEGIN { printf "%.5f\n", (a - b) * 1e9 / (n * s) }' >>"$work/tx.txt"
  done
  read -r pmin pmed < <(stats <"$work/pd.txt")
  read -r tmin tmed < <(stats <"$work/tx.txt")
  echo "$title: ns per sample per stage over $reps runs of $seconds s (CPU time, start-up subtracted)"
  printf '  %-10s min %8.4f  median %8.4f\n' "Pure Data" "$pmin" "$pmed" "Tessivox" "$tmin" "$tmed"
  awk -v a="$tmin" -v b="$pmin" -v c="$tmed" -v d="$pmed" \
    'BEGIN { printf "  Tessivox / Pure Data: min %.2f  median %.2f\n", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0) }'
}

compare "1000-stage gain chain ([*~ 1])" 1000 "*~ 1" gain
compare "200-stage one-pole low-pass chain ([lop~ 1000])" 200 "lop~ 1000" onepole
compare "the same chain in one pipe, in 64-sample slices" 200 "lop~ 1000" onepole-sliced
compare "the same chain in one pipe, 2 stages fused per loop" 200 "lop~ 1000" onepole-fused2
compare "the same chain in one pipe, 4 stages fused per loop" 200 "lop~ 1000" onepole-fused4

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2086
"$here/compare-types-with-puredata.sh" "$build" ${TYPES:-}
