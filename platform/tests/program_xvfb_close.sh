#!/bin/sh
# Runs a program on a virtual X display with the real window backend and closes it through WM_CLOSE:
# it must open an SDL window, show it, take every layer down again and exit 0.
# Usage: program_xvfb_close.sh <program>. Exit 77 (skipped) when xvfb-run is not installed.
program=$1
command -v xvfb-run > /dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
cd "$d" || exit 1
echo '1500 WM_CLOSE 0 0' > close.txt
# Without a data set the game says once that its UI file is missing.
echo 'BOX IDOK' >> close.txt
# The editor's start opens the World's files: each missing one is said once more.
for n in 1 2 3 4 5 6; do echo 'BOX IDOK' >> close.txt; done
# The desktop's message bus library keeps an allocation to the end of the process; in a leak-checked
# build it is not ours to answer for.
echo 'leak:libdbus-1.so' > lsan.supp
LSAN_OPTIONS="suppressions=$d/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
# The virtual display has no sound card; the window is what is under test.
env -u GP2_HEADLESS -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy GP2_SCRIPT="$d/close.txt" XDG_RUNTIME_DIR="$d" \
    GP2_TRACE=1 timeout 60 xvfb-run -a "$program" > out.txt 2> trace.txt
status=$?
cat trace.txt
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '^platform: video: SDL driver x11' trace.txt || fail "the X11 video driver was not used"
grep -q '^platform: window: SDL window .* shown' trace.txt || fail "no real window was shown"
grep -q 'headless window' trace.txt && fail "a headless window was made"
grep -q '^platform: audio: SDL driver dummy' trace.txt || fail "the sound device was not opened"
grep -q 'start failed' trace.txt && fail "start-up failed"
grep -q '^gp2: stop: memory handles' trace.txt || fail "the shut-down did not run to its end"
exit 0
