#!/bin/sh
# The game headless on the demo data, driven by a message script: from the main menu 's' and 'n' open the
# single-play lobby, 's' there the level choice, Right steps to the next level, Enter takes it back to the
# lobby, Escape returns to the main menu and 'q' quits. Each stop must show a screen of its own, and the
# lobby after the choice must differ from the lobby before it (the level name changed).
# Usage: program_lobby_walk.sh <demo_data> <GP2>.
. "$(dirname "$0")/walk_harness.sh"
walk_setup "$1"
program=$2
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
walk_run "$program" "$d/script.txt"
status=$?
cat "$out" "$err"
[ "$status" -eq 0 ] || fail "exit status $status"
for shot in menu lobby choice choice-next lobby-again menu-again; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum menu)" = "$(sum menu-again)" ] || fail "the main menu looks different on the way back"
[ "$(sum lobby)" != "$(sum menu)" ] || fail "the lobby did not open"
[ "$(sum choice)" != "$(sum lobby)" ] || fail "the level choice did not open"
[ "$(sum choice-next)" != "$(sum choice)" ] || fail "Right did not step the level"
[ "$(sum lobby-again)" != "$(sum lobby)" ] || fail "the chosen level does not show in the lobby"
exit 0
