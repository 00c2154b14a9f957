#!/bin/sh
# The editor headless on the demo data with its request log on, driven by a message script through its
# screens: the file menu opens the demo level, each page button of the control panel shows its page (every
# page and sub-page), each tool is taken, the world-theme button, the statistics and scroll-lock buttons
# show their notices, the information screen opens and closes, the file menu opens again and the window
# closes without saving. Nothing the editor asks for may be missing and no message box may show other than
# the notices and the question the script asked for; each screen's layout must have been opened. The
# editor screen with the volume page shown is compared with a golden picture (every fourth pixel);
# GP2_REBASELINE=1 writes it anew.
# Usage: program_editor_request_walk.sh <demo_data> <GP2Ed> <golden folder>.
demo_data=$1
editor=$2
golden=$3
. "$(dirname "$0")/request_check.sh"
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
script="$d/script.txt"
# The notices take OK; the question at the close whether to save the level takes No.
cat > "$script" <<SCRIPT
FILE $d/data/Levels/Demo.LVL
BOX IDOK
BOX IDOK
BOX IDOK
BOX IDNO
SCRIPT
. "$(dirname "$0")/../../../editor/tests/editor_script.sh"
line WM_KEYUP VK_ESCAPE 0 # the file menu
pause 200
char 108 # l: Load
pause 900
for page in 531 532 533 534 535 536 537 538 539 540 541; do
    page_button $page
    pause 200
done
for tool in 521 522 523 524 525 526; do
    tool_button $tool
    pause 200
done
# The golden picture: the placing tool and the volume page taken again.
tool_button 521
page_button 531
pause 300
shot "$d/editor.png 0,0,640,480,4"
click 14 190 # the world-theme button
pause 300
tool_button 527 # statistics
pause 200
tool_button 528 # scroll lock, locked and unlocked
pause 200
tool_button 528
pause 200
tool_button 521
line WM_KEYUP 112 0 # F1: the information screen
pause 400
shot info
line WM_KEYUP VK_ESCAPE 0 # closes it
pause 400
line WM_KEYUP VK_ESCAPE 0 # the file menu
pause 400
shot file-menu
line WM_KEYUP VK_ESCAPE 0
pause 600
line WM_CLOSE 0 0
pause 4000
line WM_CLOSE 0 0
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_SCRIPT="$script" XDG_RUNTIME_DIR="$d" GP2_TRACE=1 GP2_RESOURCE_LOG="$d/requests.txt" \
    timeout 60 "$editor" > "$d/out.txt" 2> "$d/err.txt"
status=$?
grep -v '^gp2: start\|^gp2: stop' "$d/err.txt"
cat "$d/out.txt"
[ -n "$GP2_KEEP_LOG" ] && cp "$d/requests.txt" "$GP2_KEEP_LOG"
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '^gp2: editor: level opened' "$d/err.txt" || fail "the demo level was not opened"
check_requests GP2Ed "$d/requests.txt" "$d/err.txt" "$d" "volume(s)" "The scroll field is" \
    "Would you like to save changes" || exit 1
# The editor screen, its information screen and its file menu.
check_layouts "$d/requests.txt" 620 680 690 || exit 1
if [ "${GP2_REBASELINE:-0}" = 1 ]; then
    cp "$d/editor.png" "$golden/editor_demo_screen.png" || fail "cannot write $golden"
    echo "rebaselined $golden/editor_demo_screen.png"
    exit 0
fi
if ! cmp -s "$d/editor.png" "$golden/editor_demo_screen.png"; then
    cp "$d/editor.png" "$OLDPWD/editor_demo_screen.actual.png" 2> /dev/null
    fail "the editor screen differs from $golden/editor_demo_screen.png (this run's is editor_demo_screen.actual.png in the test's folder)"
fi
exit 0
