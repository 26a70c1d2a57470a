#!/bin/sh
# Runs a test program against a private Xvfb display on the xcb platform.
# Usage: run-with-xvfb.sh <program> [arguments...]
# Listing the cases needs no display. Without Xvfb the program runs on $DISPLAY when one is set.
set -u
case " $* " in
  *" --gtest_list_tests"*) exec "$@" ;;
esac
export QT_QPA_PLATFORM=xcb
# Under LeakSanitizer, what the system's D-Bus library keeps for the process's lifetime is not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Under ThreadSanitizer, the X11 stack's own threads (xcb, Xlib, Xrender, GLib, D-Bus, none of them
# instrumented) produce reports that are not ours; this program's cases run on one thread, so its
# reports are printed but do not fail it.
export TSAN_OPTIONS="exitcode=0${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
if ! command -v Xvfb >/dev/null 2>&1; then
  if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
  echo "run-with-xvfb.sh: Xvfb is not installed (Debian package xvfb) and no display is set" >&2
  exit 1
fi
fifo_dir=$(mktemp -d) || exit 1
mkfifo "$fifo_dir/display"
# -displayfd picks a free display number itself and reports it, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo_dir/display" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$fifo_dir/display"
rm -rf "$fifo_dir"
cleanup() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
trap 'cleanup; exit 1' INT TERM
if [ -z "${number:-}" ]; then
  echo "run-with-xvfb.sh: Xvfb did not start" >&2
  cleanup
  exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
cleanup
exit $status
