#!/bin/sh
# Runs a program with DISPLAY naming an X display nobody serves: it must say that no display could be
# opened, run headless, list its input devices in the trace, and still close on its message script.
# Usage: program_no_display.sh <program> <name>.
program=$1
name=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
cd "$d" || exit 1
echo '300 WM_CLOSE 0 0' > close.txt
# The desktop's message bus library keeps an allocation to the end of the process; in a leak-checked
# build it is not ours to answer for.
echo 'leak:libdbus-1.so' > lsan.supp
LSAN_OPTIONS="suppressions=$d/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
env -u GP2_HEADLESS -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 GP2_SCRIPT="$d/close.txt" \
    XDG_RUNTIME_DIR="$d" GP2_TRACE=1 timeout 30 "$program" 2> trace.txt
status=$?
cat trace.txt
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "^$name: no display could be opened" trace.txt || fail "no notice naming $name and the missing display"
grep -q 'platform: input: keyboard' trace.txt || fail "the trace does not list the keyboard"
grep -q 'platform: input: .*joystick' trace.txt || fail "the trace does not list the joysticks"
grep -q 'stop: memory handles' trace.txt || fail "the shut-down did not run to its end"
exit 0
