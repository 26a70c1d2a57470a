#!/usr/bin/env bash
# Compares every registered contraption type with the same work built from Pure Data's objects
# (the recipes below). N contraptions of a type, every inlet fed from one 440 Hz sine, every outlet
# summed, rendered offline for SECONDS seconds of audio (bench/type_render), against N copies of the
# type's recipe in a Pd patch (`pd -batch`). Each side runs with N and with 0, interleaved, REPS
# times; the CPU time (user + system) of the run with 0 is subtracted and the rest divided by
# N x samples. Tessivox's runs are each less a run that only makes the contraptions (their tables
# filled), so that only block work counts. Prints one line per type: median ns per sample per instance of each, their ratio and
# the recipe. With INSTRUCTIONS=1 (and valgrind installed) it also counts instructions per sample
# per instance of each side under valgrind's callgrind: a figure the load on the machine does not
# change.
#
# Types whose every sample waits on the one before (a recursion through a multiply and an add) are
# shown with their cycles per sample next to that recursion's latency limit (bench/recursion_limit).
#
# Pure Data: Debian's `puredata-core` package. Without `pd` the script says so and exits successfully.
# Usage: bench/compare-types-with-puredata.sh [build-dir] [type ...]
#        (environment: RENDER=<type_render to time instead of the build's>, BEFORE=<type_render
#        of another build>, TYPE_REPS=3 TYPE_SECONDS=20 TYPE_INSTANCES=100 INSTRUCTIONS=0, and for the
#        instruction counts INSTR_INSTANCES=10 INSTR_SECONDS=1)
set -uo pipefail
build=${1:-build}
shift || true
reps=${TYPE_REPS:-3}
seconds=${TYPE_SECONDS:-20}
instances=${TYPE_INSTANCES:-100}
count_instructions=${INSTRUCTIONS:-0}
instr_instances=${INSTR_INSTANCES:-10}
instr_seconds=${INSTR_SECONDS:-1}
render=${RENDER:-$build/bench/type_render}
# BEFORE=<another type_render>: that build is timed in the same runs too, in a column of its own
# (a change's before and after, side by side).
before=${BEFORE:-}
limit="$build/bench/recursion_limit"

if ! command -v pd >/dev/null 2>&1; then
  echo "compare-types-with-puredata: skipped: pd is not installed (Debian package puredata-core)"
  exit 0
fi
if [ ! -x "$render" ]; then
  echo "compare-types-with-puredata: $render is missing; build the benchmarks first" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$render" --write-sample "$work/drum.wav"

# ---- Pd patch writing: objects are numbered in the order they are written.
patch=""
next=0
o() {  # <object text>: writes an object; its number is in $O
  O=$next
  echo "#X obj 10 10 $1;" >>"$patch"
  next=$((next + 1))
}
m() {  # <message text>
  O=$next
  echo "#X msg 10 10 $1;" >>"$patch"
  next=$((next + 1))
}
c() { echo "#X connect $1 $2 $3 $4;" >>"$patch"; }  # <from> <outlet> <to> <inlet>

# Recipes: one instance each; the source sine is $SRC, the sum is the inlet of $DAC, a shared
# 125 ms metronome (the Drums' sixteenth notes at 120 bpm) is $METRO.
recipe_Arpeggiator() {  # 2 osc~ (one frequency-modulated), *~, +~
  o "osc~ 440"; local a=$O
  o "*~ 50"; c $a 0 $O 0; local m=$O
  o "+~ 445"; c $m 0 $O 0; local p=$O
  o "osc~"; c $p 0 $O 0; local b=$O
  c $a 0 $DAC 0; c $b 0 $DAC 0
}
recipe_Drums() {  # 5 x (tabplay~ + *~)
  local v
  for v in 1 2 3 4 5; do
    o "tabplay~ drumsample"; c $METRO 0 $O 0; local t=$O
    o "*~ 0.5"; c $t 0 $O 0; c $O 0 $DAC 0
  done
}
recipe_TestGen() {  # osc~ -> *~
  o "osc~ 440"; local s=$O
  o "*~ 0.5"; c $s 0 $O 0; c $O 0 $DAC 0
}
times_per_channel() {  # <count>: <count> x *~ on the sine, summed
  local k
  for ((k = 0; k < $1; k++)); do o "*~ 0.5"; c $SRC 0 $O 0; c $O 0 $DAC 0; done
}
recipe_Crossfader() { times_per_channel 4; }
recipe_P2Mixer() { times_per_channel 4; }
# A pan-pot mixer scales each of its N channels twice, once for each side: 2N x *~, as for P2Mixer.
for n in 3 4 6 8 12; do eval "recipe_P${n}Mixer() { times_per_channel $((2 * n)); }"; done
recipe_Shaper() {  # *~ (input gain), +~ and *~ (table index), tabread4~, *~ (output gain)
  o "*~ 0.5"; c $SRC 0 $O 0; local x=$O
  o "+~ 1"; c $x 0 $O 0; x=$O
  o "*~ 1024"; c $x 0 $O 0; x=$O
  o "tabread4~ shapetable"; c $x 0 $O 0; x=$O
  o "*~ 0.5"; c $x 0 $O 0; c $O 0 $DAC 0
}
recipe_SDelay() {  # noise~ + *~ (noise floor), 2 x (+~, delwrite~ 2.1 s, delread~ 200 ms, 3 x *~)
  local k=$1 side
  o "noise~"; local noise=$O
  o "*~ 6e-08"; c $noise 0 $O 0; noise=$O
  for side in l r; do
    o "+~"; c $SRC 0 $O 0; c $noise 0 $O 1; local sum=$O
    o "delwrite~ sdelay$side$k 2100"; c $sum 0 $O 0
    o "delread~ sdelay$side$k 200"; local d=$O
    o "*~ 0.3"; c $d 0 $O 0; c $O 0 $sum 1
    o "*~ 0.9"; c $d 0 $O 0; c $O 0 $DAC 0
    o "*~ 0.1"; c $SRC 0 $O 0; c $O 0 $DAC 0
  done
}
recipe_Phaser() {  # hip~ + 3 biquad~ + feedback + 2 x *~
  local k=$1
  o "+~"; c $SRC 0 $O 0; local sum=$O
  o "r~ phaserfb$k"; c $O 0 $sum 1
  o "hip~ 5"; c $sum 0 $O 0; local x=$O
  local s
  for s in 1 2 3; do o "biquad~ 0.3 -0.1 0.2 0.3 1"; c $x 0 $O 0; x=$O; done
  o "*~ 0.5"; c $x 0 $O 0; c $O 0 $DAC 0
  o "*~ 0.3"; c $x 0 $O 0; local f=$O
  o "s~ phaserfb$k"; c $f 0 $O 0
}
recipe_ZIrez() {  # delwrite~ + vd~ + 4 x *~
  local k=$1
  o "*~ 0.5"; c $SRC 0 $O 0; local g=$O
  o "delwrite~ zirez$k 100"; c $g 0 $O 0
  o "sig~ 30"; local t=$O
  o "vd~ zirez$k"; c $t 0 $O 0; local d=$O
  o "*~ 0.7"; c $d 0 $O 0; c $O 0 $DAC 0
  o "*~ 0.3"; c $d 0 $O 0; c $O 0 $DAC 0
  o "*~ 0.5"; c $SRC 0 $O 0; c $O 0 $DAC 0
}
recipe_Bassline() {  # phasor~ -~ *~ vcf~ vline~ *~ *~ clip~ *~
  o "phasor~ 110"; local p=$O
  o "-~ 0.5"; c $p 0 $O 0; local x=$O
  o "*~ 2"; c $x 0 $O 0; x=$O
  o "vcf~ 3"; c $x 0 $O 0; local f=$O
  m "1 \\, 0.1 100"; c $METRO 0 $O 0; local msg=$O
  o "vline~"; c $msg 0 $O 0; local env=$O
  o "*~ 2000"; c $env 0 $O 0; c $O 0 $f 1
  o "*~ 0.8"; c $f 0 $O 0; x=$O
  o "*~ 4"; c $x 0 $O 0; x=$O
  o "clip~ -0.9 0.9"; c $x 0 $O 0; x=$O
  o "*~ 0.5"; c $x 0 $O 0; c $O 0 $DAC 0
}
recipe_RingAM() {  # 2 x hip~ + *~
  o "hip~ 5"; c $SRC 0 $O 0; local a=$O
  o "hip~ 5"; c $SRC 0 $O 0; local b=$O
  o "*~"; c $a 0 $O 0; c $b 0 $O 1; c $O 0 $DAC 0
}
recipe_RissetFilters() {  # 10 x (bp~ + *~)
  local f
  for f in 1 2 3 4 5 6 7 8 9 10; do
    o "bp~ $((f * 200)) 20"; c $SRC 0 $O 0; local b=$O
    o "*~ 0.1"; c $b 0 $O 0; c $O 0 $DAC 0
  done
}
# Any other type: one *~ per channel (the larger of its inlet and outlet counts), summed.
recipe_generic() { times_per_channel "$2"; }

# The Tessivox settings a recipe's work corresponds to.
settings_Arpeggiator=(Volume=0.8)
# Gains at which the Shaper shapes the signal (at its defaults of 0 it plays silence), as its recipe.
settings_Shaper=(InputGain=0.5 OutputGain=0.5)
settings_Drums=(Volume=1)
for v in 0 1 2 3 4; do settings_Drums+=("File_$v=$work/drum.wav" "Volume_$v=1" "Gates_$v=-1"); done

write_patch() {  # <file> <type> <instances> <channels>
  patch=$1
  next=0
  local type=$2 n=$3 channels=$4 k recipe=recipe_generic
  declare -F "recipe_$type" >/dev/null && recipe="recipe_$type"
  echo "#N canvas 0 0 450 300 12;" >"$patch"
  o "osc~ 440"; SRC=$O
  o "dac~"; DAC=$O
  o "loadbang"; local lb=$O
  m "\\; pd dsp 1"; c $lb 0 $O 0
  o "delay $((seconds * 1000))"; c $lb 0 $O 0; local d=$O
  m "\\; pd quit"; c $d 0 $O 0
  o "table drumsample"
  m "read -resize $work/drum.wav drumsample"; c $lb 0 $O 0; local r=$O
  o "soundfiler"; c $r 0 $O 0
  o "table shapetable 2050"
  o "metro 125"; METRO=$O; c $lb 0 $METRO 0
  for ((k = 0; k < n; k++)); do "$recipe" "$k" "$channels"; done
}

cpu_seconds() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -n 1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.4f\n", a[1] + a[2] }'
}
instructions() {  # instructions the command executes (valgrind's callgrind, no cache simulation)
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
# Instructions type_render executes in rendering <seconds> with <n> contraptions: those of the
# blocks it renders, less those of a run that renders none (0 seconds), so that its start-up, the
# making of the contraptions and the loading of their files do not count as block work.
render_instructions() {  # <binary> <type> <n> <seconds> [settings ...]
  local bin=$1 type=$2 n=$3 secs=$4 full made
  shift 4
  full=$(valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --collect-atstart=no \
    '--toggle-collect=DQDynSigContext::Process()' "$bin" "$type" "$n" "$secs" "$@" 2>&1 >/dev/null | awk '/Collected/ { print $NF }')
  made=$(valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --collect-atstart=no \
    '--toggle-collect=DQDynSigContext::Process()' "$bin" "$type" "$n" 0 "$@" 2>&1 >/dev/null | awk '/Collected/ { print $NF }')
  echo $((full - made))
}
# CPU seconds type_render spends rendering <seconds> with <n> contraptions: its run less a run that
# only makes them (0 seconds), so that filling their tables does not count as block work.
tx_seconds() {  # <binary> <type> <n> <seconds> [settings ...]
  local bin=$1 type=$2 n=$3 secs=$4 full made
  shift 4
  full=$(cpu_seconds "$bin" "$type" "$n" "$secs" "$@")
  made=$(cpu_seconds "$bin" "$type" "$n" 0 "$@")
  awk -v a="$full" -v b="$made" 'BEGIN { printf "%.4f\n", a - b }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.4f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
per_sample() { awk -v a="$1" -v b="$2" -v n="$3" -v s="$4" 'BEGIN { printf "%.4f\n", (a - b) * 1e9 / (n * s) }'; }

samples=$(awk -v s="$seconds" 'BEGIN { printf "%d", int(s * 44100 / 64) * 64 }')
pd_run() { cpu_seconds pd -batch -noaudio -noprefs -nrt -stderr -open "$1"; }

# The types: those named on the command line, or every registered type, the issue's table first.
table_types=(Arpeggiator Drums TestGen Crossfader Phaser ZIrez P2Mixer Bassline RingAM RissetFilters)
if (($# > 0)); then
  types=("$@")
else
  mapfile -t all < <("$render" --list)
  types=("${table_types[@]}")
  for t in "${all[@]}"; do [[ " ${table_types[*]} " == *" $t "* ]] || types+=("$t"); done
fi

# The latency of one multiply and one add in series (ns), measured here and now.
chain_ns=""
[ -x "$limit" ] && chain_ns=$("$limit")
# Multiply + add steps in series that each sample of a type waits on, where that bounds it:
# TestGen's rotating sine (each point is the last one times the step's cosine plus the other
# coordinate times its sine); the Phaser's feedback loop (the feedback, three all-pass pairs of two
# multiply + add each, and the DC blocker's multiply, subtract and add: 8.5); the Bassline's
# state-variable filter (low from band, high from low, band from high: 3, its bounds not counted).
declare -A recursion=([TestGen]=1 [Phaser]=8.5 [Bassline]=3)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   $instances instances, $seconds s of audio, $reps interleaved runs, medians"
[ -n "$chain_ns" ] && echo "latency of one multiply + add in series: $chain_ns ns"
if [ -n "$before" ]; then
  printf '%-16s %10s %7s %10s %10s %7s' "type" "before" "ratio" "Tessivox" "Pd" "ratio"
else
  printf '%-16s %10s %10s %7s' "type" "Tessivox" "Pd" "ratio"
fi
((count_instructions)) && [ -n "$before" ] && printf ' %10s' "bef instr"
((count_instructions)) && printf ' %10s %10s %7s' "Tx instr" "Pd instr" "ratio"
printf '   %s\n' "ns per sample per instance; Pd built from"
for type in "${types[@]}"; do
  settings_name="settings_${type}[@]"
  settings=("${!settings_name-}")
  [ -z "${settings[*]}" ] && settings=()
  channels=$("$render" --channels "$type" 2>/dev/null) || continue
  recipe="recipe_$type"
  declare -F "$recipe" >/dev/null || recipe="generic ($channels x *~)"
  write_patch "$work/none.pd" "$type" 0 "$channels"
  write_patch "$work/many.pd" "$type" "$instances" "$channels"
  : >"$work/pd.txt"
  : >"$work/tx.txt"
  : >"$work/before.txt"
  for ((r = 0; r < reps; r++)); do
    if [ -n "$before" ]; then
      b0=$(tx_seconds "$before" "$type" 0 "$seconds" "${settings[@]}")
      bn=$(tx_seconds "$before" "$type" "$instances" "$seconds" "${settings[@]}")
      per_sample "$bn" "$b0" "$instances" "$samples" >>"$work/before.txt"
    fi
    if ((r % 2 == 0)); then
      pn=$(pd_run "$work/many.pd"); p0=$(pd_run "$work/none.pd")
      tn=$(tx_seconds "$render" "$type" "$instances" "$seconds" "${settings[@]}")
      t0=$(tx_seconds "$render" "$type" 0 "$seconds" "${settings[@]}")
    else
      t0=$(tx_seconds "$render" "$type" 0 "$seconds" "${settings[@]}")
      tn=$(tx_seconds "$render" "$type" "$instances" "$seconds" "${settings[@]}")
      p0=$(pd_run "$work/none.pd"); pn=$(pd_run "$work/many.pd")
    fi
    per_sample "$pn" "$p0" "$instances" "$samples" >>"$work/pd.txt"
    per_sample "$tn" "$t0" "$instances" "$samples" >>"$work/tx.txt"
  done
  pmed=$(median <"$work/pd.txt")
  tmed=$(median <"$work/tx.txt")
  if [ -n "$before" ]; then
    bmed=$(median <"$work/before.txt")
    printf '%-16s %10.3f %7.2f' "$type" "$bmed" "$(awk -v a="$bmed" -v b="$pmed" 'BEGIN { print (b > 0 ? a / b : 0) }')"
    printf ' %10.3f %10.3f %7.2f' "$tmed" "$pmed" "$(awk -v a="$tmed" -v b="$pmed" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  else
    printf '%-16s %10.3f %10.3f %7.2f' "$type" "$tmed" "$pmed" "$(awk -v a="$tmed" -v b="$pmed" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  fi
  if ((count_instructions)) && command -v valgrind >/dev/null 2>&1; then
    # Fewer instances and seconds: instruction counts do not vary from run to run.
    seconds_saved=$seconds; seconds=$instr_seconds
    write_patch "$work/none.pd" "$type" 0 "$channels"
    write_patch "$work/many.pd" "$type" "$instr_instances" "$channels"
    seconds=$seconds_saved
    isamples=$(awk -v s="$instr_seconds" 'BEGIN { printf "%d", int(s * 44100 / 64) * 64 }')
    pi=$(per_sample "$(instructions pd -batch -noaudio -noprefs -nrt -stderr -open "$work/many.pd")" \
                    "$(instructions pd -batch -noaudio -noprefs -nrt -stderr -open "$work/none.pd")" "$instr_instances" "$isamples")
    if [ -n "$before" ]; then
      bi=$(per_sample "$(render_instructions "$before" "$type" "$instr_instances" "$instr_seconds" "${settings[@]}")" \
                      "$(render_instructions "$before" "$type" 0 "$instr_seconds" "${settings[@]}")" "$instr_instances" "$isamples")
      printf ' %10.1f' "$(awk -v v="$bi" 'BEGIN { print v / 1e9 }')"
    fi
    ti=$(per_sample "$(render_instructions "$render" "$type" "$instr_instances" "$instr_seconds" "${settings[@]}")" \
                    "$(render_instructions "$render" "$type" 0 "$instr_seconds" "${settings[@]}")" "$instr_instances" "$isamples")
    pi=$(awk -v v="$pi" 'BEGIN { print v / 1e9 }'); ti=$(awk -v v="$ti" 'BEGIN { print v / 1e9 }')
    printf ' %10.1f %10.1f %7.2f' "$ti" "$pi" "$(awk -v a="$ti" -v b="$pi" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  fi
  printf '   %s\n' "$recipe"
  if [ -n "$chain_ns" ] && [ -n "${recursion[$type]-}" ]; then
    awk -v t="$tmed" -v c="$chain_ns" -v k="${recursion[$type]}" 'BEGIN {
      printf "%16s serial recursion: %g multiply + add per sample, latency limit %.3f ns; the type takes %.1f of those\n", "", k, k * c, t / c }'
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
