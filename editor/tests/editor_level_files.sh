#!/bin/sh
# Runs the editor headless on the demo data with a message script over the level files: Ctrl+L opens the
# demo level in the editor's view ("Levels/Edit.LVL") and Ctrl+A saves it unchanged under a new name; then
# E and a click erase one floor volume, S and a click mark another, 783 copies it, 784 and a click paste
# the copy on a free cell a layer up (Q), Ctrl+A saves the edited level and Ctrl+A saves it again under a third name, and
# the window closes without a question. The unchanged copy holds the demo level's objects, the edited one
# exactly those with the one volume gone and the copy added (the game's World loads and starts it), and
# the two saves of the edited level are the same bytes.
#
# The unchanged copy is not the demo file byte for byte, by design: the editor's layer table always covers
# layers 10-210 (the header's layer count is 201, with empty layer records), the World keeps its items in
# its own order, and a level start refreshes each skin's passable flag (0x40) and each volume's
# all-passable flag (0x2) from the theme's graphics.
# Usage: editor_level_files.sh <demo_data> <GP2Ed> <demo_data_tests>.
demo_data=$1
editor=$2
checker=$3
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
"$demo_data" "$d/data" > /dev/null || fail "demo data"
lp() { echo $(($2 * 65536 + $1)); }
# The view after the open shows level pixel (3800, 3228) at the edit view's corner and the edit plane is
# z 102 (the floor): a cell of plane z is at screen point (x + y) * 20 - 3790, (y - x + 3.4 z + 2) * 10 - 3213
# (3.4 z rounded down). A paste goes only inside the level's box, which the floor fills on its plane.
erase=$(lp 320 217)  # cell 105 100 102
mark=$(lp 220 267)   # cell 100 100 102
paste=$(lp 220 237)  # cell 100 100 101 (free), once Q has raised the plane to z 101
copy=$(lp 70 166)    # button 783
pastebutton=$(lp 98 166)
cat > "$d/script.txt" <<SCRIPT
FILE $d/data/Levels/Edit.LVL
FILE $d/Copy.LVL
FILE $d/Edited.LVL
FILE $d/Again.LVL
300 WM_KEYDOWN VK_CONTROL 0
320 WM_KEYDOWN 76 0
340 WM_KEYUP 76 0
360 WM_KEYUP VK_CONTROL 0
400 WM_KEYDOWN VK_CONTROL 0
420 WM_KEYDOWN 65 0
440 WM_KEYUP 65 0
460 WM_KEYUP VK_CONTROL 0
500 WM_CHAR 101 0
520 WM_MOUSEMOVE 0 $erase
540 WM_LBUTTONDOWN 1 $erase
560 WM_LBUTTONUP 0 $erase
600 WM_CHAR 115 0
620 WM_MOUSEMOVE 0 $mark
640 WM_LBUTTONDOWN 1 $mark
660 WM_LBUTTONUP 0 $mark
700 WM_MOUSEMOVE 0 $copy
720 WM_LBUTTONDOWN 1 $copy
740 WM_LBUTTONUP 0 $copy
800 WM_MOUSEMOVE 0 $pastebutton
820 WM_LBUTTONDOWN 1 $pastebutton
840 WM_LBUTTONUP 0 $pastebutton
860 WM_KEYDOWN 81 0
880 WM_KEYUP 81 0
900 WM_MOUSEMOVE 0 $paste
920 WM_LBUTTONDOWN 1 $paste
940 WM_LBUTTONUP 0 $paste
1000 WM_KEYDOWN VK_CONTROL 0
1020 WM_KEYDOWN 65 0
1040 WM_KEYUP 65 0
1060 WM_KEYUP VK_CONTROL 0
1100 WM_KEYDOWN VK_CONTROL 0
1120 WM_KEYDOWN 65 0
1140 WM_KEYUP 65 0
1160 WM_KEYUP VK_CONTROL 0
1500 WM_CLOSE 0 0
SCRIPT
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 timeout 60 "$editor" 2> "$d/trace.txt"
status=$?
grep -v '^gp2: start\|^gp2: stop' "$d/trace.txt"
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '^gp2: editor: level opened' "$d/trace.txt" || fail "the demo level was not opened"
[ "$(grep -c '^gp2: editor: level saved' "$d/trace.txt")" -eq 3 ] || fail "three saves expected"
grep -q 'Would you like to save changes' "$d/trace.txt" && fail "the saved level was still marked changed"
grep -q 'gp2: stop: memory handles' "$d/trace.txt" || fail "the shut-down did not run to its end"
grep -q 'Didn.t Find File' "$d/trace.txt" && fail "a file the editor opens is missing from the demo data"
cmp -s "$d/Edited.LVL" "$d/Again.LVL" || fail "a second save of the same level wrote other bytes"
cmp -s "$d/Copy.LVL" "$d/Edited.LVL" && fail "the edits did not reach the file"
# The header's layer count: the editor's whole layer table.
[ "$(od -An -tu2 -j16 -N2 "$d/Copy.LVL" | tr -d ' ')" = 201 ] || fail "the layer count is not the editor's 201"
cd "$d" || exit 1
GP2_EDITED_LEVEL="$d/Copy.LVL" GP2_EDIT_ORIGINAL=Levels/Edit.LVL "$checker" --gtest_filter='DemoEditedLevel*' \
    > "$d/check1.txt" 2>&1 || { cat "$d/check1.txt"; fail "the unchanged copy"; }
GP2_EDITED_LEVEL="$d/Edited.LVL" GP2_EDIT_ORIGINAL=Levels/Edit.LVL GP2_EDIT_ERASED="105 100 102" \
    GP2_EDIT_COPIED="100 100 102" GP2_EDIT_PASTED="100 100 101" "$checker" --gtest_filter='DemoEditedLevel*' \
    > "$d/check2.txt" 2>&1 || { cat "$d/check2.txt"; fail "the edited level"; }
grep -q SKIPPED "$d/check1.txt" "$d/check2.txt" && fail "the checker skipped"
exit 0
