#!/bin/sh
# Runs the editor headless on the demo data with a message script that makes a new level through every
# palette page, then plays it in the game. In the editor, on the new level's floor plane (z 100):
#   - the base-skin list (531) turns the page's volume into a stone block, painted along a row;
#   - the overlay list (541) adds the key-8 overlay for one block, the erase button takes it off again, and
#     the path skin goes on for the next one; the Info tool inspects that block, the path-mode button (581)
#     and two presses add two path points on the stone blocks, and the button ends the path mode;
#   - the kind-4 list (532) and the kind-5 list (533) give a ready kind-4 volume, the hub and a plain volume.
# One layer up (Q), the item page (534) lays the start position, two gold and two waypoint items (kind 2);
# the character page (535) lays a Monk, which the Info tool inspects: the waypoint button (649) and two
# presses make the kind-2 cells its waypoints, the path button (650) and two presses lay two path cells.
# The background page (537) takes the first backdrop, the theme page (538) switches the level to theme 0,
# and the material page (539) starts a brush from theme 0's first piece (a row of three gold), stamped once.
# The file menu's Save As saves the level twice under two names; the two files are the same bytes, and the game's World reads
# the first back with exactly the objects laid (demo_data_tests' DemoPagesLevelTest). The game then loads
# the saved file through the lobby's level choice, plays it for three seconds and quits through the pause
# menu, with no message box on the way. The traced editor names every list it built: each page's list
# holds cells. With GP2_SHOT_DIR set, pictures of the steps are written there.
# Usage: editor_pages.sh <demo_data> <GP2Ed> <demo_data_tests> <GP2>.
editor=$2
checker=$3
game=$4
. "$(dirname "$0")/editor_script.sh"
editor_setup "$1"
script="$d/editor.txt"
echo "FILE $d/Pages.LVL" > "$script"
echo "FILE $d/Again.LVL" >> "$script"

# The new level's view shows level pixel (4000, 3400) at the edit view's corner. A cell of plane z lies at
# screen point (x + y) * 20 - 3980, (y - x + 3.4 z rounded down) * 10 - 3365.
at() { click $((($1 + $2) * 20 - 3980)) $((($2 - $1 + $3 * 34 / 10) * 10 - 3365)); }
# The object panel's list from (500, 10): skin cells 44 x 54, volume cells 48 x 62 and item and look cells
# 40 x 54, two to a row; theme cells 106 x 106, one to a row; backdrop thumbnails 34 x 22 and brush pieces
# 30 x 30, three to a row (only the first cells are pressed, so two to a row finds them too).
cell() { click $((500 + $2 % 2 * $1 + $1 / 2)) $((10 + $2 / 2 * $3 + $3 / 2)); }
skin() { cell 44 "$1" 54; }
volume() { cell 48 "$1" 62; }
item() { cell 40 "$1" 54; }
put() { tool_button 521; }
info() { tool_button 525; }
step() { pause 200; }

pause 1200
# The base skins are listed already: the stone block (the list's second cell) on the row of floor cells.
skin 1
step
put
for x in 91 92 95 96 97 98; do at $x 115 100; done
shot "$shots/pages-floor.png"
page_button 541
step
skin 0                     # the overlay (slot 1, key 8)
at 93 115 100
click 22 270               # the preview's lower left: slot 1
click 30 312               # the erase button, on slot 1: the overlay goes
skin 1                     # the path skin
at 94 115 100
step
info
at 94 115 100              # inspected: the page edits that block's path
step
click 28 334               # path mode
step
at 95 115 100
at 96 115 100
click 28 334
step
shot "$shots/pages-path.png"
put
page_button 532
step
at 99 115 100              # the first kind-4 volume, chosen by the page
page_button 533
step
at 100 115 100             # the hub
volume 1
at 101 115 100             # the plain volume of the kind-5 list
step
shot "$shots/pages-volumes.png"
key 81                     # Q: one layer up
page_button 534
step
at 96 115 99               # gold, chosen by the page
at 97 115 99
item 2                     # the start position
at 95 115 99
item 1                     # the waypoint item
at 99 115 99
at 100 115 99
step
shot "$shots/pages-items.png"
page_button 535
step
at 101 115 99              # the Monk of the first look
info
at 101 115 99              # inspected
step
click 74 235               # waypoints
step
at 99 115 99
at 100 115 99
click 92 235               # path cells, with the first path piece
step
at 98 115 99
at 98 116 99
click 92 235
step
shot "$shots/pages-monk.png"
put
page_button 537
step
cell 34 0 22               # the first backdrop
page_button 538
step
click 553 169              # theme 0, the list's second cell
pause 400
page_button 539
step
cell 30 0 30               # the first brush piece: three gold in a row along x
step
at 91 115 99
step
shot "$shots/pages-brush.png"
# Save As from the file menu (Escape, then 'a'), twice: a menu key needs no key state read on arrival.
for save in 1 2; do
    line WM_KEYUP VK_ESCAPE 0
    pause 300
    char 97
    pause 500
done
line WM_CLOSE 0 0

run_editor "$editor" "$d/data" "$d/editor-out.txt" "$d/editor-trace.txt"
[ "$(grep -c '^gp2: editor: level saved' "$d/editor-trace.txt")" -eq 2 ] || fail "two saves expected"
for mode in 1 2 3 4 5 7 8 9 10; do
    grep -q "^gp2: editor: palette mode $mode: [1-9][0-9]* cells\$" "$d/editor-trace.txt" ||
        fail "the list of mode $mode was never filled"
done
cmp -s "$d/Pages.LVL" "$d/Again.LVL" || fail "a second save of the same level wrote other bytes"

cat > "$d/expected.txt" <<EXPECTED
theme 0
background 11000
character 3 101 115 99 waypoints 2 path 2
item 1 91 115 99
item 1 92 115 99
item 1 93 115 99
item 1 96 115 99
item 1 97 115 99
item 2 100 115 99
item 2 99 115 99
item 3 95 115 99
volume 110 101 115 100 0:5211/0
volume 110 91 115 100 0:5100/0
volume 110 92 115 100 0:5100/0
volume 110 93 115 100 0:5100/0 1:5222/8
volume 110 94 115 100 0:5100/0 0:5223/12+2
volume 110 95 115 100 0:5100/0
volume 110 96 115 100 0:5100/0
volume 110 97 115 100 0:5100/0
volume 110 98 115 100 0:5100/0
volume 111 99 115 100 0:5200/0
volume 112 100 115 100 0:5210/0
EXPECTED
cd "$d" || exit 1
GP2_PAGES_LEVEL="$d/Pages.LVL" GP2_PAGES_EXPECT="$d/expected.txt" GP2_PAGES_FOUND="$shots/pages-found.txt" \
    "$checker" --gtest_filter='DemoPagesLevel*' > "$d/check.txt" 2>&1 || { cat "$d/check.txt"; fail "the saved level"; }
grep -q SKIPPED "$d/check.txt" && fail "the checker skipped"

# The game: the lobby's level choice takes the saved file, 'g' plays it, the pause menu quits.
cat > "$d/game.txt" <<SCRIPT
FILE $d/Pages.LVL
6800 SHOT menu
7000 WM_CHAR 115 0
7400 WM_CHAR 110 0
8400 WM_CHAR 115 0
9000 WM_CHAR 108 0
9600 SHOT lobby
9800 WM_CHAR 103 0
11000 SHOT $shots/pages-play.png
12800 SHOT play-later
13000 WM_KEYDOWN 27 0
13050 WM_KEYUP 27 0
13500 WM_CHAR 113 0
13900 WM_CHAR 121 0
14500 SHOT menu-after
14700 WM_CLOSE 0 0
SCRIPT
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/game.txt" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 timeout 60 \
    "$game" > "$d/game-out.txt" 2> "$d/game-trace.txt"
status=$?
[ "$status" -eq 0 ] || { cat "$d/game-out.txt" "$d/game-trace.txt"; fail "game exit status $status"; }
grep '\[box' "$d/game-trace.txt" && fail "the game showed a message box"
sum() { sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "$d/game-out.txt"; }
[ -n "$(sum "$shots/pages-play.png")" ] || fail "no picture of the game"
[ "$(sum "$shots/pages-play.png")" != "$(sum lobby)" ] || fail "the level did not start"
[ "$(sum menu-after)" = "$(sum menu)" ] || fail "the pause menu did not quit to the main menu"
exit 0
