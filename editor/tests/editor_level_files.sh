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
editor=$2
checker=$3
. "$(dirname "$0")/editor_script.sh"
editor_setup "$1"
# The view after the open shows level pixel (3800, 3228) at the edit view's corner and the edit plane is
# z 102 (the floor): a cell of plane z is at screen point (x + y) * 20 - 3790, (y - x + 3.4 z + 2) * 10 - 3213
# (3.4 z rounded down). A paste goes only inside the level's box, which the floor fills on its plane.
script="$d/script.txt"
{
    echo "FILE $d/data/Levels/Edit.LVL"
    echo "FILE $d/Copy.LVL"
    echo "FILE $d/Edited.LVL"
    echo "FILE $d/Again.LVL"
} > "$script"
ctrl 76          # Ctrl+L: open
ctrl 65          # Ctrl+A: save as
char 101         # e: erase
click 320 217    # cell 105 100 102
char 115         # s: mark
click 220 267    # cell 100 100 102
click 70 166     # button 783: copy
click 98 166     # button 784: paste
key 81           # Q: a layer up
click 220 237    # cell 100 100 101 (free), now on the edit plane
ctrl 65
ctrl 65
pause 300
line WM_CLOSE 0 0
run_editor "$editor" "$d/data" "$d/out.txt" "$d/trace.txt"
grep -q '^gp2: editor: level opened' "$d/trace.txt" || fail "the demo level was not opened"
[ "$(grep -c '^gp2: editor: level saved' "$d/trace.txt")" -eq 3 ] || fail "three saves expected"
grep -q 'Would you like to save changes' "$d/trace.txt" && fail "the saved level was still marked changed"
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
