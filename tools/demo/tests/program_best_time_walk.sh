#!/bin/sh
# The game headless on the demo data, driven by a message script, from the main menu to the best-time
# screen: 's' and 'n' open the single-play lobby, 's' the level choice, Up three times steps from the hub
# to the first world set whose first level is a straight walk, Enter takes it, 'g' starts the game, and
# holding Pad 9 walks the player over the gold into the exit. The completed level records its time in
# "HiScores" and shows the best-time screen over the level while its fanfare plays. Each stop must show a
# screen of its own.
# Usage: program_best_time_walk.sh <demo_data> <GP2>.
demo_data=$1
program=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
cat > "$d/script.txt" <<SCRIPT
6800 SHOT menu
7000 WM_CHAR 115 0              # s: the single-player panel
7400 WM_CHAR 110 0              # n: the lobby
8400 WM_CHAR 115 0              # s: the level choice, on the hub set
9000 SHOT choice-hub
9100 WM_KEYDOWN 38 0            # Up three times: the next sets
9150 WM_KEYUP 38 0
9400 WM_KEYDOWN 38 0
9450 WM_KEYUP 38 0
9700 WM_KEYDOWN 38 0
9750 WM_KEYUP 38 0
10200 SHOT choice-world
10400 WM_CHAR 13 0              # Enter: take the set
11000 WM_CHAR 103 0             # g: start
12500 SHOT level
12700 WM_KEYDOWN 105 0          # Pad 9 (action 0) held: along the gold to the exit
SCRIPT
# Shots every 200 ms while the player walks, leaves and the best-time screen shows.
t=13000
while [ $t -le 22000 ]; do
    echo "$t SHOT walk-$t" >> "$d/script.txt"
    t=$((t + 200))
done
cat >> "$d/script.txt" <<SCRIPT
22100 WM_KEYUP 105 0
22500 WM_CLOSE 0 0
SCRIPT
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" "$program" > "$d/out.txt" 2> "$d/err.txt"
status=$?
cat "$d/err.txt"
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
sum() { sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "$d/out.txt"; }
for shot in menu choice-hub choice-world level; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum choice-hub)" != "$(sum menu)" ] || fail "the level choice did not open"
[ "$(sum choice-world)" != "$(sum choice-hub)" ] || fail "Up did not step to another set"
[ "$(sum level)" != "$(sum choice-world)" ] || fail "the game did not start"
[ "$(sum walk-14800)" != "$(sum level)" ] || fail "the player did not move"
# The first table of "HiScores": its level id (1) and set id (18001), little-endian, after the tag.
[ "$(od -A n -t x1 -j 8 -N 8 HiScores | tr -s ' ')" = " 01 00 00 00 51 46 00 00" ] ||
    fail "no best time of the set's first level in HiScores"
# The best-time screen stays over the level while its fanfare plays: the walk ends in a still picture that
# is neither the level nor the level choice.
last=$(sum walk-22000)
[ "$(sum walk-21000)" = "$last" ] || fail "the screen does not stand still after the level"
[ "$last" != "$(sum level)" ] && [ "$last" != "$(sum choice-world)" ] || fail "no best-time screen"
