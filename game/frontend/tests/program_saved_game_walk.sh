#!/bin/sh
# The game over the demo data, driven by a message script, as a player would play it. The first run: the
# title movie plays to its end, the main menu comes up, 's' 'n' 's' open the single-play lobby and its level
# choice, Up three times steps to the first world set (18001), Enter takes it and 'g' starts it. Holding
# Pad 9 walks the player over the gold into the exit: the level's time goes into "HiScores" and the
# best-time screen shows over the stopped level; when it closes the set's next level starts. There Escape
# opens the pause menu, 's' saves the game (the file dialog is answered), 'q' and 'y' quit to the main menu
# and 'q' ends the program. The second run loads that saved game from the main menu ('s' 'l') and must find
# the same set, level, time, gold and lives as the first run had when that level began (each level's start
# says them on stderr with GP2_TRACE=1).
# The script waits for the files the game writes ("HiScores", the saved game), so a slow build keeps up.
# Usage: program_saved_game_walk.sh <demo_data> <GP2> [headless|xvfb].
walk_display=${3:-headless}
. "$(dirname "$0")/walk_harness.sh"
walk_setup "$1"
program=$2
GP2_TRACE=1
export GP2_TRACE
saved="$d/game one.gps"
[ ! -e "$d/data/HiScores" ] || fail "the demo data holds a HiScores already"
cat > "$d/first.txt" <<SCRIPT
3000 SHOT title
7600 SHOT menu
7800 WM_CHAR 115 0              # s: the single-player panel
8200 WM_CHAR 110 0              # n: the lobby
9200 WM_CHAR 115 0              # s: the level choice, on the hub set
9900 WM_KEYDOWN 38 0            # Up three times: the first world set
9950 WM_KEYUP 38 0
10200 WM_KEYDOWN 38 0
10250 WM_KEYUP 38 0
10500 WM_KEYDOWN 38 0
10550 WM_KEYUP 38 0
11200 WM_CHAR 13 0              # Enter: take the set
11800 WM_CHAR 103 0             # g: start
13300 SHOT level
13500 WM_KEYDOWN 105 0          # Pad 9 (action 0) held: along the gold to the exit
13600 WAIT $d/data/HiScores     # the level is done: its time is stored
13700 WM_KEYUP 105 0
13800 SHOT best
18800 SHOT next
22000 WM_KEYDOWN 27 0           # Escape, a few seconds into the level and held as a player would: the pause menu
22400 WM_KEYUP 27 0
23000 SHOT pause
23200 WM_CHAR 115 0             # s: save, into the file the dialog is answered with
FILE $saved
23300 WAIT $saved
23600 SHOT pause-saved
25000 WM_CHAR 113 0             # q, then y: quit to the main menu
25800 WM_CHAR 121 0
27500 SHOT menu-quit
27700 WM_CHAR 113 0             # q: the program ends
46000 WM_CLOSE 0 0
SCRIPT
walk_check "$program" "$d/first.txt" first title menu level best next pause pause-saved menu-quit
[ "$(sum title)" != "$(sum menu)" ] || fail "the main menu showed while the movie should play"
[ "$(sum level)" != "$(sum menu)" ] || fail "the game did not start"
[ "$(sum best)" != "$(sum level)" ] || fail "no best-time screen over the completed level"
[ "$(sum next)" != "$(sum best)" ] || fail "the best-time screen did not give way to the next level"
[ "$(sum pause)" != "$(sum next)" ] || fail "Escape did not open the pause menu"
[ "$(sum pause-saved)" = "$(sum pause)" ] || fail "the pause menu did not come back after the save"
[ "$(sum menu-quit)" = "$(sum menu)" ] || fail "quitting the game did not bring back the main menu"
started=$(grep -c '^gp2: level: ' "$err")
[ "$started" -eq 2 ] || fail "$started levels began in the first run, not the set's first two"
first=$(sed -n 's/^gp2: level: //p' "$err" | sed -n 1p)
next=$(sed -n 's/^gp2: level: //p' "$err" | sed -n 2p)
case "$first" in
'set 18001 '*' level 1 time 0:00 gold 0/'*) ;;
*) fail "the game did not begin at set 18001's first level: $first" ;;
esac
case "$next" in
'set 18001 '*' level 2 time 0:00 gold 0/'*) ;;
*) fail "the set's second level did not follow its first: $next" ;;
esac
lives() { echo "$1" | sed -n 's/.* lives \([0-9]*\)$/\1/p'; }
[ "$(lives "$next")" -eq $(($(lives "$first") + 1)) ] || fail "no life was given for the completed level"
# "HiScores": after its tag and count one table of 188 bytes: its level id (1) and set id (18001), then five
# rows of a name (32 bytes) and a time in seconds. The best row is the player's; the four after it are empty.
u32() { od -A n -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
hi="$d/data/HiScores"
[ "$(wc -c < "$hi")" -eq 196 ] || fail "HiScores holds $(wc -c < "$hi") bytes, not one table"
[ "$(u32 "$hi" 8)" = 1 ] && [ "$(u32 "$hi" 12)" = 18001 ] || fail "no table of set 18001's first level in HiScores"
[ "$(dd if="$hi" bs=1 skip=16 count=6 2> /dev/null | tr '\000' .)" = VIDOD. ] || fail "the best time is not the player's"
best=$(u32 "$hi" 48)
[ "$best" -ge 1 ] && [ "$best" -le 30 ] || fail "the best time in HiScores is $best seconds"
for row in 1 2 3 4; do
    [ "$(u32 "$hi" $((48 + 36 * row)))" = 4294967295 ] || fail "row $row of the table is not empty"
done
# The saved game after its tag: the set id, the level index (1: the second level) and the lives.
[ "$(od -A n -t u4 -j 4 -N 4 "$saved" | tr -d ' ')" = 18001 ] || fail "the saved game is not of set 18001"
[ "$(od -A n -t u2 -j 8 -N 2 "$saved" | tr -d ' ')" = 1 ] || fail "the saved game is not at the second level"
[ "$(od -A n -t u1 -j 10 -N 1 "$saved" | tr -d ' ')" = "$(lives "$next")" ] || fail "the saved game's lives"

cat > "$d/second.txt" <<SCRIPT
7600 SHOT menu
7800 WM_CHAR 115 0              # s, then l: load the saved game
8200 WM_CHAR 108 0
FILE $saved
10800 SHOT loaded
13000 WM_KEYDOWN 27 0           # Escape: the pause menu; q and y quit to the main menu, q ends the program
13400 WM_KEYUP 27 0
15000 WM_CHAR 113 0
15800 WM_CHAR 121 0
17500 SHOT menu-quit
17700 WM_CHAR 113 0
34800 WM_CLOSE 0 0
SCRIPT
walk_check "$program" "$d/second.txt" second menu loaded menu-quit
[ "$(sum loaded)" != "$(sum menu)" ] || fail "the saved game did not start"
[ "$(sum menu-quit)" = "$(sum menu)" ] || fail "quitting the loaded game did not bring back the main menu"
loaded=$(sed -n 's/^gp2: level: //p' "$err")
[ "$loaded" = "$next" ] || fail "the loaded game begins at \"$loaded\", the saved one at \"$next\""
exit 0
