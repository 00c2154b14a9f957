#!/bin/sh
# The game headless on the demo data with its request log on: the single-play lobby's level choice takes a
# set and starts its first level, and Escape, 'q' and 'y' quit back to the main menu, as many times as the
# choice has sets; the choice opens on the set taken last, so Up steps to the next each time. Nothing the
# game asks for may be missing and no message box may show, and each named world theme's files must have
# been opened.
# Usage: program_sets_request_walk.sh <demo_data> <GP2> <sets> <theme> ...
demo_data=$1
program=$2
count=$3
shift 3
. "$(dirname "$0")/request_check.sh"
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
t=6800
set=0
: > "$d/script.txt"
while [ "$set" -lt "$count" ]; do
    {
        echo "$t WM_CHAR 115 0 # s, n: the single-play lobby; s: the level choice"
        echo "$((t + 300)) WM_CHAR 110 0"
        echo "$((t + 1000)) WM_CHAR 115 0"
        t=$((t + 1800))
        if [ "$set" -gt 0 ]; then
            echo "$t WM_KEYDOWN 38 0 # Up: the set after the last one taken"
            echo "$((t + 50)) WM_KEYUP 38 0"
            t=$((t + 300))
        fi
        echo "$((t + 200)) WM_CHAR 13 0 # Enter takes the set, g starts it"
        echo "$((t + 700)) WM_CHAR 103 0"
        echo "$((t + 2200)) SHOT set-$set"
        echo "$((t + 2300)) WM_KEYDOWN 27 0 # Escape: the pause menu; q and y quit to the main menu"
        echo "$((t + 2350)) WM_KEYUP 27 0"
        echo "$((t + 2700)) WM_CHAR 113 0"
        echo "$((t + 3000)) WM_CHAR 121 0"
        echo "$((t + 3600)) SHOT menu-$set"
    } >> "$d/script.txt"
    t=$((t + 3800))
    set=$((set + 1))
done
echo "$t WM_CLOSE 0 0" >> "$d/script.txt"
echo "$((t + 5000)) WM_CLOSE 0 0" >> "$d/script.txt"
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" \
    GP2_RESOURCE_LOG="$d/requests.txt" "$program" > "$d/out.txt" 2> "$d/err.txt"
status=$?
cat "$d/out.txt" "$d/err.txt"
[ -n "$GP2_KEEP_LOG" ] && cp "$d/requests.txt" "$GP2_KEEP_LOG"
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; exit 1; }
check_requests GP2 "$d/requests.txt" "$d/err.txt" "$d" || exit 1
for theme in "$@"; do
    grep -q "^file .*${theme}G.KVX found\$" "$d/requests.txt" || { echo "FAILED: no level of $theme was started"; exit 1; }
done
exit 0
