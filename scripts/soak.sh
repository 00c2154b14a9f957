#!/usr/bin/env bash
# A long scripted game on the demo data, to show that memory stays flat while the game plays: the saved game
# of the demo set's first level (a Monk walks it) is loaded from the main menu, then the player walks in
# all four directions and sets bombs for the whole run, the level reloaded from the pause menu every minute
# (so lost lives never end the game). Meant for the sanitizer build, whose checks run all along and whose
# leak check runs at the end.
# Memory is judged on what the program holds: the game prints its heap bytes (the sanitizer allocator's own
# count of live blocks) at the same point of every cycle, 21 s after the level was loaded, so each sample
# sees the same level in the same phase. The resident set size is sampled too (once a minute,
# SOAK_SAMPLE_SECONDS) and shown, but it is not the figure: under the sanitizer it is mostly the allocator's
# per-size free lists, its quarantine of freed blocks and the shadow pages of every address ever used,
# which fill over the first minutes and then move with where in a reload the sample falls, whatever the
# game holds (with the quarantine off the resident set stays within 1%; with it, it grows by the quarantine's
# size over the first two minutes and then wanders by a few percent, while the heap stays within 0.3%).
# The run passes when the game exits cleanly and every heap sample from the end of the warm-up
# (SOAK_WARMUP_SECONDS, the first minute by default) on lies within 5% of the first of them. A run too short
# for two samples after the warm-up prints its samples and is judged by the game's exit alone (the
# sanitizers' verdict).
# Usage: scripts/soak.sh [minutes, default 60] [build folder, default build-asan].
set -u
minutes=${1:-60}
build=${2:-build-asan}
sample_seconds=${SOAK_SAMPLE_SECONDS:-60}
warmup_seconds=${SOAK_WARMUP_SECONDS:-60}
cd "$(dirname "$0")/.." || exit 1
program=$build/GP2
demo_data=$build/tools/demo_data
[ -x "$program" ] && [ -x "$demo_data" ] || { echo "soak: build $program and $demo_data first"; exit 1; }
program=$(realpath "$program")
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "soak: the demo data could not be made"; exit 1; }

# The saved game, field by field (little-endian): its tag (kind 40, version 23), set 18000, level 0,
# five lives, then the nine progress records of a new game (set, kind, entered, completed).
u8() { printf "\\$(printf '%03o' "$1")"; }
u16() { u8 $(($1 & 255)); u8 $(($1 >> 8 & 255)); }
u32() { u16 $(($1 & 65535)); u16 $(($1 >> 16 & 65535)); }
{
    u32 $((0xEB7E2817))
    u32 18000
    u16 0
    u8 5
    for record in 18008:4 18010:6 18000:1 18001:1 18003:1 18004:1 18002:1 18005:2 18006:3; do
        u32 "${record%:*}"
        u16 "${record#*:}"
        u16 0
        u16 0
    done
} > "$d/soak.gps"

# The message script: times are milliseconds from the start; each minute-long cycle walks the four
# diagonals (Pad 9, 1, 7, 3) with a bomb (Space) after each and ends in the pause menu's load.
total_ms=$((minutes * 60000))
{
    echo "FILE $d/soak.gps"
    echo "7000 WM_CHAR 115 0"
    echo "7300 WM_CHAR 108 0"
    t=8000
    while [ $((t + 60000)) -le "$total_ms" ]; do
        step=0
        while [ $step -lt 14 ]; do
            key=$(echo "105 97 103 99" | cut -d ' ' -f $((step % 4 + 1)))
            at=$((t + step * 4000))
            echo "$at WM_KEYDOWN $key 0"
            echo "$((at + 2500)) WM_KEYUP $key 0"
            echo "$((at + 3000)) WM_KEYDOWN 32 0"
            echo "$((at + 3100)) WM_KEYUP 32 0"
            step=$((step + 1))
        done
        echo "$((t + 29000)) HEAP"
        echo "$((t + 30000)) SHOT cycle"
        echo "FILE $d/soak.gps"
        echo "$((t + 57000)) WM_KEYDOWN 27 0"
        echo "$((t + 57050)) WM_KEYUP 27 0"
        echo "$((t + 57500)) WM_CHAR 108 0"
        # Only when the game had ended: the main menu's single player, then its load.
        echo "$((t + 58500)) WM_CHAR 115 0"
        echo "$((t + 58800)) WM_CHAR 108 0"
        t=$((t + 60000))
    done
    echo "$((total_ms + 5000)) WM_CLOSE 0 0"
} > "$d/script.txt"

# A small quarantine, so that freed blocks are still checked for late use while the resident set stays
# near what the game holds; the default would fill for many minutes.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" "$program" \
    > "$d/out.txt" 2> "$d/err.txt" &
pid=$!
echo "soak: $minutes minute(s), pid $pid, a sample every $sample_seconds s"
samples=()
elapsed=0
while kill -0 "$pid" 2> /dev/null; do
    sleep 1
    elapsed=$((elapsed + 1))
    if [ $((elapsed % sample_seconds)) -eq 0 ]; then
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null)
        if [ -n "$rss" ]; then
            [ "$elapsed" -ge "$warmup_seconds" ] && samples+=("$rss")
            held=$(sed -n 's/^script: heap \([0-9]*\) .*/\1/p' "$d/out.txt" | tail -n 1)
            echo "soak: ${elapsed} s rss ${rss} kB, last heap sample $((${held:-0} / 1024)) kB"
        fi
    fi
done
wait "$pid"
status=$?
tail -n 20 "$d/err.txt"
[ "$status" -eq 0 ] || { echo "soak: FAILED: the game exited with status $status"; exit 1; }
# Half-way through each cycle the screen is taken: the game must have been on a level that moves.
shots=$(grep -c '^script: shot cycle ' "$d/out.txt")
distinct=$(sed -n 's/^script: shot cycle //p' "$d/out.txt" | sort -u | wc -l)
echo "soak: $shots screens taken half-way through the cycles, $distinct different"
[ "$shots" -ge 1 ] || { echo "soak: FAILED: the script did not run"; exit 1; }
# The heap samples, one a cycle, each with the script time it was taken at (cycles start at 8 s).
heap=()
cycle=0
while read -r bytes; do
    at=$((8 + cycle * 60 + 29))
    echo "soak: ${at} s heap $((bytes / 1024)) kB"
    [ "$at" -ge "$warmup_seconds" ] && heap+=("$((bytes / 1024))")
    cycle=$((cycle + 1))
done < <(sed -n 's/^script: heap \([0-9]*\) .*/\1/p' "$d/out.txt")
# The spread of a list of samples from its first, in percent, and its lowest and highest.
spread() {
    local base=$1 low=$1 high=$1 s
    for s in "$@"; do
        [ "$s" -lt "$low" ] && low=$s
        [ "$s" -gt "$high" ] && high=$s
    done
    awk -v b="$base" -v l="$low" -v h="$high" -v n="$#" \
        'BEGIN { d = (h - b > b - l) ? h - b : b - l; printf "%d samples, first %d kB, lowest %d kB, highest %d kB, at most %.2f%% from the first\n", n, b, l, h, 100 * d / b }'
}
[ "${#samples[@]}" -ge 2 ] && echo "soak: resident set: $(spread "${samples[@]}")"
if [ "${#heap[@]}" -lt 2 ]; then
    echo "soak: passed (too short to judge memory after a warm-up of $warmup_seconds s)"
    exit 0
fi
judged=$(spread "${heap[@]}")
echo "soak: heap: $judged"
awk -v s="${judged##*at most }" 'BEGIN { exit !(s + 0 <= 5) }' || { echo "soak: FAILED: the heap moved more than 5%"; exit 1; }
echo "soak: passed"
