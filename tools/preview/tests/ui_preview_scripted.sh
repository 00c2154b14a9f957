#!/bin/sh
# Runs the preview headless on the demo data's screen 900 with a message script of moves, presses,
# keys and waits, and checks what the widget library made of it: focus, capture and hover, the
# notifications, a press on empty space released over a widget clicking nothing, the held repeat
# widget's clicks (one at the press, none at 500 ms, then one every 150 ms) and a second screen pushed
# and popped again, the arrow bar's arrow repeating while held, the list paging, and the message dialog
# opened by the push button and answered with its hotkey. The preview runs on a stepped clock, so the repeat count holds on a loaded machine.
# Usage: ui_preview_scripted.sh <demo_data> <ui_preview>.
demo_data=$1
preview=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" || { echo "FAILED: demo data"; exit 1; }
# lParam is y << 16 | x.
cat > "$d/script.txt" <<'SCRIPT'
200 WM_MOUSEMOVE 0 5242960        # (80, 80): over widget 2
300 WM_LBUTTONDOWN 1 5242960
350 WM_KEYDOWN 65 0
400 WM_LBUTTONUP 0 5242960
500 WM_MOUSEMOVE 0 10485860       # (100, 160): over widget 5, inside two panels
600 WM_LBUTTONDOWN 1 29491500     # (300, 450): empty space
700 WM_LBUTTONUP 0 10485860       # released over widget 5
900 WM_LBUTTONDOWN 1 26214500     # (100, 400): the repeat widget, held 1025 ms
1925 WM_LBUTTONUP 0 26214500
2100 WM_LBUTTONDOWN 1 5243130     # (250, 80): widget 3 opens screen 901
2200 WM_LBUTTONUP 0 5243130
2400 WM_LBUTTONDOWN 1 15729000    # (300, 240): 901's close widget
2500 WM_LBUTTONUP 0 15729000
2700 WM_LBUTTONDOWN 1 16515644   # (572, 252): the arrow bar's increment arrow, held 1000 ms
3700 WM_LBUTTONUP 0 16515644
3800 WM_LBUTTONDOWN 1 14418492   # (572, 220): the list's track below its thumb
3850 WM_LBUTTONUP 0 14418492
4000 WM_LBUTTONDOWN 1 4719012    # (420, 72): the push button opens the dialog
4100 WM_LBUTTONUP 0 4719012
4300 WM_CHAR 120 0                # x: no button's hotkey
4400 WM_CHAR 121 0                # y: the first button, answered after its release
5000 WM_CLOSE 0 0
SCRIPT
cd "$d" || exit 1
GP2_PREVIEW_STEP_MS=1 GP2_HEADLESS=1 GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" "$preview" "$d/data" 900 "$d/shot.png" > out.txt 2> err.txt
status=$?
cat out.txt err.txt
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
has() { grep -qx "ui: $1" out.txt || fail "no line '$1'"; }
hasnt() { ! grep -qx "ui: $1" out.txt || fail "unexpected line '$1'"; }
has "showing 900"
has "focus - capture - hover 2"
has "screen 900 got 1542 from 2"
has "focus 2 capture 2 hover 2"
has "key 65 to 2 answered 0"
has "screen 900 got 1536 from 2"
has "focus 2 capture - hover 2"
has "focus 2 capture - hover 5"
has "screen 900 got 1543 from 2"
has "focus screen capture - hover 5"
hasnt "screen 900 got 1536 from 5"
has "focus 9 capture 9 hover 5"
has "clicks from 9 = 4"
has "pushed 901"
has "screen 901 got 1536 from 20"
has "popped 901"
# The arrow moves at the press and at each repeat: 500 ms, then 150 ms apart.
has "screen 900 got 1541 from 34 at 4"
hasnt "screen 900 got 1541 from 34 at 5"
# A track click pages the list by its height, to the end of its range.
has "screen 900 got 1541 from 121 at 100"
has "pushed 950"
has "dialog answered 0"
hasnt "dialog answered 1"
has "popped 950"
has "top screen 900"
[ -s "$d/shot.png" ] || fail "no picture written"
exit 0
