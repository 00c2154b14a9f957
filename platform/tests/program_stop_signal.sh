#!/bin/sh
# Runs a program and, once it is up, sends it SIGTERM, then in a second run SIGINT: each must take the program
# down through the shut-down its window's close gives (every layer down, exit status 0, the same user files
# written as a scripted close writes) within five seconds of the signal.
# Usage: program_stop_signal.sh <program> [xvfb]: headless, or with the real window backend on a virtual X
# display (exit 77, skipped, when xvfb-run is not installed).
program=$1
display=${2:-headless}
if [ "$display" = xvfb ]; then
    command -v xvfb-run > /dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
fi
d=$(mktemp -d) || exit 1
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; rm -rf "$d"' EXIT
fail() {
    echo "FAILED: $*"
    cat "$run/trace.txt"
    exit 1
}
# Nothing in the script closes the program before the signal does. Without a data set the game says once
# that its UI file is missing, and the editor's start says so of each of the World's files.
echo '600000 WM_CLOSE 0 0' > "$d/hold.txt"
echo '1500 WM_CLOSE 0 0' > "$d/close.txt"
for n in 1 2 3 4 5 6 7; do
    echo 'BOX IDOK' >> "$d/hold.txt"
    echo 'BOX IDOK' >> "$d/close.txt"
done
# The desktop's message bus library keeps an allocation to the end of the process; in a leak-checked build
# it is not ours to answer for.
echo 'leak:libdbus-1.so' > "$d/lsan.supp"

# Starts the program in the folder $run on the script $1, with both stop signals at their default action
# (a shell's background job would otherwise start with SIGINT ignored); $pid is the program's own process.
start() {
    mkdir -p "$run"
    if [ "$display" = xvfb ]; then
        (cd "$run" && exec env -u GP2_HEADLESS -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy GP2_SCRIPT="$1" \
            XDG_RUNTIME_DIR="$run" GP2_TRACE=1 LSAN_OPTIONS="suppressions=$d/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
            xvfb-run -a env --default-signal=TERM,INT "$program" > out.txt 2> trace.txt) &
        runner=$!
        i=0
        pid=
        while [ -z "$pid" ]; do
            pid=$(pgrep -P "$runner" -x "$(basename "$program")")
            i=$((i + 1))
            [ $i -le 300 ] || fail "the program did not start under xvfb-run"
            [ -n "$pid" ] || sleep 0.1
        done
    else
        (cd "$run" && exec env --default-signal=TERM,INT GP2_HEADLESS=1 GP2_SCRIPT="$1" XDG_RUNTIME_DIR="$run" \
            GP2_TRACE=1 "$program" > out.txt 2> trace.txt) &
        pid=$!
        runner=$pid
    fi
}

# The files a run leaves in its folder, besides its own output.
written() {
    (cd "$run" && find . -type f ! -name out.txt ! -name trace.txt | sort)
}

run="$d/closed"
start "$d/close.txt"
wait "$runner"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status of the scripted close"
expected=$(written)

for signal in TERM INT; do
    run="$d/$signal"
    start "$d/hold.txt"
    i=0
    until grep -q 'start: application start' "$run/trace.txt" 2> /dev/null; do
        i=$((i + 1))
        [ $i -le 600 ] || fail "the program did not come up within a minute"
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    i=0
    while kill -0 "$pid" 2> /dev/null; do
        i=$((i + 1))
        [ $i -le 50 ] || fail "still running five seconds after SIG$signal"
        sleep 0.1
    done
    wait "$runner"
    status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
    grep -q 'stop signal: closing the windows' "$run/trace.txt" || fail "SIG$signal did not reach the queue"
    grep -q 'stop: application stop' "$run/trace.txt" || fail "the application stop did not run after SIG$signal"
    grep -q 'stop: memory handles' "$run/trace.txt" || fail "the shut-down did not run to its end after SIG$signal"
    [ "$(written)" = "$expected" ] || fail "after SIG$signal the files are
$(written)
where a close leaves
$expected"
done
exit 0
