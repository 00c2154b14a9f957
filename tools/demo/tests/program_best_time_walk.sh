#!/bin/sh
# The game headless on the demo data, driven by a message script, from the main menu to the best-time
# screen: 's' and 'n' open the single-play lobby, 's' the level choice, Up three times steps from the hub
# to the first world set whose first level is a straight walk, Enter takes it, 'g' starts the game, and
# holding Pad 9 walks the player over the gold into the exit. The completed level records its time in
# "HiScores" and shows the best-time screen over the level while its fanfare plays; when the fanfare ends
# the screen closes and the set's next level starts. Each stop must show a screen of its own.
# Usage: program_best_time_walk.sh <demo_data> <GP2>.
. "$(dirname "$0")/../../../game/frontend/tests/walk_harness.sh"
walk_setup "$1"
program=$2
last_shot=24000
box=172,142,186,156,1
number=140,448,165,468,1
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
12500 SHOT $d/box-level.png $box
12500 SHOT $d/number-level.png $number
12700 WM_KEYDOWN 105 0          # Pad 9 (action 0) held: along the gold to the exit
SCRIPT
# Shots every 200 ms while the player walks, leaves, the best-time screen shows and the next level starts.
# Beside each, two small parts: the top left corner of the best-time box and the
# status bar's level number.
t=13000
while [ $t -le $last_shot ]; do
    cat >> "$d/script.txt" <<SCRIPT
$t SHOT walk-$t
$t SHOT $d/box-$t.png $box
$t SHOT $d/number-$t.png $number
SCRIPT
    t=$((t + 200))
done
cat >> "$d/script.txt" <<SCRIPT
$((last_shot + 100)) WM_KEYUP 105 0
$((last_shot + 500)) WM_CLOSE 0 0
SCRIPT
walk_run "$program" "$d/script.txt"
status=$?
cat "$err"
[ "$status" -eq 0 ] || fail "exit status $status"
for shot in menu choice-hub choice-world level; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum choice-hub)" != "$(sum menu)" ] || fail "the level choice did not open"
[ "$(sum choice-world)" != "$(sum choice-hub)" ] || fail "Up did not step to another set"
[ "$(sum level)" != "$(sum choice-world)" ] || fail "the game did not start"
[ "$(sum walk-14800)" != "$(sum level)" ] || fail "the player did not move"
# The first table of "HiScores": its level id (1) and set id (18001), little-endian, after the tag.
[ "$(od -A n -t x1 -j 8 -N 8 "$d/data/HiScores" | tr -s ' ')" = " 01 00 00 00 51 46 00 00" ] ||
    fail "no best time of the set's first level in HiScores"
# The best-time screen shows over the stopped level while its fanfare (one second) plays, then closes, and
# the next level starts within a few seconds.
for f in "$d"/box-level.png "$d"/number-level.png; do
    [ -s "$f" ] || fail "no picture $f"
done
same() { cmp -s "$d/$1-$2.png" "$d/$1-level.png"; }
# The level's background shows behind the box's corner and moves with the view, so the box is known by
# its own picture (a shot of that corner while the screen showed).
box_shown="$(dirname "$0")/golden/best_time_box.png"
shown=
closed=
t=13000
while [ $t -le $last_shot ]; do
    if [ -z "$shown" ]; then
        cmp -s "$d/box-$t.png" "$box_shown" && shown=$t
    elif [ -z "$closed" ] && ! cmp -s "$d/box-$t.png" "$box_shown"; then
        closed=$t
    fi
    t=$((t + 200))
done
[ -n "$shown" ] || fail "no best-time screen"
[ "$(sum walk-$shown)" != "$(sum level)" ] && [ "$(sum walk-$shown)" != "$(sum choice-world)" ] ||
    fail "no best-time screen over the level"
[ -n "$closed" ] || fail "the best-time screen never closes (shown from $shown ms)"
[ $((closed - shown)) -le 4000 ] || fail "the best-time screen closes $((closed - shown)) ms after it showed"
[ $((shown + 200)) -ge $closed ] || [ "$(sum walk-$((shown + 200)))" = "$(sum walk-$shown)" ] ||
    fail "the level does not stand still behind the best-time screen"
next=
t=$closed
while [ $t -le $((closed + 3000)) ] && [ $t -le $last_shot ]; do
    if [ -z "$next" ] && ! same number $t; then
        next=$t
    fi
    t=$((t + 200))
done
[ -n "$next" ] || fail "no next level after the best-time screen closed at $closed ms"
