# Shell helpers for the editor's scripted runs, sourced by the scripts beside it (POSIX sh). They append
# message-script lines to the file named by $script with a clock of their own: each line comes $gap ms
# (20 by default) after the one before it, from $t (300 by default, so the screen is up first).
#   click X Y      a move to the screen point, a left press and its release there
#   key VK         a key pressed and released (a number or a VK_ name)
#   ctrl VK        the same with Ctrl held
#   char CODE      a typed character (its code)
#   shot NAME      the screen's checksum; NAME ending in .png also writes the picture there
#   pause MS       the clock moves on by MS
#   line WORDS...  any other line at the next time
# lp X Y prints the mouse position parameter of a screen point.
# editor_setup DEMO_DATA makes the scratch folder $d (removed at exit) with the demo data built in $d/data,
# and sets $shots to GP2_SHOT_DIR, or $d when that is not set; fail WHY says FAILED and ends the run.
# run_editor GP2Ed DATA OUT TRACE runs the editor headless in the data folder DATA on $script, its output in
# OUT and its trace in TRACE (shown without the start and stop lines), and fails (through the caller's
# fail) when it does not exit 0, shows a message box or misses a file of the data.
t=${t:-300}
gap=${gap:-20}
fail() {
    echo "FAILED: $*"
    exit 1
}
editor_setup() {
    d=$(mktemp -d) || exit 1
    trap 'rm -rf "$d"' EXIT
    shots=${GP2_SHOT_DIR:-$d}
    "$1" "$d/data" > /dev/null || fail "demo data"
}
lp() { echo $(($2 * 65536 + $1)); }
line() {
    t=$((t + gap))
    echo "$t $*" >> "$script"
}
pause() { t=$((t + $1)); }
click() {
    _at=$(lp "$1" "$2")
    line WM_MOUSEMOVE 0 "$_at"
    line WM_LBUTTONDOWN 1 "$_at"
    line WM_LBUTTONUP 0 "$_at"
}
key() {
    line WM_KEYDOWN "$1" 0
    line WM_KEYUP "$1" 0
}
# The program asks for Ctrl's state when the key arrives, which on a busy machine may be a while after its
# time: Ctrl is held well before and after.
ctrl() {
    line WM_KEYDOWN VK_CONTROL 0
    pause 100
    key "$1"
    pause 100
    line WM_KEYUP VK_CONTROL 0
}
char() { line WM_CHAR "$1" 0; }
shot() { line SHOT "$1"; }
# The control panel's buttons (screen centres): the page buttons 531-541 and the tools 521-528 sit in rows
# of four 28 x 20 buttons, the page rows from y 88 and the tool rows from y 42, 22 apart.
page_button() {
    _i=$(($1 - 531))
    click $((_i % 4 * 28 + 14)) $((_i / 4 * 22 + 98))
}
tool_button() {
    _i=$(($1 - 521))
    click $((_i % 4 * 28 + 14)) $((_i / 4 * 22 + 52))
}
run_editor() {
    (cd "$2" && GP2_HEADLESS=1 GP2_SCRIPT="$script" XDG_RUNTIME_DIR="$(dirname "$3")" GP2_TRACE=1 timeout 60 "$1" \
        > "$3" 2> "$4")
    _status=$?
    grep -v '^gp2: start\|^gp2: stop' "$4"
    [ "$_status" -eq 0 ] || fail "editor exit status $_status"
    grep -q '\[box' "$4" && fail "the editor showed a message box"
    grep -q 'Didn.t Find File' "$4" && fail "a file the editor opens is missing from the demo data"
    grep -q 'gp2: stop: memory handles' "$4" || fail "the editor's shut-down did not run to its end"
}
