#!/bin/sh
# The game headless on the demo data, driven by a message script: the title movie plays to its end, the main
# menu comes up, 'o' opens the options, the music slider moves, 'c' opens the controls, action 23 is rebound
# to Y, Enter stores it and Escape goes back to the main menu. Then 'c' starts the training set: in its first
# level Escape opens the pause menu, 'o' its options, Escape goes back to the pause menu and a second Escape
# resumes; holding Pad 9 walks the first level to its exit and then the second, whose end brings back the main
# menu. There 'o' then 'v' shows the level choice and two Escapes go back to the main menu. 's' then 'l' loads
# a saved game of the time-trial set (a set without a hub); in its level Escape, 'q' and 'y' quit to the main
# menu; loaded once more, the level walked to its exit shows the best-time screen, and the window's close ends
# the run. The
# screen's checksum at each stop is compared with the listed ones and a part of the main menu with a golden
# picture; in the second level, whose view follows the player and whose clock runs, only the status bar right
# of the clock is compared. "Config" must hold the new key and the new music volume. GP2_REBASELINE=1 writes
# the new checksums and picture instead.
# Usage: program_menus_walk.sh <demo_data> <GP2> <golden folder>.
demo_data=$1
program=$2
golden=$3
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
# lParam is y << 16 | x.
cat > "$d/script.txt" <<SCRIPT
3000 SHOT title
6800 SHOT $d/menu.png 200,80,440,380,2
7000 WM_CHAR 111 0              # o: the options
7400 WM_LBUTTONDOWN 1 9437684   # (500, 144): the music track right of its thumb
7450 WM_LBUTTONUP 0 9437684
7800 SHOT options
8000 WM_CHAR 99 0               # c: the controls
8400 WM_LBUTTONDOWN 1 24379672 # (280, 372): the field of action 23
8450 WM_LBUTTONUP 0 24379672
8600 WM_KEYDOWN 89 0            # Y
8650 WM_KEYUP 89 0
8900 SHOT controls
9100 WM_CHAR 13 0               # Enter stores and goes back to the options
9600 SHOT options-again
9800 WM_CHAR 27 0               # Escape: the main menu
10300 SHOT menu-again
10500 WM_CHAR 99 0               # c: quick start, the training set
11100 SHOT level1
11300 WM_KEYDOWN 27 0            # Escape: the pause menu; its own release does not resume
11350 WM_KEYUP 27 0
11700 SHOT pause
11900 WM_CHAR 111 0              # o: the options over the paused game
12300 SHOT pause-options
12500 WM_CHAR 27 0               # Escape: back to the pause menu
12900 SHOT pause-again
13100 WM_KEYDOWN 27 0            # the next Escape's release resumes
13150 WM_KEYUP 27 0
13500 SHOT resumed
13700 WM_KEYDOWN 105 0           # Pad 9 (action 0) held: the first walk takes about two seconds
16300 WM_KEYUP 105 0             # the player stops in the second walk
16700 SHOT $d/level2.png 100,440,640,480,1
16900 WM_KEYDOWN 105 0           # on to the second walk's exit
19900 WM_KEYUP 105 0
20400 SHOT menu-after
20600 WM_CHAR 111 0              # o, then v: the level choice for viewing
21000 WM_CHAR 118 0
21500 SHOT choice
21700 WM_CHAR 27 0               # Escape: the options, Escape: the main menu
22100 SHOT options-viewed
22300 WM_CHAR 27 0
22700 SHOT menu-last
22900 WM_CHAR 115 0              # s, then l: load the saved game of the time-trial set
23300 WM_CHAR 108 0
FILE $d/sprint.gps
24300 SHOT sprint
24500 WM_KEYDOWN 27 0            # Escape: the pause menu; q and y quit to the main menu
24550 WM_KEYUP 27 0
25000 WM_CHAR 113 0
25400 WM_CHAR 121 0
26000 SHOT menu-quit
26200 WM_CHAR 115 0              # the saved game once more
26600 WM_CHAR 108 0
FILE $d/sprint.gps
27600 SHOT sprint-again
27800 WM_KEYDOWN 105 0           # Pad 9 held: the walk to the exit, whose end shows the best time
32600 WM_KEYUP 105 0
33000 SHOT best
33300 WM_CLOSE 0 0               # the best time's fanfare holds the game; the window's close ends it
45000 WM_CLOSE 0 0
SCRIPT
. "$(dirname "$0")/sprint_saved_game.sh"
sprint_saved_game "$d/sprint.gps"
cd "$d/data" || exit 1
start=$(date +%s%N)
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" "$program" > "$d/out.txt" 2> "$d/err.txt"
status=$?
end=$(date +%s%N)
cat "$d/out.txt" "$d/err.txt"
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
[ $(((end - start) / 1000000)) -lt 44000 ] || fail "the first close did not end the run"
sum() { sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "$d/out.txt"; }
for shot in title "$d/menu.png" options controls options-again menu-again level1 pause pause-options pause-again \
    resumed "$d/level2.png" menu-after choice options-viewed menu-last sprint menu-quit sprint-again best; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum options)" = "$(sum options-again)" ] || fail "the options look different after the controls"
[ "$(sum "$d/menu.png")" = "$(sum menu-again)" ] || fail "the main menu looks different on the way back"
[ "$(sum title)" != "$(sum menu-again)" ] || fail "the main menu showed while the movie should play"
[ "$(sum resumed)" = "$(sum level1)" ] || fail "the level looks different after the pause menu"
[ "$(sum pause)" != "$(sum level1)" ] || fail "Escape did not open the pause menu"
[ "$(sum resumed)" != "$(sum pause-again)" ] || fail "Escape did not resume"
[ "$(sum pause-again)" = "$(sum pause)" ] || fail "the pause menu looks different after its options"
[ "$(sum "$d/level2.png")" != "$(sum level1)" ] || fail "the second level did not start"
[ "$(sum sprint)" = "$(sum sprint-again)" ] || fail "the saved game's level looks different when loaded again"
[ "$(sum best)" != "$(sum sprint)" ] || fail "no best-time screen after the time trial"
for shot in menu-after menu-last menu-quit; do
    [ "$(sum "$d/menu.png")" = "$(sum $shot)" ] || fail "no main menu at $shot"
done
[ "$(sum options-viewed)" = "$(sum options)" ] || fail "the options look different after the level choice"
# Action 23's key at offset 8 + 2 x 23, the music volume at offset 6 (little-endian).
[ "$(od -A n -t u1 -j 54 -N 2 Config | tr -s ' ')" = " 89 0" ] || fail "Config does not hold Y for action 23"
[ "$(od -A n -t u1 -j 6 -N 2 Config | tr -s ' ')" = " 138 0" ] || fail "Config does not hold the moved music volume"
{
    echo "menu $(sum "$d/menu.png")"
    for shot in options controls level1 pause pause-options choice sprint; do
        echo "$shot $(sum $shot)"
    done
    echo "level2-status $(cksum < "$d/level2.png" | cut -d ' ' -f 1)"
} > "$d/sums.txt"
if [ "${GP2_REBASELINE:-0}" = 1 ]; then
    cp "$d/sums.txt" "$golden/menus_walk.sums" && cp "$d/menu.png" "$golden/main_menu.png" || fail "cannot write $golden"
    echo "rebaselined $golden"
    exit 0
fi
cmp -s "$d/sums.txt" "$golden/menus_walk.sums" || { diff "$golden/menus_walk.sums" "$d/sums.txt"; fail "checksums differ"; }
if ! cmp -s "$d/menu.png" "$golden/main_menu.png"; then
    cp "$d/menu.png" "$OLDPWD/main_menu.actual.png" 2> /dev/null
    fail "the main menu differs from $golden/main_menu.png (this run's is main_menu.actual.png in the test's folder)"
fi
exit 0
