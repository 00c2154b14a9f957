#!/bin/sh
# Runs a program headless with a message script that closes it after 1.5 s: it must take every layer
# down through the normal shut-down and exit 0, and not before the script's close.
# Usage: program_scripted_close.sh <program>.
program=$1
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
cd "$d" || exit 1
echo '1500 WM_CLOSE 0 0' > close.txt
start=$(date +%s%N)
GP2_HEADLESS=1 GP2_SCRIPT="$d/close.txt" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 "$program" 2> trace.txt
status=$?
end=$(date +%s%N)
cat trace.txt
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q 'stop: application stop' trace.txt || fail "the application stop did not run"
grep -q 'stop: memory handles' trace.txt || fail "the shut-down did not run to its end"
[ $(((end - start) / 1000000)) -ge 1500 ] || fail "ended before the script closed the window"
exit 0
