#!/bin/sh
# The game headless on the demo data, driven by a message script: from the main menu 's' and 'n' open the
# single-play lobby, 's' there the level choice, Right steps to the next level, Enter takes it back to the
# lobby, Escape returns to the main menu and 'q' quits. Each stop must show a screen of its own, and the
# lobby after the choice must differ from the lobby before it (the level name changed).
# Usage: program_lobby_walk.sh <demo_data> <GP2>.
demo_data=$1
program=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
cat > "$d/script.txt" <<SCRIPT
6800 SHOT menu
7000 WM_CHAR 115 0              # s: the single-player panel
7400 WM_CHAR 110 0              # n: the lobby
8400 SHOT lobby
8600 WM_CHAR 115 0              # s: the level choice
9400 SHOT choice
9500 WM_KEYDOWN 39 0            # Right: the next level
9550 WM_KEYUP 39 0
10000 SHOT choice-next
10200 WM_CHAR 13 0              # Enter: take it
11000 SHOT lobby-again
11200 WM_CHAR 27 0              # Escape: the main menu
12000 SHOT menu-again
12200 WM_CHAR 113 0             # q
20000 WM_CLOSE 0 0
SCRIPT
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" "$program" > "$d/out.txt" 2> "$d/err.txt"
status=$?
cat "$d/out.txt" "$d/err.txt"
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
sum() { sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "$d/out.txt"; }
for shot in menu lobby choice choice-next lobby-again menu-again; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum menu)" = "$(sum menu-again)" ] || fail "the main menu looks different on the way back"
[ "$(sum lobby)" != "$(sum menu)" ] || fail "the lobby did not open"
[ "$(sum choice)" != "$(sum lobby)" ] || fail "the level choice did not open"
[ "$(sum choice-next)" != "$(sum choice)" ] || fail "Right did not step the level"
[ "$(sum lobby-again)" != "$(sum lobby)" ] || fail "the chosen level does not show in the lobby"
exit 0
