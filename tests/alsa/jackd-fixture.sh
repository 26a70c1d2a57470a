#!/bin/sh
# Starts or stops the JACK dummy server the ALSA backend tests play through: a clocked device that
# runs without a sound card. Usage: jackd-fixture.sh start|stop <server name> <state directory>
set -u
command=$1
name=$2
dir=$3
pidfile="$dir/jackd.pid"

stop() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
}

case "$command" in
start)
    mkdir -p "$dir"
    stop
    JACK_NO_AUDIO_RESERVATION=1 setsid jackd -n "$name" -d dummy -r 44100 -p 256 \
        </dev/null >"$dir/jackd.log" 2>&1 &
    echo $! >"$pidfile"
    i=0
    while [ $i -lt 100 ]; do
        if JACK_NO_START_SERVER=1 jack_lsp -s "$name" >/dev/null 2>&1; then exit 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    echo "the JACK server did not start:" >&2
    cat "$dir/jackd.log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <name> <dir>" >&2
    exit 2
    ;;
esac
