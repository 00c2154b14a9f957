#!/bin/sh
# A level designer's whole way with a new level, driven by message scripts on the demo data. In the editor
# the file menu's New starts a new level; the page buttons, the object panel's cells and presses in the level
# view lay a floor of blocks (a box of marks, filled) and place two gold, a player start and a Monk on it;
# the file menu's Save As saves the level into the user data folder ("Levels\Mine.LVL", the file dialog
# answered by the script) and the window closes without a question. A second editor run opens that file
# from the file menu and saves it again under another name. Both files, read through the game's World, hold
# exactly the objects placed at their cells and the same objects as each other, and the level starts with
# its gold counted and its start taken out. Then the game picks the same file from its level choice ('l',
# the user's own level), starts it from the lobby, plays a few seconds, quits through the pause menu (Escape
# held as a player holds it, so a slow run's frames still see it) and the main menu, with no message box on
# the way.
# Usage: editor_new_level.sh <demo_data> <GP2Ed> <GP2> <demo_data_tests> [xvfb]. With "xvfb" the editor runs
# and the game use the real window backend on a virtual X display (exit 77, skipped, when xvfb-run is not
# installed); there the game reads the scripted keys beside the desktop's own.
demo_data=$1
editor=$2
game=$3
checker=$4
mode=$5
if [ "$mode" = xvfb ]; then
    command -v xvfb-run > /dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
fi
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
"$demo_data" "$d/data" > /dev/null || fail "demo data"
# The desktop's message bus library keeps an allocation to the end of the process; in a leak-checked build
# it is not ours to answer for.
echo 'leak:libdbus-1.so' > "$d/lsan.supp"
LSAN_OPTIONS="suppressions=$d/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
# run <script> <program> <stdout> <stderr>, in the user data folder.
run() {
    if [ "$mode" = xvfb ]; then
        (cd "$d/data" && env -u GP2_HEADLESS -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy GP2_CD_ROOT="$d/data/GP2" \
            GP2_SCRIPT="$1" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 timeout 90 xvfb-run -a "$2" > "$3" 2> "$4")
    else
        (cd "$d/data" && GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$1" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 \
            timeout 60 "$2" > "$3" 2> "$4")
    fi
}
# on_display <stderr> <run>: on the virtual display a run must have used the X11 driver, not fallen back.
on_display() {
    [ "$mode" != xvfb ] || grep -q '^platform: video: SDL driver x11' "$1" ||
        fail "the $2 did not use the X11 video driver"
}

. "$(dirname "$0")/editor_script.sh"
# The file menu (the release of Escape) and one of its commands by its letter. The menu rather than the Ctrl
# keys: a desktop's keyboard state, which the keys' Ctrl test reads, knows nothing of scripted keys.
file_menu() {
    line WM_KEYUP VK_ESCAPE 0
    pause 200
    char "$1"
    pause 300
}
# The object panel's list at (500, 10), two cells to a row: volume cells of 48 x 62, item and look cells of
# 40 x 54. Page 533 lists the theme's kind-5 volume and then its plain blocks; the item page lists gold
# (kind 1), kind 2, then the player start (kind 3); the character page's first cell is the first Monk look.
# A new level's view shows level pixel (4000, 3400) at the view's corner and the edit plane is z 100 (A
# lowers it a layer, Q raises it): a cell of plane z is at screen point (x + y) * 20 - 3990,
# (y - x + 3.4 z + 2) * 10 - 3385 (3.4 z rounded down).
at_cell() { click $((($1 + $2) * 20 - 3990)) $((($2 - $1 + 34 * $3 / 10 + 2) * 10 - 3385)); }
gold1="100 110 100"
gold2="102 110 100"
start="100 112 100"
monk="104 110 100"
# The floor under them: the block fills a box of marks one layer down, from (100, 110) to (104, 112).
placed="i1 $gold1;i1 $gold2;i3 $start;c3 $monk"
for x in 100 101 102 103 104; do
    for y in 110 111 112; do
        placed="$placed;v $x $y 101"
    done
done
script="$d/place.txt"
echo "FILE $d/data/Levels/Mine.LVL" > "$script"
file_menu 110            # New
page_button 533          # the block: the second cell of the kind-5 and plain volumes
click 572 41
key 65                   # A: the plane one layer down
tool_button 524          # Mark, w held: the two corners mark the box
char 119
at_cell 100 110 101
at_cell 104 112 101
line WM_KEYUP 87 0
click 14 166             # Fill (781): the block at every mark
tool_button 521          # Put, and Q: back to the plane z 100
key 81
page_button 534          # the items: gold twice, then the player start
click 520 37
at_cell $gold1
at_cell $gold2
click 520 91
at_cell $start
page_button 535          # the characters: the first Monk look
click 520 37
at_cell $monk
file_menu 97             # Save As
pause 300
line WM_CLOSE 0 0
run "$d/place.txt" "$editor" "$d/place.out" "$d/place.err"
status=$?
grep -v '^gp2: start\|^gp2: stop' "$d/place.err"
[ "$status" -eq 0 ] || fail "the placing run's exit status $status"
on_display "$d/place.err" "placing run"
grep -q '^gp2: editor: new level' "$d/place.err" || fail "New made no new level"
[ "$(grep -c '^gp2: editor: level saved' "$d/place.err")" -eq 1 ] || fail "one save expected"
[ -f "$d/data/Levels/Mine.LVL" ] || fail "the level was not saved where the dialog said"
grep -q 'Would you like to save changes' "$d/place.err" && fail "the saved level was still marked changed"
grep -q '^\[box' "$d/place.err" && fail "the editor showed a message box"
grep -q 'gp2: stop: memory handles' "$d/place.err" || fail "the placing run's shut-down did not run to its end"

t=300
script="$d/reopen.txt"
{
    echo "FILE $d/data/Levels/Mine.LVL"
    echo "FILE $d/Reopened.LVL"
} > "$script"
file_menu 108
file_menu 97
pause 300
line WM_CLOSE 0 0
run "$d/reopen.txt" "$editor" "$d/reopen.out" "$d/reopen.err"
status=$?
grep -v '^gp2: start\|^gp2: stop' "$d/reopen.err"
[ "$status" -eq 0 ] || fail "the reopening run's exit status $status"
on_display "$d/reopen.err" "reopening run"
grep -q '^gp2: editor: level opened' "$d/reopen.err" || fail "the saved level was not opened"
grep -q '^gp2: editor: level saved' "$d/reopen.err" || fail "the reopened level was not saved"
grep -q '^\[box' "$d/reopen.err" && fail "the editor showed a message box"
grep -q 'gp2: stop: memory handles' "$d/reopen.err" || fail "the reopening run's shut-down did not run to its end"

(cd "$d" && GP2_PLACED_LEVEL="$d/data/Levels/Mine.LVL" GP2_REOPENED_LEVEL="$d/Reopened.LVL" \
    GP2_PLACED_OBJECTS="$placed" "$checker" --gtest_filter='DemoPlacedLevel*' > "$d/check.txt" 2>&1) ||
    { cat "$d/check.txt"; fail "the saved level"; }
grep -q SKIPPED "$d/check.txt" && fail "the checker skipped"

# The game: 's' and 'n' open the single-play lobby, 's' the level choice, 'l' the file dialog; the lobby
# then names the user's level and 'g' starts it. Pad 9 held walks; Escape, 'q' and 'y' quit to the main
# menu and 'q' ends the run long before the window's close would.
cat > "$d/play.txt" << SCRIPT
7000 WM_CHAR 115 0
7400 WM_CHAR 110 0
8400 SHOT lobby
8600 WM_CHAR 115 0
9400 WM_CHAR 108 0
FILE $d/data/Levels/Mine.LVL
10200 SHOT lobby-user
10400 WM_CHAR 103 0
11400 SHOT play
11600 WM_KEYDOWN 105 0
13000 WM_KEYUP 105 0
14000 SHOT play-later
14200 WM_KEYDOWN 27 0
14600 WM_KEYUP 27 0
15200 WM_CHAR 113 0
15600 WM_CHAR 121 0
16400 SHOT menu
16600 WM_CHAR 113 0
40000 WM_CLOSE 0 0
SCRIPT
begin=$(date +%s)
run "$d/play.txt" "$game" "$d/play.out" "$d/play.err"
status=$?
end=$(date +%s)
cat "$d/play.out"
grep -v '^gp2: start\|^gp2: stop' "$d/play.err"
[ "$status" -eq 0 ] || fail "the game's exit status $status"
on_display "$d/play.err" "game"
grep -q '^\[box' "$d/play.err" && fail "the game showed a message box"
grep -q 'gp2: stop: memory handles' "$d/play.err" || fail "the game's shut-down did not run to its end"
sum() { sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "$d/play.out"; }
for shot in lobby lobby-user play play-later menu; do
    [ -n "$(sum "$shot")" ] || fail "no shot $shot"
done
[ "$(sum lobby-user)" != "$(sum lobby)" ] || fail "the lobby does not name the chosen level"
[ "$(sum play)" != "$(sum lobby-user)" ] || fail "the level did not start"
# The level waits for its player: a held key that never reaches play leaves its picture and clock still.
[ "$(sum play-later)" != "$(sum play)" ] || fail "the level's clock did not run"
[ "$(sum menu)" != "$(sum play-later)" ] || fail "the quit did not reach the main menu"
[ $((end - begin)) -lt 38 ] || fail "'q' in the main menu did not end the game"
exit 0
