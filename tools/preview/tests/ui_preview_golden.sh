#!/bin/sh
# Runs the preview headless on the demo data's screen 900 on a stepped clock: clicks the toggle, drags
# the arrow bar's thumb to its end, types into the entry, clicks the push button and waits for the
# message dialog; then compares the part of the back buffer around the dialog with the golden picture.
# GP2_REBASELINE=1 writes the new picture over the golden one instead.
# Usage: ui_preview_golden.sh <demo_data> <ui_preview> <golden.png>.
demo_data=$1
preview=$2
golden=$3
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
# lParam is y << 16 | x.
cat > "$d/script.txt" <<'SCRIPT'
300 WM_MOUSEMOVE 0 4719136        # (520, 72): the toggle
400 WM_LBUTTONDOWN 1 4719136
500 WM_LBUTTONUP 0 4719136
700 WM_LBUTTONDOWN 1 16515480     # (408, 252): the arrow bar's thumb
750 WM_MOUSEMOVE 1 16515560
800 WM_MOUSEMOVE 1 16515640       # past the track's end
900 WM_LBUTTONUP 0 16515640
1000 WM_LBUTTONDOWN 1 19726816    # (480, 301): the entry
1050 WM_LBUTTONUP 0 19726816
1100 WM_CHAR 104 0
1150 WM_CHAR 105 0
1300 WM_LBUTTONDOWN 1 4719012     # (420, 72): the push button opens the dialog
1400 WM_LBUTTONUP 0 4719012
2000 WM_CLOSE 0 0
SCRIPT
cd "$d" || exit 1
GP2_PREVIEW_STEP_MS=1 GP2_PREVIEW_CROP=150,50,600,320,3 GP2_HEADLESS=1 GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" \
    "$preview" "$d/data" 900 "$d/shot.png" > out.txt 2> err.txt
status=$?
cat out.txt err.txt
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
has() { grep -qx "ui: $1" out.txt || fail "no line '$1'"; }
has "screen 900 got 1536 from 31"
has "screen 900 got 1541 from 34 at 100"
has "entry text 'hi'"
has "pushed 950"
has "top screen 950"
[ -s "$d/shot.png" ] || fail "no picture written"
if [ "${GP2_REBASELINE:-0}" = 1 ]; then
    cp "$d/shot.png" "$golden" || fail "cannot write $golden"
    echo "rebaselined $golden"
    exit 0
fi
if ! cmp -s "$d/shot.png" "$golden"; then
    cp "$d/shot.png" "$OLDPWD/ui_preview_golden.actual.png" 2> /dev/null
    fail "the picture differs from $golden (this run's is ui_preview_golden.actual.png in the test's folder; GP2_REBASELINE=1 takes it)"
fi
exit 0
