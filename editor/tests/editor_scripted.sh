#!/bin/sh
# Runs the editor headless on the demo data with a message script: it starts into its editor screen, opens
# a demo level through the file menu (the script answers the file dialog), scrolls with the arrows, tries
# an empty bookmark, presses Home, opens and closes the information screen, and closes cleanly. Without
# "editor.KVX" the catalogue says the file is missing and the editor still closes without a crash.
# Usage: editor_scripted.sh <demo_data> <GP2Ed>.
editor=$2
. "$(dirname "$0")/editor_script.sh"
editor_setup "$1"
script="$d/script.txt"
cat > "$script" <<SCRIPT
FILE $d/data/Levels/Demo.LVL
300 WM_KEYUP VK_ESCAPE 0          # the file menu
500 WM_CHAR 108 0                 # l: Load, released on a later tick
1200 WM_KEYDOWN VK_RIGHT 0
1250 WM_KEYDOWN VK_DOWN 0
1300 WM_KEYDOWN 114 0             # F3: an empty bookmark goes nowhere
1400 WM_KEYDOWN VK_HOME 0
1500 WM_KEYUP 112 0               # F1: the information screen
1700 WM_KEYUP VK_ESCAPE 0
2000 WM_CLOSE 0 0
SCRIPT
run_editor "$editor" "$d/data" "$d/out.txt" "$d/trace.txt"
grep -q '^gp2: editor: editor screen' "$d/trace.txt" || fail "the editor screen did not come up"
grep -q '^gp2: editor: level opened' "$d/trace.txt" || fail "the demo level was not opened"
# Home centres on the demo level's first start marker, whatever the arrows did before.
grep -q '^gp2: editor: view at 3000 2300$' "$d/trace.txt" || fail "the view did not end on the level's start"

# Without the editor's own file.
rm -f "$d/data/Resource/editor.KVX"
echo '500 WM_CLOSE 0 0' > "$d/close.txt"
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_SCRIPT="$d/close.txt" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 timeout 60 "$editor" 2> "$d/trace2.txt"
status=$?
[ "$status" -eq 0 ] || { cat "$d/trace2.txt"; fail "exit status $status without editor.KVX"; }
grep -q "Didn't Find File: editor.KVX" "$d/trace2.txt" || fail "the missing editor.KVX was not reported"
grep -q '^gp2: editor: no editor screen' "$d/trace2.txt" || fail "an editor screen came up without its layout"
grep -q 'gp2: stop: memory handles' "$d/trace2.txt" || fail "the shut-down did not run to its end"
exit 0
